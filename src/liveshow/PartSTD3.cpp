/*
 * Draws a foggy sky box, fog sheets and, on a held key, a torus knot under its own directional and
 * ambient lights. init builds the effects and lights and must run before render, which returns
 * early while the sky box is missing. update moves the clock that drives the orbiting eye. render
 * clears to black, then works in the order fog, sky box, sheets, knot, glow.
 */
#include "liveshow/PartSTD3.h"

#include "core/Color.h"
#include "core/Vector3.h"
#include "effects/Effect20.h"
#include "effects/Effect21.h"
#include "effects/Effect3.h"
#include "effects/SkyBox.h"
#include "render/RenderLight.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"

PartSTD3::PartSTD3(PartSTDFunctions* owner) : ScenePart(owner) {}

PartSTD3::~PartSTD3() = default;

void PartSTD3::init()
{
    Renderer* renderer = getRenderer();
    time = 0;
    skyBox = new SkyBox(renderer);
    skyBox->init("farbverl1");
    fog = new Effect20(renderer);
    fog->init();
    fog->setEnabled(false);
    dimensionFog = new Effect21(renderer);
    dimensionFog->init();
    dimensionFog->setEnabled(false);
    torusKnot = new Effect3(renderer);
    torusKnot->init();
    torusKnot->setEnabled(true);
    light = new DirectionalRenderLight(renderer);
    ambient = new AmbientRenderLight(renderer, blackColor);
    resetSetup();
}

void PartSTD3::update(double seconds)
{
    time += seconds;
    if (!torusKnot.isEmpty()) torusKnot->advanceTime(seconds);
    if (!dimensionFog.isEmpty()) dimensionFog->advanceTime(seconds);
}

// The zero step leaves the clock where it is. render skips the knot unless its key is held, so the
// knot is drawn directly here before the full scene.
void PartSTD3::warmUp()
{
    update(0);
    if (!torusKnot.isEmpty()) {
        torusKnot->advanceTime(0);
        torusKnot->render(nullptr, passNormal);
    }
    render(nullptr, passNormal);
}

Vector3 PartSTD3::setupEye(int setup, float u)
{
    // Set-up 0 and any index outside 1 to 4 take the default orbit.
    switch (setup) {
    case 1: return orbit(-1500, 0, 200, -1000, u);
    case 2: return orbit(400, -1000, 0, -1000, u);
    case 3: return orbit(1500, 0, -200, -1000, u);
    case 4: return orbit(-1500, 0, -200, -1500, u);
    default: return orbit(-1000, 0, 200, -1000, u);
    }
}

void PartSTD3::render(Object* caller, int pass)
{
    Renderer* renderer = getRenderer();
    if (!renderer || skyBox.isEmpty()) return;
    renderer->disableLights();
    advanceSetupOnPress(setupCount);
    if (placesCamera(pass)) placeCamera(setupEye(cameraSetup, float(time)), Vector3(0, 0, 0));
    renderer->clear(3, blackColor, 0, 1.0f);

    if (isKeyDown(blackKey)) {
        fog->setEnabled(false);
    } else {
        fog->setEnabled(true);
        fog->render(caller, pass);
        skyBox->render(caller, pass);
    }
    dimensionFog->setEnabled(!isKeyDown(noSheetsKey));
    dimensionFog->render(caller, pass);

    // disableLights at the start of render switched the lights off, so both are set up and enabled
    // again in each pass before the knot is drawn.
    renderer->setRenderState(RS::lighting, 1);
    light->setDiffuse(Color(1, 1, 1, 1));
    light->setSpecular(Color(1, 1, 1, 1));
    light->setIntensity(13.0f);
    light->setDirection(Vector3(0, 0, 1));
    light->setEnabled(true);
    ambient->setColour(Color(1, 1, 1, 1));
    ambient->setEnabled(true);

    if (isKeyDown(knotKey)) torusKnot->render(caller, pass);
    renderGlow(caller, pass);
}
