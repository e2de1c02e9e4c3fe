/*
 * Draws a sky box chosen by the configuration, the cloth of Effect40 and a status line with the
 * elapsed time. init creates these three objects, preload presents one black frame and closes the
 * loading screen, and update advances the time that render prints.
 */
#include "modes/EffectViewerPart.h"

#include "app/resourceRenderer.h"
#include "core/Color.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "core/loadingScreenStep.h"
#include "effects/Effect13.h"
#include "effects/Effect40.h"
#include "effects/SkyBox.h"
#include "io/IniFile.h"
#include "render/Renderer.h"

EffectViewerPart::EffectViewerPart(Renderer* renderer) : ViewerControls(renderer)
{
    setCurrent();
    setResourceRenderer(renderer);
}

EffectViewerPart::~EffectViewerPart() = default;

void EffectViewerPart::init()
{
    loadingScreenStart(renderer);
    skyBox = new SkyBox(renderer);
    skyBox->init(demoConfig.getString("skyBoxFileName"));
    printer = new Effect13(renderer);
    printer->init(true, 0);
    cloth = new Effect40(renderer);
    cloth->init();
}

void EffectViewerPart::preload()
{
    if (renderer) {
        renderer->beginScene();
        renderer->clear(3, blackColor, 0, 1.0f);
        renderer->endScene();
        renderer->present();
    }
    loadingScreenFinish();
}

void EffectViewerPart::update(double seconds)
{
    time += seconds;
    if (cloth) cloth->advanceTime(seconds);
}

void EffectViewerPart::onKey(int, int) {}

void EffectViewerPart::render(Object* caller, int pass)
{
    if (!renderer) return;
    // Only the normal pass places the camera; in other passes the one already set on the renderer
    // stays in force.
    if (pass == passNormal) applyZoomedOrbitCamera(cameraDistance, Vector3(0, 0, 0));
    // The sky box clears the target and the depth buffer; this mode has no clear of its own.
    if (skyBox) skyBox->render(caller, pass);
    if (cloth) cloth->render(caller, pass);
    renderer->updateLights();
    renderer->setDeferred(1);
    renderer->drawDeferred();
    // The sum is kept as a double and narrowed to float just for the text, so the rounding does
    // not build up.
    String line = String("Time:") + float(time);
    printStatus(printer.get(), caller, pass, &line, 1);
}
