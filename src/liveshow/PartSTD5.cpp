/*
 * Draws a cloud of boxes without lighting, using the camera orbits of PartSTD3. init creates the
 * one effect, update moves it and the clock by the same step, and render returns early until init
 * has run.
 */
#include "liveshow/PartSTD5.h"

#include "core/Color.h"
#include "core/Vector3.h"
#include "effects/Effect24.h"
#include "liveshow/PartSTD3.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"

PartSTD5::PartSTD5(PartSTDFunctions* owner) : ScenePart(owner) {}

PartSTD5::~PartSTD5() = default;

void PartSTD5::init()
{
    time = 0;
    boxCloud = new Effect24(getRenderer());
    boxCloud->init();
    boxCloud->setEnabled(true);
    resetSetup();
}

void PartSTD5::update(double seconds)
{
    time += seconds;
    if (!boxCloud.isEmpty()) boxCloud->advanceTime(seconds);
}

void PartSTD5::render(Object* caller, int pass)
{
    Renderer* renderer = getRenderer();
    if (!renderer || boxCloud.isEmpty()) return;
    renderer->disableLights();
    // The count matches PartSTD3::setupEye, which has four numbered cases and a default.
    advanceSetupOnPress(setupCount);
    if (placesCamera(pass)) placeCamera(PartSTD3::setupEye(cameraSetup, float(time)), Vector3(0, 0, 0));
    renderer->setRenderState(RS::lighting, 0);

    // While the pulse is on the scene clears in every pass; otherwise re-renders for
    // reflections, mirrors and projectors draw over what they have.
    bool pulse = isKeyDown(pulseKey);
    if (pulse || placesCamera(pass) || (pass & passScreenFilter)) renderer->clear(7, Color(0, 0, 0, 1), 0, 1.0f);
    // One reading of the key decides both the clear and the pulse, so the two agree within a pass.
    boxCloud->setPulse(pulse);
    boxCloud->render(caller, pass);
}
