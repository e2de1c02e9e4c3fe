// The cloth viewer run as the program on the sample configuration: the cloth moves in front of
// the sky box, the mouse turns the orbit camera around it, the status text is drawn, and keys
// change nothing.

#include "effects/Effect40.h"
#include "render/Renderer.h"
#include "modes/viewers/EffectViewerPart.h"
#include "showRunSupport.h"

namespace {

const auto* keepVideo = ::testing::AddGlobalTestEnvironment(new KeepOffscreenVideo);

// Frames 2 to 6 with the mouse at rest, a key pressed and released at 5; the mouse moves after
// frame 6; Escape after frame 9.
constexpr int lastFrame = 9;
constexpr float textBottom = 0.1f;

class ClothViewerRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        program = new ShowProgram("cloth");
        run = new ShowRun(program->run("mode7-cloth.cfg", "frameRate 10", lastFrame, [](int frame) {
            if (frame == 4) ShowProgram::pushKey(SDLK_c, true);
            if (frame == 5) ShowProgram::pushKey(SDLK_c, false);
            if (frame == 6) ShowProgram::pushMouse(100, 60);
            if (auto* mode = dynamic_cast<EffectViewerPart*>(application->getMode())) {
                clothEnabled = clothEnabled && mode->getCloth()->isEnabled();
                lastTime = mode->getTime();
            }
            if (frame == 5 || frame == 8) eyes.push_back(application->getRenderer()->getViewTransform().getTranslation());
        }));
    }
    static void TearDownTestSuite()
    {
        delete run;
        delete program;
    }

    static ShowProgram* program;
    static ShowRun* run;
    static bool clothEnabled;
    static double lastTime;
    static std::vector<Vector3> eyes;
};

ShowProgram* ClothViewerRun::program = nullptr;
ShowRun* ClothViewerRun::run = nullptr;
bool ClothViewerRun::clothEnabled = true;
double ClothViewerRun::lastTime = 0;
std::vector<Vector3> ClothViewerRun::eyes;

TEST_F(ClothViewerRun, TheClothMovesUnderTheOrbitCameraWithItsStatusText)
{
    EXPECT_EQ(run->result, 0);
    EXPECT_FALSE(run->fatal) << run->log;
    // The frame in which the Escape arrives is drawn too.
    EXPECT_EQ(run->frames, lastFrame + 1);
    EXPECT_EQ(run->log.find("not found"), std::string::npos) << run->log;
    EXPECT_EQ(run->log.find("function not implemented"), std::string::npos) << run->log;
    EXPECT_NE(run->log.find("FileCount:"), std::string::npos) << run->log;
    EXPECT_TRUE(clothEnabled);
    // Eight frames at ten a second, the first of them with no step.
    EXPECT_NEAR(lastTime, 0.7, 1e-6);

    // The camera looks at the origin from 100 units, first from -z; the mouse turns it.
    ASSERT_EQ(eyes.size(), 2u);
    EXPECT_NEAR(eyes[0].x, 0, 1e-3);
    EXPECT_NEAR(eyes[0].z, -100, 1e-3);
    EXPECT_NEAR(eyes[1].length(), 100, 1e-2);
    EXPECT_GT(std::abs(eyes[1].x), 30);

    Ref<Image> first = program->frame(2, "cloth-2"), rest = program->frame(6, "cloth-6"),
               turned = program->frame(8, "cloth-8");
    ASSERT_FALSE(first->isEmpty());
    // Three lines of status text, top left.
    EXPECT_GT(meanBrightness(*first, 0, 0, 0.3f, 0.09f), 40);
    // The cloth fills the view, pushed towards the camera while it rests: it covers more of
    // the sky box from frame to frame.
    EXPECT_GT(changedShare(*first, *rest, 40, 0, textBottom, 1, 1), 0.1);
    EXPECT_GT(meanBrightness(*rest, 0.3f, 0.3f, 0.7f, 0.7f), 600);
    // Turned, the camera sees the sky box's grid beside the cloth.
    EXPECT_GT(changedShare(*rest, *turned, 40, 0, textBottom, 1, 1), 0.3);
}

} // namespace
