// The window under SDL's offscreen driver: creation, size, events and the quit wake-up.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/window/HostWindow.h"
#include "host/window/messageBox.h"
#include "support/captureLog.h"

namespace {

// Other tests of this binary may have started video with another driver.
void offscreenVideo()
{
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (driver && std::string(driver) == "offscreen") return;
    for (int i = 0; i < 8 && SDL_WasInit(SDL_INIT_VIDEO); i++) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDL_InitSubSystem(SDL_INIT_VIDEO);
}

} // namespace

TEST(HostWindowTest, CreatesAnOpenGlWindowAndReportsItsShowing)
{
    offscreenVideo();
    HostWindow window;
    int w = -1, h = -1;
    window.clientSize(w, h);
    EXPECT_EQ(w, 0) << "no window yet";
    ASSERT_TRUE(window.create("test", 96, 48));
    ASSERT_NE(window.sdlWindow(), nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(window.sdlWindow()) & SDL_WINDOW_OPENGL);
    window.clientSize(w, h);
    EXPECT_EQ(w, 96);
    EXPECT_EQ(h, 48);
    window.show();
    // Without a window manager no focus event comes: the window shown counts as activated.
    bool activated = false;
    HostEvent e;
    for (int i = 0; i < 50 && !activated; i++) {
        while (window.pollEvent(e)) activated = activated || e.type == HostEventType::Activate;
        if (!activated) SDL_Delay(2);
    }
    EXPECT_TRUE(activated);
    EXPECT_TRUE(window.setWindowed(64, 32));
    EXPECT_FALSE(window.isFullScreen());
}

TEST(HostWindowTest, QuitReachesThePumpAndWakesTheWait)
{
    offscreenVideo();
    HostWindow window;
    ASSERT_TRUE(window.create("test", 32, 32));
    installWindowHooks();
    CaptureLog log;  // clears the quit state on both ends
    HostEvent e;
    // SDL's own quit event reads as Quit and sets the sticky flag.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    ASSERT_TRUE(window.pollEvent(e));
    EXPECT_EQ(e.type, HostEventType::Quit);
    EXPECT_TRUE(quitPosted());
    // The flag is sticky: a draining loop ends, and the next pump reads Quit again.
    EXPECT_FALSE(window.pollEvent(e));
    ASSERT_TRUE(window.pollEvent(e));
    EXPECT_EQ(e.type, HostEventType::Quit);
    clearQuit();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // A quit posted from elsewhere wakes a waiting pump.
    std::thread poster([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        postQuit();
    });
    ASSERT_TRUE(window.waitEvent(e));
    poster.join();
    EXPECT_EQ(e.type, HostEventType::Quit);
    clearQuit();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // A quit posted from a signal handler wakes nobody, yet the waiting pump sees it by itself;
    // the poster wakes the wait only when it has not ended after a minute, far longer than a
    // loaded machine delays the pump's next look.
    std::atomic<bool> waitEnded{false};
    std::atomic<bool> wokenByHand{false};
    std::thread signalPoster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        postQuitFromSignal(SIGTERM);
        for (int i = 0; i < 6000 && !waitEnded; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!waitEnded) {
            wokenByHand = true;
            postQuit();
        }
    });
    bool got = window.waitEvent(e);
    waitEnded = true;
    signalPoster.join();
    ASSERT_TRUE(got);
    EXPECT_EQ(e.type, HostEventType::Quit);
    EXPECT_FALSE(wokenByHand);
    EXPECT_EQ(quitSignal(), SIGTERM);
    setQuitWakeHook(nullptr);
    setMessageBoxHook(nullptr);
}
