#pragma once

#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Mesh;
class Texture;
class BumpMapTexture;
class RenderTarget;
class Matrix;

// A water surface that follows the eye: one square of 5000 x 5000 units, always centred under
// the eye at a height that bobs with time, textured with the picture "WATER", a scrolling bump
// map "BUMP" tiled 30 times, and a reflection. Every time it is drawn the current mode renders
// the scene again (the reflection pass) into a 512 x 512 target from a camera below the
// surface looking straight up, and that picture is bump-distorted onto the surface.
class Effect17 : public Effect {
public:
    static constexpr float halfSize = 2500;
    static constexpr float detailRepeat = 30.0f;
    static constexpr float bumpAmplitude = 0.05f;
    static constexpr int reflectionSize = 512;

    explicit Effect17(Renderer* renderer);
    ~Effect17() override;

    // Builds the square, the bump map, the water texture and the reflection target.
    void init();

    // Passes 1 and 16; in the reflection pass it asks for it draws nothing, so it never
    // reflects itself and the re-render ends after one level.
    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // Rewrites the detail channel's coordinates so that the bump map stays fixed in the world
    // while the square moves with the anchor, and scrolls along x with time.
    void scrollDetailTexture(const Vector3& anchor);

    // The surface's height below the eye's plane at the effect's time.
    float surfaceHeight() const;
    // The placement of the square for an anchor (eye x, -eye z, height): the square laid flat.
    static Matrix placement(const Vector3& anchor);

    Mesh* getMesh() const { return mesh.get(); }
    Texture* getTexture() const { return texture.get(); }
    BumpMapTexture* getBump() const { return bump.get(); }
    RenderTarget* getTarget() const { return target.get(); }

private:
    Ref<Mesh> mesh;
    Ref<Texture> texture;
    Ref<BumpMapTexture> bump;
    Ref<RenderTarget> target;
    int rows = 1, columns = 1;
};
