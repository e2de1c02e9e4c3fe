/*
 * Runs letters, tubes and background from one clock: update moves the letters and fades the flash,
 * and render aims the camera at a letter and computes the tube turns from the same time. init
 * fills the arrays by appending, so a second call would add a second set. Render draws the
 * background first, then the letters, then the tubes.
 */
#include "liveshow/PartSTD1.h"

#include <cmath>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "effects/Effect10.h"
#include "effects/Effect2.h"
#include "effects/Effect5.h"
#include "io/Image.h"
#include "render/RenderLight.h"
#include "render/Renderer.h"

namespace {

// The order is the flight order, since the index sets the starting distance. Each name loads two
// images, one under the name itself and one with a C added.
const char* const letterNames[PartSTD1::letterCount] = {"QL-LOGO1Q", "QL-LOGO1U", "QL-LOGO1A", "QL-LOGO1R", "QL-LOGO1N",
                                                        "QL-LOGO1O", "QL-LOGO1L", "QL-LOGO1T", "QL-LOGO1E"};

// Half-open, so a value exactly on a whole number belongs to one window only.
bool inRange(float v, float from) { return v >= from && v < from + 1; }

void scaleRow(Matrix& m, int row, float factor)
{
    for (int column = 0; column < 4; column++) m.set(row, column, m.get(row, column) * factor);
}

} // namespace

PartSTD1::PartSTD1(PartSTDFunctions* owner) : ScenePart(owner) {}

PartSTD1::~PartSTD1() = default;

void PartSTD1::init()
{
    Renderer* renderer = getRenderer();
    time = 0;
    // Just above the 0.0001 cut-off in update, so the first 13 updates dim the background to
    // almost black even if the flash key is never pressed.
    flash = 0.01f;
    for (int i = 0; i < tubeCount; i++) {
        Ref<Effect10> tube(new Effect10(renderer));
        *tubes.append() = tube;
        tube->init();
    }
    for (const char* name : letterNames) {
        Ref<Effect5> letter(new Effect5(renderer));
        *letters.append() = letter;
        letter->init(loadImageWithAlpha(String(name) + "C", String(name), 32, 32));
    }
    light = new DirectionalRenderLight(renderer);
    background = new Effect2(renderer);
    background->init("farbverl1");
    resetSetup();
}

// Letters start 500 apart and approach at 200 per second. Index 0 goes from z 500 to 0 in 2.5 s,
// index 8 from 4500 in 22.5 s; nothing wraps them round afterwards.
Vector3 PartSTD1::letterPosition(int index, double time)
{
    return Vector3(0, 0, float(500.0 * (index + 1) - 200.0 * time));
}

void PartSTD1::update(double seconds)
{
    time += seconds;
    for (Ref<Effect10>& tube : tubes) tube->advanceTime(seconds);
    for (int i = 0; i < letters.getCount(); i++) {
        letters[i]->setPosition(letterPosition(i, time));
        letters[i]->advanceTime(seconds);
    }
    if (!background.isEmpty()) background->advanceTime(seconds);
    // The flash fades by a factor per update call, so per frame.
    if (flash > 0.0001f) {
        if (!background.isEmpty()) background->setColor(Color(flash, flash, flash, 1));
        flash *= 0.7f;
    }
    // Checked after the fade, so a held key gives full brightness again at the next update. Once
    // released, the following values are 0.7, 0.49 and so on.
    if (isKeyDown(flashKey)) flash = 1;
}

Vector3 PartSTD1::setupEye(int setup)
{
    static const Vector3 eyes[setupCount] = {{-400, 0, -200}, {-500, 0, -600}, {400, 0, -200}, {500, 0, -600},
                                             {500, 400, -600}};
    // An index out of range falls back to the first eye.
    return eyes[setup >= 0 && setup < setupCount ? setup : 0];
}

Matrix PartSTD1::pulsed(Matrix camera, float floatValue)
{
    // Written as a negation so that a NaN also leaves the camera unchanged.
    if (!(floatValue > 0)) return camera;
    float v = positiveMod(floatValue, 16);
    // The factor starts each unit at 1.15, peaks at 1.3 halfway and returns. For 18.5 the value
    // wraps to 2.5, which gives 1.3 on row 1. With row vectors, row 1 stretches the world's y axis
    // and row 0 its x axis.
    float p = 1.15f + 0.15f * fastSin(3.1415927f * fraction(v));
    if (inRange(v, 0) || inRange(v, 2) || inRange(v, 11)) scaleRow(camera, 1, p);
    if (inRange(v, 4) || inRange(v, 12)) scaleRow(camera, 0, p);
    return camera;
}

void PartSTD1::render(Object* caller, int pass)
{
    Renderer* renderer = getRenderer();
    if (!renderer) return;
    renderer->disableLights();
    advanceSetupOnPress(setupCount);

    if (placesCamera(pass)) {
        // The target moves with the letter, so the view swings round once it passes the eye; for
        // the eyes at z -200 that is after 6 s.
        Vector3 target = letters.getCount() >= 2 ? letters[1]->getPosition() : Vector3(0, 0, 0);
        renderer->setViewTransform(pulsed(lookAt(setupEye(cameraSetup), target), getFloatValue()));
    }
    renderer->clear(3, blackColor, 0, 1.0f);
    if (!background.isEmpty()) background->render(caller, pass);

    if (!light.isEmpty()) {
        light->setDiffuse(Color(1, 1, 1, 1));
        light->setSpecular(Color(1, 1, 1, 1));
        light->setIntensity(3.0f);
        light->setDirection(Vector3(1, 0, 0));
        light->setEnabled(true);
    }
    if (pass == passNormal || pass == passGlow)
        for (Ref<Effect5>& letter : letters) letter->render(caller, pass);

    const int n = tubes.getCount();
    for (int i = 0; i < n; i++) {
        Matrix scale;
        // With ten tubes this runs from 0.5 to 1.31 in steps of 0.09. It depends on the tube count
        // as well as the index, so adding tubes also widens the existing ones.
        float s = 0.5f + 0.009f * float(n) * float(i);
        scale.m11 = s;
        scale.m22 = s;
        Matrix turn;
        // Later tubes turn faster, from 1/3 radian per second for the first to about 0.63 for the
        // last, so they slide against each other.
        turn.setRotationZ(float((float(i) / float(n) + 1) * time / 3));
        Effect10& tube = *tubes[i];
        tube.setEnabled(true);
        tube.setTransform(scale * turn);
        tube.setTravel((0.2f * float(i) + 1) * 0.4f);
        tube.render(caller, pass);
    }
}
