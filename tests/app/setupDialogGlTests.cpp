#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/SetupDialog.h"
#include "app/startup.h"
#include "io/IniFile.h"
#include "io/Tokenizer.h"
#include "render/Renderer.h"
#include "support/captureLog.h"

namespace {

// The process keeps SDL's video and one hidden GL window for the whole run, as the program
// keeps its own, so that closing the dialog does not unload the GL driver: the leak checker
// could not name the allocations the driver keeps once its module is gone.
class OffscreenVideo : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        keeper = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(keeper, nullptr) << SDL_GetError();
    }
    SDL_Window* keeper = nullptr;
};
const auto* offscreenVideo = ::testing::AddGlobalTestEnvironment(new OffscreenVideo);

void configure(const char* text)
{
    Tokenizer tokens;
    tokens.setText(text, static_cast<int>(std::strlen(text)));
    demoConfig.clear();
    demoConfig.parse(tokens);
}

// The real dialog on the real graphics interface, headless: with fastStart it starts by itself
// with the preselected entries; without it the run ends with the hint instead of hanging.
TEST(SetupDialogGl, HeadlessRunOnTheGraphicsInterface)
{
    ASSERT_TRUE(createDirect3D());
    {
        CaptureLog log;
        configure("fastStart true screenWidth 320 screenHeight 240 antialias 2");
        StartupSettings settings;
        ASSERT_TRUE(runSetupDialog(settings));
        EXPECT_EQ(settings.width, 320);
        EXPECT_EQ(settings.height, 240);
        EXPECT_FALSE(settings.fullScreen);
        EXPECT_TRUE(settings.multisample == 0 || settings.multisample == 2);
        EXPECT_FALSE(log.contains("no display"));
    }
    {
        CaptureLog log;
        configure("screenWidth 320 screenHeight 240");
        StartupSettings settings;
        EXPECT_FALSE(runSetupDialog(settings));
        EXPECT_TRUE(log.contains("DialogFrontEnd - no display, set fastStart"));
        EXPECT_FALSE(log.contains("ModeSelection failed"));
    }
    direct3D.reset();
    demoConfig.clear();
}

} // namespace
