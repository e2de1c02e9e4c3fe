#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/RenderOutWriter.h"
#include "io/Image.h"
#include "support/captureLog.h"

namespace {

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A picture of its own for frame n.
void paintFrame(Image& picture, int n)
{
    if (picture.width != 256 || picture.height != 192) picture.create(256, 192);
    for (int i = 0; i < 256 * 192; i++) picture.pixels[i] = 0xFF000000u | uint32_t(n * 37 % 256) << 16 | uint32_t(i % 256) << 8 | uint32_t(i / 256 % 256);
}

struct WriterFolder {
    WriterFolder()
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~WriterFolder() { std::filesystem::remove_all(path); }
    String name(const std::string& file) const { return String((path / file).string().c_str()); }
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("show-writer-" + std::to_string(getpid()));
};

// Frames are queued far faster than they are encoded, so the writer ends with frames still
// queued: each is on disk once it has finished, in the file of its own number, byte for byte
// what writing it at once gives.
TEST(RenderOutWriter, WritesEveryQueuedFrameInOrderBeforeItEnds)
{
    WriterFolder folder;
    CaptureLog log;
    constexpr int frames = 12;
    {
        RenderOutWriter writer(3);
        for (int n = 1; n <= frames; n++) {
            paintFrame(writer.nextPicture(), n);
            writer.write(folder.name("frame" + std::to_string(n)), 90);
        }
    }
    Image expected;
    for (int n = 1; n <= frames; n++) {
        paintFrame(expected, n);
        expected.saveJPG(folder.name("expected" + std::to_string(n)), 90);
        std::string written = fileBytes(folder.path / ("frame" + std::to_string(n) + ".jpg"));
        EXPECT_FALSE(written.empty()) << n;
        EXPECT_TRUE(written == fileBytes(folder.path / ("expected" + std::to_string(n) + ".jpg"))) << n;
    }
    EXPECT_TRUE(log.lines().empty()) << log.joined();
}

// A file the writer cannot make is reported on the caller's thread as saveJPG reports it, at a
// later write or at the end; a finished writer starts again with the next frame.
TEST(RenderOutWriter, ReportsFailedFramesAndStartsAgainAfterFinish)
{
    WriterFolder folder;
    CaptureLog log;
    RenderOutWriter writer(2);
    for (int n = 1; n <= 3; n++) {
        paintFrame(writer.nextPicture(), n);
        writer.write(folder.name("missing/frame" + std::to_string(n)), 90);
    }
    writer.finish();
    EXPECT_EQ(log.count("Can't open " + (folder.path / "missing/frame").string()), 3) << log.joined();
    EXPECT_TRUE(log.quit());

    paintFrame(writer.nextPicture(), 4);
    writer.write(folder.name("frame4"), 90);
    writer.finish();
    EXPECT_FALSE(fileBytes(folder.path / "frame4.jpg").empty());
    EXPECT_EQ(log.count("Can't open"), 3);
}

} // namespace
