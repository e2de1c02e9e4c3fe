// Render-out frames through the real program (support/showProcess.h): where they land when the
// program is started from a folder other than its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/showProcess.h"

namespace {

namespace fs = std::filesystem;

// The short show at five frames a second: five seconds, the first frame at 0.
const std::string cheap = "frameRate 5\nrenderOutX 160\nrenderOutY 120\nscreenWidth 160\nscreenHeight 120\n";
constexpr int shortShowFrames = 5 * 5 + 1;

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
