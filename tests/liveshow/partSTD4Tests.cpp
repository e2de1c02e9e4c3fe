// The scene-file scene on the recording device: the scene's own camera (or the view left as it
// was without one), the restart edge of the set-up key, the clears by pass, the ambient light
// that the glow option keeps off, and a missing scene.

#include <filesystem>
#include <fstream>

#include "core/Color.h"
#include "effects/Effect20.h"
#include "io/IniFile.h"
#include "liveshow/PartSTD4.h"
#include "render/RenderLight.h"
#include "render/RenderStates.h"
#include "scene/MeshContainer.h"
#include "scenePartTestSupport.h"

namespace {

// Checks a scene loaded from a scene file, from its camera and animation clock to the clears, fog
// and ambient light around it. There is no shared SetUp: a test calls make itself, after choosing
// another scene folder if it needs one, because the part loads its scene in init. TearDown undoes
// both the folder and an expected error report. The tests then render in chosen passes and compare
// the device's state before and after.
class SceneFileScene : public RecordingSceneTest {
protected:
    void TearDown() override
    {
        part.reset();
        // The path is empty unless useSceneFolder was called, so tests using the configured scene
        // delete nothing.
        if (!folder.empty()) std::filesystem::remove_all(folder);
        // A test that provokes an error sets expectReport; its messages are dropped before the
        // base TearDown runs.
        if (expectReport) log.clear();
        RecordingSceneTest::TearDown();
    }
    void make()
    {
        part = std::make_unique<PartSTD4>(owner.get());
        part->init();
    }
    // Scenes come from a folder of the test's own, holding the given scene files.
    void useSceneFolder(const char* wrlText)
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/showsceneXXXXXX";
        folder = mkdtemp(pattern);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // make reads it. With a null text the folder stays empty, which is how a missing scene is
        // produced.
        if (wrlText) std::ofstream(folder / "hakenbogen.wrl") << wrlText;
        String path = String(folder.string().c_str()) + "/";
        // Must be set before make, since init looks the scene up.
        demoConfig.setString("vrmlPath", path);
        demoConfig.setString("objectPath", path);
    }
    std::unique_ptr<PartSTD4> part;
    std::filesystem::path folder;
    bool expectReport = false;
};

// A single triangle and no Viewpoint node, so the loaded scene has zero cameras.
const char* const sceneWithoutCamera = "#VRML V2.0 utf8\n"
                                       "Transform { children [ Shape { geometry IndexedFaceSet {\n"
                                       "  coord Coordinate { point [ 0 0 0, 10 0 0, 0 10 0 ] }\n"
                                       "  coordIndex [ 0 1 2 -1 ] } } ] }\n";

} // namespace

TEST_F(SceneFileScene, SeenThroughTheScenesFirstCameraInTheCameraPassesOnly)
{
    make();
    ASSERT_FALSE(log.quit()) << log.joined();
    ASSERT_NE(part->getScene(), nullptr);
    ASSERT_GT(part->getScene()->getOneCameraCount(), 0);
    part->update(3.5);
    // The view is kept from before both renders: the screen-filter pass must leave it alone, the
    // normal pass must replace it.
    Matrix before = renderer().getViewTransform();
    part->render(nullptr, passScreenFilter);
    EXPECT_TRUE(renderer().getViewTransform().equals(before));
    part->render(nullptr, passNormal);
    expectMatrixNear(renderer().getViewTransform(), part->getScene()->getOneCamera(0)->getViewMatrix(), 1e-5f);
    // Guards against an empty proof: if the camera's view equalled the old one, the checks above
    // could not tell whether it was applied.
    EXPECT_FALSE(renderer().getViewTransform().equals(before));
}

TEST_F(SceneFileScene, WithoutACameraTheViewStaysAsItWas)
{
    useSceneFolder(sceneWithoutCamera);
    make();
    ASSERT_FALSE(log.quit()) << log.joined();
    ASSERT_NE(part->getScene(), nullptr);
    EXPECT_EQ(part->getScene()->getOneCameraCount(), 0);
    Matrix before = renderer().getViewTransform();
    part->update(1);
    part->render(nullptr, passNormal);
    EXPECT_TRUE(renderer().getViewTransform().equals(before));
}

