/*
 * Draws an object's trails tumbling inside a sphere of cubes, which PartSTD7::scatterOnSphere
 * places once during init. update steps both effects and the clock. render derives the eye and the
 * trails' placement from that clock instead of adding up steps, so repeated passes at one time
 * show the same placement.
 */
#include "liveshow/PartSTD8.h"

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "effects/Effect34.h"
#include "effects/Effect35.h"
#include "liveshow/PartSTD7.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"

PartSTD8::PartSTD8(PartSTDFunctions* owner) : ScenePart(owner) {}

PartSTD8::~PartSTD8() = default;

void PartSTD8::init()
{
    Renderer* renderer = getRenderer();
    time = 0;
    trails = new Effect35(renderer);
    trails->init("perolObj1");
    trails->setEnabled(true);
    cubes = new Effect34(renderer);
    cubes->init("ufonew");
    cubes->setEnabled(true);
    PartSTD7::scatterOnSphere(*cubes);
    resetSetup();
}

void PartSTD8::update(double seconds)
{
    time += seconds;
    if (trails.isEmpty()) return;
    trails->advanceTime(seconds);
    cubes->advanceTime(seconds);
}

Vector3 PartSTD8::setupEye(int setup, float u)
{
    switch (setup) {
    case 1: return orbit(-600, -750, -250, -600, u);
    case 2: return Vector3(-200, -500, -1000);
    case 3: return orbit(600, -750, -250, -600, u);
    default: return orbit(-600, 750, 250, -600, u);
    }
}

Matrix PartSTD8::trailTransform(float t)
{
    const float pi = 3.1415927f;
    Matrix m;
    m.scaleAffine(5);
    Matrix r;
    // Swings between half a turn one way and half a turn the other in a 15 second cycle: at t =
    // 3.75 the sine is 1 and the angle is pi.
    r.setRotationX(pi * fastSin(0.41887903f * t));
    m.multiply(r);
    r.setRotationY(pi * fastCos(0.26098382f * t));
    m.multiply(r);
    // Unlike the swings about x and y, this angle grows steadily, one full turn in about 25.5
    // seconds.
    r.setRotationZ(0.24625458f * t);
    m.multiply(r);
    // The sines and the cosine hold each axis to 100 units either way; t = 0 gives (0, 100, 0).
    // Coming last, the move is not enlarged by the scale of 5.
    Matrix move(Vector3(100 * fastSin(0.22439948f * t + fastSin(pi / 2 * t)), 100 * fastCos(0.22931334f * t),
                        100 * fastSin(0.25541404f * t)));
    m.multiply(move);
    return m;
}

void PartSTD8::render(Object* caller, int pass)
{
    Renderer* renderer = getRenderer();
    if (!renderer || trails.isEmpty()) return;
    renderer->disableLights();
    advanceSetupOnPress(setupCount);
    if (placesCamera(pass)) placeCamera(setupEye(cameraSetup, float(time)), Vector3(0, 0, 0));
    renderer->setRenderState(RS::lighting, 0);
    renderer->clear(7, Color(0.15f, 0.16f, 0.17f, 1), 0, 1.0f);
    cubes->render(caller, pass);
    trails->setTransform(trailTransform(float(time)));
    trails->render(caller, pass);
    renderGlow(caller, pass);
}
