// The scene viewer on the sample show's scene, timing script and text objects, driven frame by
// frame as the application drives it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Projection.h"
#include "effects/Effect20.h"
#include "effects/effectsTestSupport.h"
#include "io/IniFile.h"
#include "modes/viewers/SceneViewerPart.h"
#include "modes/viewers/TextObject.h"
#include "modes/viewers/TextObjects.h"
#include "modes/viewers/TimingScriptFile.h"
#include "render/RenderLight.h"
#include "scene/MeshContainer.h"
#include "scene/OneMesh.h"

namespace {

constexpr double step = 0.2;

class SceneViewerGl : public SampleGlTest {
protected:
    SceneViewerGl() : SampleGlTest(320, 240) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        demoConfig.setString("loadedObject", "sceneviewer");
        ViewerControls::resetMark();
        viewer = std::make_unique<SceneViewerPart>(renderer.get());
        viewer->init();
        viewer->preload();
        renderer->beginScene();
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500.0f, false));
        Matrix camera;
        camera.setTranslation(0, 0, -5);
        renderer->setViewTransform(camera);
        ASSERT_FALSE(log.quit()) << log.joined();
    }
    void TearDown() override
    {
        viewer.reset();
        ViewerControls::resetMark();
        clearQuit();
        SampleGlTest::TearDown();
    }
    // Frames of the step up to the time, each updated and drawn.
    void runTo(double t)
    {
        while (viewer->getTime() < t - 1e-6) {
            viewer->update(step);
            renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
            viewer->render(nullptr, passNormal);
        }
    }
    int meshIndex(const char* name) const
    {
        MeshContainer* scene = viewer->getScene();
        for (int i = 0; i < scene->getOneMeshCount(); ++i)
            if (scene->getOneMesh(i)->getName() == name) return i;
        return -1;
    }
    static void expectColour(const Vector3& v, float r, float g, float b)
    {
        EXPECT_NEAR(v.x, r, 1e-4f);
        EXPECT_NEAR(v.y, g, 1e-4f);
        EXPECT_NEAR(v.z, b, 1e-4f);
    }
    // Pixels in a box (fractions of the picture) whose colour passes the test.
    template <class Test>
    static int countPixels(const Image& image, float x0, float y0, float x1, float y1, Test test)
    {
        int n = 0;
        for (int y = int(y0 * image.height); y < int(y1 * image.height); ++y)
            for (int x = int(x0 * image.width); x < int(x1 * image.width); ++x) {
                uint32_t p = rgbAt(image, x, y);
                if (test(channel(p, 16), channel(p, 8), channel(p, 0))) ++n;
            }
        return n;
    }

    std::unique_ptr<SceneViewerPart> viewer;
};

// The sample script: camera, clock, text colour, fog colour and plane, a mesh colour fade and
// the end, each applied when the viewer's clock reaches it.
TEST_F(SceneViewerGl, TimingScriptDrivesTheViewer)
{
    ASSERT_EQ(viewer->getTimingScript()->getCount(), 13);
    ASSERT_EQ(viewer->getTextObjects()->getCount(), 2);
    // The entries at time 0 are applied by the restart in init.
    EXPECT_EQ(viewer->getTimingScript()->cursor, 5);
    EXPECT_EQ(std::string(viewer->getCameraName().getText()), "Camera01");
    expectColour(viewer->getFogColorFade().to, 0.2f, 0.25f, 0.3f);
    EXPECT_FLOAT_EQ(viewer->getFogEndFade().to, 60);
    EXPECT_FLOAT_EQ(viewer->getFogEndFade().from, 60);

    runTo(3);
    // Halfway through the text colour fade from the start colour.
    const DirectionalRenderLight* textLight = viewer->getTextLight();
    EXPECT_NEAR(textLight->diffuse.r, 0.5f, 0.06f);
    EXPECT_NEAR(textLight->diffuse.g, 0.55f, 0.01f);
    EXPECT_NEAR(textLight->diffuse.b, 0.6f, 0.06f);
    EXPECT_NEAR(viewer->getFog()->getFogEnd(), 60, 1e-4f);
    EXPECT_EQ(viewer->getMeshColorFadeCount(), 0);

    runTo(6.2);
    ASSERT_EQ(viewer->getMeshColorFadeCount(), 1);
    const MeshColorFade& boxFade = viewer->getMeshColorFade(0);
    EXPECT_TRUE(boxFade.active);
    EXPECT_EQ(std::string(boxFade.meshName.getText()), "Box01");
    expectColour(boxFade.to, 1, 0.2f, 0.2f);
    EXPECT_EQ(viewer->getFadeIndex(meshIndex("Box01")), 0);
    EXPECT_EQ(viewer->getFadeIndex(meshIndex("Ground")), -1);
    // Sign01 shows its second line once the clock passes that line's start.
    TextObject* sign = viewer->getTextObjects()->get(0);
    EXPECT_EQ(sign->currentLine, 0);
    runTo(8.2);
    EXPECT_EQ(sign->currentLine, 1);

    runTo(10.2);
    EXPECT_EQ(std::string(viewer->getCameraName().getText()), "Camera02");
    EXPECT_EQ(renderer->getViewTransform().getTranslation().length() > 0, true);

    runTo(15.6);
    // The fog plane moves from 60 to 30 over three seconds from 14.
    EXPECT_NEAR(viewer->getFog()->getFogEnd(), 60 - 30 * (15.6f - 14) / 3, 0.3f);
    runTo(18);
    float clock = viewer->getCameraTime();
    runTo(19);
    EXPECT_NEAR(viewer->getCameraTime() - clock, 0.5f, 1e-3f);
    runTo(20);
    EXPECT_NEAR(viewer->getCameraTime(), 0, 1e-3f);
    EXPECT_FALSE(log.quit());
    runTo(23.8);
    EXPECT_FALSE(log.quit());
    runTo(24);
    EXPECT_TRUE(log.quit()) << "the end entry posts the quit";
    EXPECT_EQ(viewer->getTimingScript()->cursor, 13);
    EXPECT_EQ(log.count("not found"), 0) << log.joined();
    clearQuit();
}

