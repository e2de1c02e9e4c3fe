// The object viewer on the sample show's viewer scene, driven as the application drives it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/Projection.h"
#include "effects/Effect20.h"
#include "effects/Effect6.h"
#include "effects/effectsTestSupport.h"
#include "io/IniFile.h"
#include "modes/viewers/ViewerPart.h"
#include "render/Mesh.h"
#include "render/RenderLight.h"
#include "scene/MeshContainer.h"
#include "scene/OneCamera.h"
#include "support/configText.h"
#include "tools/sampleTestSupport.h"

namespace {

class ViewerGl : public SampleGlTest {
protected:
    ViewerGl() : SampleGlTest(320, 240) {}
    void TearDown() override
    {
        viewer.reset();
        ViewerControls::resetMark();
        useSampleShow();
        SampleGlTest::TearDown();
    }
    // The viewer under the sample configuration with the keys in front of it.
    void start(const std::string& keys)
    {
        viewer.reset();
        configure(keys + "\n" + readSampleFile("demo.cfg"));
        ViewerControls::resetMark();
        viewer = std::make_unique<ViewerPart>(renderer.get());
        viewer->init();
        viewer->preload();
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500.0f, false));
        Matrix camera;
        camera.setTranslation(0, 0, -5);
        renderer->setViewTransform(camera);
        ASSERT_FALSE(log.quit()) << log.joined();
    }
    Ref<Image> draw(const char* name)
    {
        viewer->update(0.04);
        viewer->render(nullptr, passNormal);
        return frame(name);
    }
    static double meanDifference(const Image& a, const Image& b)
    {
        double sum = 0;
        for (int i = 0; i < a.width * a.height; ++i)
            for (int shift : {0, 8, 16}) sum += std::abs(channel(a.pixels[i], shift) - channel(b.pixels[i], shift));
        return sum / (a.width * a.height);
    }

    std::unique_ptr<ViewerPart> viewer;
};

// Init makes the three test lights only when asked, the ambient light from ObjectBright, the
// mirror floor switched off and the fog in its colour and range.
TEST_F(ViewerGl, InitLightsAndEffects)
{
    for (bool rgb : {true, false}) {
        SCOPED_TRACE(rgb);
        start(std::string("RGBDirLights ") + (rgb ? "true" : "false") + "\nObjectBright 0.5");
        ASSERT_NE(viewer->getScene(), nullptr);
        ASSERT_EQ(viewer->getTestLightCount(), rgb ? 3 : 0);
        if (rgb) {
            const Vector3 directions[3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}};
            for (int i = 0; i < 3; ++i) {
                const DirectionalRenderLight* light = viewer->getTestLight(i);
                EXPECT_TRUE(light->isEnabled());
                EXPECT_EQ(light->diffuse.r, i == 0 ? 1 : 0);
                EXPECT_EQ(light->diffuse.g, i == 1 ? 1 : 0);
                EXPECT_EQ(light->diffuse.b, i == 2 ? 1 : 0);
                EXPECT_EQ((light->direction - directions[i]).length(), 0);
            }
        }
        EXPECT_FLOAT_EQ(viewer->getAmbientLight()->getColour()->r, 0.5f);
        EXPECT_TRUE(viewer->getAmbientLight()->isEnabled());
        EXPECT_FALSE(viewer->getMirrorFloor()->isEnabled());
        EXPECT_TRUE(viewer->getTextureProjector() && viewer->getReflectingWater() && viewer->getDotPlane());
        EXPECT_FLOAT_EQ(viewer->getFog()->getFogEnd(), 6.1f);
        EXPECT_FLOAT_EQ(viewer->getFog()->getFogColor().r, 0.735f);
    }
}

