/*
 * Pixelates the whole picture in two draws that share one quad. render has the scene drawn into
 * sceneTarget, shrinks it into smallTarget, then enlarges that part onto the target that was
 * current before. The quad's corners and coordinates are therefore rewritten and uploaded before
 * each draw, and the order of target switches matters.
 */
#include "liveshow/FadeGlowLayer.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "effects/reRender.h"
#include "liveshow/TextureLayer.h"
#include "liveshow/screenFilter.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"
#include "render/Texture.h"

namespace {

void setCorners(Mesh& quad, float m)
{
    quad.getVertex(0)->set(-m, m, 0);
    quad.getVertex(1)->set(m, m, 0);
    quad.getVertex(2)->set(m, -m, 0);
    quad.getVertex(3)->set(-m, -m, 0);
}

void setStageFilters(Renderer* renderer, int filter)
{
    // Covers texture stage 0 only; render passes 1 for point sampling and 2 when it has finished.
    for (int index : {TSS::magFilter, TSS::minFilter, TSS::mipFilter}) renderer->setTextureState(0, index, filter);
}

} // namespace

FadeGlowLayer::FadeGlowLayer(PartSTDFunctions* owner) : PartSTD(owner) {}

FadeGlowLayer::~FadeGlowLayer() = default;

void FadeGlowLayer::init()
{
    Renderer* renderer = getRenderer();
    time = 0;
    quad = overlayLayer::makeQuad(renderer, 2);
    targetAmount = 0;
    currentAmount = 0;
    // Without a Renderer the targets stay empty, which render checks before drawing.
    if (!renderer) return;
    sceneTarget = renderer->createRenderTarget();
    sceneTarget->setSize(targetSize, targetSize);
    smallTarget = renderer->createRenderTarget();
    smallTarget->setSize(targetSize, targetSize);
    cellTexture = rmTexture.getTexture("FADEGLOW");
}

void FadeGlowLayer::setAmount(float value)
{
    setActive(value >= overlayLayer::activeThreshold);
    targetAmount = value;
}

void FadeGlowLayer::update(double seconds)
{
    if (active) time += seconds;
}

void FadeGlowLayer::render(Object*, int passFlags)
{
    currentAmount = targetAmount;
    // The scene pass started below runs with passGlow, so if it reaches this layer again, this
    // test returns and stops a recursion.
    if (!active || passFlags != passNormal || quad.isEmpty() || sceneTarget.isEmpty()) return;
    Renderer* renderer = getRenderer();
    if (!renderer) return;
    Mesh& m = *quad;
    float l = currentAmount * 0.5f;

    renderer->disableLights();
    renderer->setRenderState(RS::lighting, 0);
    // Held before the scene pass changes targets, so the final draw can go back to it.
    Ref<RenderTarget> kept = renderer->getTarget();
    reRenderScene(renderer, sceneTarget.get(), this, passGlow);

    setStageFilters(renderer, 1);
    // Both draws must reach their targets now, not at the end of the scene.
    Projection keptProjection = overlayLayer::begin(renderer);
    renderer->setRenderState(RS::zWriteEnable, 0);

    // Shrink the scene to (1 - amount) of its size, centred on black.
    setCorners(m, 0.5f - l);
    screenFilter::setUnitCoordinates(m, 0);
    m.updateMeshDisplay(false, false, true, true);
    renderer->setTexture(0, sceneTarget.get());
    renderer->setTarget(smallTarget.get());
    renderer->clear(3, Color(0, 0, 0, 0), 0, 1.0f);
    m.renderMeshDisplay();

    // Stretch the shrunk part back over the screen, one cell of the cell texture per texel.
    setCorners(m, 0.5f);
    // The same l that set the shrunk size picks the part to enlarge: amount 0.5 gives l 0.25, a
    // 128 x 128 picture in the middle, read from 0.25 to 0.75.
    screenFilter::setCoordinates(m, 0, l, l, 1 - l, l, 1 - l, 1 - l, l, 1 - l);
    if (l < 1e-7f) l = 1e-7f;
    // Half the shrunk picture's width in texels. With l 0.25, k is 64, so the coordinates run from
    // 64 to -64: 128 repeats for 128 texels.
    const float k = (0.5f - l) * float(targetSize);
    screenFilter::setCoordinates(m, 1, k, k, -k, k, -k, -k, k, -k);
    m.updateMeshDisplay(false, false, true, true);

    // The target is switched before smallTarget is bound as a texture, since a surface should not
    // be read while it is drawn to.
    renderer->setTarget(kept.get());
    renderer->setTexture(0, smallTarget.get());
    renderer->setTexture(1, cellTexture.get());
    // The coordinates run far outside 0..1, so the cell repeats only with wrapping.
    renderer->setTextureState(1, TSS::addressU, TextureAddress::wrap);
    renderer->setTextureState(1, TSS::addressV, TextureAddress::wrap);
    renderer->setTextureState(1, TSS::addressW, TextureAddress::wrap);
    // Doubling makes a cell value of 0.5 neutral; brighter parts of the cell lighten the pixel and
    // darker ones dim it.
    renderer->setTextureState(1, TSS::colorOp, TextureOp::modulate2x);
    renderer->setTextureState(1, TSS::colorArg1, TextureArg::current);
    renderer->setTextureState(1, TSS::colorArg2, TextureArg::texture);
    renderer->clear(3, Color(0, 0, 0, 0), 0, 1.0f);
    m.renderMeshDisplay();

    // Stage 1 is released and disabled, or later draws would also be multiplied by the cells.
    renderer->setTexture(1, nullptr);
    renderer->setTextureState(1, TSS::colorOp, TextureOp::disable);
    renderer->setProjection(keptProjection);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setDeferred(1);
    setStageFilters(renderer, 2);
}
