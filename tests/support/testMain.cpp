#include <cstdlib>

#include <gtest/gtest.h>

// Every test runs without a display, a sound card or a message box nobody could close:
// SDL's offscreen video and dummy audio drivers, and a fixed number of rasteriser threads so
// that pixel results repeat. A value set in the environment already wins.
int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "2", 0);
    setenv("SHOW_NO_MESSAGE_BOX", "1", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
