/*
 * Resolves a pixel-format request to an entry of a fixed table and converts pixels between 32-bit
 * Images and locked surfaces in that entry's layout. Entry numbers tie everything together:
 * requestedEntry, the support flags, the fall-back links and the switches in both copy functions
 * use the same indices. The entry is worked out anew on each call from the shared support flags,
 * so those flags must not change between making a surface and copying to or from it, or the copy
 * may use another layout than the surface has.
 */
#include "render/TextureFormat.h"

#include <cstring>

#include "core/String.h"
#include "core/diagnostics.h"
#include "io/Image.h"
#include "render/Renderer.h"

// The order is fixed by the indices used elsewhere in this code, so entries can't be moved on
// their own. Plain colour falls back in a ring, 0, 4, 3, 2 and back to 0, which the alpha entries
// join through 5 to 1 to 0. Bump entries end in the pair 6 and 8 and so never turn into a colour
// format.
const TextureFormatEntry textureFormatTable[textureFormatCount] = {
    {Format::X1R5G5B5, 2, 4},  // 0: 15 bits
    {Format::A1R5G5B5, 2, 0},  // 1: 15 bits, alpha
    {Format::R5G6B5, 2, 0},    // 2: 16 bits
    {Format::R8G8B8, 3, 2},    // 3: 24 bits
    {Format::X8R8G8B8, 4, 3},  // 4: 32 bits
    {Format::A8R8G8B8, 4, 1},  // 5: 32 bits, alpha
    {Format::V8U8, 2, 8},      // 6: bump, 16 bits
    {Format::L6V5U5, 2, 6},    // 7: bump, luminance, 16 bits
    {Format::V16U16, 4, 6},    // 8: bump, 32 bits
    {Format::X8L8V8U8, 4, 7},  // 9: bump, luminance, 32 bits
    {Format::D16, 2, -1},      // 10: depth formats 0 to 5
    {Format::D32, 4, -1},
    {Format::D15S1, 2, -1},
    {Format::D24S8, 4, -1},
    {Format::D24X8, 4, -1},
    {Format::D24X4S4, 4, -1},
};

bool textureFormatSupported[textureFormatCount] = {true,  true,  true,  true,  true,  true,  true,  true,
                                                   true,  true,  false, false, false, false, false, false};

TextureFormat defaultTextureFormat;

namespace {

int requestedEntry(const TextureFormat& f)
{
    // Combinations without an entry keep -1, for example alpha with 16 or 24 bits, or bump with
    // 15.
    int entry = -1;
    if (f.bump) {
        if (f.bits == 16) entry = f.luminance ? 7 : 6;
        if (f.bits == 32) entry = f.luminance ? 9 : 8;
    } else if (f.alpha) {
        if (f.bits == 15) entry = 1;
        if (f.bits == 32) entry = 5;
    } else {
        if (f.bits == 15) entry = 0;
        if (f.bits == 16) entry = 2;
        if (f.bits == 24) entry = 3;
        if (f.bits == 32) entry = 4;
    }
    // A depth format overrides whatever the colour and bump fields selected.
    if (f.depthFormat >= 0 && f.depthFormat <= 5) entry = 10 + f.depthFormat;
    return entry;
}

// The top n bits of a channel.
inline uint32_t top(uint32_t channel, int n) { return channel >> (8 - n); }

} // namespace

int TextureFormat::getFormat() const
{
    int entry = requestedEntry(*this);
    if (entry < 0) return -1;
    // The fall-back links form rings, so the fixed number of checks is what ends the search. It
    // exceeds the table size, so every entry reachable from the start is tried. With only entry 2
    // supported, a 32-bit alpha request goes 5, 1, 0, 4, 3, 2.
    for (int check = 0; check < 17; check++) {
        if (textureFormatSupported[entry]) return entry;
        // Depth entries have no fall-back and stay put; following their -1 would index outside the
        // table.
        if (entry < 10) entry = textureFormatTable[entry].fallBack;
    }
    String text = String("TextureFormat::getFormat - format not found(") + " a:" + String(alpha ? 1 : 0) +
                  " d:" + String(static_cast<int>(bits)) + " b:" + String(bump ? 1 : 0) + "l:" +
                  String(luminance ? 1 : 0);
    fatalError(text);
    return entry;
}

Format TextureFormat::getD3DFormat() const
{
    int entry = getFormat();
    return entry < 0 ? Format::Unknown : textureFormatTable[entry].format;
}

void checkTextureFormats(Renderer* renderer)
{
    GfxFactory* factory = renderer ? renderer->getDirect3D() : nullptr;
    // Without a factory the start-up flags stay in force.
    if (!factory) return;
    Format display = *renderer->getBackBufferFormat();
    for (int i = 0; i < textureFormatCount; i++) {
        textureFormatSupported[i] =
            factory->checkDeviceFormat(static_cast<uint32_t>(renderer->getAdapter()), display, 0,
                                       ResourceType::Texture, textureFormatTable[i].format) == GfxResult::Ok;
    }
}

