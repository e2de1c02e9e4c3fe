/*
 * Checks, without opening a window or creating a device, how render-out numbers its files and how
 * a registered maker takes over a mode value until an empty one is registered.
 */
#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/modeFactory.h"
#include "bases/MainPart.h"
#include "support/captureLog.h"

namespace {

TEST(ApplicationRenderOut, FileNamesKeepFiveDigitsAndGrowAfterThem)
{
    struct Case {
        int frame;
        const char* name;
    };
    // Zero padding makes the names sort in frame order up to 99999; frame100000 already sorts
    // before frame99999.
    const Case cases[] = {
        {1, "out/frame00001"},
        {26, "out/frame00026"},
        {99999, "out/frame99999"},
        // Going on past five digits instead of starting again, which would overwrite frame 1.
        {100000, "out/frame100000"},
        {1234567, "out/frame1234567"},
    };
    for (const Case& c : cases) EXPECT_STREQ(renderOutFileName("out/frame", c.frame).getText(), c.name);
}

struct MadeMode : MainPart {
    explicit MadeMode(Renderer* renderer) : MainPart(renderer) {}
};

TEST(ModeFactory, RegisteredMakersReplaceAndRestoreTheClasses)
{
    CaptureLog log;
    // A made-up address, good only for comparing: the mode constructors and destructors run here
    // must not dereference it.
    Renderer* seen = reinterpret_cast<Renderer*>(0x10);
    Renderer* given = nullptr;
    // The maker refers to a local variable, so it must be unregistered before the test returns.
    registerMode(8, [&given](Renderer* renderer) {
        given = renderer;
        return new MadeMode(renderer);
    });
    MainPart* made = createMode(8, seen);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(given, seen);
    delete made;
    EXPECT_FALSE(log.quit());

    // Without the registration the value makes its own class again.
    registerMode(8, {});
    MainPart* builtIn = createMode(8, seen);
    EXPECT_NE(builtIn, nullptr);
    delete builtIn;
    EXPECT_FALSE(log.quit());
    EXPECT_STREQ(modeClassName(8), "PlayerPart");
    EXPECT_STREQ(modeClassName(1), "LivePart");
    EXPECT_EQ(modeClassName(3), nullptr);
}

} // namespace
