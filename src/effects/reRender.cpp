#include "effects/reRender.h"

#include "bases/MainPart.h"
#include "core/Ref.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

void reRenderScene(Renderer* renderer, RenderTarget* target, Object* caller, int pass)
{
    if (!renderer || !target) return;
    Ref<RenderTarget> held = renderer->getTarget();
    // Switching targets keeps the deferred lists, and the end of the scene below would draw
    // them into the component's target.
    renderer->drawDeferred();
    renderer->setTarget(target);
    renderer->endScene();
    renderer->beginScene();
    if (MainPart* mode = MainPart::getCurrent()) mode->render(caller, pass);
    renderer->endScene();
    renderer->beginScene();
    renderer->setTarget(held.get());
}
