#pragma once

#include "core/Ref.h"
#include "core/Vector4.h"
#include "effects/Effect.h"

class Mesh;
class BumpMapTexture;
class RenderTarget;
class Matrix;

// A water surface at height 0 that follows the eye: a square of 5000 x 5000 units mirroring
// the scene above it through a moving bump map ("water_bump", repeated 30 times). Each time it
// draws (normal and screen-filter passes) the current mode renders the scene again, mirrored at
// y = 0 and clipped to what lies above the water, into a 512 x 512 target (the reflection
// pass); that picture is multiplied by the tint, the offset is added, and the surface looks it
// up at each pixel's own screen position.
class Effect38 : public Effect {
public:
    static constexpr int reflectionSize = 512;

    explicit Effect38(Renderer* renderer);
    ~Effect38() override;

    void init();

    // Normal and screen-filter passes only; nothing in the reflection pass it asks for.
    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // Camera space to the reflection picture's projective coordinates under the current
    // projection and aspect ratio.
    Matrix reflectionLookup() const;
    // Rewrites the surface's bump coordinates for an eye position: the pattern stays fixed in
    // the world and drifts along x by one repeat every 3 seconds.
    void scrollBump(float eyeX, float eyeZ);

    // Owners write these directly (the script's water colour): the reflection picture is
    // multiplied by the tint, then the offset is added.
    float tint[3] = {1, 1, 1};
    float offset[3] = {0, 0, 0};

    RenderTarget* getTarget() const { return target.get(); }
    Mesh* getWater() const { return water.get(); }
    Mesh* getQuad() const { return quad.get(); }
    BumpMapTexture* getBump() const { return bump.get(); }
    const Vector4& getPlane() const { return plane; }

private:
    // The scene re-rendered mirrored at the water plane into the reflection target.
    void renderReflection(const Matrix& camera);
    // The reflection target tinted and offset through the screen quad.
    void tintReflection();
    // The water mesh over the picture, bump-mapped onto the reflection seen from the eye.
    void drawWater(const Matrix& camera);
    void drawQuad(const float colour[3]);

    Ref<RenderTarget> target;
    Ref<Mesh> water;
    Ref<Mesh> quad;
    Ref<BumpMapTexture> bump;
    float bumpAmplitude = 0.05f;
    float tiles = 30;
    float waterHeight = 0;
    float halfSizeX = 2500;
    float halfSizeZ = 2500;
    Vector4 plane{1, 0, 0, 0};
};
