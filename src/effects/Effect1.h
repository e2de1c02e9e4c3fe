#pragma once

#include "core/Ref.h"
#include "core/Vector3.h"
#include "core/Vector4.h"
#include "effects/Effect.h"

class Matrix;
class Mesh;
class Texture;

// A flight through an endless lattice of glowing planes: one mesh of 20 parallel textured
// squares drawn three times at right angles, added to the picture, so that the three sets form
// a lattice of cells. The lattice turns about a slowly wandering axis while the eye flies
// along that axis at 300 units per second; the drawn offset wraps at a whole number of texture
// and plane periods, so the lattice never ends. Drawn in passes 1, 4 and 16.
class Effect1 : public Effect {
public:
    explicit Effect1(Renderer* renderer);
    ~Effect1() override;

    // Time 0; builds the planes (10 on each side of the centre, 100 apart, 2000 wide) with
    // texture "pattern_alpha"; position and rotation back to zero.
    void init();

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // The flight position wrapped into [0, spacing / texture scale) per component: the
    // translation the planes are drawn at.
    Vector3 getDrawOffset() const;
    // The three object transforms of one render: each set's turn, then the draw offset, then
    // the lattice rotation.
    void getSetTransforms(Matrix transforms[3]) const;

    Mesh* getMesh() const { return mesh.get(); }
    Texture* getTexture() const { return texture.get(); }
    const Vector3& getPosition() const { return position; }
    const Vector4& getRotation() const { return rotation; }

private:
    Ref<Mesh> mesh;
    Ref<Texture> texture;
    Vector3 position;
    Vector4 rotation{1, 0, 0, 0};
    int count = 10;
    float spacing = 100.0f;
    float textureScale = 0.5f;
};
