#include <gtest/gtest.h>


#include "app/SetupDialog.h"
#include "app/startup.h"
#include "io/IniFile.h"
#include "render/Renderer.h"
#include "support/captureLog.h"
#include "support/configText.h"
#include "support/offscreenVideo.h"

namespace {

const auto* offscreenVideo = ::testing::AddGlobalTestEnvironment(new KeepOffscreenVideo);

// The real dialog on the real graphics interface, headless: with fastStart it starts by itself
// with the preselected entries; without it, since nobody can press start, it starts the same
// way and says so.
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
        ASSERT_TRUE(runSetupDialog(settings));
        EXPECT_EQ(settings.width, 320);
        EXPECT_EQ(settings.height, 240);
        EXPECT_EQ(log.count("DialogFrontEnd::poll - no display, starting as with fastStart"), 1);
        EXPECT_FALSE(log.contains("ModeSelection failed"));
    }
    direct3D.reset();
    demoConfig.clear();
}

} // namespace
