/*
 * Has the scene drawn into a texture, blurs it with shifted, weighted quads and adds the outcome
 * to the target that was current when render began. init makes the quad and the targets that
 * setTargets left empty; render does nothing until all of them exist. tapOffset and tapWeight
 * supply each tap's shift and brightness to blurPass, and every draw reuses the one quad.
 */
#include "liveshow/ScreenFilter2.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/mathHelpers.h"
#include "effects/reRender.h"
#include "liveshow/screenFilter.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

ScreenFilter2::ScreenFilter2(Renderer* renderer) : renderer(renderer) {}

ScreenFilter2::~ScreenFilter2() = default;

void ScreenFilter2::setTargets(Ref<RenderTarget> a, Ref<RenderTarget> b, Ref<RenderTarget> scene)
{
    targetA = a;
    targetB = b;
    sceneTarget = scene;
}

void ScreenFilter2::init(int newHalfTaps, float newWidth)
{
    if (!renderer) return;
    quad = screenFilter::makeQuad(renderer, 1);
    screenFilter::createMissing(renderer, targetA, screenFilter::targetSize);
    screenFilter::createMissing(renderer, targetB, screenFilter::targetSize);
    screenFilter::createMissing(renderer, sceneTarget, screenFilter::targetSize);
    halfTaps = newHalfTaps;
    width = newWidth;
}

void ScreenFilter2::update(double) {}

float ScreenFilter2::tapWeight(int tap) const
{
    if (halfTaps <= 0) return 0;
    // With halfTaps 2 and intensity 0.2 the four weights are about 0.05, 0.085, 0.1 and 0.085,
    // together 0.32. Both passes apply them, so an evenly lit area ends near 0.1 and the glow
    // follows the square of the intensity.
    return (fastSin(3.1415927f * float(tap) / float(2 * halfTaps)) + 1) * 0.5f / float(halfTaps) * intensity;
}

float ScreenFilter2::tapOffset(int tap) const
{
    if (halfTaps <= 0) return 0;
    // With halfTaps 2 and width 0.1 the shifts are -0.1, -0.05, 0 and 0.05: the positive side
    // stops one step short of width.
    return float(tap - halfTaps) * width / float(halfTaps);
}

void ScreenFilter2::blurPass(RenderTarget* source, RenderTarget* target, bool horizontal)
{
    Mesh& m = *quad;
    renderer->setTexture(0, source);
    renderer->setTarget(target);
    // The taps are added up in the target, so it has to start from black.
    renderer->clear(3, Color(0, 0, 0, 0), 0, 1.0f);
    for (int i = 0; i < 2 * halfTaps; i++) {
        float offset = tapOffset(i);
        float weight = tapWeight(i);
        screenFilter::setColor(m, Color(weight, weight, weight, 1));
        screenFilter::resetQuad(m);
        if (horizontal)
            screenFilter::setCoordinates(m, 0, -offset, 0, 1 - offset, 0, 1 - offset, 1, -offset, 1);
        else
            screenFilter::setCoordinates(m, 0, 0, -offset, 1, -offset, 1, 1 - offset, 0, 1 - offset);
        screenFilter::draw(m, renderer);
    }
}

void ScreenFilter2::render(Object*, int passFlags)
{
    if (!(passFlags & passNormal) || !renderer || quad.isEmpty()) return;
    if (targetA.isEmpty() || targetB.isEmpty() || sceneTarget.isEmpty()) return;
    Mesh& m = *quad;

    // Noted before the re-render and the blur passes switch targets; the final draw goes here.
    Ref<RenderTarget> kept = renderer->getTarget();
    reRenderScene(renderer, sceneTarget.get(), this, passScreenFilter);
    screenFilter::KeptView view = screenFilter::setIdentityScreenSpace(renderer);

    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setRenderState(RS::zFunc, Compare::always);
    renderer->setDeferred(0);

    // Stage 0 keeps the operations it has (by default the texture times the diffuse colour,
    // which carries the tap's weight).
    renderer->setTextureState(0, TSS::addressU, TextureAddress::border);
    // Shifted taps read outside 0..1, where they take the border colour and not the opposite edge.
    renderer->setTextureState(0, TSS::addressV, TextureAddress::border);
    blurPass(sceneTarget.get(), targetA.get(), true);
    // Reads what the first pass wrote, so A must differ from both other textures. The scene is no
    // longer needed by now, so B may share its texture.
    blurPass(targetA.get(), targetB.get(), false);

    renderer->setTexture(0, targetB.get());
    renderer->setTarget(kept.get());
    // The last tap left its shift and weight in the quad; the result needs plain coordinates and
    // full colour.
    screenFilter::resetQuad(m);
    screenFilter::setColor(m, Color(1, 1, 1, 1));
    screenFilter::draw(m, renderer);

    screenFilter::restore(renderer, view);
}
