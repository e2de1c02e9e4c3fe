// The texture cache on a picture file: the first byte chooses the kind of texture and the form
// of its name (mixed case, a "+" alpha picture, "mipmap" in the name, which of the six cube
// faces exist), the rest is the JPEG picture. Each name is asked for twice, so the second
// request is served from the cache. The device limits textures to 128 by 64, so large
// pictures are scaled down as well as up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "../io/claimedPixels.h"
#include "../io/fuzzFolder.h"
#include "fuzzRenderer.h"
#include "host/process/hostClock.h"
#include "render/RM_Texture.h"

namespace {

void hostSleepless(int) {}

RecordingConfig smallTextures()
{
    RecordingConfig config;
    config.caps.maxTextureWidth = 128;
    config.caps.maxTextureHeight = 64;
    return config;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    static FuzzRenderer device(smallTextures());
    static bool once = (setSleepHook(hostSleepless), true);
    (void)once;
    if (size < 1) return 0;
    folder.begin();
    uint8_t choice = data[0];
    if (fuzzJpeg::claimedPixels(data + 1, size - 1) > (1 << 20)) return 0;

    RM_Texture cache;
    cache.setRenderer(device.get());
    for (int ask = 0; ask < 2; ++ask) {
        switch (choice % 3) {
        case 0: {
            static const char* const names[4] = {"Pic", "pic+pic", "mipmappic", "mipmappic+Pic"};
            const char* name = names[(choice >> 2) & 3];
            folder.write("pic.jpg", data + 1, size - 1);
            folder.write("mipmappic.jpg", data + 1, size - 1);
            cache.getTexture(name);
            break;
        }
        case 1:
            folder.write("pic.jpg", data + 1, size - 1);
            cache.getSphereMapTexture((choice >> 2) & 1 ? "PIC+pic" : "pic");
            break;
        default: {
            // A face whose bit is clear is missing and loads as the 1x1 stand-in.
            static const char* const faces[6] = {"_lf", "_rt", "_tp", "_bm", "_fr", "_ba"};
            for (int f = 0; f < 6; ++f) {
                std::string file = std::string("sky") + faces[f] + ".jpg";
                if (ask == 0 && (choice >> (2 + f % 6)) & 1) folder.write(file, data + 1, size - 1);
            }
            cache.getCubeTexture("Sky");
            break;
        }
        }
    }
    cache.clear();
    device.endInput();
    return 0;
}
