/*
 * Draws the lattice with the scene's own lights off, then the pointers with them on, then the
 * glow. The order inside render decides what is lit, because the lights enabled in init are
 * switched off at the start of every call. Each update should come before its render, which takes
 * the pointers' step from it.
 */
#include "liveshow/PartSTD12.h"

#include "core/Color.h"
#include "core/Vector3.h"
#include "effects/Effect1.h"
#include "effects/Effect4.h"
#include "liveshow/PartSTD3.h"
#include "render/RenderLight.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"

PartSTD12::PartSTD12(PartSTDFunctions* owner) : ScenePart(owner) {}

PartSTD12::~PartSTD12() = default;

void PartSTD12::init()
{
    Renderer* renderer = getRenderer();
    time = 0;
    lattice = new Effect1(renderer);
    lattice->init();
    lattice->setEnabled(true);
    for (int i = 0; i < pointerCount; i++) {
        Ref<Effect4> pointer(new Effect4(renderer));
        *pointers.append() = pointer;
        // The four pointers get 0, 0.25, 0.5 and 0.75, so no two start alike.
        pointer->init(float(i) * 0.25f);
        pointer->setEnabled(true);
    }
    const Color colours[3] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    const Vector3 directions[3] = {Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, 1)};
    for (int i = 0; i < 3; i++) {
        Ref<DirectionalRenderLight> light(new DirectionalRenderLight(renderer));
        light->setDiffuse(colours[i]);
        light->setSpecular(Color(1, 1, 1, 1));
        light->setDirection(directions[i]);
        light->setIntensity(1.0f);
        light->setEnabled(true);
        *lights.append() = light;
    }
    resetSetup();
}

void PartSTD12::update(double seconds)
{
    time += seconds;
    if (!lattice.isEmpty()) lattice->advanceTime(seconds);
    // Stays until the next update; before the first one it is 0 and the pointers don't move.
    lastStep = float(seconds);
}

void PartSTD12::render(Object* caller, int pass)
{
    Renderer* renderer = getRenderer();
    if (!renderer || lattice.isEmpty()) return;
    for (Ref<Effect4>& pointer : pointers) pointer->advanceTime(lastStep);
    renderer->disableLights();
    advanceSetupOnRelease(setupCount);
    // Dividing by 7 makes seven seconds of scene time count as one for the shared eye path.
    if (placesCamera(pass)) placeCamera(PartSTD3::setupEye(cameraSetup, float(time / 7)), Vector3(0, 0, 0));
    renderer->setRenderState(RS::lighting, 0);
    renderer->clear(7, Color(0, 0, 0, 1), 0, 1.0f);
    lattice->render(caller, pass);
    for (Ref<DirectionalRenderLight>& light : lights) light->setEnabled(true);
    // Passes the re-enabled lights on before the pointers are drawn.
    renderer->updateLights();
    for (Ref<Effect4>& pointer : pointers) pointer->render(caller, pass);
    renderGlow(caller, pass);
}
