/*
 * Owns the device objects for drawing into the six faces of a cube map. create copies colour
 * format, depth format and multisampling from the Renderer's current target, so a target must be
 * set and requestedEdge filled in before the call. release drops the references, which
 * default-pool resources need before a device reset.
 */
#include "render/CubeRenderTarget.h"

#include "core/diagnostics.h"
#include "host/gfx/GfxDevice.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

CubeRenderTarget::CubeRenderTarget(Renderer* renderer) : renderer(renderer)
{
    // The list holds a plain pointer, so the destructor has to take it out again.
    if (renderer) *renderer->cubeRenderTargets.append() = this;
}

CubeRenderTarget::~CubeRenderTarget()
{
    release();
    if (renderer) renderer->removeCubeRenderTarget(this);
}

void CubeRenderTarget::create()
{
    // Rounds up by doubling: 100 gives 128 and is reported, 128 passes. The bound of 2^30 keeps
    // the shift from overflowing.
    int p = 1;
    while (p < requestedEdge && p < (1 << 30)) p <<= 1;
    if (p != requestedEdge) fatalError("CubeRenderTarget:create - size must be power of two");
    GfxDevice* device = renderer ? renderer->getDevice() : nullptr;
    if (!device) return;

    Ref<RenderTarget> current = renderer->getTarget();
    TextureFormat format = current->getFormat();
    std::shared_ptr<GfxSurface> currentColour = current->getColorSurface();
    std::shared_ptr<GfxSurface> currentDepth = current->getDepthSurface();
    uint32_t e = static_cast<uint32_t>(requestedEdge > 0 ? requestedEdge : 0);
    if (device->createCubeTexture(e, 1, Usage::RenderTarget, format.getD3DFormat(), Pool::Default, cubeTexture) !=
            GfxResult::Ok ||
        !cubeTexture) {
        cubeTexture.reset();
        fatalError("CubeRenderTarget::create - couldn't create");
        return;
    }
    edge = requestedEdge;
    Format depthFormat = currentDepth ? currentDepth->desc().format : Format::Unknown;
    MultiSample samples = currentColour ? currentColour->desc().multiSampleType : MultiSample::None;
    if (device->createDepthStencilSurface(e, e, depthFormat, samples, depthSurface) != GfxResult::Ok) {
        depthSurface.reset();
        fatalError("CubeRenderTarget::create - depthstencilcreation failed");
    }
}

void CubeRenderTarget::release()
{
    cubeTexture.reset();
    depthSurface.reset();
    surface.reset();
}
