#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogTestSupport.h"
#include "host/dialog/ImGuiDialogFrontEnd.h"
#include "support/captureLog.h"
#include "support/offscreenVideo.h"

namespace {

// The offscreen driver draws through EGL.
const auto* offscreenVideo = ::testing::AddGlobalTestEnvironment(new KeepOffscreenVideo);

using Kind = DialogEvent::Kind;

// Nobody can click without a display: the first poll reports nothing, so that fastStart can
// press start after it, and later polls press start themselves, said once, instead of waiting
// for ever.
TEST(DialogFrontEndGl, HeadlessDrawsAndReportsNothingFirstThenStart)
{
    CaptureLog log;
    ImGuiDialogFrontEnd dialog;
    ASSERT_TRUE(dialog.open("Qln/Tiriven"));
    EXPECT_TRUE(dialog.isHeadless());
    fill(dialog);
    dialog.setFrameCapture(true);

    std::vector<DialogEvent> events{DialogEvent()};
    dialog.poll(events);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(dialog.capturedWidth(), 350);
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

// The dialog drawn under the offscreen driver: the resource's size in pixels, the grey dialog
// face, black text in the caption line and in the labels, white list fields.
TEST(DialogFrontEndGl, DrawsTheResourceLayout)
{
    CaptureLog log;
    ImGuiDialogFrontEnd dialog;
    ASSERT_TRUE(dialog.open("Qln/Tiriven"));
    int width = 0, height = 0;
    dialog.windowSize(width, height);
    EXPECT_EQ(width, 350);
    EXPECT_EQ(height, 164);
    fill(dialog);
    dialog.setFrameCapture(true);
    std::vector<DialogEvent> events;
    dialog.poll(events);
    ASSERT_EQ(dialog.capturedWidth(), 350);
    ASSERT_EQ(dialog.capturedHeight(), 164);
    const std::vector<uint8_t>& pixels = dialog.capturedFrame();
    auto at = [&](int x, int y) { return &pixels[(static_cast<size_t>(y) * 350 + x) * 4]; };
    // Dark pixels inside a rectangle of dialog pixels.
    auto darkIn = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (at(x, y)[0] < 90 && at(x, y)[1] < 90 && at(x, y)[2] < 90) ++n;
        return n;
    };
    // The dialog face right of the check boxes, where no control lies.
    EXPECT_EQ(at(115, 72)[0], 240);
    EXPECT_EQ(at(115, 72)[2], 240);
    // Caption line (6,1 size 218x8 units) and the "Resolution" label (6,49).
    EXPECT_GT(darkIn(9, 2, 200, 15), 50);
    EXPECT_GT(darkIn(9, 80, 60, 93), 20);
    // Nothing is drawn where the hidden check boxes would stand (184..224, 8..19 units).
    EXPECT_EQ(darkIn(277, 14, 336, 26), 0);
    // Inside the resolution list, right of its entries' text, the field is white.
    const uint8_t* field = at(120, 140);
    EXPECT_EQ(field[0], 255);
    EXPECT_EQ(field[1], 255);
    EXPECT_EQ(field[2], 255);
}

} // namespace
