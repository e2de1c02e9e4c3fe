/*
 * Forms a closed room by drawing one wall of 576 cubes six times under different transforms. Each
 * render first recomputes the cube positions from the clock, then draws walls, kaleidoscope and
 * streaks between switching the fog on and off. The wave depends on time alone, so several passes
 * of one frame see the same wall.
 */
#include "liveshow/PartSTD11.h"

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "effects/Effect12.h"
#include "effects/Effect20.h"
#include "effects/Effect34.h"
#include "effects/Effect36.h"
#include "liveshow/PartSTD3.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"

PartSTD11::PartSTD11(PartSTDFunctions* owner) : ScenePart(owner) {}

PartSTD11::~PartSTD11() = default;

void PartSTD11::init()
{
    Renderer* renderer = getRenderer();
    time = 0;
    kaleidoscopeA = new Effect12(renderer);
    kaleidoscopeA->init("perolObj1");
    kaleidoscopeA->setEnabled(true);
    kaleidoscopeB = new Effect12(renderer);
    kaleidoscopeB->init("colorama");
    kaleidoscopeB->setEnabled(true);
    fog = new Effect20(renderer);
    fog->init();
    cubes = new Effect34(renderer);
    cubes->init("tronic");
    cubes->setEnabled(true);
    streaks = new Effect36(renderer);
    streaks->init();
    streaks->setEnabled(true);
    resetSetup();
}

void PartSTD11::update(double seconds)
{
    time += seconds;
    if (cubes.isEmpty()) return;
    // Both kaleidoscopes and the streaks advance even while a key hides them, so they come back
    // without a pause in their motion.
    kaleidoscopeA->advanceTime(seconds);
    kaleidoscopeB->advanceTime(seconds);
    cubes->advanceTime(seconds);
    streaks->advanceTime(seconds);
}

void PartSTD11::warmUp()
{
    update(0);
    if (!cubes.isEmpty()) {
        // Drawn directly, since render picks just one kaleidoscope and may skip the streaks. The
        // render call below also creates the wall's cubes, so that work is done ahead too.
        kaleidoscopeB->render(nullptr, passNormal);
        kaleidoscopeA->render(nullptr, passNormal);
        streaks->render(nullptr, passNormal);
    }
    render(nullptr, passNormal);
}

Vector3 PartSTD11::wallCubeCentre(int i, int j, float t)
{
    float fi = float(i), fj = float(j);
    float wave = fastSin(t + 5 * fi / 12 + 5 * fj / 12 + fastSin(3.1f * t + 0.875f * fi + 0.5416667f * fj));
    // Centres are 160 apart, twice the half size, so neighbours meet edge to edge when level. Row
    // 12, column 0 sits at x -1920, y 0; the wave moves each cube up to 240 in depth.
    return Vector3((fj - 12) * 160, (fi - 12) * 160, 240 * wave);
}

Matrix PartSTD11::wallTransform(int index, float t)
{
    const float pi = 3.1415927f;
    Matrix wobble;
    wobble.setRotationX(0.2f * fastSin(1.3f * t));
    Matrix ry;
    ry.setRotationY(0.2f * fastCos(1.4f * t));
    wobble.multiply(ry);
    // The order matters: the wall wobbles about its own centre, moves out by 1920, half its width,
    // and only then turns about the room's centre. Turning before moving would stack all the walls
    // on one side.
    wobble.multiply(Matrix(Vector3(0, 0, 1920)));
    Matrix turn;
    // Indices 0 to 3 are quarter turns about y and make the four sides; 4 and 5 turn about x and
    // close the top and bottom.
    if (index < 4)
        turn.setRotationY(float(index) * pi / 2);
    else
        turn.setRotationX(index == 4 ? pi / 2 : -pi / 2);
    wobble.multiply(turn);
    return wobble;
}

void PartSTD11::moveWall()
{
    const float t = float(time);
    for (int i = 0; i < wallSide; i++)
        for (int j = 0; j < wallSide; j++) {
            Vector3 centre = wallCubeCentre(i, j, t);
            if (wallPending)
                cubes->createCube(centre, cubeHalfSize);
            else
                cubes->updateCube(wallSide * i + j, centre, cubeHalfSize);
        }
    wallPending = false;
}

void PartSTD11::render(Object* caller, int pass)
{
    Renderer* renderer = getRenderer();
    if (!renderer || cubes.isEmpty()) return;
    renderer->disableLights();
    advanceSetupOnRelease(setupCount);
    if (placesCamera(pass)) placeCamera(PartSTD3::setupEye(cameraSetup, float(time)), Vector3(0, 0, 0));
    renderer->setRenderState(RS::lighting, 0);
    // Clearing to the fog colour lets fully fogged cubes merge into the background.
    renderer->clear(7, fog->getFogColor(), 0, 1.0f);

    moveWall();
    fog->setEnabled(true);
    // The fog starts at the walls' distance from the room's centre, so objects near the centre
    // stay clear for a close eye.
    fog->setFogRange(1920, 3600);
    fog->render(caller, pass);
    const float t = float(time);
    for (int wall = 0; wall < 6; wall++) {
        cubes->setTransform(wallTransform(wall, t));
        cubes->render(caller, pass);
    }
    if (isKeyDown(swapKey))
        kaleidoscopeB->render(caller, pass);
    else
        kaleidoscopeA->render(caller, pass);
    if (!isKeyDown(noStreaksKey)) streaks->render(caller, pass);
    // Rendering the fog again with its flag off ends it here, so later drawing isn't fogged.
    fog->setEnabled(false);
    fog->render(caller, pass);
}
