// What the program and its tools leave on disk when a run fails or is stopped part way, through
// the real executables (support/showProcess.h): a scene import that failed with generateQLN, a
// conversion stopped by a signal after a scene's VRML file changed, a container extracted onto a
// disk that fills up. Each file is then either whole and new, or what stood there before, or
// gone where what stood there no longer matches its source; never cut, and never one of older
// data that the next run would take for the new.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/programFiles.h"
#include "support/showProcess.h"

namespace {

namespace fs = std::filesystem;

// Small frames at a low frame rate keep each run short; these keys come first in demo.cfg, so
// they hold over the sample configuration's own.
const std::string smallRun = "renderOutX 160\nrenderOutY 120\nframeRate 5\nscreenWidth 160\nscreenHeight 120\n";

// The files below the folder whose name ends with the suffix.
std::vector<std::string> filesEndingWith(const fs::path& folder, const std::string& suffix)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().string().ends_with(suffix)) found.push_back(entry.path().string());
    return found;
}

// The sample's VRML scenes in the order the converter takes them.
std::vector<std::string> sampleScenes()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(showSampleFolder) / "data/vrml"))
        if (entry.path().extension() == ".wrl") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct LeftBehind {
    const char* what;
    std::function<void(const ProgramFolder&)> prepare;
    std::function<ProgramRunOptions(const ProgramFolder&)> options;
    std::function<void(const ProgramFolder&, const ProgramRun&)> check;
};

// The viewer's scene with a list of one value without brackets: its import ends on a fatal
// report part way through.
void breakViewerScene(const ProgramFolder& f)
{
    std::string text = f.read("data/vrml/viewerobject.wrl");
    size_t at = text.find("coordIndex [");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find(']', at) + 1 - at, "coordIndex 0");
    f.write("data/vrml/viewerobject.wrl", text);
}

ProgramRunOptions showRun(const ProgramFolder&)
{
    ProgramRunOptions options;
    options.timeLimitSeconds = 120;
    options.quitAfterFrames = 1;
    return options;
}

// The converter on the program folder, stopped by the signal as soon as it has written the
// first scene's packed file, which is not there before the run.
LeftBehind stoppedConversion(const char* what, int signal)
{
    static const std::vector<std::string> scenes = sampleScenes();
    const std::string first = "data/qln/" + scenes.front() + ".qln";
    // The last scene is converted last: a run stopped after the first finds its old packed file
    // still in place unless the run removed it up front.
    const std::string changed = scenes.back();
    return {what,
            [=](const ProgramFolder& f) {
                ASSERT_GE(scenes.size(), 3u);
                fs::remove(f / first);
                const std::string vrml = "data/vrml/" + changed + ".wrl";
                f.write(vrml, f.read(vrml) + "DEF Moved Transform { translation 5 0 0 children [ Shape { geometry "
                                             "IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                                             "coordIndex [ 0 1 2 -1 ] } } ] }\n");
            },
            [=](const ProgramFolder& f) {
                ProgramRunOptions options;
                options.executable = SHOW_QLN_CONVERT;
                options.arguments = {f.path().string()};
                options.timeLimitSeconds = 120;
                options.quitAfterFile = first;
                options.quitSignal = signal;
                return options;
            },
            [=](const ProgramFolder& f, const ProgramRun& run) {
                // Stopped part way, not ended by itself.
                EXPECT_EQ(run.signal, signal) << tail(run.output);
                // Either converted anew from the changed VRML file, or not there; then the
                // program reads the VRML file.
                const std::string packed = "data/qln/" + changed + ".qln";
                if (fs::exists(f / packed)) {
                    EXPECT_TRUE(f.read(packed) != sampleFile(packed)) << packed << " is the one of the old VRML file";
                }
            }};
}

} // namespace

TEST(ProgramWrites, noFileIsLeftCutStaleOrFromAFailedRun)
{
    const std::vector<LeftBehind> cases = {
        {"the viewer with generateQLN on a scene whose import fails",
         [](const ProgramFolder& f) {
             breakViewerScene(f);
             f.writeConfig("mode2-viewer", smallRun + "vrmlEveryTime true\ngenerateQLN true\n");
         },
         showRun,
         [](const ProgramFolder& f, const ProgramRun& run) {
             EXPECT_EQ(run.exitCode, 1) << tail(run.output);
             EXPECT_NE(run.output.find("VrmlImport::readArrayCoordIndex - couldn't read array"), std::string::npos)
                 << tail(run.output);
             // Neither the cut scene nor the packed file of the VRML file before the damage.
             EXPECT_FALSE(fs::exists(f / "data/qln/viewerobject.qln"));
             EXPECT_TRUE(filesEndingWith(f / "data/qln", ".tmp").empty());
             // The next run, which prefers the packed file, imports the VRML file and fails again.
             f.writeConfig("mode2-viewer", smallRun);
             ProgramRun next = f.run(showRun(f));
             EXPECT_EQ(next.exitCode, 1) << tail(next.output);
             EXPECT_NE(next.output.find("VrmlImport::readArrayCoordIndex - couldn't read array"), std::string::npos)
                 << tail(next.output);
         }},
        stoppedConversion("the converter stopped by SIGINT after a scene's VRML file changed", SIGINT),
        stoppedConversion("the converter killed after a scene's VRML file changed", SIGKILL),
        {"container-extract onto a disk that fills up",
         [](const ProgramFolder& f) {
             // An older version of a small file, and a picture larger than the disk lets the
             // program write.
             f.write("data/misc/notes.txt", "older notes\n");
             f.write("sampleshow.pkd", container({{"data/textures/font2alpha.jpg", sampleFile("data/textures/font2alpha.jpg")},
                                                  {"data/misc/notes.txt", "newer notes\n"}},
                                                 2));
             f.writeConfig("container-extract", smallRun);
         },
         [](const ProgramFolder& f) {
             ProgramRunOptions options = showRun(f);
             options.fileSizeLimit = 40 << 10;
             return options;
         },
         [](const ProgramFolder& f, const ProgramRun& run) {
             ASSERT_GT(sampleFile("data/textures/font2alpha.jpg").size(), size_t(40 << 10));
             EXPECT_EQ(run.exitCode, 1) << tail(run.output);
             const std::string failure = "wContainer::extractContainer - write failed:data/textures/font2alpha.jpg";
             size_t at = run.output.find(failure);
             ASSERT_NE(at, std::string::npos) << tail(run.output);
             EXPECT_EQ(run.output.substr(at + failure.size(), run.output.find('\n', at) - at - failure.size()),
                       ": File too large");
             // The picture that stood there is whole; the small file is the container's.
             EXPECT_TRUE(f.read("data/textures/font2alpha.jpg") == sampleFile("data/textures/font2alpha.jpg"));
             EXPECT_EQ(f.read("data/misc/notes.txt"), "newer notes\n");
             EXPECT_TRUE(filesEndingWith(f / "data", ".part").empty());
         }},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const LeftBehind& c = cases[i];
        SCOPED_TRACE(c.what);
        ProgramFolder folder("writes-" + std::to_string(i));
        c.prepare(folder);
        if (HasFatalFailure()) return;
        ProgramRun run = folder.run(c.options(folder));
        EXPECT_FALSE(run.hung);
        for (const char* report : {"Sanitizer", "runtime error:"})
            EXPECT_EQ(run.output.find(report), std::string::npos) << tail(run.output);
        c.check(folder, run);
    }
}
