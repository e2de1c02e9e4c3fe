// Every command word through the time line, with its start, update and end behaviour, on the
// show player's state.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/Matrix.h"
#include "effects/Effect10.h"
#include "effects/Effect20.h"
#include "effects/Effect24.h"
#include "effects/Effect3.h"
#include "effects/Effect38.h"
#include "effects/Effect4.h"
#include "effects/Effect41.h"
#include "effects/Effect42.h"
#include "liveshow/ScreenFilter3.h"
#include "modes/DisplayMatrix.h"
#include "modes/ImageEntry.h"
#include "modes/PlayerEffects.h"
#include "modes/SceneEntry.h"
#include "modes/AktionsSkript.h"
#include "playerTestSupport.h"
#include "sample/sampleFolder.h"
#include "scene/MeshContainer.h"
#include "scene/OneCamera.h"
#include "scene/OneLight.h"
#include "scene/OneMesh.h"

namespace {

// Every word the dispatchers know.
const char* const allWords[] = {"enableEffect", "setEffectTime", "enableFog", "animateFogColor", "animateFogNearFar", "enableGlow", "animateGlow",
          "animateZoomRot", "animateBias", "clearOldScreen", "animateSphereFadeIn", "setMode2", "setLookAtPoint",
          "animateMaxDistance", "animateScale", "setWaterColor", "displayScene", "updateScene", "setDisplayMatrix",
          "setTimeScale", "setStartTime", "setCamera", "disableFogForScene", "animateCameraFov", "animateLightIntensity",
          "enableObjectBlender", "reloadTexture", "setMatrixIdentity", "setMatrixZero", "setMatrixFromScene",
          "setMatrixFromSceneCamera", "disableMatrixElement", "setAddMatrix", "setEffectCamera",
          "setEffectObjectTransform", "setNearFar", "animateFov", "ISetImageNr", "ISetEnabled", "ISetInFront",
          "ISetCurTechnique", "IAnimateTransparency", "IAnimatePosition", "IAnimateSize", "drawText", "animateOverBlend",
          "animateOverBlendColor", "animateScreenMultiply", "end", "faderTo", "setKey"};

// One checkpoint of a row: the test runs the show to the time and then calls the check on the
// player, so the check sees the state left by the last update.
struct Step {
    double time;
    // May be null, as in rows that only want the show to run past a command and then look for its
    // report; the test asks before calling it.
    std::function<void(PlayerPart&)> check;
};

// One script with its checkpoints. The steps share one run of the show, so their times ascend, and
// what a check changes by hand is still there for the next step.
struct Row {
    const char* name;
    std::string script;
    std::vector<Step> steps;
    // The start of a report the row must give, or none: then it must give no fatal one.
    const char* report = nullptr;
};

// Loads the room into slot 0 and the object into slot 1 at time 0 with no duration. The blank at
// the end matters, because rows append their own commands directly to this text.
const char* const scenes = "0 0 loadScene(0, &showroom) 0 0 loadScene(1, &showobject) ";
// Slot 0 gets two pictures, so image number 1 is the last valid one and a number such as 5 lies
// beyond them.
const char* const pictures = "0 0 loadImages(0, &slide1, &slide2) ";

// The entry is dereferenced without a test, so the row's script must have loaded a scene into this
// slot first. The reference is to the player's own entry: writing through it changes the show.
SceneEntry& scene(PlayerPart& p, int slot) { return *p.getSceneEntry(slot); }
ImageEntry& picture(PlayerPart& p) { return *p.getImageEntry(0); }
DisplayMatrix& matrix(PlayerPart& p, int index) { return *p.getDisplayMatrix(index); }
PlayerEffects& fx(PlayerPart& p) { return *p.effects; }
// Tolerance for values interpolated in float. Checks on positions and distances in the hundreds
// use 0.01 instead, as float has fewer decimals left there.
constexpr float near = 1e-4f;

// Looks in slot 0 alone, so the row must start with the scenes prefix. Rows take their expected
// camera values from here instead of writing numbers down, which keeps them right if the sample
// room is changed.
Matrix cameraOf(PlayerPart& p, const char* name) { return p.getSceneOfSlot(0)->getOneCameraByName(name)->getViewMatrix(); }

// The cast is not checked: it relies on the fixture having set up the renderer on a recording
// device, whose draws, calls and pixels the helpers below read.
RecordingDevice& device(PlayerPart& p) { return *static_cast<RecordingDevice*>(p.getRenderer()->getDevice()); }

// T4, the trail of the rotating feedback filter: painted red, and one pixel of it.
void paintTrail(PlayerPart& p)
{
    Renderer& renderer = *p.getRenderer();
    // Held by a Ref while another target is set, so that the previous one is still alive when it
    // is put back.
    Ref<RenderTarget> kept = renderer.getTarget();
    renderer.setTarget(p.targets[3].get());
    // Clears whatever target is current, hence the switch before it. Opaque red reads back as
    // 0xFF0000 in trailPixel, which cannot be mistaken for the black that clearOldScreen leaves.
    renderer.clear(3, Color(1, 0, 0, 1), 0, 1.0f);
    renderer.setTarget(kept.get());
}
// Masks the alpha away, so that black compares as 0 whatever alpha the clear wrote. One pixel is
// enough, since both the painting and the clearing cover the whole target.
uint32_t trailPixel(PlayerPart& p) { return RecordingDevice::pixel(*p.targets[3]->getColorSurface(), 7, 7) & 0xFFFFFFu; }

// The room (slot 0) drawn alone in a mirrored pass, which draws the scenes and nothing in front
// of them: "a" when its draws use the picture panel_a, "b" for panel_b, "slide1" for slide1.
std::string panelsDrawn(PlayerPart& p)
{
    // The rows that use this load the room but have no displayScene for it, so it is switched on
    // by hand for the one pass and off again afterwards.
    scene(p, 0).displayed = true;
    // The device keeps the draws of earlier passes too; starting at the present count limits the
    // search to the pass rendered next.
    size_t first = device(p).draws().size();
    p.render(nullptr, passMirror);
    scene(p, 0).displayed = false;
    std::string seen;
    // The outer loop goes over the names and not the draws, so the result has a fixed order and
    // names a texture once however many draws use it. A room showing both panels would give "a b".
    for (const char* name : {"panel_a", "panel_b", "slide1"})
        for (size_t i = first; i < device(p).draws().size(); i++)
            if (device(p).draws()[i].textures[0] == rmTexture.getTexture(name)->getD3DTexture().get()) {
                // Skips the six characters of "panel_", so panel_a becomes "a"; a name that does
                // not begin with p is kept whole. A blank goes in front of each name but the
                // first.
                seen += std::string(seen.empty() ? "" : " ") + (name[0] == 'p' ? name + 6 : name);
                break;
            }
    return seen;
}

// How often a render target was set on the device since the mark.
int targetsSetSince(PlayerPart& p, size_t mark)
{
    // The comparison yields 0 or 1 and is added as a number. The mark must be taken directly
    // before the render in question, or the target changes of other work are counted as well.
    int count = 0;
    for (const GfxCall& call : device(p).callsSince(mark)) count += call.name == "setRenderTarget";
    return count;
}

// The device's view for a camera matrix, as the Renderer sends it.
Matrix deviceView(PlayerPart& p, const Matrix& camera)
{
    Renderer& renderer = *p.getRenderer();
    // The camera is sent through the renderer and read back from the device, so whatever
    // conversion the renderer applies is in the expected value too, and views can be compared
    // exactly. The renderer's own view is kept and restored around this.
    Matrix kept = renderer.getViewTransform();
    renderer.setViewTransform(camera);
    Matrix view = device(p).state().view;
    renderer.setViewTransform(kept);
    return view;
}

// With display matrix 2 as the effect camera and 4 as the object scene's own camera, in a
// mirrored pass (scenes and effects, nothing after them): the scene is drawn with its own
// camera, or with the effect camera when it has none; the torus knot always with the effect
// camera.
void expectSceneAndEffectCameras(PlayerPart& p)
{
    // Both start as the identity and differ in all three coordinates of their translation, so a
    // draw made with the wrong camera cannot match by chance.
    Matrix effectView, ownView;
    effectView.setTranslation(10, 20, -300);
    ownView.setTranslation(-40, 50, 600);
    for (auto [index, m] : {std::pair{2, effectView}, std::pair{4, ownView}}) {
        // With kind 0 and no parent the display matrix gives just the value stored in it, so the
        // two cameras are exactly the matrices above and follow nothing in a scene.
        matrix(p, index).kind = 0;
        matrix(p, index).parent = -1;
        matrix(p, index).matrix = m;
    }
    fx(p).effect3->setEnabled(true);
    scene(p, 1).displayed = true;
    // The knot's draws are told from the scene's by the cube map in texture stage 0.
    const GfxBaseTexture* knot = fx(p).effect3->getCubeMap()->getD3DTexture().get();
    // 4 gives the scene a camera of its own. -1 means none, the value that setCamera leaves at its
    // end, and then the scene must fall back to the effect camera, display matrix 2.
    for (int camera : {4, -1}) {
        SCOPED_TRACE(camera);
        scene(p, 1).camera = camera;
        size_t first = device(p).draws().size();
        p.render(nullptr, passMirror);
        // The expected scene view changes with the loop, while the knot's stays the same: for
        // camera 4 the two differ, for -1 they are equal.
        const Matrix sceneView = deviceView(p, camera == 4 ? ownView : effectView);
        const Matrix knotView = deviceView(p, effectView);
        int sceneDraws = 0, knotDraws = 0;
        for (size_t i = first; i < device(p).draws().size(); i++) {
            const DrawRecord& draw = device(p).draws()[i];
            // Whatever is not the knot counts as a scene draw. This works because just one scene
            // and one effect are switched on here; a further effect would be held against the
            // scene's view and fail.
            const bool isKnot = draw.textures[0] == knot;
            (isKnot ? knotDraws : sceneDraws)++;
            EXPECT_TRUE(draw.state.view.equals(isKnot ? knotView : sceneView)) << i << (isKnot ? " knot" : " scene");
        }
        // Without these counts the loop above would also pass when nothing had been drawn.
        EXPECT_GT(sceneDraws, 0);
        EXPECT_GT(knotDraws, 0);
    }
    // Undoes by hand what was set by hand. No command in the calling row touches these values, so
    // they would otherwise stay on for whatever runs after this check.
    scene(p, 1).displayed = false;
    scene(p, 1).camera = -1;
    fx(p).effect3->setEnabled(false);
    matrix(p, 2).resetToZero();
    matrix(p, 4).resetToZero();
}

// A script command reads as start, duration, word and arguments. "10 2 enableEffect(3)" runs from
// 10 to 12: at 9.9 the effect is off, at 10 and 11.9 on, at 12 off again, so the start belongs to
// the span and the end does not. Most rows probe before, inside or after the span in this way.
std::vector<Row> rows()
{
    return {
        // Effects, fog, glow and filters.
        {"enableEffect", "10 2 enableEffect(3)",
         {{9.9, [](PlayerPart& p) { EXPECT_FALSE(fx(p).effect3->isEnabled()); }},
          {10, [](PlayerPart& p) { EXPECT_TRUE(fx(p).effect3->isEnabled()); }},
          {11.9, [](PlayerPart& p) { EXPECT_TRUE(fx(p).effect3->isEnabled()); }},
          {12, [](PlayerPart& p) { EXPECT_FALSE(fx(p).effect3->isEnabled()); }}}},
        // Only in the end call of a command whose start lies in the frame's interval: never in
        // the "=" form; number 4 sets all four.
        {"setEffectTime", "= setEffectTime(10, 5) 5 0 setEffectTime(3, 7) 6 0 setEffectTime(4, 3)",
         {{4, [](PlayerPart& p) { EXPECT_NE(fx(p).effect3->getTime(), 7.0); }},
          {5.5,
           [](PlayerPart& p) {
               EXPECT_EQ(fx(p).effect3->getTime(), 7.0);
               // The "=" command asks for 5 on this effect; any other value shows that it did not
               // act.
               EXPECT_NE(fx(p).effect10->getTime(), 5.0);
           }},
          {6.5, [](PlayerPart& p) {
               for (auto& e : fx(p).effect4) EXPECT_EQ(e->getTime(), 3.0);
           }}}},
        {"setEffectTime out of the table", "1 0 setEffectTime(7, 3)", {{0, nullptr}, {1.5, nullptr}}, "Could not set effect Time:7"},
        // On in each update; the picture switches the fog off after its foreground pictures.
        {"enableFog", "1 2 enableFog()",
         {{2,
           [](PlayerPart& p) {
               EXPECT_TRUE(p.fogSwitch->isEnabled());
               p.render(nullptr, passNormal);
               EXPECT_FALSE(p.fogSwitch->isEnabled());
           }},
          {3.5, [](PlayerPart& p) { EXPECT_FALSE(p.fogSwitch->isEnabled()); }}}},
        {"animateFogColor", "0 2 animateFogColor(0, 0, 0, 1, 0.5, 0.25)",
         {{1, [](PlayerPart& p) {
               // At 1 s the span of 2 s is half over, so each channel is halfway from black to its
               // end value: 1, 0.5 and 0.25 give 0.5, 0.25 and 0.125. The check at 3 s shows that
               // the end colour stays after the command.
               Color c = p.fogSwitch->getFogColor();
               EXPECT_NEAR(c.r, 0.5f, near);
               EXPECT_NEAR(c.g, 0.25f, near);
               EXPECT_NEAR(c.b, 0.125f, near);
           }},
          {3, [](PlayerPart& p) { EXPECT_EQ(p.fogSwitch->getFogColor().g, 0.5f); }}}},
        {"animateFogNearFar", "0 2 animateFogNearFar(100, 500, 2000, 4000)",
         {{1, [](PlayerPart& p) {
               // The arguments are two pairs, from and to for the fog start and then for the fog
               // end. Halfway, 100 to 500 gives 300 and 2000 to 4000 gives 3000.
               EXPECT_NEAR(p.fogSwitch->getFogStart(), 300, 0.01);
               EXPECT_NEAR(p.fogSwitch->getFogEnd(), 3000, 0.01);
           }}}},
        // A kind beyond 3 sets glowOn but draws no filter and indexes nothing: where kind 2
        // draws its filter through targets of its own, kind 7 sets no target at all.
        {"enableGlow", "1 1 enableGlow(2) 3 1 enableGlow(7)",
         {{1.5,
           [](PlayerPart& p) {
               EXPECT_TRUE(p.glowOn);
               EXPECT_EQ(p.glowKind, 2);
               // Taken after the update and directly before the picture, so that the count covers
               // this one render.
               size_t mark = device(p).mark();
               p.render(nullptr, passNormal);
               EXPECT_GT(targetsSetSince(p, mark), 0);
           }},
          {2.5, [](PlayerPart& p) { EXPECT_FALSE(p.glowOn); }},
          {3.5, [](PlayerPart& p) {
               EXPECT_TRUE(p.glowOn);
               EXPECT_EQ(p.glowKind, 7);
               size_t mark = device(p).mark();
               p.render(nullptr, passNormal);
               // Zero can be expected because the script has no animateOverBlend: with the fader
               // on, the frame would be redirected and a target set for that reason alone.
               EXPECT_EQ(targetsSetSince(p, mark), 0);
           }}}},
        {"animateGlow", "0 2 animateGlow(0.2, 1.0) 5 0.0005 animateGlow(0.3, 1)",
         {{1, [](PlayerPart& p) { EXPECT_NEAR(p.glowAmount, 0.6f, near); }},
          {3, [](PlayerPart& p) { EXPECT_EQ(p.glowAmount, 1.0f); }},
          // A span below a millisecond updates with t 0.
          {5.0002, [](PlayerPart& p) { EXPECT_NEAR(p.glowAmount, 0.3f, near); }}}},
        {"animateZoomRot and animateBias", "0 2 animateZoomRot(1, 2, 0, 10) 0 2 animateBias(0, 0.2)",
         {{1, [](PlayerPart& p) {
               // Two commands over the same span fill one filter without disturbing each other.
               // Halfway, the zoom is 1.5 between 1 and 2, the angle 5 between 0 and 10 and the
               // bias 0.1 between 0 and 0.2.
               EXPECT_NEAR(p.screenFilter3->getZoom(), 1.5f, near);
               EXPECT_NEAR(p.screenFilter3->getAngle(), 5.0f, near);
               EXPECT_NEAR(p.screenFilter3->getBias(), 0.1f, near);
           }}}},
        // T4 black in the frame that passes the start of a command and inside its span; not
        // before, and not in its end call.
        {"clearOldScreen", "1 0 clearOldScreen() 2 1 clearOldScreen()",
         {{0, paintTrail},
          {0.5, [](PlayerPart& p) { EXPECT_EQ(trailPixel(p), 0xFF0000u); }},
          {1.5,
           [](PlayerPart& p) {
               EXPECT_EQ(trailPixel(p), 0u);
               // Red again, so that black at 2.5 must come from the second command and is not left
               // over from the first.
               paintTrail(p);
           }},
          {2.5,
           [](PlayerPart& p) {
               EXPECT_EQ(trailPixel(p), 0u);
               // Painted inside the span that ends at 3. The red must survive until 3.5, which
               // shows that the end call clears nothing.
               paintTrail(p);
           }},
          {3.5, [](PlayerPart& p) { EXPECT_EQ(trailPixel(p), 0xFF0000u); }}}},
        {"animateSphereFadeIn", "1 2 animateSphereFadeIn(0, 1)",
         {{0.5, [](PlayerPart& p) { EXPECT_EQ(p.sphereFade, -1.0f); }},
          {2, [](PlayerPart& p) { EXPECT_NEAR(p.sphereFade, 0.5f, near); }},
          {3.5, [](PlayerPart& p) { EXPECT_EQ(p.sphereFade, -1.0f); }}}},
        {"setMode2", "1 1 setMode2()",
         {{1.5, [](PlayerPart& p) { EXPECT_TRUE(fx(p).effect24->getPulse()); }},
          {2.5, [](PlayerPart& p) { EXPECT_FALSE(fx(p).effect24->getPulse()); }}}},
        {"setLookAtPoint", std::string(scenes) + "0 10 setMatrixFromSceneCamera(3, 0, &RoomCam) 1 1 setLookAtPoint(3)",
         {{1.5, [](PlayerPart& p) {
               // Display matrix 3 follows RoomCam, and the word hands its translation to two
               // effects as their centre. One coordinate is checked on each of them, so both must
               // have been reached.
               Vector3 eye = cameraOf(p, "RoomCam").getTranslation();
               EXPECT_NEAR(fx(p).effect41->centre.x, eye.x, 0.01);
               EXPECT_NEAR(fx(p).effect42->centre.z, eye.z, 0.01);
           }}}},
        {"animateMaxDistance and animateScale", "0 2 animateMaxDistance(100, 200) 4 2 animateScale(1, 3)",
         {{1, [](PlayerPart& p) { EXPECT_NEAR(fx(p).effect42->fadeDistance, 150, 0.01); }},
          {5, [](PlayerPart& p) {
               EXPECT_NEAR(fx(p).effect41->stretch, 2, near);
               // The distance still stands at its end value 200 a good while after its command
               // ended at 2, and animateScale has left it alone. The step before read it from
               // effect42, this one from effect41: the word sets both.
               EXPECT_NEAR(fx(p).effect41->fadeDistance, 200, 0.01);
           }}}},
        {"setWaterColor", "1 1 setWaterColor(1, 0.5, 0.25, 0, 0, 0.1)",
         {{1.5, [](PlayerPart& p) {
               // Six arguments fill two triples in order: the second, 0.5, is tint[1] and the
               // sixth, 0.1, is offset[2].
               EXPECT_EQ(fx(p).effect38->tint[1], 0.5f);
               EXPECT_EQ(fx(p).effect38->offset[2], 0.1f);
           }}}},

        // Scenes, display matrices and cameras.
        {"displayScene", std::string(scenes) + "5 3 displayScene(1)",
         {{4, [](PlayerPart& p) { EXPECT_FALSE(scene(p, 1).displayed); }},
          {6,
           [](PlayerPart& p) {
               EXPECT_TRUE(scene(p, 1).displayed);
               // Showing a scene also animates it, and the end takes both flags back.
               EXPECT_TRUE(scene(p, 1).animated);
           }},
          {8.5, [](PlayerPart& p) {
               EXPECT_FALSE(scene(p, 1).displayed);
               EXPECT_FALSE(scene(p, 1).animated);
               // The scene's clock ran while it was shown and is not set back to 0 by the end. The
               // bound is well below the 3 s of the span, so it does not depend on how the time is
               // cut into frames.
               EXPECT_GT(scene(p, 1).time, 0.9f);
           }}}},
        {"updateScene", std::string(scenes) + "1 1 updateScene(1)",
         {{1.5, [](PlayerPart& p) {
               // The two flags are separate: updateScene moves a scene without showing it, where
               // displayScene sets both.
               EXPECT_TRUE(scene(p, 1).animated);
               EXPECT_FALSE(scene(p, 1).displayed);
           }}}},
        {"setDisplayMatrix", std::string(scenes) + "0 10 setMatrixFromScene(2, 0, &Pivot) 1 1 setDisplayMatrix(1, 2)",
         {{1.5,
           [](PlayerPart& p) {
               // Read at the time of the check and compared exactly. That works because no command
               // here animates slot 0, so Pivot has not moved since the placement was set. After
               // the end the placement is the identity again.
               Matrix pivot = p.getSceneOfSlot(0)->getOneMeshByName("Pivot")->getWorldMatrix();
               EXPECT_TRUE(scene(p, 1).placement.equals(pivot));
           }},
          {2.5, [](PlayerPart& p) { EXPECT_TRUE(scene(p, 1).placement.equals(Matrix())); }}}},
        {"setTimeScale", std::string(scenes) + "1 1 setTimeScale(1, 0.5)",
         {{0.5, [](PlayerPart& p) { EXPECT_EQ(scene(p, 1).timeScale, 1.0f); }},
          {1.5, [](PlayerPart& p) { EXPECT_EQ(scene(p, 1).timeScale, 0.5f); }},
          {2.5, [](PlayerPart& p) { EXPECT_EQ(scene(p, 1).timeScale, 0.5f); }}}},
        // Its end acts only with startedThisFrame: as if the clock had read 12 at 30 s.
        {"setStartTime", std::string(scenes) + "= setStartTime(0, 40, 1) 30 0 setStartTime(1, 12, 1)",
         {{29, [](PlayerPart& p) { EXPECT_EQ(scene(p, 0).time, 0.0f); }},
          {30.5, [](PlayerPart& p) {
               // The clock reads 12 plus the half second since 30. Slot 0 staying at 0 shows that
               // the "=" form does not act, though it asks for 40.
               EXPECT_NEAR(scene(p, 1).time, 12.5f, near);
               EXPECT_EQ(scene(p, 0).time, 0.0f);
           }}}},
        // -1 in the script is display matrix 0.
        {"setCamera", std::string(scenes) + "1 1 setCamera(1, -1)",
         {{1.5, [](PlayerPart& p) { EXPECT_EQ(scene(p, 1).camera, 0); }},
          {2.5, [](PlayerPart& p) { EXPECT_EQ(scene(p, 1).camera, -1); }}}},
        {"setCamera out of range", std::string(scenes) + "1 1 setCamera(1, 12)",
         {{1.5, [](PlayerPart& p) { EXPECT_EQ(scene(p, 1).camera, -1); }}},
         "PlayerPart::setCamera - no display matrix:12"},
        {"displayScene of an empty slot", std::string(scenes) + "1 1 displayScene(9)", {{1.5, nullptr}},
         "PlayerPart::displayScene - no scene in slot:9"},
        {"disableFogForScene", std::string(scenes) + "1 1 disableFogForScene(1)",
         {{1.5, [](PlayerPart& p) { EXPECT_TRUE(scene(p, 1).fogOff); }},
          {2.5, [](PlayerPart& p) { EXPECT_FALSE(scene(p, 1).fogOff); }}}},
        {"animateCameraFov", std::string(scenes) + "1 2 animateCameraFov(1, 45, 30)",
         {{2, [](PlayerPart& p) { EXPECT_NEAR(scene(p, 1).fov, 37.5f, near); }},
          {3.5, [](PlayerPart& p) { EXPECT_EQ(scene(p, 1).fov, 0.0f); }}}},
        {"animateLightIntensity", std::string(scenes) + "0 2 animateLightIntensity(0, &RoomLamp, 0.2, 1.5)",
         {{1, [](PlayerPart& p) {
               // The cast is unchecked, so RoomLamp has to remain a point light in the sample
               // room. Halfway between 0.2 and 1.5 its intensity is 0.85.
               auto* lamp = static_cast<PointLight*>(p.getSceneOfSlot(0)->getOneLightByName("RoomLamp").get());
               EXPECT_NEAR(lamp->getIntensity(), 0.85f, near);
           }}}},
        {"animateLightIntensity of a missing light", std::string(scenes) + "0 2 animateLightIntensity(0, &NoLamp, 0, 1)",
         {{1, nullptr}}, "MeshContainer::getOneLightByName - light:"},
        {"enableObjectBlender", std::string(scenes) + "1 1 enableObjectBlender(1)",
         {{1.5,
           [](PlayerPart& p) {
               EXPECT_TRUE(p.objectBlender);
               EXPECT_EQ(p.objectBlenderScene, 1);
               EXPECT_TRUE(scene(p, 1).animated);
               // Draws once with the blender on. There is nothing to compare; the row names no
               // report, so a fatal one from this pass fails it.
               p.render(nullptr, passNormal);
           }},
          {2.5, [](PlayerPart& p) { EXPECT_FALSE(p.objectBlender); }}}},
        // Acts in the frame that passes its start: the room's panels show panel_b from then on;
        // the "=" form never acts.
        {"reloadTexture", std::string(scenes) + "1 0 reloadTexture(0, &panel_a, &panel_b) = reloadTexture(0, &panel_a, &slide1)",
         {{0, [](PlayerPart& p) { EXPECT_EQ(panelsDrawn(p), "a"); }},
          {1.5, [](PlayerPart& p) {
               // Just "b" proves two things: no panel still shows panel_a, and the "=" command,
               // which names slide1, did nothing.
               EXPECT_EQ(panelsDrawn(p), "b");
               // Gives the room its own texture back, since neither command does so at its end.
               // The texture is addressed by the name panel_a although panel_b is showing. A mesh
               // index may yield null, hence the test in the loop.
               MeshContainer& room = *p.getSceneOfSlot(0);
               for (int i = 0; i < room.getOneMeshCount(); i++)
                   if (Ref<Mesh> mesh = room.getMesh(i)) mesh->replaceTexture("panel_a", "panel_a");
           }}}},
        {"setMatrixIdentity", "1 1 setMatrixIdentity(3)",
         {{0.5, [](PlayerPart& p) { EXPECT_TRUE(matrix(p, 3).getMatrix().equals(DisplayMatrix::zeroMatrix())); }},
          {1.5, [](PlayerPart& p) { EXPECT_TRUE(matrix(p, 3).getMatrix().equals(Matrix())); }},
          {2.5, [](PlayerPart& p) { EXPECT_TRUE(matrix(p, 3).getMatrix().equals(DisplayMatrix::zeroMatrix())); }}}},
        {"setMatrixZero", "0 10 setMatrixIdentity(3) 1 1 setMatrixZero(3)",
         {{1.5, [](PlayerPart& p) { EXPECT_TRUE(matrix(p, 3).getMatrix().equals(DisplayMatrix::zeroMatrix())); }}}},
        {"setMatrixFromScene and setMatrixFromSceneCamera",
         std::string(scenes) + "1 2 setMatrixFromScene(4, 0, &Pivot) 1 2 setMatrixFromSceneCamera(5, 0, &RoomCam)",
         {{2,
           [](PlayerPart& p) {
               // The kind tells where a display matrix takes its value from: 1 follows a mesh, 2 a
               // camera, and 0 uses the stored matrix. When the commands end, the kind goes back
               // to 0 and the value to zero.
               EXPECT_EQ(matrix(p, 4).kind, 1);
               EXPECT_TRUE(matrix(p, 4).getMatrix().equals(
                   p.getSceneOfSlot(0)->getOneMeshByName("Pivot")->getWorldMatrix()));
               EXPECT_EQ(matrix(p, 5).kind, 2);
               EXPECT_TRUE(matrix(p, 5).getMatrix().equals(cameraOf(p, "RoomCam")));
           }},
          {3.5, [](PlayerPart& p) {
               EXPECT_EQ(matrix(p, 4).kind, 0);
               EXPECT_TRUE(matrix(p, 5).getMatrix().equals(DisplayMatrix::zeroMatrix()));
           }}}},
        // Freezes the value with its parent; the parent stays.
        {"disableMatrixElement and setAddMatrix",
         std::string(scenes) + "0 10 setMatrixFromSceneCamera(6, 0, &RoomCam) 0 10 setAddMatrix(5, 6) "
                               "1 1 disableMatrixElement(5) 3 1 setAddMatrix(5, 20)",
         {{0.5, [](PlayerPart& p) { EXPECT_EQ(matrix(p, 5).parent, 6); }},
          {1.5,
           [](PlayerPart& p) {
               // Matrix 5 has no source of its own in this script, so the eye height stored in it
               // can only have come from parent 6. The parent link outlives the freezing and also
               // the refused index 20, and goes back to -1 when its own command ends at 10.
               EXPECT_EQ(matrix(p, 5).kind, 0);
               Vector3 eye = cameraOf(p, "RoomCam").getTranslation();
               EXPECT_NEAR(matrix(p, 5).matrix.getTranslation().y, eye.y, 0.01);
           }},
          {3.5, [](PlayerPart& p) { EXPECT_EQ(matrix(p, 5).parent, 6); }},
          {11, [](PlayerPart& p) { EXPECT_EQ(matrix(p, 5).parent, -1); }}},
         "PlayerPart::setAddMatrix - no display matrix:20"},
        {"setEffectCamera and setEffectObjectTransform",
         std::string(scenes) + "1 1 setEffectCamera(2) 1 1 setEffectObjectTransform(3)",
         {{1.5,
           [](PlayerPart& p) {
               EXPECT_EQ(p.effectCamera, 2);
               EXPECT_EQ(p.effectObjectTransform, 3);
               // Called while setEffectCamera(2) is running, because the helper counts on display
               // matrix 2 being the effect camera.
               expectSceneAndEffectCameras(p);
           }},
          {2.5, [](PlayerPart& p) { EXPECT_EQ(p.effectCamera, -1); }}}},
        {"setNearFar", "1 1 setNearFar(0.5, 4000)",
         {{0.5, [](PlayerPart& p) { EXPECT_EQ(p.nearZ, 0.25f); }},
          {1.5, [](PlayerPart& p) { EXPECT_EQ(p.farZ, 4000.0f); }},
          {2.5, [](PlayerPart& p) { EXPECT_EQ(p.nearZ, 0.5f); }}}},
        {"animateFov", "0 2 animateFov(45, 30)",
         {{1, [](PlayerPart& p) { EXPECT_NEAR(p.fov, 37.5f, near); }}, {3, [](PlayerPart& p) { EXPECT_EQ(p.fov, 30.0f); }}}},

        // Pictures, texts, fader, controllers, keys and the end.
        {"ISetImageNr", std::string(pictures) + "= ISetImageNr(0, 1)",
         {{0.1, [](PlayerPart& p) { EXPECT_EQ(picture(p).imageNumber, 1); }}}},
        {"ISetImageNr beyond the pictures", std::string(pictures) + "1 1 ISetImageNr(0, 5) 1 1 ISetEnabled(0)",
         {{1.5, [](PlayerPart& p) {
               // The number is stored as given, without being limited to the two pictures loaded.
               EXPECT_EQ(picture(p).imageNumber, 5);
               // The picture is enabled and not in front, and these are the passes that draw such
               // pictures. None of them may give a fatal report for the number without a picture.
               for (int pass : {1, 2, 4, 16}) p.render(nullptr, pass);
           }}}},
        {"ISetEnabled and ISetInFront", std::string(pictures) + "1 1 ISetEnabled(0) 1 1 ISetInFront(0)",
         {{1.5,
           [](PlayerPart& p) {
               EXPECT_TRUE(picture(p).enabled);
               EXPECT_TRUE(picture(p).inFront);
           }},
          {2.5, [](PlayerPart& p) { EXPECT_FALSE(picture(p).enabled || picture(p).inFront); }}}},
        {"ISetCurTechnique", std::string(pictures) + "1 1 ISetCurTechnique(0, 3)",
         {{1.5, [](PlayerPart& p) { EXPECT_EQ(picture(p).technique, 3); }}}},
        {"IAnimateTransparency, IAnimatePosition and IAnimateSize",
         std::string(pictures) + "0 2 IAnimateTransparency(0, 0, 1) 0 2 IAnimatePosition(0, 0, 0, 1, 0.5) "
                                 "0 2 IAnimateSize(0, 1, 1, 0.5, 0.5)",
         {{1,
           [](PlayerPart& p) {
               // Halfway through the shared span: alpha 0 to 1 gives 0.5, y 0 to 0.5 gives 0.25,
               // and width 1 to 0.5 gives 0.75. The position's arguments are x and y to start
               // from, then x and y to reach, so x is 1 at the end and stays there.
               EXPECT_NEAR(picture(p).alpha, 0.5f, near);
               EXPECT_NEAR(picture(p).y, 0.25f, near);
               EXPECT_NEAR(picture(p).width, 0.75f, near);
           }},
          {3, [](PlayerPart& p) { EXPECT_EQ(picture(p).x, 1.0f); }}}},
        {"ISetEnabled of an empty slot", "1 1 ISetEnabled(4)", {{1.5, nullptr}},
         "PlayerPart::ISetEnabled - no pictures in slot:4"},
        // Byte 167 ends a line, "_" is a blank; only inside the command.
        {"drawText", "1 1 drawText(&A_B\xA7" "C) 3 1 drawText(&X\xA7)",
         {{1.5,
           [](PlayerPart& p) {
               // An ASSERT, because the lines below index the array; it leaves this check alone,
               // and the test goes on with the next step.
               ASSERT_EQ(p.textLines.getCount(), 2);
               EXPECT_STREQ(p.textLines[0].getText(), "A B");
               EXPECT_STREQ(p.textLines[1].getText(), "C");
           }},
          {2.5, [](PlayerPart& p) { EXPECT_EQ(p.textLines.getCount(), 0); }},
          {3.5, [](PlayerPart& p) {
               ASSERT_EQ(p.textLines.getCount(), 2);
               // A separator at the very end still opens a line, so "X" is followed by an empty
               // one.
               EXPECT_STREQ(p.textLines[1].getText(), "");
           }}}},
        {"animateOverBlend", "1 2 animateOverBlend(0, 0, 1)",
         {{2,
           [](PlayerPart& p) {
               EXPECT_TRUE(p.overblend);
               EXPECT_EQ(p.overblendMode, 0);
               EXPECT_NEAR(p.overblendAmount, 0.5f, near);
           }},
          {3.5, [](PlayerPart& p) { EXPECT_FALSE(p.overblend); }}}},
        {"animateOverBlendColor", "0 2 animateOverBlendColor(0, 0, 0, 1, 1, 1)",
         {{1, [](PlayerPart& p) { EXPECT_NEAR(p.overblendColor.g, 0.5f, near); }},
          {3, [](PlayerPart& p) { EXPECT_NEAR(p.overblendColor.b, 1.0f, near); }}}},
        // A command of zero duration latches the quad on with the final colour.
        {"animateScreenMultiply", "1 2 animateScreenMultiply(1, 1, 1, 0, 0, 0) 5 0 animateScreenMultiply(1, 1, 1, 0.5, 0.25, 0)",
         {{2,
           [](PlayerPart& p) {
               EXPECT_TRUE(p.colourQuadOn);
               // Halfway from 1 to 0. This command has a duration, so its end switches the quad
               // off again, unlike the second one.
               EXPECT_NEAR(p.multiplyColor.r, 0.5f, near);
           }},
          {3.5, [](PlayerPart& p) { EXPECT_FALSE(p.colourQuadOn); }},
          {5.5, [](PlayerPart& p) {
               EXPECT_TRUE(p.colourQuadOn);
               EXPECT_NEAR(p.multiplyColor.g, 0.25f, near);
           }},
          {8, [](PlayerPart& p) { EXPECT_TRUE(p.colourQuadOn); }}}},
        {"end", "100 5 end()",
         {{104.9, [](PlayerPart&) { EXPECT_FALSE(quitRequested); }}, {105, [](PlayerPart&) { EXPECT_TRUE(quitRequested); }}}},
        // Through the checked writer: index 30 grows the array at the start.
        {"faderTo", "1 2 faderTo(30, 0.25, 1) 1 1 faderTo(5000, 1, 1)",
         {{0, [](PlayerPart&) {
               // Checked at time 0, before the command starts at 1: the array has already grown to
               // hold index 30, which takes 31 entries, and the controller holds the command's
               // first value.
               EXPECT_GE(controllerParameters.getCount(), 31);
               EXPECT_EQ(controllerParameters.get(30), 0.25f);
           }},
          {2, [](PlayerPart& p) {
               // Halfway from 0.25 to 1: 0.25 + 0.5 * 0.75 = 0.625.
               EXPECT_NEAR(p.getController(30), 0.625f, near);
               // Index 5000 is refused and does not grow the array. The row names no report, so
               // the refusal must not be a fatal one.
               EXPECT_LT(controllerParameters.getCount(), 5000);
           }},
          {3.5, [](PlayerPart&) { EXPECT_EQ(controllerParameters.get(30), 1.0f); }}}},
        {"setKey", "1 1 setKey(3) 1 1 setKey(60)",
         {{1.5,
           [](PlayerPart& p) {
               EXPECT_EQ(p.getKey(3), 1);
               // Reading a key out of range gives 0, and the attempt to set it gives the report
               // the row asks for. The valid key 3 in the same script is not affected.
               EXPECT_EQ(p.getKey(60), 0);
           }},
          {2.5, [](PlayerPart& p) { EXPECT_EQ(p.keys[3], 0); }}},
         "PlayerPart::setKey - key out of range:60"},
    };
}

class PlayerWords : public PlayerTest {};

TEST_F(PlayerWords, eachWordStartsUpdatesAndEnds)
{
    // The rows share one player, and each starts it on a new script. A row whose check changes
    // state that its commands do not restore has to put it back itself.
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        // Created anew for each row, so that a report from one row cannot satisfy or fail another.
        CaptureLog log;
        useScript(row.script);
        for (const Step& step : row.steps) {
            SCOPED_TRACE(step.time);
            runTo(step.time);
            // Calling an empty std::function throws, so steps without a check are skipped here.
            if (step.check) step.check(*player);
        }
        // With an expected report the row asks just for that text and does not mind a quit;
        // without one, a quit request in the log is a failure.
        if (row.report) {
            EXPECT_TRUE(log.contains(row.report)) << log.joined();
        } else {
            EXPECT_FALSE(log.quit()) << log.joined();
        }
        // The "end" row and the rows with an expected report can leave a quit request behind,
        // which the next row would take for its own.
        quitRequested = false;
        clearQuit();
    }
}