TEST_F(SceneFileScene, MissingSceneIsReportedAndOnlyTheClearAndFogAreLeft)
{
    useSceneFolder(nullptr);
    make();
    // Set before the checks, so the report is also dropped if one of them fails.
    expectReport = true;
    EXPECT_TRUE(log.quit());
    EXPECT_EQ(log.count("Object not found"), 1) << log.joined();
    EXPECT_EQ(part->getScene(), nullptr);
    part->update(1);
    size_t mark = device().mark();
    part->render(nullptr, passNormal);
    part->render(nullptr, passGlow);
    // One clear from each of the two renders, although there is no scene to draw.
    EXPECT_EQ(clearsSince(mark).size(), 2u);
    EXPECT_EQ(renderer().getRenderState(RS::fogEnable), 0);
}

TEST_F(SceneFileScene, ANewPressRestartsTheAnimationAtThePartTime)
{
    make();
    MeshContainer& scene = *part->getScene();
    ASSERT_GT(scene.getTimeSensorCount(), 0);
    TimeSensor& clock = *scene.getTimeSensor(0);
    EXPECT_EQ(clock.getStartTime(), 0);
    part->update(2);
    owner->press(ScenePart::setupKey);
    part->render(nullptr, passNormal);
    // The start time becomes the part's time at the press, here 2, not zero.
    EXPECT_DOUBLE_EQ(clock.getStartTime(), 2);
    // Held: no further restart, in any pass.
    part->update(1.5);
    part->render(nullptr, passNormal);
    part->render(nullptr, passScreenFilter);
    // The part's time is now 3.5; a restart on every render with the key down would have moved the
    // start there.
    EXPECT_DOUBLE_EQ(clock.getStartTime(), 2);
    owner->release(ScenePart::setupKey);
    // This render lets the part see the key up, so that the next press counts as a new one.
    part->render(nullptr, passNormal);
    part->update(0.5);
    owner->press(ScenePart::setupKey);
    part->render(nullptr, passNormal);
    // 2 + 1.5 + 0.5 = 4: the time spent holding the key counts as well.
    EXPECT_DOUBLE_EQ(clock.getStartTime(), 4);
}

TEST_F(SceneFileScene, ClearsWithTheFogColourBlackForTheScreenFilterNothingOtherwise)
{
    make();
    const uint32_t fogColour = part->getFog()->getFogColor().toARGB();
    // Where no clear is expected the colour column is a filler that is not compared.
    struct Case {
        int pass;
        int clears;
        uint32_t colour;
    } cases[] = {{passNormal, 1, fogColour}, {passGlow, 1, fogColour}, {passScreenFilter, 1, 0xFF000000u},
                 {passReflection, 0, 0}, {passMirror, 0, 0}, {passProjector, 0, 0}};
    for (const Case& c : cases) {
        size_t mark = device().mark();
        part->render(nullptr, c.pass);
        std::vector<Clear> clears = clearsSince(mark);
        // Fatal on purpose: a wrong count ends the test before clears[0] is read from a list that
        // may be empty.
        ASSERT_EQ(int(clears.size()), c.clears) << c.pass;
        if (c.clears) {
            EXPECT_EQ(clears[0].colour, c.colour) << c.pass;
            EXPECT_EQ(clears[0].flags & 7u, 7u);
            EXPECT_FLOAT_EQ(clears[0].depth, 1.0f);
        }
        // The device fog is off again after every pass.
        EXPECT_EQ(renderer().getRenderState(RS::fogEnable), 0) << c.pass;
    }
    EXPECT_FLOAT_EQ(part->getFog()->getFogStart(), 0.2f);
    EXPECT_FLOAT_EQ(part->getFog()->getFogEnd(), 16.0f);
}

TEST_F(SceneFileScene, WhiteAmbientOnlyWithoutTheGlowFilterWhichIsNeverDrawn)
{
    make();
    part->render(nullptr, passNormal);
    EXPECT_TRUE(part->getAmbient()->isEnabled());
    EXPECT_EQ(uint32_t(renderer().getRenderState(RS::ambient)) & 0xFFFFFFu, 0xFFFFFFu);

    // With the glow option on, a new scene keeps its ambient light black.
    part.reset();
    make();
    Ref<NotingGlow> glow(new NotingGlow(gfx.renderer.get()));
    // The filter is set after init and the ambient still comes out black, so the choice cannot be
    // settled in init.
    part->setGlowFilter(glow);
    EXPECT_TRUE(part->isGlowOn());
    part->render(nullptr, passNormal);
    part->render(nullptr, passGlow);
    // The ambient light is enabled in both cases; only its colour differs, so the flag alone would
    // not show the change.
    EXPECT_TRUE(part->getAmbient()->isEnabled());
    EXPECT_EQ(uint32_t(renderer().getRenderState(RS::ambient)) & 0xFFFFFFu, 0u);
    // In this scene the filter acts purely as a switch: even the glow pass adds no entry.
    EXPECT_TRUE(glow->passes.empty());
}
