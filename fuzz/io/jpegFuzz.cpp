// JPEG pictures through the file layer, and the picture operations on what they give.
#include "claimedPixels.h"
#include "fuzzFolder.h"
#include "host/process/hostClock.h"
#include "io/Image.h"

namespace {

void hostSleepless(int) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    // The comma expression installs the sleep hook while the static is initialised, hence once per
    // process.
    static bool once = (setSleepHook(hostSleepless), true);
    (void)once;
    folder.begin();
    // The limit is 4194304 pixels, so a claim of 2048 by 2048 still passes. An unreadable header
    // counts as 0 and goes on to the loader, which keeps the error paths covered.
    if (fuzzJpeg::claimedPixels(data, size) > (1 << 22)) return 0;
    folder.write("p.jpg", data, size);
    Image image;
    image.loadJPG("p");
    Ref<Image> half = image.halfSize();
    Image small;
    small.create(33, 17);
    small.blitScaled(image, -3, 2, -1, -1);
    small.blitScaledBilinear(image, 5, -4, 40, 9);
    // Multiplied as long long, because the product of two int sizes could overflow.
    if (image.width * (long long)image.height < 100000) {
        Ref<Image> both = loadImageWithAlpha("p", "p", -1, -1);
        if (both.isEmpty() || both->isEmpty()) __builtin_trap();
    }
    return 0;
}
