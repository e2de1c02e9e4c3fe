#pragma once

// The size a JPEG header claims, read without decoding: the picture targets pass over
// pictures larger than a few million pixels, which only cost decoding time (the size limit
// itself is covered by the unit tests).

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace fuzzJpeg {

struct Bail {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

inline void bail(j_common_ptr info) { std::longjmp(reinterpret_cast<Bail*>(info->err)->jump, 1); }
inline void quiet(j_common_ptr) {}

inline long long claimedPixels(const uint8_t* data, size_t size)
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

} // namespace fuzzJpeg
