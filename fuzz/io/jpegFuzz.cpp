// JPEG pictures through the file layer, and the picture operations on what they give.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "fuzzFolder.h"
#include "host/process/hostClock.h"
#include "io/Image.h"

namespace {

struct Bail {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

void bail(j_common_ptr info) { std::longjmp(reinterpret_cast<Bail*>(info->err)->jump, 1); }
void quiet(j_common_ptr) {}

// The size the header claims; pictures larger than a few million pixels only cost decoding
// time here (the size limit itself is covered by the unit tests).
long long claimedPixels(const uint8_t* data, size_t size)
{
    jpeg_decompress_struct info;
    Bail error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = bail;
    error.manager.output_message = quiet;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, (unsigned long)size);
    jpeg_read_header(&info, TRUE);
    long long pixels = (long long)info.image_width * info.image_height;
    jpeg_destroy_decompress(&info);
    return pixels;
}

void hostSleepless(int) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    static bool once = (setSleepHook(hostSleepless), true);
    (void)once;
    folder.begin();
    if (claimedPixels(data, size) > (1 << 22)) return 0;
    folder.write("p.jpg", data, size);
    Image image;
    image.loadJPG("p");
    Ref<Image> half = image.halfSize();
    Image small;
    small.create(33, 17);
    small.blitScaled(image, -3, 2, -1, -1);
    small.blitScaledBilinear(image, 5, -4, 40, 9);
    if (image.width * (long long)image.height < 100000) {
        Ref<Image> both = loadImageWithAlpha("p", "p", -1, -1);
        if (both.isEmpty() || both->isEmpty()) __builtin_trap();
    }
    return 0;
}
