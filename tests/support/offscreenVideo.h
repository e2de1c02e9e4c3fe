#pragma once

// SDL's offscreen video for a whole test run, for the tests that open windows and dialogs
// through the program's own start-up paths. Header-only: the test folders that use it link SDL
// through their libraries.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

// Register with ::testing::AddGlobalTestEnvironment. The offscreen driver is chosen whatever
// the environment names, since these tests draw without a display, and video stays initialised
// until exit, as the program keeps it from its first window to its end.
class KeepOffscreenVideo : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
};
