#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dialogTestSupport.h"
#include "host/dialog/ImGuiDialogFrontEnd.h"
#include "support/captureLog.h"

namespace {

// The dummy video driver: no window and no OpenGL at all, so the dialog answers as a headless
// one without drawing.
class DummyVideo : public ::testing::Environment {
public:
    void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};
const auto* dummyVideo = ::testing::AddGlobalTestEnvironment(new DummyVideo);

using Kind = DialogEvent::Kind;

// Nobody can click without a display: the first poll reports nothing, so that fastStart can
// press start after it, and later polls press start themselves, said once, instead of waiting
// for ever.
TEST(DialogFrontEnd, HeadlessReportsNothingFirstThenStart)
{
    CaptureLog log;
    ImGuiDialogFrontEnd dialog;
    ASSERT_TRUE(dialog.open("Qln/Tiriven"));
    EXPECT_TRUE(dialog.isHeadless());
    fill(dialog);

    std::vector<DialogEvent> events{DialogEvent()};
    dialog.poll(events);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(log.contains("no display"));

    for (int pass = 0; pass < 2; ++pass) {
        dialog.poll(events);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, Kind::Command);
        EXPECT_EQ(events[0].id, DialogControlId::start);
    }
    EXPECT_EQ(log.count("DialogFrontEnd::poll - no display, starting as with fastStart"), 1);
    dialog.close();
}

TEST(DialogFrontEnd, PostedQuitEndsTheDialogAtOnce)
{
    CaptureLog log;
    ImGuiDialogFrontEnd dialog;
    ASSERT_TRUE(dialog.open("Qln/Tiriven"));
    postQuit();
    std::vector<DialogEvent> events;
    dialog.poll(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, Kind::Quit);
}

} // namespace
