// What the program and its tools leave on disk when a run fails or is stopped part way, through
// the real executables (support/showProcess.h): a scene import that failed with generateQLN, a
// conversion stopped by a signal after a scene's VRML file changed, a container extracted onto a
// disk that fills up. Each file is then either whole and new, or what stood there before, or
// gone where what stood there no longer matches its source; never cut, and never one of older
// data that the next run would take for the new. And what a run keeps when its packed scene is
// too large, when its output pipe closes before a stop signal, when the converter finds no VRML
// scene or only some, when a hang-up follows a stop signal or is pending together with one, or
// when the packed scene folder or, for an extraction, the program folder is read-only: nothing
// that was the only copy is lost, and what cannot be done is said. And a second stop signal ends
// a run whose output waits in a full pipe. And files whose names nearly fill a folder entry are
// written like any other.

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

#include <sys/stat.h>

#include "host/process/hostSignals.h"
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
    std::string what;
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

// Each case in a program folder of its own: prepared, run, checked.
void runCases(const std::string& name, const std::vector<LeftBehind>& cases)
{
    for (size_t i = 0; i < cases.size(); ++i) {
        const LeftBehind& c = cases[i];
        SCOPED_TRACE(c.what);
        ProgramFolder folder(name + "-" + std::to_string(i));
        c.prepare(folder);
        if (::testing::Test::HasFatalFailure()) return;
        ProgramRun run = folder.run(c.options(folder));
        EXPECT_FALSE(run.hung);
        for (const char* report : {"Sanitizer", "runtime error:"})
            EXPECT_EQ(run.output.find(report), std::string::npos) << tail(run.output);
        c.check(folder, run);
    }
}

// The converter on the program folder, run to its end.
ProgramRunOptions convertRun(const ProgramFolder& f)
{
    ProgramRunOptions options;
    options.executable = SHOW_QLN_CONVERT;
    options.arguments = {f.path().string()};
    options.timeLimitSeconds = 300;
    return options;
}

// Takes every write right of a folder away, and gives its owner's back.
void makeReadOnly(const fs::path& folder)
{
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}
void makeWritable(const fs::path& folder) { fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add); }

// The sample's packed scenes but the one named are in the folder as the sample has them.
void expectPackedScenesKept(const ProgramFolder& f, const std::string& except = "")
{
    for (const auto& entry : fs::directory_iterator(fs::path(showSampleFolder) / "data/qln")) {
        const std::string packed = "data/qln/" + entry.path().filename().string();
        if (entry.path().stem() == except) continue;
        EXPECT_TRUE(fs::exists(f / packed) && f.read(packed) == sampleFile(packed)) << packed << " was lost or changed";
    }
}

// The converter refuses a folder without VRML scenes, saying why, and removes no packed scene.
LeftBehind convertedWithoutVrml(const char* what, std::function<void(const ProgramFolder&)> prepare,
                                const std::string& why)
{
    return {what, std::move(prepare), convertRun, [=](const ProgramFolder& f, const ProgramRun& run) {
                EXPECT_EQ(run.exitCode, 1) << tail(run.output);
                const std::string said = "qlnConvert: " + why + (f / "data/vrml").string() +
                                         "; nothing converted, no packed scene removed\n";
                EXPECT_NE(run.output.find(said), std::string::npos) << tail(run.output);
                expectPackedScenesKept(f);
            }};
}

