/*
 * Builds a render target whose depth buffer can be sampled as a texture. create frees the old
 * surfaces, lets the base make the colour texture, which also fills in the depth description, and
 * then makes the depth texture from it.
 */
#include "render/DepthTarget.h"

#include "core/diagnostics.h"
#include "host/gfx/GfxDevice.h"
#include "render/Renderer.h"

DepthTarget::DepthTarget(Renderer* renderer) : RenderTarget(renderer) {}

DepthTarget::~DepthTarget() { depthTexture.reset(); }

std::shared_ptr<GfxBaseTexture> DepthTarget::getD3DTexture() { return depthTexture; }

void DepthTarget::releaseSurfaces()
{
    RenderTarget::releaseSurfaces();
    depthTexture.reset();
}

void DepthTarget::create()
{
    releaseSurfaces();
    GfxDevice* device = renderer ? renderer->getDevice() : nullptr;
    if (!device) return;

    GfxSurfaceDesc depthDesc;
    if (!createColourTexture(device, "DepthTarget", depthDesc)) return;
    if (device->createTexture(depthDesc.width, depthDesc.height, 1, Usage::DepthStencil, depthDesc.format,
                              Pool::Default, depthTexture) !=
            GfxResult::Ok ||
        !depthTexture) {
        depthTexture.reset();
        fatalError("DepthTarget::create - depthTextureCreation failed");
    } else {
        // Level 0 of the texture serves as the depth surface, so depth written while rendering
        // lands in what getD3DTexture returns.
        depthSurface = depthTexture->surfaceLevel(0);
        if (!depthSurface) fatalError("DepthTarget::create - depthTargetCreation failed");
    }
    width = requestedWidth;
    height = requestedHeight;
    createSystemMemoryCopy("RenderTarget::creat - sysmemTextureCreate failed");
    getFormat();
}
