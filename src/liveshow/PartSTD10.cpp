/*
 * Builds a single stretch of tunnel once and makes it look endless by drawing it three times at a
 * moving offset. init scatters the cubes over four segments, 1600 units in all; after that only
 * the transform changes with time, not the cubes' centres. The three effects are created together,
 * so update and render each test just one of them to see whether init has run.
 */
#include "liveshow/PartSTD10.h"

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "effects/Effect18.h"
#include "effects/Effect32.h"
#include "effects/Effect34.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"

PartSTD10::PartSTD10(PartSTDFunctions* owner) : ScenePart(owner) {}

PartSTD10::~PartSTD10() = default;

// Every side keeps |x| + |y| at 0.5 before scaling, which makes the diamond. With r1 0.5, r2 0.5,
// side 0 and k 1 the result is x -100, y 100 and z (1 + 0.125) * 400 = 450.
Vector3 PartSTD10::cubeCentre(float r1, float r2, int side, int k) const
{
    float x = 0, y = 0;
    switch (side) {
    case 0:
        x = 0.5f * r1 - 0.5f;
        y = 0.5f * r1;
        break;
    case 1:
        x = 0.5f * r1;
        y = 0.5f - 0.5f * r1;
        break;
    case 2:
        x = 0.5f * r1 - 0.5f;
        y = -0.5f * r1;
        break;
    default:
        x = 0.5f - 0.5f * r1;
        y = -0.5f * r1;
        break;
    }
    // r2 cubed crowds the cubes towards the start of each segment.
    float z = (float(k) + r2 * r2 * r2) * segmentLength;
    // The segment length also scales the cross-section, so changing it resizes the diamond; at 400
    // its corners lie 200 from the axis.
    return Vector3(x * segmentLength, y * segmentLength, z);
}

void PartSTD10::init()
{
    Renderer* renderer = getRenderer();
    time = 0;
    branches = new Effect18(renderer);
    branches->init();
    branches->setEnabled(true);
    mirrorBox = new Effect32(renderer);
    mirrorBox->init();
    mirrorBox->setEnabled(true);
    cubes = new Effect34(renderer);
    cubes->init("tronic3");
    cubes->setEnabled(true);
    // Both values must be set before the loop, which reads them through randomInt and cubeCentre.
    segmentCount = 4;
    segmentLength = 400;
    for (int i = 0; i < cubeCount; i++) {
        // Separate statements fix the order of the random calls; C++ leaves the evaluation order
        // of function arguments open.
        float r1 = randomFloat();
        float r2 = randomFloat();
        int side = randomInt(4);
        int k = randomInt(segmentCount);
        cubes->createCube(cubeCentre(r1, r2, side, k), cubeHalfSize);
    }
    resetSetup();
}

void PartSTD10::update(double seconds)
{
    time += seconds;
    if (branches.isEmpty()) return;
    branches->advanceTime(seconds);
    mirrorBox->advanceTime(seconds);
    cubes->advanceTime(seconds);
}

void PartSTD10::warmUp()
{
    update(0);
    // Drawn here directly because render shows it only while its key is held. The zero step above
    // leaves the clock where it is.
    if (!mirrorBox.isEmpty()) mirrorBox->render(nullptr, passNormal);
    render(nullptr, passNormal);
}

Vector3 PartSTD10::setupEye(int setup)
{
    switch (setup) {
    case 1: return Vector3(-100, 0, -150);
    case 2: return Vector3(0, 100, -200);
    case 3: return Vector3(0, 100, -150);
    default: return Vector3(0, -100, -300);
    }
}

float PartSTD10::tunnelStart(double atTime) const
{
    // Falls by 1600 every 7 s and then jumps back by the same amount, which is the spacing of the
    // copies, so the jump can't be seen. At 3.5 s the fraction is 0.5 and the start is 500.
    return float(segmentCount) * segmentLength * positiveMod(float(-atTime / 7), 1) - 300;
}

void PartSTD10::render(Object* caller, int pass)
{
    Renderer* renderer = getRenderer();
    if (!renderer || cubes.isEmpty()) return;
    renderer->disableLights();
    advanceSetupOnRelease(setupCount);
    if (placesCamera(pass)) placeCamera(setupEye(cameraSetup), Vector3(0, 0, 0));

    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->clear(7, Color(0, 0, 0, 1), 0, 1.0f);

    // Three copies one tunnel length apart, so the tunnel seems endless.
    const float length = float(segmentCount) * segmentLength;
    // The start stays from -300 up to 1300, so the three copies together always cover at least z
    // -300 to 2900.
    const float z0 = tunnelStart(time);
    for (int i = -1; i <= 1; i++) {
        cubes->setTransform(Matrix(Vector3(0, 0, z0 + float(i) * length)));
        cubes->render(caller, pass);
    }
    if ((pass == passNormal || pass == passGlow) && isKeyDown(mirrorBoxKey)) mirrorBox->render(caller, pass);
    if (isKeyDown(branchesKey)) {
        // New random numbers in each render call, so the branches jump within about 50 units of
        // the centre and stand elsewhere in each pass of a frame.
        float x = 100 * randomFloat() - 50;
        float y = 100 * randomFloat() - 50;
        float z = 100 * randomFloat() - 50;
        branches->setTransform(Matrix(Vector3(x, y, z)));
        branches->render(caller, pass);
    }
}
