#include "liveshow/ScreenFilter4.h"

#include "app/PartSTDFunctions.h"
#include "core/Color.h"
#include "effects/reRender.h"
#include "liveshow/ScreenFilter1.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

ScreenFilter4::ScreenFilter4(Renderer* renderer) : renderer(renderer) {}

ScreenFilter4::~ScreenFilter4() = default;

void ScreenFilter4::setTargets(Ref<RenderTarget> a, Ref<RenderTarget> b, Ref<RenderTarget> scene)
{
    targetA = a;
    targetB = b;
    sceneTarget = scene;
}

void ScreenFilter4::init(int, float newWidth)
{
    if (!renderer) return;
    quad = screenFilter::makeQuad(renderer, 4);
    screenFilter::createMissing(renderer, targetA, screenFilter::targetSize);
    screenFilter::createMissing(renderer, targetB, screenFilter::targetSize);
    screenFilter::createMissing(renderer, sceneTarget, screenFilter::targetSize);
    halfTaps = 2;
    intensity = 0.2f;
    width = newWidth * 0.33333334f;
}

void ScreenFilter4::update(double) {}

void ScreenFilter4::render(Object*, int passFlags)
{
    if (!(passFlags & passNormal) || !renderer || quad.isEmpty()) return;
    if (targetA.isEmpty() || targetB.isEmpty() || sceneTarget.isEmpty()) return;
    Mesh& m = *quad;

    Ref<RenderTarget> kept = renderer->getTarget();
    reRenderScene(renderer, sceneTarget.get(), this, passScreenFilter);
    screenFilter::KeptView view = screenFilter::setScreenSpace(renderer);

    // Each pass overwrites its target; the blend factors serve the final draw.
    renderer->setRenderState(4, 0);
    renderer->setRenderState(11, 0);
    renderer->setRenderState(9, 1);
    renderer->setRenderState(10, 1);
    renderer->setRenderState(0, 0);
    renderer->setRenderState(1, 7);
    renderer->setDeferred(0);

    screenFilter::bindTapStages(renderer, sceneTarget.get());
    screenFilter::setTapStages(renderer);
    renderer->setTarget(targetA.get());
    renderer->clear(3, Color(0, 0, 0, 0), 0, 1.0f);
    screenFilter::setColor(m, Color(0, 0, 0, intensity * 0.33333334f));
    for (int i = 0; i < 4; i++) {
        float d = float(i) * width * 0.25f;
        screenFilter::setCoordinates(m, i, d, d, 1 - d, d, 1 - d, 1 - d, d, 1 - d);
    }
    m.createMeshDisplay(renderer, false);

    for (int k = 0; k < passCount; k++) {
        m.renderMeshDisplay();
        bool even = k % 2 == 0;
        renderer->setTarget(even ? targetB.get() : targetA.get());
        screenFilter::bindTapStages(renderer, even ? targetA.get() : targetB.get());
    }

    renderer->setRenderState(11, 1);
    renderer->setTexture(0, targetB.get());
    renderer->setTarget(kept.get());
    screenFilter::resetQuad(m);
    screenFilter::setColor(m, Color(1, 1, 1, 1));
    m.createMeshDisplay(renderer, false);
    renderer->resetTextureStates();
    m.renderMeshDisplay();

    screenFilter::restore(renderer, view);
}
