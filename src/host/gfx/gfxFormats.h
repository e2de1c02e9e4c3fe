#pragma once

#include <cstdint>
#include <vector>

#include "host/gfx/GfxTypes.h"

// Pixel conversions of the device formats, as pure functions on Direct3D-layout bytes.

// Writes the colour word 0xAARRGGBB in a colour format (as Direct3D stores it).
void packArgb(Format format, uint32_t argb, uint8_t* out);
// Reads one pixel of a colour format as 0xAARRGGBB; formats without alpha read alpha 255.
uint32_t unpackArgb(Format format, const uint8_t* in);

// The bytes uploaded for a du/dv format: each signed component biased by half the range,
// V8U8 as luminance U + 128 and alpha V + 128 (2 bytes a pixel), V16U16 as 16-bit luminance
// U + 32768 and alpha V + 32768 (4 bytes a pixel).
std::vector<uint8_t> biasedBumpBytes(Format format, const uint8_t* pixels, uint32_t width, uint32_t height);

// Copies rows of equal-format surfaces into the top-left of the destination.
void copyPixelRows(const uint8_t* source, uint32_t sourcePitch, uint8_t* destination, uint32_t destinationPitch,
                   uint32_t rowBytes, uint32_t rows);
