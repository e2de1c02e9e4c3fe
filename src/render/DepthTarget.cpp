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

    Ref<RenderTarget> current = renderer->getTarget();
    std::shared_ptr<GfxSurface> currentColour = current->getColorSurface();
    std::shared_ptr<GfxSurface> currentDepth = current->getDepthSurface();
    GfxSurfaceDesc colourDesc = currentColour ? currentColour->desc() : GfxSurfaceDesc();
    GfxSurfaceDesc depthDesc = currentDepth ? currentDepth->desc() : GfxSurfaceDesc();

    uint32_t w = static_cast<uint32_t>(requestedWidth > 0 ? requestedWidth : 0);
    uint32_t h = static_cast<uint32_t>(requestedHeight > 0 ? requestedHeight : 0);
    if (device->createTexture(w, h, 1, Usage::RenderTarget, colourDesc.format, Pool::Default, renderTexture) !=
            GfxResult::Ok ||
        !renderTexture) {
        renderTexture.reset();
        fatalError("DepthTarget::create - texturecreation failed");
        return;
    }
    colorSurface = renderTexture->surfaceLevel(0);
    if (!colorSurface) {
        fatalError("DepthTarget::create - targetcreation failed");
        return;
    }
    if (device->createTexture(w, h, 1, Usage::DepthStencil, depthDesc.format, Pool::Default, depthTexture) !=
            GfxResult::Ok ||
        !depthTexture) {
        depthTexture.reset();
        fatalError("DepthTarget::create - depthTextureCreation failed");
    } else {
        depthSurface = depthTexture->surfaceLevel(0);
        if (!depthSurface) fatalError("DepthTarget::create - depthTargetCreation failed");
    }
    width = requestedWidth;
    height = requestedHeight;
    createSystemMemoryCopy("RenderTarget::creat - sysmemTextureCreate failed");
    getFormat();
}
