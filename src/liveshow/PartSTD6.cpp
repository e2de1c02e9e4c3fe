/*
 * Draws a metaball surface and a spike tunnel in fog from still viewpoints. init creates the three
 * effects together, update steps them and the clock, and render clears, then draws fog, tunnel,
 * metaballs and glow in that order. The clock moves no camera here, since the eye depends on the
 * set-up alone.
 */
#include "liveshow/PartSTD6.h"

#include "core/Color.h"
#include "core/Vector3.h"
#include "effects/Effect20.h"
#include "effects/Effect23.h"
#include "effects/Effect9.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"

PartSTD6::PartSTD6(PartSTDFunctions* owner) : ScenePart(owner) {}

PartSTD6::~PartSTD6() = default;

void PartSTD6::init()
{
    Renderer* renderer = getRenderer();
    time = 0;
    metaballs = new Effect9(renderer);
    metaballs->init();
    metaballs->setEnabled(true);
    fog = new Effect20(renderer);
    fog->init();
    fog->setEnabled(true);
    spikeTunnel = new Effect23(renderer);
    spikeTunnel->init();
    spikeTunnel->setEnabled(true);
    resetSetup();
}

void PartSTD6::update(double seconds)
{
    time += seconds;
    // One check covers the three effects because init fills them together; before init just the
    // clock moves.
    if (metaballs.isEmpty()) return;
    metaballs->advanceTime(seconds);
    fog->advanceTime(seconds);
    spikeTunnel->advanceTime(seconds);
}

Vector3 PartSTD6::setupEye(int setup)
{
    // The eyes sit 300 units from the origin along z, on either side, level with it or 30 units
    // off in y.
    switch (setup) {
    case 1: return Vector3(0, 30, -300);
    case 2: return Vector3(0, 0, 300);
    case 3: return Vector3(0, -30, 300);
    default: return Vector3(0, 0, -300);
    }
}

void PartSTD6::render(Object* caller, int pass)
{
    Renderer* renderer = getRenderer();
    if (!renderer || metaballs.isEmpty()) return;
    renderer->disableLights();
    advanceSetupOnPress(setupCount);
    if (placesCamera(pass)) placeCamera(setupEye(cameraSetup), Vector3(0, 0, 0));
    renderer->setRenderState(RS::lighting, 0);
    // The fog colour behind the normal picture; black for every re-render, whose fog is black.
    renderer->clear(7, (pass & passNormal) ? fog->getFogColor() : Color(0, 0, 0, 1), 0, 1.0f);
    fog->render(caller, pass);
    spikeTunnel->render(caller, pass);
    metaballs->render(caller, pass);
    renderGlow(caller, pass);
}
