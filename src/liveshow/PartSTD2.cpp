/*
 * Draws a sky box, spirals, switchable fog and a bump-mapped overlay as one scene. init builds the
 * four effects and zeroes the clock, update moves the clock and the three animated effects, and
 * render turns the clock and the chosen set-up into an eye looking at the origin before it draws.
 * The keys are read anew in each render, so the enabled flags given in init last only until the
 * first one.
 */
#include "liveshow/PartSTD2.h"

#include "core/Vector3.h"
#include "effects/Effect2.h"
#include "effects/Effect20.h"
#include "effects/Effect33.h"
#include "effects/SkyBox.h"
#include "render/Renderer.h"

PartSTD2::PartSTD2(PartSTDFunctions* owner) : ScenePart(owner) {}

PartSTD2::~PartSTD2() = default;

void PartSTD2::init()
{
    Renderer* renderer = getRenderer();
    time = 0;
    skyBox = new SkyBox(renderer);
    skyBox->init("farbverl1");
    bumpPicture = new Effect2(renderer);
    bumpPicture->init("bump2");
    bumpPicture->setEnabled(false);
    fog = new Effect20(renderer);
    fog->init();
    fog->setEnabled(false);
    spirals = new Effect33(renderer);
    spirals->init();
    spirals->setEnabled(false);
    resetSetup();
}

void PartSTD2::update(double seconds)
{
    time += seconds;
    if (!bumpPicture.isEmpty()) bumpPicture->advanceTime(seconds);
    if (!fog.isEmpty()) fog->advanceTime(seconds);
    if (!spirals.isEmpty()) spirals->advanceTime(seconds);
}

Vector3 PartSTD2::setupEye(int setup, float u)
{
    switch (setup) {
    case 1: return orbit(-2000, -1500, -500, -2000, u);
    case 2: return Vector3(-400, -1000, -2000);
    case 3: return orbit(2000, -1500, -500, -2000, u);
    case 4: return orbit(-2000, -1500, -500, -2000, u);
    default: return orbit(-2000, 1500, 500, -2000, u);
    }
}

void PartSTD2::render(Object* caller, int pass)
{
    Renderer* renderer = getRenderer();
    // init creates the four effects together, so a filled skyBox stands for the other three, which
    // are used below without a check.
    if (!renderer || skyBox.isEmpty()) return;
    renderer->disableLights();
    advanceSetupOnPress(setupCount);
    if (placesCamera(pass)) placeCamera(setupEye(cameraSetup, float(time)), Vector3(0, 0, 0));

    // No clear: the sky box covers the picture.
    fog->setEnabled(!isKeyDown(noFogKey));
    fog->render(caller, pass);
    skyBox->render(caller, pass);
    bumpPicture->setEnabled(isKeyDown(bumpKey));
    bumpPicture->render(caller, pass);
    spirals->setEnabled(true);
    spirals->render(caller, pass);
    renderGlow(caller, pass);
}
