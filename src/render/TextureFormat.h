#pragma once

#include <cstdint>

#include "host/gfx/GfxTypes.h"

class Image;
class Renderer;

// A pixel-format request: bits per pixel, alpha, bump, luminance, or one of six depth
// formats. getFormat resolves it to an entry of textureFormatTable, moving along the fixed
// fall-back chain until the device supports the entry.
class TextureFormat {
public:
    TextureFormat() = default;
    TextureFormat(const TextureFormat&) = default;
    TextureFormat& operator=(const TextureFormat&) = default;
    virtual ~TextureFormat() = default;

    void set15Bit(bool withAlpha)
    {
        bits = 15;
        alpha = withAlpha;
    }
    void set16Bit()
    {
        bits = 16;
        alpha = false;
    }
    void set24Bit()
    {
        bits = 24;
        alpha = false;
    }
    void set32Bit(bool withAlpha)
    {
        bits = 32;
        alpha = withAlpha;
    }
    bool hasAlpha() const { return alpha; }

    // The table index to use, already moved to a supported entry; -1 for a combination
    // without an entry. No supported entry after 17 checks is fatal (the last entry reached is
    // still returned).
    int getFormat() const;
    // The device format of getFormat, Format::Unknown for -1.
    Format getD3DFormat() const;

    // -1 for a colour or bump format; 0 to 5 selects a depth-stencil format.
    int32_t depthFormat = -1;
    int32_t bits = 32;
    bool alpha = true;
    bool bump = false;
    bool luminance = false;
};

struct TextureFormatEntry {
    Format format;
    int bytesPerPixel;
    // The entry tried next when this one is not supported; -1 for the depth entries.
    int fallBack;
};

constexpr int textureFormatCount = 16;
extern const TextureFormatEntry textureFormatTable[textureFormatCount];
// One flag per entry: colour and bump entries are taken as supported until the device exists,
// depth entries not; checkTextureFormats replaces all sixteen.
extern bool textureFormatSupported[textureFormatCount];

// 32 bits with alpha, or 15 bits with alpha when the set-up dialog asked for 16-bit textures.
extern TextureFormat defaultTextureFormat;

// Asks the device, for every table entry, whether textures of that format can be made.
void checkTextureFormats(Renderer* renderer);

// Writes the Image into a locked surface in the device format; rows top first. Only the part
// that fits both the Image and the surface is written.
void copyTextureUp(const Image& image, uint8_t* bits, int pitch, const TextureFormat& format, int surfaceWidth,
                   int surfaceHeight);
// Reads a locked surface into the Image, which already has the surface's size (only the part
// that fits both is read). Bump formats cannot be read: fatal, the Image stays as it was.
void copyTextureDown(Image& image, const uint8_t* bits, int pitch, const TextureFormat& format, int surfaceWidth,
                     int surfaceHeight);
