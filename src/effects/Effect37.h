#pragma once

#include "core/Matrix.h"
#include "core/Projection.h"
#include "core/Ref.h"
#include "effects/Effect.h"

class DepthTarget;
class Texture;
class MeshContainer;

// A texture projector at (-250, 0, 0) looking at the origin with a square frustum. The owner
// calls renderProjectorView before it draws its scene and renderProjection after it, both with
// the caller and pass it was given; both act in the normal pass only. The first has the current
// mode draw the scene from the projector into a 1024 x 1024 depth target (the projector pass,
// colour writes off); the second has it draw the scene once more from the camera, adding light
// wherever a surface is the nearest one the projector sees, and then draws a small model of the
// projector ("perolobj1" at a tenth of its size) where it stands.
class Effect37 : public Effect {
public:
    static constexpr int depthSize = 1024;

    explicit Effect37(Renderer* renderer);
    ~Effect37() override;

    void init();

    void renderProjectorView(Object* caller, int pass);
    void renderProjection(Object* caller, int pass);

    // Draws nothing: owners use the two operations above.
    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // Camera space (of the camera) to the depth map's texture coordinates and biased depth.
    Matrix textureMatrix(const Matrix& camera) const;

    DepthTarget* getDepthTarget() const { return depthTarget.get(); }
    MeshContainer* getModel() const { return model.get(); }
    Texture* getTexture() const { return texture.get(); }
    const Matrix& getProjectorCamera() const { return projectorCamera; }
    const Projection& getProjectorFrustum() const { return projectorFrustum; }
    const Matrix& getProjectorProjection() const { return projectorProjection; }
    const Matrix& getTextureBias() const { return textureBias; }

private:
    Ref<DepthTarget> depthTarget;
    Matrix projectorCamera;
    Projection projectorFrustum;
    Matrix projectorProjection;
    Matrix textureBias;
    Ref<Texture> texture;
    Ref<MeshContainer> model;
};
