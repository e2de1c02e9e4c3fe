#pragma once

#include "render/RenderTarget.h"

// A render target whose depth-stencil surface is a texture of its own: bound to a stage it
// binds its depth values.
class DepthTarget : public RenderTarget {
public:
    explicit DepthTarget(Renderer* renderer);
    ~DepthTarget() override;

    std::shared_ptr<GfxBaseTexture> getD3DTexture() override;
    void releaseSurfaces() override;
    void create() override;

private:
    std::shared_ptr<GfxTexture> depthTexture;
};
