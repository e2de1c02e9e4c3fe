/*
 * Holds the steps shared by filters that sum four taps in one draw. A derived render asks canDraw,
 * calls beginTaps, leaves its result in targetB and passes the TapPass on to addResult, which
 * needs it to find the picture's target and the view to restore.
 */
#include "liveshow/TapScreenFilter.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "effects/reRender.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

TapScreenFilter::TapScreenFilter(Renderer* renderer) : renderer(renderer) {}

TapScreenFilter::~TapScreenFilter() = default;

void TapScreenFilter::setTargets(Ref<RenderTarget> a, Ref<RenderTarget> b, Ref<RenderTarget> scene)
{
    targetA = a;
    targetB = b;
    sceneTarget = scene;
}

void TapScreenFilter::init(int, float newWidth)
{
    if (!renderer) return;
    quad = screenFilter::makeQuad(renderer, 4);
    screenFilter::createMissing(renderer, targetA, screenFilter::targetSize);
    screenFilter::createMissing(renderer, targetB, screenFilter::targetSize);
    screenFilter::createMissing(renderer, sceneTarget, screenFilter::targetSize);
    // Fixed whatever count was asked for: 2 x 2 taps match the four coordinate sets of the quad.
    // An intensity set before init is lost here.
    halfTaps = 2;
    intensity = 0.2f;
    width = newWidth * 0.33333334f;
}

void TapScreenFilter::update(double) {}

bool TapScreenFilter::canDraw(int passFlags) const
{
    if (!(passFlags & passNormal) || !renderer || quad.isEmpty()) return false;
    return !targetA.isEmpty() && !targetB.isEmpty() && !sceneTarget.isEmpty();
}

TapScreenFilter::TapPass TapScreenFilter::beginTaps(bool alphaBlending)
{
    TapPass pass;
    // Has to be read before the re-render, while the picture is still the current target.
    pass.picture = renderer->getTarget();
    reRenderScene(renderer, sceneTarget.get(), this, passScreenFilter);
    pass.view = screenFilter::setIdentityScreenSpace(renderer);

    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::alphaBlendEnable, alphaBlending ? 1 : 0);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setRenderState(RS::zFunc, Compare::always);
    renderer->setDeferred(0);

    // The first tap draw reads the scene; later passes bind their own source.
    screenFilter::bindTapStages(renderer, sceneTarget.get());
    screenFilter::setTapStages(renderer);
    return pass;
}

void TapScreenFilter::addResult(const TapPass& pass)
{
    Mesh& m = *quad;
    renderer->setTexture(0, targetB.get());
    // The blend state is left to the caller: it must be on here for the result to be added.
    renderer->setTarget(pass.picture.get());
    screenFilter::resetQuad(m);
    screenFilter::setColor(m, Color(1, 1, 1, 1));
    m.createMeshDisplay(renderer, false);
    // Ends the four-stage tap set-up, so that the result is drawn from stage 0 alone.
    renderer->resetTextureStates();
    m.renderMeshDisplay();

    screenFilter::restore(renderer, pass.view);
}
