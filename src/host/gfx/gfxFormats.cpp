/*
 * Converts single colour pixels, whole du/dv images and rows of bytes, keeping no state between
 * calls. 16-bit values are put together byte by byte, low byte first, so the host's byte order and
 * the alignment of the pointers do not matter. Packing cuts each channel to the format's width and
 * unpacking widens it again, so a colour that is unpacked and packed again keeps its colour bits.
 */
#include "host/gfx/gfxFormats.h"

#include <cstring>

namespace {

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void write16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The top bits refill the low ones, so 0 stays 0 and 31 gives 248 | 7 = 255; a plain shift would
// stop at 248.
uint32_t expand5(uint32_t v) { return (v << 3) | (v >> 2); }

uint32_t expand6(uint32_t v) { return (v << 2) | (v >> 4); }

} // namespace

void packArgb(Format format, uint32_t argb, uint8_t* out)
{
    uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
        out[0] = static_cast<uint8_t>(b);
        out[1] = static_cast<uint8_t>(g);
        out[2] = static_cast<uint8_t>(r);
        out[3] = static_cast<uint8_t>(a);
        break;
    case Format::R8G8B8:
        out[0] = static_cast<uint8_t>(b);
        out[1] = static_cast<uint8_t>(g);
        out[2] = static_cast<uint8_t>(r);
        break;
    case Format::R5G6B5: write16(out, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); break;
    case Format::X1R5G5B5:
    // Alpha keeps only its top bit: 0x80 reads back as 255 and 0x7F as 0. X1R5G5B5 stores the bit
    // as well, but unpackArgb ignores it there.
    case Format::A1R5G5B5: write16(out, ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)); break;
    // Other formats leave out untouched.
    default: break;
    }
}

uint32_t unpackArgb(Format format, const uint8_t* in)
{
    switch (format) {
    case Format::A8R8G8B8: return uint32_t(in[3]) << 24 | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    case Format::X8R8G8B8: return 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    case Format::R8G8B8: return 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    case Format::R5G6B5: {
        uint32_t v = read16(in);
        return 0xFF000000u | expand5(v >> 11) << 16 | expand6((v >> 5) & 0x3F) << 8 | expand5(v & 0x1F);
    }
    case Format::X1R5G5B5:
    case Format::A1R5G5B5: {
        uint32_t v = read16(in);
        // The || binds tighter than the ?:, so both tests together choose the alpha.
        uint32_t a = format == Format::X1R5G5B5 || (v & 0x8000) ? 0xFFu : 0u;
        return a << 24 | expand5((v >> 10) & 0x1F) << 16 | expand5((v >> 5) & 0x1F) << 8 | expand5(v & 0x1F);
    }
    default: return 0;
    }
}

std::vector<uint8_t> biasedBumpBytes(Format format, const uint8_t* pixels, uint32_t width, uint32_t height)
{
    // Widened before multiplying, so a large image does not overflow 32 bits.
    size_t count = static_cast<size_t>(width) * height;
    std::vector<uint8_t> out;
    if (format == Format::V8U8) {
        out.resize(count * 2);
        for (size_t i = 0; i < count; i++) {
            // Flipping the sign bit is the same as adding 128 modulo 256: -128 (0x80) becomes 0, 0
            // becomes 128 and 127 becomes 255.
            out[2 * i] = static_cast<uint8_t>(pixels[2 * i] ^ 0x80);
            out[2 * i + 1] = static_cast<uint8_t>(pixels[2 * i + 1] ^ 0x80);
        }
    } else if (format == Format::V16U16) {
        out.resize(count * 4);
        for (size_t i = 0; i < count; i++) {
            uint16_t u = static_cast<uint16_t>(read16(pixels + 4 * i) ^ 0x8000);
            uint16_t v = static_cast<uint16_t>(read16(pixels + 4 * i + 2) ^ 0x8000);
            write16(out.data() + 4 * i, u);
            write16(out.data() + 4 * i + 2, v);
        }
    }
    // Empty for any format other than the two above.
    return out;
}

void copyPixelRows(const uint8_t* source, uint32_t sourcePitch, uint8_t* destination, uint32_t destinationPitch,
                   uint32_t rowBytes, uint32_t rows)
{
    // The padding between rowBytes and the destination pitch is not written. The two surfaces must
    // not overlap, as memcpy requires.
    for (uint32_t y = 0; y < rows; y++)
        std::memcpy(destination + size_t(y) * destinationPitch, source + size_t(y) * sourcePitch, rowBytes);
}
