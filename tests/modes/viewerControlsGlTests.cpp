#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/Color.h"
#include "effects/effectsTestSupport.h"
#include "io/Image.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "modes/viewers/ViewerControls.h"
#include "render/Renderer.h"
#include "support/configText.h"

namespace {

namespace fs = std::filesystem;

class ShotControls : public ViewerControls {
public:
    explicit ShotControls(Renderer* renderer) : ViewerControls(renderer) {}
    void render(Object*, int) override {}
    void update(double) override {}
    using ViewerControls::applyZoomedOrbitCamera;
};

class ViewerControlsGl : public SampleGlTest {
protected:
    ViewerControlsGl() : SampleGlTest(200, 100) {}
    // A program folder of its own, and a working folder elsewhere, as for a program started
    // from another folder.
    void SetUp() override
    {
        SampleGlTest::SetUp();
        char programPattern[] = "/tmp/showshotXXXXXX";
        folder = mkdtemp(programPattern);
        char workingPattern[] = "/tmp/showshotcwdXXXXXX";
        working = mkdtemp(workingPattern);
        keptBase = baseDirectory;
        baseDirectory = String(folder.string().c_str()) + "/";
        before = fs::current_path();
        fs::current_path(working);
    }
    void TearDown() override
    {
        fs::current_path(before);
        baseDirectory = keptBase;
        fs::remove_all(folder);
        fs::remove_all(working);
        SampleGlTest::TearDown();
    }
    // One whole frame of one colour, shown as the application shows it.
    void showFrame(const Color& colour)
    {
        renderer->clear(3, colour, 0, 1.0f);
        renderer->endScene();
        renderer->present();
    }
    Ref<Image> readShot()
    {
        String kept = demoConfig.getString("texturePath");
        demoConfig.setString("texturePath", String(folder.string().c_str()) + "/");
        Ref<Image> shot(new Image());
        shot->loadJPG("screenShot");
        demoConfig.setString("texturePath", kept);
        return shot;
    }

    fs::path folder, working, before;
    String keptBase;
};

// Between frames the shot holds the frame last shown, 512 x 512; a later shot replaces it. It
// is written into the program folder, and nothing into the working folder.
TEST_F(ViewerControlsGl, ScreenShotIsTheLastFinishedFrame)
{
    ShotControls controls(renderer.get());
    struct Case {
        Color colour;
        uint32_t rgb;
    };
    for (Case c : {Case{Color(1, 0, 0, 1), 0xFF0000u}, Case{Color(0, 0.5f, 1, 1), 0x0080FFu}}) {
        showFrame(c.colour);
        controls.screenShot();
        renderer->beginScene();
        ASSERT_TRUE(fs::exists(folder / "screenShot.jpg"));
        Ref<Image> shot = readShot();
        ASSERT_EQ(shot->width, ViewerControls::shotSize);
        ASSERT_EQ(shot->height, ViewerControls::shotSize);
        for (int p : {0, 511 * 512 + 511, 256 * 512 + 100}) {
            uint32_t got = shot->pixels[p] & 0xFFFFFF;
            for (int shift : {0, 8, 16}) EXPECT_NEAR(channel(got, shift), channel(c.rgb, shift), 12) << std::hex << got;
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_TRUE(fs::is_empty(working));
}

// The orbit step sets the view: the eye lies at the distance from the centre.
TEST_F(ViewerControlsGl, OrbitCameraSetsTheView)
{
    configure("mouseScaleX 1\nmouseScaleY 1\nmouseScaleZ 1\n");
    ShotControls controls(renderer.get());
    controls.onMouseMove(0.3f, 0.1f);
    Matrix camera = controls.applyZoomedOrbitCamera(50, Vector3(1, 2, 3));
    Vector3 eye = renderer->getViewTransform().getTranslation();
    EXPECT_TRUE(renderer->getViewTransform().equals(camera));
    EXPECT_NEAR((eye - Vector3(1, 2, 3)).length(), 50, 1e-3f);
    useSampleShow();
}

} // namespace