// Every word of the three groups is in the dispatch, and the load-time words are not.
TEST_F(PlayerWords, theDispatchKnowsEveryWord)
{
    for (const char* word : allWords)
        EXPECT_TRUE(PlayerPart::isCommandWord(word)) << word;
    // The load words are handled apart from the timed commands. "displayscene" shows that case
    // counts, and the empty word must not match anything.
    for (const char* word : {"loadScene", "loadImages", "deutsch", "displayscene", "none", ""})
        EXPECT_FALSE(PlayerPart::isCommandWord(word)) << word;
}

} // namespace

namespace {

// The sample show's scripts: every word of the dispatch and every effect number in the whole
// show, the end last; every scene and picture they load exists under the exact name its loader
// asks for (the lower-cased name, so that no case-insensitive fall-back hides a wrong one).
TEST(SampleShowScripts, useEveryWordAndLoadWhatExists)
{
    namespace fs = std::filesystem;
    const fs::path data = fs::path(showSampleFolder) / "data";
    // Takes the name by value and lower-cases that copy, so the caller's string keeps its spelling
    // for the failure message.
    auto exists = [&](const char* folder, std::string name, const char* extension) {
        // std::tolower is undefined for negative values, and a plain char above 127 can be
        // negative, hence the cast.
        for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        return fs::exists(data / folder / (name + extension));
    };
    for (const char* misc : {"misc", "misc-short"})
        for (const char* language : {"eng", "ger"}) {
            SCOPED_TRACE(std::string(misc) + "/remix." + language);
            CaptureLog log;
            ScriptFolder folder;
            // The German script is copied under the .eng name as well, so reading with
            // lyricsInGerman off covers both languages with the same code. Overwriting is allowed
            // because the folder may already hold a script of that name.
            fs::copy_file(data / misc / (std::string("remix.") + language), folder.root / "misc" / "remix.eng",
                          fs::copy_options::overwrite_existing);
            // Must come before read(), which finds the script through the folder made current
            // here.
            folder.use();
            lyricsInGerman = false;
            AktionsSkript script;
            script.read();
            // An ASSERT, since the check for the last command below would index -1 in an empty
            // script.
            ASSERT_GT(script.getCount(), 0);
            std::set<std::string> words;
            std::set<int> numbers;
            for (int i = 0; i < script.getCount(); i++) {
                const Aktion& c = script[i];
                words.insert(c.word.getText());
                if (c.word == "enableEffect") numbers.insert(AktionsSkript::getParameterInt(c, 0));
                if (c.word == "loadScene") {
                    // Parameter 0 is the slot and parameter 1 the scene's name. The scene may
                    // exist in either of two formats, so one of the two files is enough.
                    std::string name = AktionsSkript::getParameterString(c, 1).getText();
                    EXPECT_TRUE(exists("vrml", name, ".wrl") || exists("qln", name, ".qln")) << name;
                }
                // The pictures of loadImages begin after its slot number, at parameter 1;
                // "deutsch" has no slot and its names begin at 0.
                if (c.word == "loadImages" || c.word == "deutsch")
                    for (int k = c.word == "deutsch" ? 0 : 1; k < c.getParameterCount(); k++) {
                        std::string name = AktionsSkript::getParameterString(c, k).getText();
                        // A name can join several pictures with plus signs. For "a+b" the loop
                        // checks "a", cuts the name to "b", finds no further plus and leaves "b"
                        // to the check after it; a name without a plus goes straight there.
                        for (size_t plus; (plus = name.find('+')) != std::string::npos; name = name.substr(plus + 1))
                            EXPECT_TRUE(exists("textures", name.substr(0, plus), ".jpg")) << name;
                        EXPECT_TRUE(exists("textures", name, ".jpg")) << name;
                    }
                // The load-time words are listed one by one because isCommandWord does not accept
                // them. A misspelt word in a script fails here.
                EXPECT_TRUE(PlayerPart::isCommandWord(c.word) || c.word == "loadScene" || c.word == "loadImages" ||
                            c.word == "deutsch")
                    << c.word.getText();
            }
            EXPECT_TRUE(script[script.getCount() - 1].word == "end");
            // The short show need not use everything, so the check for completeness applies to the
            // full one, in both languages.
            if (std::string(misc) == "misc") {
                for (const char* word : allWords) EXPECT_TRUE(words.count(word)) << word;
                for (int n : {1, 3, 4, 5, 9, 10, 11, 12, 15, 16, 18, 20, 21, 23, 24, 25, 26, 27, 28, 29, 30, 31, 33, 35, 36,
                              38, 41, 42})
                    EXPECT_TRUE(numbers.count(n)) << n;
            }
            EXPECT_FALSE(log.quit()) << log.joined();
            // The configuration is global and would otherwise carry over from this temporary
            // folder into the next script and into later tests.
            demoConfig.clear();
        }
}

} // namespace
