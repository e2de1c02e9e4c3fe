/*
 * Fills an output folder so that a file on disk is replaced only when its bytes differ. Text and
 * pictures are both turned into bytes and go through write(), which checks the path, records it,
 * compares the bytes with the file on disk and only then replaces that file. A refused or repeated
 * path ends the program, so callers get no result to check.
 */
#include "sampleshow/SampleFolder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace sample {

namespace {
bool sameContent(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    // A missing file gives an error here and so counts as different; comparing sizes first avoids
    // reading a file that cannot match.
    if (error || size != bytes.size()) return false;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return old == bytes;
}

// Names the loaders build must stay plain: no separator inside a name, no "..".
void checkRelativePath(const std::string& relativePath)
{
    if (relativePath.empty() || relativePath.front() == '/' || relativePath.find("..") != std::string::npos ||
        relativePath.find('\\') != std::string::npos) {
        std::fprintf(stderr, "sampleshow: refusing the path \"%s\"\n", relativePath.c_str());
        std::exit(1);
    }
}
} // namespace

SampleFolder::SampleFolder(std::filesystem::path root) : rootPath(std::move(root))
{
    std::filesystem::create_directories(rootPath);
}

void SampleFolder::write(const std::string& relativePath, const std::vector<uint8_t>& bytes)
{
    checkRelativePath(relativePath);
    for (const std::string& earlier : written)
        if (earlier == relativePath) {
            std::fprintf(stderr, "sampleshow: \"%s\" is written twice\n", relativePath.c_str());
            std::exit(1);
        }
    // Recorded before the content check, so files() also lists files left as they were, while
    // changedCount() leaves them out.
    written.push_back(relativePath);
    std::filesystem::path path = rootPath / relativePath;
    std::filesystem::create_directories(path.parent_path());
    if (sameContent(path, bytes)) return;
    // The new bytes go to a neighbour such as checker.jpg.part, and the inner block closes that
    // stream before the rename puts it in place.
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "sampleshow: could not write \"%s\"\n", path.c_str());
            std::exit(1);
        }
    }
    std::filesystem::rename(temporary, path);
    ++changed;
}

void SampleFolder::writeText(const std::string& relativePath, const std::string& text)
{
    write(relativePath, std::vector<uint8_t>(text.begin(), text.end()));
}

void SampleFolder::makeFolder(const std::string& relativePath)
{
    checkRelativePath(relativePath);
    std::filesystem::create_directories(rootPath / relativePath);
}

void SampleFolder::picture(const std::string& name, const Picture& picture, JpegKind kind)
{
    write(std::string(folder::textures) + name + ".jpg", encodeJpeg(picture, kind));
}

} // namespace sample