// A live performance stopped by the signals: it writes its recording at its end and ends by the
// quit signal, and says so where its output is still read.
LeftBehind liveRunStopped(const char* what, ProgramRunOptions options)
{
    options.timeLimitSeconds = 120;
    options.quitAfterOutput = "FileCount:";
    options.quitAfterSeconds = 1;
    return {what, [](const ProgramFolder& f) { f.writeConfig("mode1-live", smallRun); },
            [=](const ProgramFolder&) { return options; },
            [=](const ProgramFolder& f, const ProgramRun& run) {
                EXPECT_EQ(run.signal, options.quitSignal) << tail(run.output);
                EXPECT_TRUE(fs::exists(f / "data/demo/liverecording.dmo")) << tail(run.output);
                if (!options.outputReaderEndsAtQuit) {
                    EXPECT_NE(run.output.find(std::string("WinMain - stopped by ") +
                                              stopSignalName(options.quitSignal) + " after "),
                              std::string::npos)
                        << tail(run.output);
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
    runCases("writes", cases);
}

TEST(ProgramWrites, aFailedWriteAStopAPipeOrAMissingFolderLosesNothing)
{
    ProgramRunOptions closedPipe;
    closedPipe.quitSignal = SIGINT;
    closedPipe.outputReaderEndsAtQuit = true;
    ProgramRunOptions hangUpAfterStop;
    hangUpAfterStop.quitSignal = SIGTERM;
    hangUpAfterStop.repeatQuitSignal = SIGHUP;
    hangUpAfterStop.repeatQuitAfterSeconds = 0.005;
    ProgramRunOptions hangUpPendingWithTerm;
    hangUpPendingWithTerm.quitSignal = SIGTERM;
    hangUpPendingWithTerm.pendingWithQuitSignal = SIGHUP;
    ProgramRunOptions hangUpPendingWithInterrupt = hangUpPendingWithTerm;
    hangUpPendingWithInterrupt.quitSignal = SIGINT;
    ProgramRunOptions stopSentTwice;
    stopSentTwice.quitSignal = SIGTERM;
    stopSentTwice.quitSentTwice = true;
    // timeout passes a SIGTERM it gets on as it sends its own when its time is up: to the
    // program, then to its process group, which the program is in.
    ProgramRunOptions underTimeout;
    underTimeout.quitSignal = SIGTERM;
    underTimeout.executable = "/usr/bin/timeout";
    underTimeout.arguments = {"-s", "TERM", "100", SHOW_EXECUTABLE};
    const std::vector<LeftBehind> cases = {
        {"the viewer with generateQLN on a scene whose packed content passes the limit",
         [](const ProgramFolder& f) {
             // One polygon of 300000 triangles over three points: a small VRML file whose
             // packed scene holds about 19 MiB.
             std::string corners;
             for (int i = 0; i < 150000; ++i) corners += "1 2 ";
             f.write("data/vrml/viewerobject.wrl",
                     f.read("data/vrml/viewerobject.wrl") +
                         "DEF Heavy Transform { children [ Shape { geometry IndexedFaceSet { coord Coordinate { "
                         "point [ 0 0 0, 1 0 0, 0 1 0 ] } normal Normal { vector [ 0 0 1 ] } normalPerVertex FALSE "
                         "coordIndex [ 0 " + corners + "-1 ] } } ] }\n");
             f.writeConfig("mode2-viewer", smallRun + "vrmlEveryTime true\ngenerateQLN true\n");
         },
         showRun,
         [](const ProgramFolder& f, const ProgramRun& run) {
             EXPECT_EQ(run.exitCode, 1) << tail(run.output);
             const std::string tooLarge = "wFile::write - file too large:" + (f / "data/qln/viewerobject.qln").string();
             size_t at = run.output.find(tooLarge);
             EXPECT_NE(at, std::string::npos) << tail(run.output);
             EXPECT_EQ(run.output.find(tooLarge, at + 1), std::string::npos) << tail(run.output);
             // The packed scene of the VRML file before the change is gone with the failed write.
             EXPECT_FALSE(fs::exists(f / "data/qln/viewerobject.qln"));
             EXPECT_TRUE(filesEndingWith(f / "data/qln", ".tmp").empty());
             // The next run, which prefers the packed file, reads the VRML file.
             f.writeConfig("mode2-viewer", smallRun);
             ProgramRun next = f.run(showRun(f));
             EXPECT_NE(next.output.find("data/vrml/viewerobject.wrl"), std::string::npos) << tail(next.output);
             EXPECT_EQ(next.output.find("data/qln/viewerobject.qln"), std::string::npos) << tail(next.output);
         }},
        {"container-generate whose output pipe closes right before SIGINT",
         [](const ProgramFolder& f) { f.writeConfig("container-generate", smallRun); },
         [=](const ProgramFolder&) {
             ProgramRunOptions options = closedPipe;
             options.timeLimitSeconds = 120;
             options.quitAfterFrames = 5;
             return options;
         },
         [](const ProgramFolder& f, const ProgramRun& run) {
             EXPECT_EQ(run.signal, SIGINT) << tail(run.output);
             EXPECT_TRUE(fs::exists(f / "sampleshow.pkd") && fs::file_size(f / "sampleshow.pkd") > 0)
                 << tail(run.output);
         }},
        liveRunStopped("mode1-live whose output pipe closes right before SIGINT", closedPipe),
        liveRunStopped("mode1-live stopped by SIGTERM, then by SIGHUP", hangUpAfterStop),
        liveRunStopped("mode1-live stopped by SIGTERM and SIGHUP pending together", hangUpPendingWithTerm),
        liveRunStopped("mode1-live stopped by SIGINT and SIGHUP pending together", hangUpPendingWithInterrupt),
        liveRunStopped("mode1-live stopped by SIGTERM sent twice at once", stopSentTwice),
        liveRunStopped("mode1-live under timeout -s TERM, stopped through it", underTimeout),
        {"container-generate whose output waits in a full pipe nobody reads, stopped by SIGINT twice",
         [](const ProgramFolder& f) { f.writeConfig("container-generate", smallRun); },
         [](const ProgramFolder&) {
             ProgramRunOptions options;
             options.outputNeverRead = true;
             options.quitSignal = SIGINT;
             options.quitAfterSeconds = 3;
             options.repeatQuitAfterSeconds = 2;
             options.timeLimitSeconds = 60;
             return options;
         },
         // The orderly end waits in the pipe; the second Ctrl-C ends the run at once all the same.
         [](const ProgramFolder&, const ProgramRun& run) { EXPECT_EQ(run.signal, SIGINT) << tail(run.output); }},
        convertedWithoutVrml(
            "the converter without its VRML folder", [](const ProgramFolder& f) { fs::remove_all(f / "data/vrml"); },
            "the VRML scene folder does not exist: "),
        convertedWithoutVrml(
            "the converter on a VRML folder without a VRML file",
            [](const ProgramFolder& f) {
                fs::remove_all(f / "data/vrml");
                f.write("data/vrml/notes.txt", "no scene here\n");
            },
            "no VRML scene in "),
        {"the converter on one VRML file beside packed scenes of other names",
         [](const ProgramFolder& f) {
             for (const std::string& name : sampleScenes())
                 if (name != "viewerobject") fs::remove(f / ("data/vrml/" + name + ".wrl"));
             fs::remove(f / "data/qln/viewerobject.qln");
         },
         convertRun,
         [](const ProgramFolder& f, const ProgramRun& run) {
             EXPECT_EQ(run.exitCode, 0) << tail(run.output);
             EXPECT_TRUE(f.read("data/qln/viewerobject.qln") == sampleFile("data/qln/viewerobject.qln"));
             // The others are the only copies of their scenes.
             expectPackedScenesKept(f, "viewerobject");
         }},
        {"container-extract into a read-only program folder",
         [](const ProgramFolder& f) {
             // Two entries in a folder the program would have to make, and one in a folder there is.
             f.write("sampleshow.pkd", container({{"extracted/notes.txt", "notes\n"},
                                                  {"extracted/more/notes.txt", "more notes\n"},
                                                  {"data/misc/notes.txt", "newer notes\n"}},
                                                 3));
             f.writeConfig("container-extract", smallRun);
             makeReadOnly(f.path());
         },
         [](const ProgramFolder& f) {
             ProgramRunOptions options = showRun(f);
             options.withoutRootRights = true;
             return options;
         },
         [](const ProgramFolder& f, const ProgramRun& run) {
             makeWritable(f.path());
             EXPECT_EQ(run.exitCode, 1) << tail(run.output);
             // The folder that could not be made is said once, with its reason, for both of its
             // entries; the entry whose folder is there is written.
             const std::string folder = "wContainer::extractContainer - couldn't create folder:" +
                                        (f / "extracted").string() + ": Permission denied\n";
             size_t at = run.output.find(folder);
             EXPECT_NE(at, std::string::npos) << tail(run.output);
             EXPECT_EQ(run.output.find(folder, at + 1), std::string::npos) << tail(run.output);
             EXPECT_EQ(run.output.find("couldn't create file:"), std::string::npos) << tail(run.output);
             EXPECT_FALSE(fs::exists(f / "extracted"));
             EXPECT_EQ(f.read("data/misc/notes.txt"), "newer notes\n");
         }},
        {"the converter on a read-only packed scene folder",
         [](const ProgramFolder& f) {
             makeReadOnly(f / "data/qln");
         },
         [](const ProgramFolder& f) {
             ProgramRunOptions options = convertRun(f);
             options.withoutRootRights = true;
             return options;
         },
         [](const ProgramFolder& f, const ProgramRun& run) {
             makeWritable(f / "data/qln");
             EXPECT_EQ(run.exitCode, 1) << tail(run.output);
             // Each older packed scene, which plays in place of its VRML file, is named with the
             // system's reason, by the converter and by the scene's import, which writes no
             // packed file beside it.
             for (const std::string& name : sampleScenes()) {
                 const std::string packed = (f / ("data/qln/" + name + ".qln")).string();
                 EXPECT_NE(run.output.find("qlnConvert: couldn't remove the older packed scene " + packed +
                                           ": Permission denied\n"),
                           std::string::npos)
                     << name << "\n" << tail(run.output);
                 EXPECT_NE(run.output.find("RM_Object::loadObjectIntern - couldn't remove the older packed scene:" +
                                           packed + ": Permission denied\n"),
                           std::string::npos)
                     << name << "\n" << tail(run.output);
             }
             EXPECT_EQ(run.output.find("couldn't create:"), std::string::npos) << tail(run.output);
             expectPackedScenesKept(f);
         }},
    };
    runCases("kept", cases);
}

// Scene names in capitals, and folders the converter or generateQLN cannot write or enter. The
// program finds a scene's VRML and packed files whatever their case and writes the packed file
// under the scene's name in lower case; the converter converts and removes what the program
// reads and writes, and a packed scene that cannot be removed or a VRML file that cannot be
// read is said before anything is lost.
namespace {

// A triangle more than the sample's: a VRML file whose packed scene differs from the sample's.
const std::string movedTriangle = "DEF Moved Transform { translation 5 0 0 children [ Shape { geometry "
                                  "IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } "
                                  "coordIndex [ 0 1 2 -1 ] } } ] }\n";

std::string capitalised(std::string name)
{
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = char(name[0] - 'a' + 'A');
    return name;
}

std::string lowered(std::string name)
{
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return name;
}

// Every sample VRML file under its name with the first letter in capitals; the changed scenes
// take the triangle more, under the name their entry gives.
void capitaliseScenes(const ProgramFolder& f, const std::vector<std::pair<std::string, std::string>>& changed = {})
{
    for (const std::string& name : sampleScenes()) {
        const std::string vrml = "data/vrml/" + name + ".wrl";
        std::string text = f.read(vrml);
        std::string file = capitalised(name) + ".wrl";
        for (const auto& [scene, as] : changed) {
            if (scene != name) continue;
            text += movedTriangle;
            file = as;
        }
        fs::remove(f / vrml);
        f.write("data/vrml/" + file, text);
    }
}

// The files of the packed scene folder that the program reads for the scene.
std::vector<std::string> packedFilesOf(const ProgramFolder& f, const std::string& scene)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(f / "data/qln"))
        if (lowered(entry.path().filename().string()) == scene + ".qln")
            found.push_back("data/qln/" + entry.path().filename().string());
    return found;
}

// A whole conversion of the capitalised sample: exit 0, every scene counted once, every packed
// scene under its lower-case name, the changed ones converted from their changed VRML files.
void expectWholeConversion(const ProgramFolder& f, const ProgramRun& run, const std::vector<std::string>& changed)
{
    const std::vector<std::string> scenes = sampleScenes();
    EXPECT_EQ(run.exitCode, 0) << tail(run.output);
    EXPECT_NE(run.output.find("qlnConvert: " + std::to_string(scenes.size()) + " scenes in"), std::string::npos)
        << tail(run.output);
    for (const std::string& name : scenes) {
        const std::string packed = "data/qln/" + name + ".qln";
        bool isChanged = std::find(changed.begin(), changed.end(), name) != changed.end();
        ASSERT_TRUE(fs::exists(f / packed)) << packed << "\n" << tail(run.output);
        EXPECT_EQ(f.read(packed) == sampleFile(packed), !isChanged) << packed;
        EXPECT_EQ(packedFilesOf(f, name), std::vector<std::string>{packed});
    }
}

} // namespace

TEST(ProgramWrites, scenesNamedInCapitalsAndUnreadableFoldersKeepNoOlderPackedScene)
{
    static const std::vector<std::string> scenes = sampleScenes();
    ASSERT_GE(scenes.size(), 3u);
    const std::string first = scenes.front();
    const std::string last = scenes.back();
    const std::string beforeLast = scenes[scenes.size() - 2];
    // "Name.WRL" beside something that is not a file under the name the program reads,
    // "name.wrl": the program takes it for a missing file, and the converter refuses it with the
    // reason, without waiting on it.
    auto notAFileUnderTheNameRead = [=](const std::string& what, std::function<void(const fs::path&)> make,
                                        const std::string& reason) -> LeftBehind {
        return {"the converter on a VRML file beside " + what + " under the name the program reads",
                [=](const ProgramFolder& f) {
                    fs::rename(f / ("data/vrml/" + first + ".wrl"),
                               f / ("data/vrml/" + capitalised(first) + ".WRL"));
                    make(f / ("data/vrml/" + first + ".wrl"));
                },
                [](const ProgramFolder& f) {
                    ProgramRunOptions options = convertRun(f);
                    options.timeLimitSeconds = 120;
                    return options;
                },
                [=](const ProgramFolder& f, const ProgramRun& run) {
                    EXPECT_EQ(run.exitCode, 1) << tail(run.output);
                    const std::string vrml = (f / ("data/vrml/" + first + ".wrl")).string();
                    EXPECT_NE(run.output.find("qlnConvert: couldn't open the VRML scene " + vrml + ": " + reason + "\n"),
                              std::string::npos)
                        << tail(run.output);
                    EXPECT_NE(run.output.find("qlnConvert: not every VRML scene in " + (f / "data/vrml").string() +
                                              " can be read; nothing converted, no packed scene removed\n"),
                              std::string::npos)
                        << tail(run.output);
                    expectPackedScenesKept(f);
                }};
    };
    const std::vector<LeftBehind> cases = {
        {"the converter on VRML files named in capitals, one of them ending in .WRL and changed",
         [=](const ProgramFolder& f) { capitaliseScenes(f, {{last, last + ".WRL"}}); }, convertRun,
         [=](const ProgramFolder& f, const ProgramRun& run) { expectWholeConversion(f, run, {last}); }},
        {"the converter on two VRML files of one scene whose names differ only in case",
         [=](const ProgramFolder& f) {
             // The program reads the first in byte order, the one that starts with a capital;
             // the other one is changed and left out.
             capitaliseScenes(f);
             const std::string vrml = "data/vrml/" + capitalised(first) + ".wrl";
             f.write("data/vrml/" + first + ".WRL", f.read(vrml) + movedTriangle);
         },
         convertRun,
         [=](const ProgramFolder& f, const ProgramRun& run) {
             expectWholeConversion(f, run, {});
             EXPECT_NE(run.output.find("qlnConvert: " + (f / ("data/vrml/" + first + ".WRL")).string() +
                                       " left out: the scene " + first + " is read from " +
                                       (f / ("data/vrml/" + capitalised(first) + ".wrl")).string() + "\n"),
                       std::string::npos)
                 << tail(run.output);
         }},
        {"the converter on VRML files named in capitals stopped by SIGINT after two scenes changed",
         [=](const ProgramFolder& f) {
             capitaliseScenes(f, {{beforeLast, capitalised(beforeLast) + ".wrl"}, {last, last + ".WRL"}});
             // The first scene's packed file shows when the first conversion is done; the older
             // packed file of one changed scene is in capitals, which the program reads as well.
             fs::remove(f / ("data/qln/" + first + ".qln"));
             fs::rename(f / ("data/qln/" + beforeLast + ".qln"), f / ("data/qln/" + capitalised(beforeLast) + ".QLN"));
         },
         [=](const ProgramFolder& f) {
             ProgramRunOptions options = convertRun(f);
             options.timeLimitSeconds = 120;
             options.quitAfterFile = "data/qln/" + first + ".qln";
             options.quitSignal = SIGINT;
             return options;
         },
         [=](const ProgramFolder& f, const ProgramRun& run) {
             EXPECT_EQ(run.signal, SIGINT) << tail(run.output);
             // Every packed file the program would read for a changed scene is a new one.
             for (const std::string& name : {beforeLast, last})
                 for (const std::string& packed : packedFilesOf(f, name))
                     EXPECT_TRUE(f.read(packed) != sampleFile("data/qln/" + name + ".qln"))
                         << packed << " is the one of the old VRML file";
         }},
        {"the viewer with generateQLN on a changed scene beside a read-only packed scene folder",
         [](const ProgramFolder& f) {
             f.write("data/vrml/viewerobject.wrl", f.read("data/vrml/viewerobject.wrl") + movedTriangle);
             f.writeConfig("mode2-viewer", smallRun + "vrmlEveryTime true\ngenerateQLN true\n");
             makeReadOnly(f / "data/qln");
         },
         [](const ProgramFolder& f) {
             ProgramRunOptions options = showRun(f);
             options.withoutRootRights = true;
             return options;
         },
         [](const ProgramFolder& f, const ProgramRun& run) {
             makeWritable(f / "data/qln");
             // The older packed scene, which the next run would play in place of the changed
             // VRML file, is named with the system's reason, and is the one report.
             EXPECT_EQ(run.exitCode, 1) << tail(run.output);
             const std::string packed = (f / "data/qln/viewerobject.qln").string();
             EXPECT_NE(run.output.find("RM_Object::loadObjectIntern - couldn't remove the older packed scene:" +
                                       packed + ": Permission denied\n"),
                       std::string::npos)
                 << tail(run.output);
             EXPECT_EQ(run.output.find("couldn't create:"), std::string::npos) << tail(run.output);
         }},
        {"the converter on a VRML folder that can be listed but not entered",
         [](const ProgramFolder& f) {
             fs::permissions(f / "data/vrml", fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);
         },
         [](const ProgramFolder& f) {
             ProgramRunOptions options = convertRun(f);
             options.withoutRootRights = true;
             return options;
         },
         [](const ProgramFolder& f, const ProgramRun& run) {
             fs::permissions(f / "data/vrml", fs::perms::owner_all, fs::perm_options::add);
             EXPECT_EQ(run.exitCode, 1) << tail(run.output);
             for (const std::string& name : sampleScenes()) {
                 const std::string vrml = (f / ("data/vrml/" + name + ".wrl")).string();
                 EXPECT_NE(
                     run.output.find("qlnConvert: couldn't open the VRML scene " + vrml + ": Permission denied\n"),
                     std::string::npos)
                     << name << "\n" << tail(run.output);
             }
             EXPECT_NE(run.output.find("qlnConvert: not every VRML scene in " + (f / "data/vrml").string() +
                                       " can be read; nothing converted, no packed scene removed\n"),
                       std::string::npos)
                 << tail(run.output);
             expectPackedScenesKept(f);
         }},
        notAFileUnderTheNameRead("a folder", [](const fs::path& at) { fs::create_directories(at); }, "Is a directory"),
        notAFileUnderTheNameRead(
            "a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); }, "Invalid argument"),
        {"the converter on a VRML folder that cannot be listed",
         [](const ProgramFolder& f) { fs::permissions(f / "data/vrml", fs::perms::none); },
         [](const ProgramFolder& f) {
             ProgramRunOptions options = convertRun(f);
             options.withoutRootRights = true;
             return options;
         },
         [](const ProgramFolder& f, const ProgramRun& run) {
             fs::permissions(f / "data/vrml", fs::perms::owner_all);
             EXPECT_EQ(run.exitCode, 1) << tail(run.output);
             EXPECT_NE(run.output.find("qlnConvert: couldn't list the VRML scene folder " + (f / "data/vrml").string() +
                                       ": Permission denied; nothing converted, no packed scene removed\n"),
                       std::string::npos)
                 << tail(run.output);
             expectPackedScenesKept(f);
         }},
        {"the converter whose configuration names its folders in capitals",
         [](const ProgramFolder& f) {
             std::string text = f.read("configs/qln-convert.cfg");
             for (const auto& [folder, as] : {std::pair<std::string, std::string>{"\"data/qln/\"", "\"Data/QLN/\""},
                                              {"\"data/vrml/\"", "\"DATA/Vrml/\""}}) {
                 size_t at = text.find(folder);
                 ASSERT_NE(at, std::string::npos) << folder;
                 text.replace(at, folder.size(), as);
             }
             f.write("configs/qln-convert.cfg", text);
         },
         convertRun,
         [](const ProgramFolder& f, const ProgramRun& run) {
             expectWholeConversion(f, run, {});
             EXPECT_NE(run.output.find("scenes in " + (f / "data/qln").string() + "\n"), std::string::npos)
                 << tail(run.output);
         }},
    };
    runCases("names", cases);
}

// Names that nearly fill a folder entry (255 bytes), so that the part name a file is written
// under first would not fit behind them: the live recording, a scene the converter packs and the
// render-out's frames are written all the same, each under a shorter part name beside it, and no
// part file stays.
namespace {

// The files below the folder that are or may be part files: "*.part", "*.tmp" and the shorter
// names, which hold a '\'.
std::vector<std::string> partFilesIn(const fs::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".part") || name.ends_with(".tmp") || name.find('\\') != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

} // namespace

TEST(ProgramWrites, namesThatNearlyFillAFolderEntryAreWritten)
{
    // "<name>.dmo" of 252 bytes, "<name>.qln" of 254, "<prefix>00001.jpg" of 251.
    const std::string recording(248, 'r');
    const std::string scene(250, 's');
    const std::string framePrefix(242, 'f');
    ProgramRunOptions liveStop;
    liveStop.timeLimitSeconds = 120;
    liveStop.quitAfterOutput = "FileCount:";
    liveStop.quitAfterSeconds = 1;
    const std::vector<LeftBehind> cases = {
        {"mode1-live with a demoFileName of 248 bytes",
         [=](const ProgramFolder& f) {
             f.writeConfig("mode1-live", smallRun + "demoFileName \"" + recording + "\"\n");
         },
         [=](const ProgramFolder&) { return liveStop; },
         [=](const ProgramFolder& f, const ProgramRun& run) {
             EXPECT_EQ(run.signal, liveStop.quitSignal) << tail(run.output);
             const fs::path written = f / ("data/demo/" + recording + ".dmo");
             EXPECT_TRUE(fs::exists(written) && fs::file_size(written) > 0) << tail(run.output);
             EXPECT_EQ(partFilesIn(f / "data/demo"), std::vector<std::string>{});
         }},
        {"the converter on a scene with a name of 250 bytes",
         [=](const ProgramFolder& f) {
             fs::rename(f / "data/vrml/viewerobject.wrl", f / ("data/vrml/" + scene + ".wrl"));
         },
         convertRun,
         [=](const ProgramFolder& f, const ProgramRun& run) {
             EXPECT_EQ(run.exitCode, 0) << tail(run.output);
             const fs::path written = f / ("data/qln/" + scene + ".qln");
             EXPECT_TRUE(fs::exists(written) && fs::file_size(written) > 0) << tail(run.output);
             EXPECT_EQ(partFilesIn(f / "data/qln"), std::vector<std::string>{});
         }},
        {"mode8-renderout with a jpegPrefix for frame names of 251 bytes",
         [=](const ProgramFolder& f) {
             f.writeConfig("mode8-renderout", smallRun + "jpegPrefix \"out/" + framePrefix + "\"\n");
         },
         [](const ProgramFolder& f) {
             ProgramRunOptions options = showRun(f);
             options.quitAfterFrames = 2;
             return options;
         },
         [=](const ProgramFolder& f, const ProgramRun& run) {
             EXPECT_EQ(run.signal, SIGTERM) << tail(run.output);
             const std::vector<fs::path> frames = f.frames();
             ASSERT_GE(frames.size(), 2u) << tail(run.output);
             EXPECT_EQ(frames.front().filename().string(), framePrefix + "00001.jpg");
             EXPECT_EQ(partFilesIn(f / "out"), std::vector<std::string>{});
         }},
    };
    runCases("long", cases);
}
