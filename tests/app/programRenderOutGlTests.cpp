// Render-out frames through the real program (support/showProcess.h): where they land when the
// program is started from a folder other than its own, and what a write that fails part way
// leaves in out/ for a tool that reads the frame sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/showProcess.h"

namespace {

namespace fs = std::filesystem;

// The short show at five frames a second: five seconds, the first frame at 0.
const std::string cheap = "frameRate 5\nrenderOutX 160\nrenderOutY 120\nscreenWidth 160\nscreenHeight 120\n";
constexpr int shortShowFrames = 5 * 5 + 1;

// A JPEG file written to its end: the start-of-image and the end-of-image marker.
bool wholeJpeg(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    return bytes.size() > 4 && bytes.compare(0, 2, "\xFF\xD8") == 0 && bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
}

} // namespace

// Started in another folder, which has an out/ of its own, the program still writes its frames
// into the program folder's out/, where its configuration and data are, and nothing into the
// folder it was started in.
TEST(ProgramRenderOut, framesLandInTheProgramFolderWhenStartedElsewhere)
{
    ProgramFolder program("renderout-elsewhere");
    program.writeConfig("mode8-short", cheap);
    fs::path elsewhere = program.path().parent_path() / "elsewhere";
    fs::create_directories(elsewhere / "out");
    ProgramRunOptions options;
    options.workingFolder = elsewhere;
    ProgramRun run = program.run(options);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(int(program.frames().size()), shortShowFrames) << run.output;
    std::vector<std::string> outside = program.writtenOutside();
    std::sort(outside.begin(), outside.end());
    EXPECT_EQ(outside, (std::vector<std::string>{elsewhere.string(), (elsewhere / "out").string()}));
}

// Frames grow past the largest file the system lets the program write, as on a disk that fills
// up: the run ends on the fatal report with the system's reason, and out/ holds only the whole
// frames written before, no frame cut short, none empty and no part file.
TEST(ProgramRenderOut, aFrameThatCannotBeWrittenWholeLeavesNothingBehind)
{
    ProgramFolder program("renderout-full");
    // The sample configuration's 320 x 240 at quality 90: the first second is dark, and its
    // frames stay below the limit, the brighter ones after it do not; the log stays far below.
    program.writeConfig("mode8-short", "frameRate 5\n");
    ProgramRunOptions options;
    options.fileSizeLimit = 16384;
    ProgramRun run = program.run(options);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_FALSE(program.frames().empty());
    for (const auto& entry : fs::directory_iterator(program / "out")) {
        EXPECT_EQ(entry.path().extension(), ".jpg") << entry.path();
        EXPECT_TRUE(wholeJpeg(entry.path())) << entry.path();
    }
    EXPECT_NE(run.output.find("Output file write error"), std::string::npos) << run.output;
    std::string failure = "Image::saveJPG - couldn't write:" + (program / "out/frame").string();
    size_t at = run.output.find(failure);
    ASSERT_NE(at, std::string::npos) << run.output;
    std::string line = run.output.substr(at, run.output.find('\n', at) - at);
    EXPECT_TRUE(line.ends_with(".jpg: File too large")) << line;
}
