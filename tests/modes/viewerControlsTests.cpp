/*
 * Checks the viewer's mouse orbit, its key and controller slots, its mark and its configuration
 * reads, none of which need a Renderer. ViewerMouse is tested alone first: events move its state,
 * an orbit step turns that state into angles and zoom, and the matrices are built from those. The
 * ViewerControls tests then go through the owner's calls. The mark, the controller parameters and
 * the configuration are shared beyond one object, so the tests set them up or measure them before
 * relying on them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/MainPart.h"
#include "core/Vector3.h"
#include "io/IniFile.h"
#include "modes/ViewerControls.h"
#include "support/captureLog.h"
#include "support/configText.h"

namespace {

// A quarter turn, which puts the expected eyes and axes on a coordinate axis, where they can be
// written down by hand.
constexpr float halfPi = 1.5707964f;

// The controls without a Renderer: everything but the view and the shot works on its own.
class Controls : public ViewerControls {
public:
    Controls() : ViewerControls(nullptr) {}
    void render(Object*, int) override {}
    // Adds up the time itself, because this sum is what the first key event stores as the mark.
    void update(double seconds) override { time += seconds; }
    void onKey(int, int) override { noteKeyEvent(); }
    using ViewerControls::applyZoomedOrbitCamera;
};

// Only Move uses x and y. Follow stands for the orbit step, which takes its scales from the case
// and not from the step.
struct MouseStep {
    enum Kind { Move, LeftDown, LeftUp, RightDown, RightUp, MiddleDown, MiddleUp, Follow } kind;
    float x = 0, y = 0;
};

// The button calls take 0 for a press and 1 for a release. Button and move steps only record
// positions and state; the expected angles and zoom come from the Follow steps, so a drag without
// a Follow leaves no trace in them.
void play(ViewerMouse& mouse, const std::vector<MouseStep>& steps, float sx, float sy, float sz)
{
    for (const MouseStep& s : steps) {
        switch (s.kind) {
        case MouseStep::Move: mouse.move(s.x, s.y); break;
        case MouseStep::LeftDown: mouse.leftButton(0); break;
        case MouseStep::LeftUp: mouse.leftButton(1); break;
        case MouseStep::RightDown: mouse.rightButton(0); break;
        case MouseStep::RightUp: mouse.rightButton(1); break;
        case MouseStep::MiddleDown: mouse.middleButton(0); break;
        case MouseStep::MiddleUp: mouse.middleButton(1); break;
        case MouseStep::Follow: mouse.follow(sx, sy, sz); break;
        }
    }
}

using K = MouseStep::Kind;

// Scripts of mouse events and orbit steps, and the state they leave.
TEST(ViewerMouse, OrbitStateFollowsTheButtons)
{
    struct Case {
        const char* name;
        float sx, sy, sz;
        std::vector<MouseStep> steps;
        float yaw, pitch, zoom, objectYaw, objectPitch;
    };
    // Movement counts from an anchor, times the scale. Left drag: pressed at y 0.5, moved to 0.75,
    // zoom 1 + 0.25 * 4 = 2. Right drag: two drags of 0.25 in x add 0.5 each, giving yaw 1. After
    // a release at x 0.8, a move to 0.9 adds 0.1 * 2 to the earlier yaw of 1, giving 1.2; the jump
    // made while the button was held is not counted.
    const std::vector<Case> cases = {
        {"missing scales never move anything", 0, 0, 0,
         {{K::Move, 0.9f, 0.1f}, {K::Follow}, {K::LeftDown}, {K::Move, 0.2f, 0.8f}, {K::Follow}, {K::LeftUp},
          {K::RightDown}, {K::Move, 0.5f, 0.5f}, {K::Follow}},
         0, 0, 1, 0, 0},
        {"the bare mouse turns the camera", 2, 3, 4, {{K::Move, 0.5f, 0.25f}, {K::Follow}}, 1, 0.75f, 1, 0, 0},
        {"left drag zooms and freezes the camera", 2, 3, 4,
         {{K::Move, 0.5f, 0.5f}, {K::Follow}, {K::LeftDown}, {K::Move, 0.1f, 0.75f}, {K::Follow}},
         1, 1.5f, 2, 0, 0},
        {"zoom dragged below the minimum stays there", 2, 3, 4,
         {{K::LeftDown}, {K::Move, 0, -0.5f}, {K::Follow}}, 0, 0, ViewerMouse::minimumZoom, 0, 0},
        {"right drag turns the object from its anchor", 2, 3, 4,
         {{K::Move, 0.5f, 0.5f}, {K::RightDown}, {K::Move, 0.75f, 0.25f}, {K::Follow}, {K::RightUp},
          {K::RightDown}, {K::Move, 1, 0.25f}, {K::Follow}},
         0, 0, 1, 1, -0.75f},
        {"after a release the camera goes on from where it was", 2, 3, 4,
         {{K::Move, 0.5f, 0.5f}, {K::Follow}, {K::LeftDown}, {K::Move, 0.8f, 0.8f}, {K::LeftUp},
          {K::Move, 0.9f, 0.8f}, {K::Follow}},
         1.2f, 1.5f, 1, 0, 0},
        {"the middle button changes nothing", 2, 3, 4,
         {{K::MiddleDown}, {K::Move, 0.5f, 0.5f}, {K::Follow}, {K::MiddleUp}}, 1, 1.5f, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewerMouse mouse;
        play(mouse, c.steps, c.sx, c.sy, c.sz);
        EXPECT_NEAR(mouse.cameraYaw, c.yaw, 1e-5f);
        EXPECT_NEAR(mouse.cameraPitch, c.pitch, 1e-5f);
        // The zooms come out exact in binary, so the tolerance can be far tighter than for angles
        // built from values such as 0.9 - 0.8.
        EXPECT_NEAR(mouse.zoom, c.zoom, 1e-9f);
        EXPECT_NEAR(mouse.objectYaw, c.objectYaw, 1e-5f);
        EXPECT_NEAR(mouse.objectPitch, c.objectPitch, 1e-5f);
    }
}

// The camera sits at distance d from the centre and its z axis points at the centre.
TEST(ViewerMouse, CameraLooksAtTheCentreFromTheDistance)
{
    // An eye of all zeros means that no position is given, and such a row is checked by distance
    // and direction alone. An eye really expected at the origin can't be expressed here.
    struct Case {
        float yaw, pitch, distance;
        Vector3 centre, eye;
    };
    const std::vector<Case> cases = {
        {0, 0, 10, {0, 0, 0}, {0, 0, -10}},
        {0, 0, 10, {1, 2, 3}, {1, 2, -7}},
        {halfPi, 0, 5, {0, 0, 0}, {5, 0, 0}},
        {-halfPi, 0, 5, {0, 0, 0}, {-5, 0, 0}},
        {0, halfPi, 4, {0, 1, 0}, {0, -3, 0}},
        {0.7f, -0.4f, 100, {-3, 8, 2}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.yaw << " " << c.pitch);
        ViewerMouse mouse;
        mouse.cameraYaw = c.yaw;
        mouse.cameraPitch = c.pitch;
        Matrix camera = mouse.cameraMatrix(c.distance, c.centre);
        Vector3 eye = camera.getTranslation();
        Vector3 forward(camera.m31, camera.m32, camera.m33);
        EXPECT_NEAR((eye - c.centre).length(), c.distance, 1e-3f * c.distance);
        // Going the distance along the z axis must end at the centre. This checks the direction
        // and the unit length of the axis together; the tolerance grows with the distance, 0.1 at
        // 100.
        Vector3 reached = eye + forward * c.distance;
        EXPECT_NEAR((reached - c.centre).length(), 0, 1e-3f * c.distance);
        if (c.eye.length() > 0) {
            EXPECT_NEAR(eye.x, c.eye.x, 1e-4f);
            EXPECT_NEAR(eye.y, c.eye.y, 1e-4f);
            EXPECT_NEAR(eye.z, c.eye.z, 1e-4f);
        }
        // The camera keeps its up axis in the plane of yaw: no roll.
        EXPECT_NEAR(camera.m12, 0, 1e-5f);
    }
}

TEST(ViewerMouse, ObjectMatrixTurnsYawThenPitch)
{
    ViewerMouse mouse;
    mouse.objectYaw = halfPi;
    mouse.objectPitch = halfPi;
    // This axis tells the two orders apart: with pitch first, +x would not move, and yaw would
    // then leave it at -z instead of +y.
    Vector3 x(1, 0, 0);
    x.transformCoord(mouse.objectMatrix());
    // Yaw sends +x to -z (left-handed), then pitch about X sends -z to +y.
    EXPECT_NEAR(x.x, 0, 1e-5f);
    EXPECT_NEAR(x.y, 1, 1e-5f);
    EXPECT_NEAR(x.z, 0, 1e-5f);
}

TEST(ViewerControls, OwnerQueriesStayInsideTheirSlots)
{
    Controls controls;
    // Writes past both ends on purpose. Slots 0 to 49 keep their values, and the writes at -3 to
    // -1 and from 50 on must have no effect that getKey can show.
    for (int i = -3; i < 60; ++i) controls.setKey(i, 100 + i);
    controls.setLastKey(77);
    struct Case {
        int index;
        int key;
    };
    for (Case c : std::vector<Case>{{-1, 0}, {0, 100}, {49, 149}, {50, 0}, {1000, 0}, {-100000, 0}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(controls.getKey(c.index), c.key);
        EXPECT_EQ(controls.getController(c.index), 0.0f);
    }
    // The last key is held apart from the slots, so filling them does not change it.
    EXPECT_EQ(controls.getLastKey(), 77);
    EXPECT_EQ(controls.getFloatValue(), 0.0f);
    EXPECT_EQ(controls.getRenderer(), nullptr);
}

TEST(ViewerControls, ControllersGrowTheSharedParameters)
{
    Controls controls;
    // The list is shared, so its length at this point is not known and the checks count from it.
    // Writing index before + 3 makes the length before + 4, with the skipped entries set to 0.
    int before = controllerParameters.getCount();
    controls.setController(before + 3, 0.5f);
    EXPECT_EQ(controllerParameters.getCount(), before + 4);
    EXPECT_EQ(controllerParameters.get(before + 3), 0.5f);
    EXPECT_EQ(controllerParameters.get(before + 1), 0.0f);
    // The owner query reads the viewer's own ten floats, which nothing writes.
    EXPECT_EQ(controls.getController(0), 0.0f);
}

TEST(ViewerControls, GlowAndMouseEventsAreStored)
{
    Controls controls;
    EXPECT_FALSE(controls.isGlowOn());
    controls.setGlow(true);
    EXPECT_TRUE(controls.isGlowOn());
    // The move has to come before the presses, since each press takes the current position as its
    // anchor.
    controls.onMouseMove(0.25f, 0.75f);
    controls.onLeftButton(0);
    controls.onRightButton(0);
    controls.onMiddleButton(0);
    const ViewerMouse& m = controls.getMouse();
    EXPECT_TRUE(m.leftHeld && m.rightHeld && m.middleHeld);
    EXPECT_EQ(m.leftPressX, 0.25f);
    EXPECT_EQ(m.rightPressY, 0.75f);
    controls.onLeftButton(1);
    controls.onMiddleButton(1);
    EXPECT_FALSE(controls.getMouse().leftHeld);
    EXPECT_FALSE(controls.getMouse().middleHeld);
    // The release stores the position too; the camera later goes on from there.
    EXPECT_EQ(controls.getMouse().releaseX, 0.25f);
}

// The mark is one per process: set by the first key event only.
TEST(ViewerControls, FirstKeyEventSetsTheMark)
{
    // Another test in the same process may have set the mark already, and then the first key event
    // here would change nothing.
    ViewerControls::resetMark();
    Controls controls;
    controls.update(1.5);
    EXPECT_FALSE(ViewerControls::isMarkSet());
    controls.onKey('X', 1);
    EXPECT_EQ(ViewerControls::getMark(), 1.5);
    controls.update(2);
    // The time is 3.5 by now, but the mark keeps the 1.5 of the first event. A direct setMark, by
    // contrast, replaces a mark already set.
    controls.onKey('X', 0);
    EXPECT_EQ(ViewerControls::getMark(), 1.5);
    ViewerControls::setMark(7);
    EXPECT_EQ(ViewerControls::getMark(), 7);
    ViewerControls::resetMark();
}

// The scales are read at every use; a missing one is logged the first time only.
TEST(ViewerControls, ConfigurationIsReadEveryTimeAndAMissingKeyLoggedOnce)
{
    CaptureLog log;
    configure("mouseScaleX 2\nuseFirstFileCam true\n");
    EXPECT_EQ(ViewerControls::configFloat("mouseScaleX"), 2.0f);
    EXPECT_TRUE(ViewerControls::configBool("useFirstFileCam"));
    // The test key names must not be asked for elsewhere in the process, or their one log line
    // could be spent before this log captures it.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ViewerControls::configFloat("viewerControlsTestKey"), 0.0f);
    EXPECT_FALSE(ViewerControls::configBool("viewerControlsTestFlag"));
    EXPECT_FALSE(ViewerControls::configBool("viewerControlsTestFlag"));
    EXPECT_EQ(log.count("viewerControlsTestKey"), 1) << log.joined();
    EXPECT_EQ(log.count("viewerControlsTestFlag"), 1) << log.joined();
    configure("mouseScaleX 5\nuseFirstFileCam false\n");
    EXPECT_EQ(ViewerControls::configFloat("mouseScaleX"), 5.0f);
    EXPECT_FALSE(ViewerControls::configBool("useFirstFileCam"));
    // Without a Renderer the orbit step still follows the mouse by the configured scales.
    Controls controls;
    // With mouseScaleX at 5 this gives a yaw of 0.5 * 5 = 2.5; the earlier scale of 2 would give
    // 1.
    controls.onMouseMove(0.5f, 0);
    controls.applyZoomedOrbitCamera(10, Vector3());
    EXPECT_NEAR(controls.getMouse().cameraYaw, 2.5f, 1e-6f);
    // The zoomed orbit takes the zoom this very step leaves.
    configure("mouseScaleZ 4\n");
    // Pressed while y is still 0, so the move to 0.25 gives a zoom of 1 + 0.25 * 4 = 2 and a
    // distance of 10 * 2 = 20. With the zoom from before the step it would be 10.
    controls.onLeftButton(0);
    controls.onMouseMove(0.5f, 0.25f);
    Matrix camera = controls.applyZoomedOrbitCamera(10, Vector3(1, 0, 0));
    EXPECT_NEAR((camera.getTranslation() - Vector3(1, 0, 0)).length(), 20, 1e-4f);
    // Keeps these scales from reaching later tests, as the configuration is global.
    demoConfig.clear();
    // A missing key is only logged and reads as 0 or false; unlike a missing script file, it does
    // not ask for quit.
    EXPECT_FALSE(log.quit());
}

} // namespace
