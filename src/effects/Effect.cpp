/*
 * Tests which passes an effect draws in and switches the renderer to flat drawing over the
 * picture.
 */
#include "effects/Effect.h"

#include "core/Projection.h"
#include "render/Renderer.h"

Effect::Effect(Renderer* renderer) : renderer(renderer) {}

void Effect::setEnabled(bool on) { enabled = on; }

// Each bit of the pass must be in the mask: with a mask of 21, pass 4 draws and pass 2 does not.
bool Effect::drawsIn(int pass, int passes) const { return enabled && pass > 0 && (pass & passes) == pass; }

Projection setScreenSpace(Renderer* renderer)
{
    Projection kept = renderer->getProjection();
    renderer->setObjectTransform(renderer->getViewTransform(), 0);
    Projection screen(-1, -1, 1, 1, 1, 1000, true);
    screen.setAspectCorrection(false);
    renderer->setProjection(screen);
    return kept;
}
