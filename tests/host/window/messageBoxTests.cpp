// The message box rules with a fake box function: one per run, none headless or when
// SHOW_NO_MESSAGE_BOX is set, and the hook that fatal reports go through.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/window/messageBox.h"
#include "support/captureLog.h"

namespace {

// One call of the fake box function, with its texts copied into strings so that they can still be
// compared after the caller's pointers are gone.
struct Shown {
    uint32_t flags;
    std::string title, text;
};
std::vector<Shown> shown;

// Returns 0, SDL's success code, so that the rules take the box as shown. No window opens, and the
// list of calls is what the tests look at.
int fakeBox(uint32_t flags, const char* title, const char* message, SDL_Window*)
{
    shown.push_back({flags, title, message});
    return 0;
}

// Sets the two variables the rules read, and restores them afterwards.
class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rules ask SDL for its driver once video runs; these cases decide by the environment.
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        save("SDL_VIDEODRIVER", driver);
        save("SHOW_NO_MESSAGE_BOX", noBox);
        shown.clear();
        setMessageBoxFunction(fakeBox);
        // The count of boxes lasts as long as the process. Without this reset a box shown in one
        // test would use up the only one the next test may have.
        resetMessageBoxCount();
    }
    void TearDown() override
    {
        restore("SDL_VIDEODRIVER", driver);
        restore("SHOW_NO_MESSAGE_BOX", noBox);
        setMessageBoxFunction(nullptr);
        setMessageBoxHook(nullptr);
        setQuitWakeHook(nullptr);
        resetMessageBoxCount();
    }
    // Keeps a flag beside the value, because an unset variable and one set to an empty string must
    // be put back differently. The value is copied, since a later setenv may invalidate the
    // pointer that getenv returned.
    static void save(const char* name, std::pair<bool, std::string>& slot)
    {
        const char* v = std::getenv(name);
        slot = {v != nullptr, v ? v : ""};
    }
    static void restore(const char* name, const std::pair<bool, std::string>& slot)
    {
        if (slot.first)
            setenv(name, slot.second.c_str(), 1);
        else
            unsetenv(name);
    }
    // Sets both variables on each call, so that nothing from an earlier case stays. A null noBox
    // removes the variable instead of emptying it.
    static void environment(const char* driver, const char* noBox)
    {
        setenv("SDL_VIDEODRIVER", driver, 1);
        if (noBox)
            setenv("SHOW_NO_MESSAGE_BOX", noBox, 1);
        else
            unsetenv("SHOW_NO_MESSAGE_BOX");
    }
    std::pair<bool, std::string> driver, noBox;
};

} // namespace

TEST_F(MessageBoxTest, AtMostOneBoxPerRun)
{
    environment("x11", nullptr);
    showMessageBox("JPEG Fatal Error", "broken", BoxIcon::Error);
    // The second call is dropped without a trace: the one recorded box still has the first
    // caption, text and icon.
    showMessageBox("second", "second", BoxIcon::Warning);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "JPEG Fatal Error");
    EXPECT_EQ(shown[0].text, "broken");
    EXPECT_EQ(shown[0].flags, static_cast<uint32_t>(SDL_MESSAGEBOX_ERROR));
}

TEST_F(MessageBoxTest, NoBoxWithoutSomebodyToCloseIt)
{
    struct Case {
        const char* driver;
        const char* noBox;
        bool shown;
    };
    const Case cases[] = {
        {"offscreen", nullptr, false},
        {"dummy", nullptr, false},
        {"x11", "1", false},
        {"x11", "", true},  // set but empty does not count
    };
    for (const Case& c : cases) {
        environment(c.driver, c.noBox);
        shown.clear();
        // Each case stands for a run of its own, so a box counted in one case cannot decide the
        // next.
        resetMessageBoxCount();
        showMessageBox("caption", "text", BoxIcon::Warning);
        EXPECT_EQ(shown.size(), c.shown ? 1u : 0u) << c.driver << " " << (c.noBox ? c.noBox : "(unset)");
    }
}

TEST_F(MessageBoxTest, FatalReportsShowTheirBoxThroughTheHook)
{
    environment("x11", nullptr);
    installWindowHooks();
    CaptureLog log;
    // The report's text arrives as the caption of the box, and with the warning icon.
    fatalError("Couldn't create Direct3D-Device");
    EXPECT_TRUE(log.quit());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "Couldn't create Direct3D-Device");
    EXPECT_EQ(shown[0].flags, static_cast<uint32_t>(SDL_MESSAGEBOX_WARNING));
}
