#include "liveshow/ScreenFilter1.h"

#include "core/Color.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

ScreenFilter1::ScreenFilter1(Renderer* renderer) : TapScreenFilter(renderer) {}

ScreenFilter1::~ScreenFilter1() = default;

void ScreenFilter1::render(Object*, int passFlags)
{
    if (!canDraw(passFlags)) return;
    Mesh& m = *quad;
    TapPass pass = beginTaps(true);

    // Horizontal: the four shifted copies are summed in one draw, one per stage.
    renderer->setTarget(targetA.get());
    renderer->clear(3, Color(0, 0, 0, 0), 0, 1.0f);
    screenFilter::setColor(m, Color(0, 0, 0, intensity));
    const int taps = 2 * halfTaps;
    for (int i = 0; i < taps; i++) {
        float offset = float(i - halfTaps) * width / float(halfTaps);
        screenFilter::setCoordinates(m, i, -offset, 0, 1 - offset, 0, 1 - offset, 1, -offset, 1);
    }
    screenFilter::draw(m, renderer);

    // Vertical: one additive draw after each channel is moved, so the channels not yet moved
    // still carry their horizontal shift; the glow's brightness comes from these four draws.
    screenFilter::bindTapStages(renderer, targetA.get());
    renderer->setTarget(targetB.get());
    renderer->clear(3, Color(0, 0, 0, 0), 0, 1.0f);
    for (int i = 0; i < taps; i++) {
        float offset = float(i - halfTaps) * width / float(halfTaps);
        screenFilter::setCoordinates(m, i, 0, -offset, 1, -offset, 1, 1 - offset, 0, 1 - offset);
        screenFilter::draw(m, renderer);
    }

    addResult(pass);
}
