#pragma once

#include "core/Matrix.h"
#include "core/Ref.h"
#include "effects/Effect.h"

class Mesh;
class Texture;

// A glowing tube: a 15-sided open cylinder of radius 400 and length 10000 along its z axis,
// with the texture "tunnel_alpha" added to the picture and scrolled along the tube. The owner
// places it with a matrix and drives the scroll with a travel factor every frame; the tube is
// shifted along world z by the fraction of a texture period the travel has reached, so travels
// a whole number apart look the same. Drawn in passes 1, 2 and 16.
class Effect10 : public Effect {
public:
    explicit Effect10(Renderer* renderer);
    ~Effect10() override;

    // Time 0, placement identity; builds the tube's mesh and takes its texture. The device
    // buffers are made at the first render.
    void init();
    void setTransform(const Matrix& matrix) { placement = matrix; }
    // travel = time x factor: the scroll speed in texture periods per second of effect time.
    void setTravel(float factor) { travel = float(time * factor); }

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // The object transform of a render: the placement moved along world z by the scroll.
    Matrix getDrawTransform() const;

    Mesh* getMesh() const { return mesh.get(); }
    Texture* getTexture() const { return texture.get(); }
    float getTravel() const { return travel; }
    bool isDisplayDirty() const { return displayDirty; }

private:
    Ref<Mesh> mesh;
    Ref<Texture> texture;
    bool displayDirty = false;
    float radius = 400;
    int rings = 1;
    int sides = 15;
    float length = 10000;
    float repeatAround = 10;
    float repeatAlong = 9;
    Matrix placement;
    float travel = 0;
};