// A restarts the script, B marks the time, C jumps back to the mark (before any B: to the time
// of the first key event), T switches the information text; the mesh fades and the text lines
// are kept.
TEST_F(SceneViewerGl, KeysRestartMarkAndJumpBack)
{
    runTo(4);
    viewer->onKey('X', 1);
    EXPECT_DOUBLE_EQ(ViewerControls::getMark(), viewer->getTime());
    runTo(12);
    viewer->onKey('C', 0);
    EXPECT_NEAR(viewer->getTime(), 4, 1e-6);
    EXPECT_EQ(std::string(viewer->getCameraName().getText()), "Camera01");
    EXPECT_EQ(viewer->getMeshColorFadeCount(), 1);
    EXPECT_EQ(viewer->getTextObjects()->get(0)->currentLine, 1);

    runTo(11);
    viewer->onKey('B', 0);
    viewer->onKey('B', 1);
    runTo(13);
    viewer->onKey('C', 0);
    EXPECT_NEAR(viewer->getTime(), 11, 1e-6);
    EXPECT_EQ(std::string(viewer->getCameraName().getText()), "Camera02");
    EXPECT_EQ(viewer->getTimingScript()->cursor, 8);

    viewer->onKey('A', 0);
    EXPECT_EQ(viewer->getTime(), 0);
    EXPECT_EQ(viewer->getTimingScript()->cursor, 5);
    EXPECT_NEAR(viewer->getCameraTime(), 0, 1e-6);

    EXPECT_FALSE(viewer->isInfoOn());
    viewer->onKey('T', 0);
    viewer->onKey('T', 1);
    EXPECT_TRUE(viewer->isInfoOn());
    EXPECT_FALSE(log.quit());
}

// The picture: black cinema bars at the top and bottom, the fog colour between them, the red
// "rotes" title drawn over the top bar, the information text in it only while switched on, and
// a black clear in the other passes.
TEST_F(SceneViewerGl, FrameHasBarsFogAndTitle)
{
    runTo(1);
    renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    viewer->render(nullptr, passNormal);
    Ref<Image> plain = frame("sceneViewerPlain");
    auto black = [](int r, int g, int b) { return r < 12 && g < 12 && b < 12; };
    auto red = [](int r, int g, int b) { return r > 90 && g < 50 && b < 50; };
    auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
    auto fogColour = [](int r, int g, int b) { return std::abs(r - 51) < 12 && std::abs(g - 64) < 12 && std::abs(b - 77) < 12; };
    const Image& p = *plain;
    int bottomBar = countPixels(p, 0, 0.92f, 1, 1, black);
    EXPECT_GT(bottomBar, 0.95 * (0.08 * p.height) * p.width);
    EXPECT_GT(countPixels(p, 0, 0, 0.25f, 0.08f, black), 0.9 * 0.25 * 0.08 * p.width * p.height);
    EXPECT_GT(countPixels(p, 0, 0, 1, 0.1f, red), 20) << "the title is drawn after the bars";
    EXPECT_GT(countPixels(p, 0, 0.12f, 0.1f, 0.3f, fogColour), 50) << "the clear colour is the fog colour";
    EXPECT_EQ(countPixels(p, 0, 0, 0.2f, 0.1f, white), 0);

    viewer->onKey('T', 0);
    renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    viewer->render(nullptr, passNormal);
    Ref<Image> info = frame("sceneViewerInfo");
    EXPECT_GT(countPixels(*info, 0, 0, 0.3f, 0.1f, white), 10) << "the information text";

    renderer->clear(3, Color(1, 1, 1, 1), 0, 1.0f);
    viewer->render(nullptr, passScreenFilter);
    Ref<Image> filterPass = frame("sceneViewerFilterPass");
    EXPECT_EQ(countPixels(*filterPass, 0, 0.12f, 0.1f, 0.3f, fogColour), 0);
    EXPECT_GT(countPixels(*filterPass, 0, 0.12f, 0.1f, 0.3f, black), 50);
}

} // namespace
