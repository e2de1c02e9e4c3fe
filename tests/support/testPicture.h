#pragma once

// Frames of the pixel tests written as PNG files, for looking at them while developing: set
// GFX_TEST_PICTURES to a folder. Header-only, so that any test folder can use it with its own
// picture type.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/wFile.h"

// Writes 0xAARRGGBB words, top row first, as an 8-bit RGB PNG (alpha dropped).
inline void writePng(const std::string& path, const uint32_t* pixels, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < height; y++) {
        raw.push_back(0);
        for (uint32_t x = 0; x < width; x++) {
            uint32_t p = pixels[size_t(y) * width + x];
            raw.push_back(uint8_t(p >> 16));
            raw.push_back(uint8_t(p >> 8));
            raw.push_back(uint8_t(p));
        }
    }
    std::vector<uint8_t> packed(raw.size() + raw.size() / 100 + 64);
    int packedLength = int(packed.size());
    if (!compressMemory(raw.data(), int(raw.size()), packed.data(), packedLength)) return;
    packed.resize(size_t(packedLength));

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto be32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
    };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(file, uint32_t(data.size()));
        size_t start = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        // The chunk's CRC-32 covers its type and data.
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = start; i < file.size(); i++) {
            crc ^= file[i];
            for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        be32(file, ~crc);
    };
    std::vector<uint8_t> header;
    be32(header, width);
    be32(header, height);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// Writes the picture as <GFX_TEST_PICTURES>/<name>.png when the variable names a folder.
inline void writeTestPicture(const std::string& name, const uint32_t* pixels, uint32_t width, uint32_t height)
{
    const char* folder = std::getenv("GFX_TEST_PICTURES");
    if (!folder || !pixels) return;
    writePng((std::filesystem::path(folder) / (name + ".png")).string(), pixels, width, height);
}

// The same for any picture with pixels, width and height (io's Image).
template <class Picture>
inline void writeTestPicture(const std::string& name, const Picture& picture)
{
    writeTestPicture(name, picture.pixels, uint32_t(picture.width), uint32_t(picture.height));
}
