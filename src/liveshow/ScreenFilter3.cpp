#include "liveshow/ScreenFilter3.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/mathHelpers.h"
#include "liveshow/screenFilter.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

namespace {

// A new target of the filter's size, cleared to transparent black.
Ref<RenderTarget> clearedTarget(Renderer* renderer)
{
    Ref<RenderTarget> target = renderer->createRenderTarget();
    target->setSize(ScreenFilter3::targetSize, ScreenFilter3::targetSize);
    renderer->setTarget(target.get());
    renderer->clear(3, Color(0, 0, 0, 0), 0, 1.0f);
    return target;
}

} // namespace

ScreenFilter3::ScreenFilter3(Renderer* renderer) : renderer(renderer) {}

ScreenFilter3::~ScreenFilter3() = default;

void ScreenFilter3::setTargets(Ref<RenderTarget> feedback, Ref<RenderTarget> source)
{
    feedbackTarget = feedback;
    sourceTarget = source;
}

void ScreenFilter3::init(int, float)
{
    if (!renderer) return;
    quad = screenFilter::makeQuad(renderer, 1);
    if (feedbackTarget.isEmpty() || sourceTarget.isEmpty()) {
        Ref<RenderTarget> current = renderer->getTarget();
        if (feedbackTarget.isEmpty()) {
            feedbackTarget = clearedTarget(renderer);
            sourceTarget = clearedTarget(renderer);
        } else {
            // A feedback target handed in alone: the copy step needs a scratch target, and
            // without one it would overwrite the owner's picture.
            sourceTarget = clearedTarget(renderer);
        }
        renderer->setTarget(current.get());
    }
    fade = 0.2f;
    angle = 0;
    zoom = 1;
    bias = 0;
}

void ScreenFilter3::update(double) {}

void ScreenFilter3::render(Object*, int passFlags)
{
    if (!(passFlags & passNormal) || !renderer || quad.isEmpty()) return;
    if (feedbackTarget.isEmpty() || sourceTarget.isEmpty()) return;
    Mesh& m = *quad;
    const float g = bias + fade;

    Ref<RenderTarget> kept = renderer->getTarget();
    screenFilter::KeptView view = screenFilter::setIdentityScreenSpace(renderer);
    renderer->setTarget(feedbackTarget.get());
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::zero);
    renderer->setRenderState(RS::destBlend, BlendFactor::srcColor);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setRenderState(RS::zFunc, Compare::always);
    renderer->setDeferred(0);
    renderer->setTextureState(0, TSS::colorOp, TextureOp::selectArg1);
    renderer->setTextureState(0, TSS::colorArg1, TextureArg::current);

    // Darken the trail: the destination times the diffuse colour g.
    screenFilter::setColor(m, Color(g, g, g, 1));
    screenFilter::setUnitCoordinates(m, 0);
    screenFilter::draw(m, renderer);

    // Add the new picture with the remaining share.
    renderer->setTextureState(0, TSS::colorOp, TextureOp::modulate);
    renderer->setTextureState(0, TSS::colorArg1, TextureArg::current);
    renderer->setTextureState(0, TSS::colorArg2, TextureArg::texture);
    renderer->setTexture(0, sourceTarget.get());
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    screenFilter::setColor(m, Color(1 - g, 1 - g, 1 - g, 1));
    screenFilter::draw(m, renderer);

    // Show the trail: it replaces what the kept target held.
    renderer->setTarget(kept.get());
    renderer->setTexture(0, feedbackTarget.get());
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    screenFilter::setColor(m, Color(1, 1, 1, 1));
    screenFilter::draw(m, renderer);

    // Turn and scale the trail about the texture centre into the scratch target; texels from
    // outside the texture take the border colour.
    renderer->setTextureState(0, TSS::addressU, TextureAddress::border);
    renderer->setTextureState(0, TSS::addressV, TextureAddress::border);
    renderer->setTarget(sourceTarget.get());
    renderer->setTexture(0, feedbackTarget.get());
    const float a = angle * 0.017453333f;
    const float c = fastCos(a) * zoom;
    const float s = fastSin(a) * zoom;
    screenFilter::setCoordinates(m, 0, 0.5f - 0.5f * c - 0.5f * s, 0.5f - 0.5f * c + 0.5f * s,
                                 0.5f + 0.5f * c - 0.5f * s, 0.5f - 0.5f * c - 0.5f * s,
                                 0.5f + 0.5f * c + 0.5f * s, 0.5f + 0.5f * c - 0.5f * s,
                                 0.5f - 0.5f * c + 0.5f * s, 0.5f + 0.5f * c + 0.5f * s);
    screenFilter::draw(m, renderer);

    // And back into the trail.
    renderer->setTarget(feedbackTarget.get());
    renderer->setTexture(0, sourceTarget.get());
    screenFilter::setUnitCoordinates(m, 0);
    screenFilter::draw(m, renderer);

    screenFilter::restore(renderer, view);
    renderer->setTarget(kept.get());
}
