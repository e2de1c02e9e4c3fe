#pragma once

// Files for the whole-program tests: the sample show's own, and packed files made as the program
// writes them.

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/wFile.h"
#include "sample/sampleFolder.h"

// The end of a run's output, for a failure message.
inline std::string tail(const std::string& text, size_t n = 3000)
{
    return text.size() <= n ? text : "..." + text.substr(text.size() - n);
}

// A file of the generated sample show, by its path relative to the sample folder.
inline std::string sampleFile(const std::string& relative)
{
    std::ifstream in(std::filesystem::path(showSampleFolder) / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string int32Bytes(int32_t value)
{
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

// Packed files (.qln, .dmo, .pkd) are one zlib stream of their content.
inline std::string pack(const std::string& content)
{
    std::vector<char> packed(content.size() + content.size() / 100 + 64);
    int length = int(packed.size());
    compressMemory(content.data(), int(content.size()), packed.data(), length);
    return std::string(packed.data(), size_t(length));
}

// A container of the given entries under the given entry count, as the program writes one
// (packed).
inline std::string container(const std::vector<std::pair<std::string, std::string>>& entries, int32_t count)
{
    std::string content = int32Bytes(count);
    for (const auto& [name, data] : entries)
        content += int32Bytes(int32_t(name.size())) + name + '\0' + int32Bytes(int32_t(data.size())) + data;
    return pack(content);
}
