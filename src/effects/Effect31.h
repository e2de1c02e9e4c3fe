#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "effects/Effect.h"

class Mesh;
class Texture;

// Sixteen large square layers added onto the picture, centred on the origin. Layer i carries a
// generated band of soft cells around a radius growing with i, so together they make
// concentric rings; all layers tumble at the same rates, layer i 0.06 seconds behind layer
// i - 1, so the rings trail one another like a twisting spring. Drawn in passes 1 and 16.
class Effect31 : public Effect {
public:
    explicit Effect31(Renderer* renderer);
    ~Effect31() override;

    // Time 0; the sixteen layer textures (one loading-screen step each) and the quad.
    void init();

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // The object transform of layer index at the current time.
    Matrix getLayerTransform(int index) const;

    Mesh* getQuad() const { return quad.get(); }
    int getLayerCount() const { return layerCount; }
    Texture* getLayerTexture(int index) const;

private:
    Ref<Mesh> quad;
    Array<Ref<Texture>> layerTextures;
    int layerCount = 0;
    float cellSize = 0;
    float cellAngle = 0;
    float halfWidth = 0;
    float halfDepth = 0;
};

// The pixel word of layer layer's texture at (x, y) of its 256 x 256 picture: transparent
// black outside the layer's band, else a soft cell, black in its centre.
uint32_t ringLayerPixel(int layer, int x, int y, float cellSize, float cellAngle);
