#pragma once

#include "render/Texture.h"

// A Texture whose coordinates come from camera-space normals, mapped through a scale and bias
// (and, camera-relative, the camera's rotation) so that it reflects an environment.
class SphereMapTexture : public Texture {
public:
    explicit SphereMapTexture(Renderer* renderer);

    void bindToStage(int stage) override;
    void unbindFromStage(int stage) override;
    void updateStage(int stage) override;
};