void copyTextureUp(const Image& image, uint8_t* bits, int pitch, const TextureFormat& format, int surfaceWidth,
                   int surfaceHeight)
{
    if (!bits || !image.pixels) return;
    int entry = format.getFormat();
    if (entry < 0) return;
    // Clipping to the smaller size on both axes keeps reads inside the Image and writes inside the
    // surface.
    int w = image.width < surfaceWidth ? image.width : surfaceWidth;
    int h = image.height < surfaceHeight ? image.height : surfaceHeight;
    for (int y = 0; y < h; y++) {
        const uint32_t* in = image.pixels + static_cast<size_t>(y) * image.width;
        // Surface rows are pitch bytes apart, which may be more than width times pixel size, while
        // Image rows are packed.
        uint8_t* row = bits + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < w; x++) {
            uint32_t p = in[x];
            uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            switch (entry) {
            case 0:
            case 1: {
                // Alpha shrinks to one bit, set from 128 upwards, and each colour keeps its top
                // five bits: 0x80FF8040 becomes 0xFE08.
                uint16_t v = static_cast<uint16_t>((top(a, 1) << 15) | (top(r, 5) << 10) | (top(g, 5) << 5) | top(b, 5));
                std::memcpy(row + 2 * x, &v, 2);
                break;
            }
            case 2: {
                uint16_t v = static_cast<uint16_t>((top(r, 5) << 11) | (top(g, 6) << 5) | top(b, 5));
                std::memcpy(row + 2 * x, &v, 2);
                break;
            }
            case 3:
                // The 24-bit layout stores blue first in memory.
                row[3 * x] = static_cast<uint8_t>(b);
                row[3 * x + 1] = static_cast<uint8_t>(g);
                row[3 * x + 2] = static_cast<uint8_t>(r);
                break;
            case 4:
            case 5:
            case 11:
            case 13:
            case 14:
            // These entries are 32 bits wide and take the Image pixel unchanged, the depth formats
            // included. The 16-bit depth entries 10 and 12 end in the default case and write
            // nothing.
            case 15: std::memcpy(row + 4 * x, &p, 4); break;
            case 6: {
                // For bump entries the Image carries U in blue, V in green and, where the format
                // has it, luminance in red.
                uint16_t v = static_cast<uint16_t>(b | (g << 8));
                std::memcpy(row + 2 * x, &v, 2);
                break;
            }
            case 7: {
                uint16_t v = static_cast<uint16_t>(top(b, 5) | (top(g, 5) << 5) | (top(r, 6) << 10));
                std::memcpy(row + 2 * x, &v, 2);
                break;
            }
            case 8: {
                // Each byte becomes the high byte of a 16-bit component, which keeps its sign and
                // relative size: 0x40 becomes 0x4000.
                uint32_t v = (b * 256u) | ((g * 256u) << 16);
                std::memcpy(row + 4 * x, &v, 4);
                break;
            }
            case 9: {
                uint32_t v = b | (g << 8) | (r << 16);
                std::memcpy(row + 4 * x, &v, 4);
                break;
            }
            default: break;
            }
        }
    }
}

void copyTextureDown(Image& image, const uint8_t* bits, int pitch, const TextureFormat& format, int surfaceWidth,
                     int surfaceHeight)
{
    int entry = format.getFormat();
    if (entry >= 6 && entry <= 9) {
        fatalError("copyTextureDown - format can't be download at the moment");
        return;
    }
    if (entry < 0 || entry >= 10 || !bits || !image.pixels) return;
    int w = image.width < surfaceWidth ? image.width : surfaceWidth;
    int h = image.height < surfaceHeight ? image.height : surfaceHeight;
    for (int y = 0; y < h; y++) {
        uint32_t* out = image.pixels + static_cast<size_t>(y) * image.width;
        const uint8_t* row = bits + static_cast<size_t>(y) * pitch;
        for (int x = 0; x < w; x++) {
            uint32_t p = 0;
            switch (entry) {
            case 0:
            case 1: {
                uint16_t v;
                std::memcpy(&v, row + 2 * x, 2);
                // Alpha comes back as 128 or 0; 128 is the lowest value that copyTextureUp turns
                // into a set bit, so the bit survives another upload.
                uint32_t a = (v & 0x8000u) ? 128u : 0u;
                // Five-bit values return to the top of their byte with the low bits zero, so full
                // intensity reads as 248: 0xFE08 gives 0x80F88040.
                p = (a << 24) | (((v >> 10) & 0x1Fu) << 19) | (((v >> 5) & 0x1Fu) << 11) | ((v & 0x1Fu) << 3);
                break;
            }
            case 2: {
                uint16_t v;
                std::memcpy(&v, row + 2 * x, 2);
                // This format holds no alpha, and the Image's alpha is left at 0, unlike the
                // 24-bit case below, which sets 255.
                p = (((v >> 11) & 0x1Fu) << 19) | (((v >> 5) & 0x3Fu) << 10) | ((v & 0x1Fu) << 3);
                break;
            }
            case 3:
                p = 0xFF000000u | (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x];
                break;
            default: std::memcpy(&p, row + 4 * x, 4); break;
            }
            out[x] = p;
        }
    }
}
