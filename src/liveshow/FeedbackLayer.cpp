/*
 * Adds a zoom burst over the frame by drawing the picture so far back onto itself several times.
 * init must run first, because it makes the single quad and sets the copy count that render
 * depends on. render takes one snapshot of the target, then asks feedbackCopy for each copy's
 * corners and brightness, writes them into that same quad and draws it at once. Nothing carries
 * over between frames except the quad and the count.
 */
#include "liveshow/FeedbackLayer.h"

#include "bases/MainPart.h"
#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/Projection.h"
#include "effects/Effect.h"
#include "liveshow/ScreenFilter1.h"
#include "liveshow/TextureLayer.h"
#include "render/Mesh.h"
#include "render/RenderStates.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

FeedbackCopy feedbackCopy(int i, int count, float zoom, float intensity, float centreX, float centreY)
{
    // f runs from 0 for the first copy to just under 1. With i 2, count 4, zoom 1, intensity 1 and
    // centreX 1, f is 0.5, d 0.1 and sx 0.025, so u runs from 0.075 to 0.875 and the brightness is
    // 0.5.
    const float f = float(i) / float(count);
    const float d = f * zoom * 0.2f;
    const float sx = f * (centreX - 0.5f) * 0.1f;
    const float sy = f * (centreY - 0.5f) * 0.1f;
    FeedbackCopy copy;
    // Dividing by count keeps the sum of the copies nearly independent of their number: it is
    // intensity * 2 * (count + 1) / count, or 2.5 for four copies at intensity 1.
    copy.brightness = (1 - f) * intensity * 4 / float(count);
    const float left = d - sx, right = 1 - d - sx, top = d + sy, bottom = 1 - d + sy;
    const float us[4] = {left, right, right, left}, vs[4] = {top, top, bottom, bottom};
    for (int corner = 0; corner < 4; corner++) {
        copy.u[corner] = us[corner];
        copy.v[corner] = vs[corner];
    }
    return copy;
}

FeedbackLayer::FeedbackLayer(Renderer* renderer) : renderer(renderer) {}

FeedbackLayer::~FeedbackLayer() = default;

void FeedbackLayer::init(int copies)
{
    quad = screenFilter::makeQuad(renderer, 1);
    count = copies;
}

void FeedbackLayer::render(Object*, int passFlags)
{
    const float zoom = controllerParameters.get(10);
    const float intensity = controllerParameters.get(11);
    const float centreX = controllerParameters.get(12);
    const float centreY = controllerParameters.get(13);
    // Written as a negated comparison, so a NaN intensity also ends here.
    if (!(intensity > overlayLayer::activeThreshold) || !(passFlags & passNormal)) return;
    if (!renderer || quad.isEmpty() || count <= 0) return;
    Mesh& m = *quad;

    // Taken once before the loop, so the copies sample the same picture and not one another.
    Ref<RenderTarget> picture = renderer->getTarget();
    picture->buildTextureFromTarget();

    const Projection kept = setScreenSpace(renderer);
    renderer->setRenderState(RS::lighting, 0);
    renderer->setTexture(0, picture.get());
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setRenderState(RS::zWriteEnable, 0);

    for (int i = 0; i < count; i++) {
        const FeedbackCopy copy = feedbackCopy(i, count, zoom, intensity, centreX, centreY);
        const float g = copy.brightness;
        screenFilter::setColor(m, Color(g, g, g, 1));
        screenFilter::resetQuad(m);
        screenFilter::setCoordinates(m, 0, copy.u[0], copy.v[0], copy.u[1], copy.v[1], copy.u[2], copy.v[2],
                                     copy.u[3], copy.v[3]);
        m.createMeshDisplay(renderer, false);
        // The quad is rewritten for the next copy, so this one is drawn with deferral off.
        renderer->setDeferred(0);
        m.renderMeshDisplay();
        renderer->setDeferred(1);
    }

    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setProjection(kept);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
}
