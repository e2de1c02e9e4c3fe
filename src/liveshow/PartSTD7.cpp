/*
 * Draws ring layers amid blended cubes on a dark blue ground. init creates both effects and
 * scatters the cubes once; update steps the effects and the clock, which drives the orbiting eye.
 * render draws the cubes first under temporary blend and depth settings, puts fixed values back,
 * then draws rings and glow.
 */
#include "liveshow/PartSTD7.h"

#include "core/Color.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "effects/Effect31.h"
#include "effects/Effect34.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"

PartSTD7::PartSTD7(PartSTDFunctions* owner) : ScenePart(owner) {}

PartSTD7::~PartSTD7() = default;

void PartSTD7::scatterOnSphere(Effect34& cubes)
{
    const float twoPi = 6.2831855f;
    // The squares of the three parts sum to sphereRadius squared, so the cube centres lie on the
    // sphere: a = b = 0 gives (0, 1400, 0). As b is drawn as an angle and not as a height, the
    // cubes tend to gather towards the two z poles.
    for (int i = 0; i < cubeCount; i++) {
        float a = twoPi * randomFloat();
        float b = twoPi * randomFloat();
        cubes.createCube(Vector3(sphereRadius * fastSin(a) * fastCos(b), sphereRadius * fastCos(a) * fastCos(b),
                                 sphereRadius * fastSin(b)),
                         cubeHalfSize);
    }
}

void PartSTD7::init()
{
    Renderer* renderer = getRenderer();
    time = 0;
    rings = new Effect31(renderer);
    rings->init();
    rings->setEnabled(true);
    cubes = new Effect34(renderer);
    cubes->init("bubble");
    cubes->setEnabled(true);
    scatterOnSphere(*cubes);
    resetSetup();
}

void PartSTD7::update(double seconds)
{
    time += seconds;
    if (rings.isEmpty()) return;
    rings->advanceTime(seconds);
    cubes->advanceTime(seconds);
}

Vector3 PartSTD7::setupEye(int setup, float u)
{
    switch (setup) {
    case 1: return orbit(-600, -750, -250, -600, u);
    case 2: return orbit(-600, 750, -250, 600, u);
    case 3: return orbit(600, -750, -250, -600, u);
    default: return orbit(-600, 750, 250, -600, u);
    }
}

void PartSTD7::render(Object* caller, int pass)
{
    Renderer* renderer = getRenderer();
    if (!renderer || rings.isEmpty()) return;
    renderer->disableLights();
    advanceSetupOnPress(setupCount);
    if (placesCamera(pass)) placeCamera(setupEye(cameraSetup, float(time)), Vector3(0, 0, 0));
    renderer->setRenderState(RS::lighting, 0);
    renderer->clear(7, Color(0.04f, 0.08f, 0.2f, 1), 0, 1.0f);

    // The bubbles are added onto the picture at once, without depth writes.
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    // The result is source + picture * (1 - source), which brightens without passing 1: 0.5 over
    // 0.5 gives 0.75.
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::invSrcColor);
    // Deferred drawing is off so that the cubes are drawn before the states below change back;
    // queued cubes would meet the wrong settings.
    renderer->setDeferred(0);
    renderer->setRenderState(RS::zWriteEnable, 0);
    cubes->render(caller, pass);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);

    rings->render(caller, pass);
    renderGlow(caller, pass);
}
