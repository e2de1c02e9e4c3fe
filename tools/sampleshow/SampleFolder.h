#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "sampleshow/Picture.h"

namespace sample {

// The data folders of the sample show, below the program folder, each ending in "/" as the
// configuration writes them.
namespace folder {
inline constexpr const char* textures = "data/textures/";
inline constexpr const char* vrml = "data/vrml/";
inline constexpr const char* qln = "data/qln/";
inline constexpr const char* music = "data/music/";
inline constexpr const char* demo = "data/demo/";
inline constexpr const char* misc = "data/misc/";
inline constexpr const char* miscShort = "data/misc-short/";
inline constexpr const char* configs = "configs/";
inline constexpr const char* renderOut = "out/";
} // namespace folder

// The program folder being filled. Files are written only when their bytes change, so a
// build that runs the generator again leaves unchanged files (and their times) alone.
class SampleFolder {
public:
    explicit SampleFolder(std::filesystem::path root);

    const std::filesystem::path& root() const { return rootPath; }

    void write(const std::string& relativePath, const std::vector<uint8_t>& bytes);
    void writeText(const std::string& relativePath, const std::string& text);
    void makeFolder(const std::string& relativePath);
    // data/textures/<name>.jpg
    void picture(const std::string& name, const Picture& picture, JpegKind kind);

    // Every file written in this run, relative to the root, in the order written.
    const std::vector<std::string>& files() const { return written; }
    int changedCount() const { return changed; }

private:
    std::filesystem::path rootPath;
    std::vector<std::string> written;
    int changed = 0;
};

} // namespace sample
