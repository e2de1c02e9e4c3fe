#include <cstdlib>

#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {
// Mesa's driver is unloaded when the last GL window closes; the leak checker then reports its
// remaining allocations without names, which no suppression can match. Loading the driver's
// libraries once, never to be unloaded, keeps them named.
void keepGlDriverLoaded()
{
    const char* libraries[] = {
        "libEGL_mesa.so.0",
        "libGLX_mesa.so.0",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so",
    };
    for (const char* library : libraries) {
        struct stat info;
        if (library[0] == '/' && stat(library, &info) != 0) continue;
        dlopen(library, RTLD_LAZY | RTLD_NODELETE);
    }
}
} // namespace

// Every test runs without a display, a sound card or a message box nobody could close:
// SDL's offscreen video and dummy audio drivers, and the rasteriser working in the drawing thread
// itself, so that pixel results repeat and no driver thread is starting or ending while the
// leak checker stops the process at exit; for the same reason the driver keeps no shader cache,
// whose writer thread would still be storing new programs then. A value set in the environment
// already wins.
int main(int argc, char** argv)
{
    keepGlDriverLoaded();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("SHOW_NO_MESSAGE_BOX", "1", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
