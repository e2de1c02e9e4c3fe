/*
 * Creates textures and render targets bound to this Renderer, and keeps its lists of targets up to
 * date. A new render or depth target goes into renderTargets as a plain pointer, while the
 * returned Ref gives the caller ownership; the remove methods take entries out again. getTarget
 * wraps what the device draws to now, so that setTarget can switch to another target and later
 * back.
 */
#include "core/String.h"
#include "core/diagnostics.h"
#include "render/BumpMapTexture.h"
#include "render/CubeRenderTarget.h"
#include "render/CubeTexture.h"
#include "render/DepthTarget.h"
#include "render/NormalMapTexture.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"

// The Renderer makes every texture object, empty and bound to it, and lists every render
// target so that a device reset can release and rebuild their surfaces.

Ref<Texture> Renderer::createTexture() { return Ref<Texture>(new Texture(this)); }

Ref<SphereMapTexture> Renderer::createSphereMapTexture() { return Ref<SphereMapTexture>(new SphereMapTexture(this)); }

Ref<CubeTexture> Renderer::createCubeTexture() { return Ref<CubeTexture>(new CubeTexture(this)); }

Ref<NormalMapTexture> Renderer::createNormalMapTexture() { return Ref<NormalMapTexture>(new NormalMapTexture(this)); }

Ref<BumpMapTexture> Renderer::createBumpMapTexture() { return Ref<BumpMapTexture>(new BumpMapTexture(this)); }

Ref<RenderTarget> Renderer::createRenderTarget()
{
    Ref<RenderTarget> target(new RenderTarget(this));
    *renderTargets.append() = target.get();
    return target;
}

Ref<DepthTarget> Renderer::createDepthTarget()
{
    Ref<DepthTarget> target(new DepthTarget(this));
    *renderTargets.append() = target.get();
    return target;
}

// The target shares ownership of both surfaces. Without a device both come out null, and each
// check reaches fatalError.
Ref<RenderTarget> Renderer::getTarget()
{
    Ref<RenderTarget> target(new RenderTarget(this));
    std::shared_ptr<GfxSurface> colour = device ? device->renderTarget() : nullptr;
    if (!colour) fatalError("Renderer::getTarget - failed to get target");
    std::shared_ptr<GfxSurface> depth = device ? device->depthStencilSurface() : nullptr;
    if (!depth) fatalError("Renderer::getTarget - failed to get depthStencil");
    if (colour) target->setTarget(colour);
    target->depthSurface = depth;
    *renderTargets.append() = target.get();
    return target;
}

// Has to be called inside a scene: the current one is ended, the target switched and a new scene
// begun. A null target changes nothing.
void Renderer::setTarget(RenderTarget* target)
{
    if (!device || !target) return;
    device->endScene();
    if (device->setRenderTarget(target->getColorSurface(), target->getDepthSurface()) != GfxResult::Ok)
        fatalError("Renderer::setTarget - failed");
    device->beginScene();
}

void Renderer::removeRenderTarget(RenderTarget* target)
{
    int removed = 0;
    for (int i = 0; i < renderTargets.getCount();) {
        if (renderTargets[i] == target) {
            // The last entry fills the gap, so i must stay put to test it too. Removing A from A,
            // B, A leaves A, B, then B, with a count of 2, which is an error.
            renderTargets[i] = renderTargets[renderTargets.getCount() - 1];
            renderTargets.setSize(renderTargets.getCount() - 1);
            removed++;
        } else {
            i++;
        }
    }
    if (removed > 1) fatalError(String("Renderer::removeRenderTarget - count = ") + String(removed));
}

void Renderer::removeCubeRenderTarget(CubeRenderTarget* target)
{
    for (int i = 0; i < cubeRenderTargets.getCount(); i++) {
        if (cubeRenderTargets[i] != target) continue;
        // The order of the list is not kept, and only the first match is removed.
        cubeRenderTargets[i] = cubeRenderTargets[cubeRenderTargets.getCount() - 1];
        cubeRenderTargets.setSize(cubeRenderTargets.getCount() - 1);
        return;
    }
}