// The view: the scene's first camera while useFirstFileCam is set, else the orbit camera at the
// bounding box's radius times the zoom from its centre, turned by the mouse.
TEST_F(ViewerGl, FirstFileCameraOrOrbitCamera)
{
    start("useFirstFileCam true");
    Ref<OneCamera> camera = viewer->getScene()->getOneCamera(0);
    ASSERT_TRUE(camera);
    viewer->onMouseMove(0.2f, 0.1f);
    draw("viewerFileCamera");
    EXPECT_TRUE(renderer->getViewTransform().equals(camera->getViewMatrix()));

    start("useFirstFileCam false\nmouseScaleX 6\nmouseScaleY 3\nmouseScaleZ 4");
    BoundingBox box = *viewer->getScene()->getBoundingBox();
    ASSERT_GT(box.radius, 0);
    Ref<Image> before = draw("viewerOrbitStart");
    Vector3 eye = renderer->getViewTransform().getTranslation();
    EXPECT_NEAR((eye - box.center).length(), box.radius, 1e-3f * box.radius);
    // The left button drags the zoom: y from 0 to 0.25 at scale 4 doubles the distance.
    viewer->onLeftButton(0);
    viewer->onMouseMove(0, 0.25f);
    draw("viewerOrbitZoom");
    eye = renderer->getViewTransform().getTranslation();
    EXPECT_NEAR((eye - box.center).length(), 2 * box.radius, 1e-3f * box.radius);
    viewer->onLeftButton(1);
    viewer->onMouseMove(0.1f, 0.25f);
    Ref<Image> turned = draw("viewerOrbitTurned");
    EXPECT_NEAR(viewer->getMouse().cameraYaw, 0.6f, 1e-5f);
    EXPECT_GT(meanDifference(*before, *turned), 2.0);
    EXPECT_FALSE(log.quit()) << log.joined();
}

// A restarts the animation, B marks the time, C jumps back to the mark or, before any B, to the
// time of the first key event.
TEST_F(ViewerGl, KeysRestartMarkAndJumpBack)
{
    start("");
    viewer->update(1.5);
    viewer->onKey('C', 0);
    EXPECT_DOUBLE_EQ(viewer->getTime(), 1.5);
    viewer->update(1);
    viewer->onKey('B', 0);
    viewer->update(2);
    viewer->onKey('C', 1);
    EXPECT_DOUBLE_EQ(viewer->getTime(), 4.5);
    viewer->onKey('C', 0);
    EXPECT_DOUBLE_EQ(viewer->getTime(), 2.5);
    viewer->onKey('A', 0);
    EXPECT_DOUBLE_EQ(viewer->getTime(), 0);
    EXPECT_DOUBLE_EQ(ViewerControls::getMark(), 2.5);
}

// The picture: the fog colour around the object, the object in the middle, the status text at
// the top left; the test lights change the lighting.
TEST_F(ViewerGl, FrameShowsObjectFogAndStatus)
{
    start("RGBDirLights true");
    Ref<Image> lit = draw("viewerRgbLights");
    const Image& p = *lit;
    const uint32_t fog = 0xBBA918;
    for (int shift : {0, 8, 16}) EXPECT_NEAR(channel(rgbAt(p, p.width - 2, p.height - 2), shift), channel(fog, shift), 8);
    int differing = 0, white = 0;
    for (int y = p.height / 4; y < 3 * p.height / 4; ++y)
        for (int x = p.width / 4; x < 3 * p.width / 4; ++x)
            if (std::abs(channel(rgbAt(p, x, y), 0) - channel(fog, 0)) > 30) ++differing;
    for (int y = 0; y < p.height * 6 / 100; ++y)
        for (int x = 0; x < p.width / 4; ++x)
            if (brightness(rgbAt(p, x, y)) > 600) ++white;
    EXPECT_GT(differing, p.width * p.height / 40) << "the object";
    EXPECT_GT(white, 10) << "the status text";

    start("RGBDirLights false");
    Ref<Image> plain = draw("viewerNoTestLights");
    EXPECT_GT(meanDifference(*lit, *plain), 1.0);
    EXPECT_FALSE(log.quit()) << log.joined();
}

} // namespace
