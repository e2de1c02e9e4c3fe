/*
 * Gives a scene its camera, its set-up key handling and its glow draw. The press and release forms
 * share keyLatch and cameraSetup, so mixing them in one scene would let one clear the latch the
 * other waits on.
 */
#include "liveshow/ScenePart.h"

#include "core/Matrix.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "liveshow/ScreenFilter1.h"
#include "render/Renderer.h"

ScenePart::ScenePart(PartSTDFunctions* owner) : PartSTD(owner) {}

ScenePart::~ScenePart() = default;

void ScenePart::warmUp()
{
    update(0);
    render(nullptr, passNormal);
}

Vector3 ScenePart::orbit(float a, float b, float c, float d, float u)
{
    // At u = 0 the eye is at (0, b, d); the path closes after u = 4 pi, when both frequencies have
    // completed whole turns.
    return Vector3(a * fastSin(1.5f * u), b + c * fastSin(u), d * fastCos(1.5f * u));
}

// The normal pass is tested as a bit, the glow pass by equality: glow combined with other bits
// does not count.
bool ScenePart::placesCamera(int pass) { return (pass & passNormal) != 0 || pass == passGlow; }

Matrix ScenePart::lookAt(const Vector3& eye, const Vector3& target)
{
    Matrix camera;
    camera.setLookAtInverse(eye, target, Vector3(0, 1, 0));
    return camera;
}

bool ScenePart::setupKeyPressed()
{
    bool down = isKeyDown(setupKey);
    if (keyLatch && !down) keyLatch = false;
    if (keyLatch || !down) return false;
    keyLatch = true;
    return true;
}

void ScenePart::advanceSetupOnPress(int setupCount)
{
    // With three set-ups the order is 0, 1, 2, 0; setupCount must not be 0.
    if (setupKeyPressed()) cameraSetup = (cameraSetup + 1) % setupCount;
}

void ScenePart::advanceSetupOnRelease(int setupCount)
{
    bool down = isKeyDown(setupKey);
    if (keyLatch && !down) {
        cameraSetup = (cameraSetup + 1) % setupCount;
        keyLatch = false;
    }
    if (!keyLatch && down) keyLatch = true;
}

void ScenePart::placeCamera(const Vector3& eye, const Vector3& target)
{
    if (Renderer* renderer = getRenderer()) renderer->setViewTransform(lookAt(eye, target));
}

void ScenePart::setGlowFilter(Ref<ScreenFilter1> filter)
{
    glowFilter = filter;
    glowOn = !glowFilter.isEmpty();
}

void ScenePart::renderGlow(Object* caller, int pass)
{
    // glowOn stands in for an empty check, so it may be true only while a filter is held.
    if (placesCamera(pass) && glowOn) glowFilter->render(caller, pass);
}

void ScenePart::resetSetup()
{
    keyLatch = false;
    cameraSetup = 0;
}
