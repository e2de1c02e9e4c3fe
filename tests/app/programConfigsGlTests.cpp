// Every configuration the sample show ships, run through the real program (support/
// showProcess.h): headless, in a program folder of its own, each run ending by itself with exit
// code 0 or by the quit signal it is sent, a log without missing files and, where the mode
// shows a loading screen, a fileCount equal to what that screen counted; in the test
// build the program carries the address, leak and undefined-behaviour checkers, whose reports
// end it with a non-zero exit or a signal. The runs are made cheap by keys in front of each
// configuration: five frames a second at 160 x 120. What a run must leave is probed: frames
// that show something and move where the show moves, a container that replaces the data
// folder, extracted files equal to the originals, packed scenes that read back.
//
// What other tests look at closely is not repeated here: the short show's pictures, its
// frame-for-frame repeat and its German text (tests/modes/playerShowGlTests.cpp); the live
// replays' pictures and a recorded performance (tests/modes/livePartProgramGlTests.cpp); the
// viewers' keys and mouse and the scene viewer's end (tests/modes/viewerProgramGlTests.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Ref.h"
#include "core/wFile.h"
#include "io/Image.h"
#include "io/IniFile.h"
#include "io/Tokenizer.h"
#include "io/dataPath.h"
#include "scene/MeshContainer.h"
#include "support/pulseServer.h"
#include "support/showProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr int frameRate = 5;
const std::string cheap = "frameRate 5\nrenderOutX 160\nrenderOutY 120\nscreenWidth 160\nscreenHeight 120\n";
// What the program logs at the end of its loading.
const std::string loaded = "FileCount:";

std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The files below a folder, by path relative to it, with their bytes.
std::map<std::string, std::string> filesBelow(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = fileBytes(entry.path());
    return files;
}

// The program folder's file layer in the test process, as the program sets it up.
void useProgramFolder(const ProgramFolder& program)
{
    setenv("SHOW_PROGRAM_DIR", (program.path().string() + "/").c_str(), 1);
    initFileIO();
    containerInUse = false;
    recordOpenedFiles = false;
}

// A frame decoded by the program's own JPEG reader.
Ref<Image> decode(const ProgramFolder& program, const fs::path& frame)
{
    useProgramFolder(program);
    demoConfig.setString("texturePath", String(frame.parent_path().string().c_str()) + "/");
    Ref<Image> picture(new Image());
    picture->loadJPG(frame.stem().string().c_str());
    return picture;
}

struct Look {
    int width = 0, height = 0;
    int brightest = 0; // the highest channel value
    std::vector<uint32_t> pixels;
};

Look look(const ProgramFolder& program, const fs::path& frame)
{
    Ref<Image> picture = decode(program, frame);
    Look l;
    l.width = picture->getWidth();
    l.height = picture->getHeight();
    if (picture->isEmpty()) return l;
    l.pixels.assign(picture->getPixels(), picture->getPixels() + l.width * l.height);
    for (uint32_t p : l.pixels) l.brightest = std::max({l.brightest, int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)});
    return l;
}

// The mean difference of two pictures of one size, per channel value.
double difference(const Look& a, const Look& b)
{
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {0, 8, 16}) sum += std::abs(int(a.pixels[i] >> shift & 255) - int(b.pixels[i] >> shift & 255));
    return sum / (3.0 * a.pixels.size());
}

// A sound run ends with status 0, or, when it got the quit, by that signal after saying so; its
// log never holds a file not found, a failed load, a fatal report.
void expectCleanRun(const ProgramRun& run, const std::string& what)
{
    if (run.quitSent) {
        EXPECT_EQ(run.signal, SIGTERM) << what << "\n" << run.output;
        EXPECT_NE(run.output.find("WinMain - stopped by SIGTERM after "), std::string::npos) << what << "\n" << run.output;
    } else {
        EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.output;
        EXPECT_EQ(run.signal, 0) << what << "\n" << run.output;
    }
    EXPECT_FALSE(run.hung) << what << "\n" << run.output;
    for (const char* bad : {"not found", "ould not", "couldn't", "fatal", "ERROR", "failed"})
        EXPECT_EQ(run.output.find(bad), std::string::npos) << what << ": " << bad << "\n" << run.output;
}

// The sample configuration as the program reads it.
void readConfiguration(const ProgramFolder& program, const std::string& config, IniFile& file)
{
    std::string text = program.read("configs/" + config + ".cfg");
    Tokenizer tokens;
    tokens.setText(text.data(), int(text.size()));
    file.clear();
    file.parse(tokens);
}

// The loading bar ends as the loading does: a mode with a loading screen (every mode but the
// viewers 2 and 4) logs once what the screen counted, and the configuration announces that
// number as its fileCount.
void expectFileCountAsCounted(const ProgramFolder& program, const std::string& config, const ProgramRun& run)
{
    std::vector<int> counted;
    for (size_t at = run.output.find(loaded); at != std::string::npos; at = run.output.find(loaded, at + 1))
        counted.push_back(std::atoi(run.output.c_str() + at + loaded.size()));
    IniFile file;
    readConfiguration(program, config, file);
    int mode = file.getInt("mode");
    if (mode == 2 || mode == 4) {
        EXPECT_TRUE(counted.empty()) << config << "\n" << run.output;
        return;
    }
    ASSERT_EQ(counted.size(), 1u) << config << "\n" << run.output;
    EXPECT_EQ(file.getInt("fileCount"), counted[0]) << config << ": fileCount against what its loading screen counted";
}

// Probes the frames of a render-out run: the right size, something drawn in most (a show has
// its dark moments: its first frame, fades, small effects on black), and, where the show moves,
// pictures that change over the run.
void expectFramesShowSomething(const ProgramFolder& program, bool moves, const std::string& what)
{
    std::vector<fs::path> frames = program.frames();
    ASSERT_GE(frames.size(), 2u) << what;
    // Up to twelve frames spread over the run, the last included.
    std::vector<Look> looks;
    size_t step = std::max<size_t>(1, frames.size() / 12);
    for (size_t i = 0; i < frames.size(); i += step) looks.push_back(look(program, frames[i]));
    looks.push_back(look(program, frames.back()));
    int drawn = 0;
    double largestChange = 0;
    for (size_t i = 0; i < looks.size(); ++i) {
        EXPECT_EQ(looks[i].width, 160) << what;
        EXPECT_EQ(looks[i].height, 120) << what;
        if (looks[i].brightest > 40) ++drawn;
        if (i > 0) largestChange = std::max(largestChange, difference(looks[i - 1], looks[i]));
    }
    EXPECT_GE(drawn * 2, int(looks.size())) << what << ": " << drawn << " of " << looks.size() << " drawn";
    if (moves) {
        EXPECT_GT(largestChange, 2.0) << what;
    }
}

struct ConfigCase {
    const char* config;
    int quitAfterFrames = 0;      // 0: the run ends by itself, or after the seconds below
    double quitAfterSeconds = 0;  // for runs without render-out: seconds after the loading
    int frames = -1;              // frames a run that ends by itself writes; 0: none at all
    bool moves = true;            // the pictures change over the run
};

void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.config; }

std::string caseName(const ::testing::TestParamInfo<ConfigCase>& info)
{
    std::string name = info.param.config;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

class ProgramConfig : public ::testing::TestWithParam<ConfigCase> {};

// Each configuration in its own program run: a sound exit, its file count, and frames that show
// the mode. The short show's pictures are not looked at here: tests/modes/playerShowGlTests.cpp
// runs it through the program to its end, twice, and once in German.
TEST_P(ProgramConfig, runsCleanlyAndLeavesItsFrames)
{
    const ConfigCase& c = GetParam();
    ProgramFolder program(caseName({c, 0}));
    program.writeConfig(c.config, cheap);
    ProgramRunOptions options;
    options.quitAfterFrames = c.quitAfterFrames;
    options.quitAfterSeconds = c.quitAfterSeconds;
    options.quitAfterOutput = loaded;
    ProgramRun run = program.run(options);
    expectCleanRun(run, c.config);
    expectFileCountAsCounted(program, c.config, run);
    if (c.quitAfterFrames == 0 && c.quitAfterSeconds == 0) {
        EXPECT_FALSE(run.quitSent);
    }
    if (c.frames == 0) {
        EXPECT_TRUE(program.frames().empty()) << c.config;
    } else {
        if (c.frames > 0) {
            EXPECT_EQ(int(program.frames().size()), c.frames) << run.output;
        }
        expectFramesShowSomething(program, c.moves, c.config);
    }
    if (std::string(c.config) == "mode1-live") {
        // Without the port the run goes on without input, and its (empty) performance is saved.
        EXPECT_TRUE(fs::exists(program / "data/demo/liverecording.dmo")) << run.output;
    }
}

// The whole show at five frames a second: 64 s, the first frame at 0.
constexpr int wholeShowFrames = 64 * frameRate + 1;

INSTANTIATE_TEST_SUITE_P(SampleShow, ProgramConfig,
                         ::testing::Values(ConfigCase{"mode8-renderout", 0, 0, wholeShowFrames},
                                           ConfigCase{"mode8-short"},
                                           ConfigCase{"mode8-german", 30},
                                           ConfigCase{"mode8-sound", 0, 3, 0},
                                           ConfigCase{"mode8-author", 0, 3, 0},
                                           ConfigCase{"mode2-viewer", 8, 0, -1, false},
                                           ConfigCase{"mode2-bones", 10},
                                           ConfigCase{"mode2-import", 8, 0, -1, false},
                                           ConfigCase{"mode4-shadows", 10},
                                           // Without keys the bench shows its grid only.
                                           ConfigCase{"mode5-bench", 10, 0, -1, false},
                                           ConfigCase{"mode6-scene"},
                                           ConfigCase{"mode7-cloth", 10},
                                           ConfigCase{"mode1-replay", 10},
                                           ConfigCase{"mode1-short", 10},
                                           ConfigCase{"mode1-live", 0, 3, 0}),
                         caseName);

// The show with its music through a private sound server, the way a desktop plays it: SDL's
// driver left to SDL (so the program's own output to the server plays), or SDL's ALSA output,
// which reaches the server through ALSA's plugin for it. While the program's own output plays,
// the server has one client of the program, the one that plays: SDL's own driver for the server,
// started to list SDL's entries, is not kept beside it (it leaked libpulse's operations, which
// the leak checker of the test build turns into a failed run). A server killed during the short
// show costs the sound with one report, and the show goes on by the clock to its end.
TEST(ProgramThroughASoundServer, playsAsTheOnlyClientOrGoesOnWithoutTheServer)
{
    if (!PulseServer::available()) GTEST_SKIP() << "no pulseaudio binary";
    struct Case {
        const char* what;
        const char* driver;  // SDL_AUDIODRIVER; empty: SDL's own choice
        bool killed;         // the server killed during the show, which then ends by itself
        const char* report;  // said once; null: nothing about a lost output
    } cases[] = {
        {"the program's own output", "", false, nullptr},
        {"SDL's ALSA output, the server killed", "alsa", true,
         "SoundSystem::outputLost - the sound device went away, sound is off for the rest of the run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PulseServer server;
        ASSERT_TRUE(server.start()) << server.log();
        ProgramFolder program(std::string("server-") + c.driver);
        // The short show's script, five seconds, with its music.
        program.writeConfig("mode8-sound", "miscPath \"data/misc-short/\"\n" + cheap);
        ProgramRunOptions options;
        options.environment = {std::string("SDL_AUDIODRIVER=") + c.driver, "PULSE_SERVER=" + server.serverAddress()};
        options.quitAfterOutput = loaded;
        options.duringRunAfterSeconds = 1.5;
        std::optional<std::vector<PulseServer::Client>> clients;
        if (c.killed) {
            options.duringRun = [&](pid_t) { server.kill(); };
            // The short show ends by itself; the limit only keeps a run that does not from taking long.
            options.timeLimitSeconds = 120;
        } else {
            options.duringRun = [&](pid_t show) { clients = server.clientsOf(show); };
            options.quitAfterSeconds = 3;
        }
        ProgramRun run = program.run(options);
        EXPECT_FALSE(run.hung) << run.output;
        if (c.killed) {
            EXPECT_FALSE(run.quitSent);
            EXPECT_EQ(run.exitCode, 0) << run.output;
        } else {
            expectCleanRun(run, c.what);
            EXPECT_TRUE(clients.has_value()) << server.log();
            if (clients) {
                EXPECT_EQ(clients->size(), 1u) << run.output;
                EXPECT_TRUE(
                    std::all_of(clients->begin(), clients->end(), [](const auto& client) { return client.plays; }));
            }
        }
        size_t reports = 0;
        for (size_t at = run.output.find("SoundSystem::outputLost"); at != std::string::npos;
             at = run.output.find("SoundSystem::outputLost", at + 1))
            ++reports;
        EXPECT_EQ(reports, c.report ? 1u : 0u) << run.output;
        if (c.report) {
            EXPECT_NE(run.output.find(c.report), std::string::npos) << run.output;
        }
    }
}

// Without fastStart the set-up dialog waits for start, which nobody can press headless: the
// program starts with the preselected entries as with fastStart, says so once, and plays the
// short show (five seconds, the first frame at 0) to its end by itself.
TEST(ProgramHeadless, startsWithoutFastStartAndPlaysTheShowToItsEnd)
{
    ProgramFolder program("nofaststart");
    program.writeConfig("mode8-short", "fastStart false\n" + cheap);
    ProgramRun run = program.run();
    expectCleanRun(run, "mode8-short without fastStart");
    EXPECT_FALSE(run.quitSent);
    const std::string said = "DialogFrontEnd::poll - no display, starting as with fastStart";
    size_t first = run.output.find(said);
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(said, first + 1), std::string::npos) << run.output;
    EXPECT_EQ(int(program.frames().size()), 5 * frameRate + 1) << run.output;
    expectFramesShowSomething(program, true, "mode8-short without fastStart");
}

// A render-out stopped by SIGINT, SIGTERM or SIGHUP (its terminal closed) ends as on a closed
// window: the frame in hand and every queued frame written, the render-out's summary logged.
// Then the program says it was stopped, after how many frames, and ends by that signal, so that
// a shell sees 130, 143 or 129 and a script does not go on with a partial video.
TEST(ProgramStopSignal, renderOutEndsInOrderThenByTheSignal)
{
    for (auto [signal, name] :
         {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGHUP, "SIGHUP"}}) {
        SCOPED_TRACE(name);
        ProgramFolder program(std::string("stop-") + name);
        program.writeConfig("mode8-renderout", cheap);
        ProgramRunOptions options;
        options.quitAfterFrames = 10;
        options.quitSignal = signal;
        ProgramRun run = program.run(options);
        EXPECT_FALSE(run.hung);
        EXPECT_EQ(run.signal, signal) << run.output;
        EXPECT_EQ(run.exitCode, -1) << run.output;

        std::vector<fs::path> frames = program.frames();
        ASSERT_GE(frames.size(), 10u) << run.output;
        EXPECT_LT(int(frames.size()), wholeShowFrames);
        std::string count = std::to_string(frames.size());
        size_t summary = run.output.find("Application - render-out: " + count + " frames in ");
        std::string stopLine = std::string("WinMain - stopped by ") + name + " after " + count + " frames\n";
        EXPECT_NE(summary, std::string::npos) << run.output;
        // Said once, as the last word, after everything the shutdown logs.
        EXPECT_EQ(run.output.find(stopLine), run.output.size() - stopLine.size()) << run.output;
        EXPECT_LT(summary, run.output.size() - stopLine.size());
        for (const fs::path& frame : frames) {
            std::string bytes = fileBytes(frame);
            EXPECT_TRUE(bytes.ends_with("\xff\xd9")) << frame << " lacks the JPEG end";
            Look l = look(program, frame);
            EXPECT_EQ(l.width, 160) << frame;
            EXPECT_EQ(l.height, 120) << frame;
        }
    }
}

// A terminal closing under a shell hangs up its foreground job twice, milliseconds apart (the
// shell passes its hang-up on, then the system sends another as the shell ends), and so does
// this test; the run still ends in order and writes what its configuration writes at the end:
// the container of the files it opened, the live performance's recording. Then the program ends
// by SIGHUP.
TEST(ProgramStopSignal, hangUpWritesWhatTheRunWritesAtItsEnd)
{
    struct HangUpCase {
        const char* config;
        const char* written;
        int quitAfterFrames;
        double quitAfterSeconds;
    };
    for (const HangUpCase& c : {HangUpCase{"container-generate", "sampleshow.pkd", 5, 0},
                                HangUpCase{"mode1-live", "data/demo/liverecording.dmo", 0, 1}}) {
        SCOPED_TRACE(c.config);
        ProgramFolder program(std::string("hangup-") + c.config);
        program.writeConfig(c.config, cheap);
        ProgramRunOptions options;
        options.quitAfterFrames = c.quitAfterFrames;
        options.quitAfterSeconds = c.quitAfterSeconds;
        options.quitAfterOutput = loaded;
        options.quitSignal = SIGHUP;
        options.repeatQuitAfterSeconds = 0.001;
        ProgramRun run = program.run(options);
        EXPECT_FALSE(run.hung);
        EXPECT_EQ(run.signal, SIGHUP) << run.output;
        EXPECT_NE(run.output.find("WinMain - stopped by SIGHUP after "), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("stopped at once"), std::string::npos) << run.output;
        bool written = fs::exists(program / c.written);
        EXPECT_TRUE(written) << c.written << " is missing\n" << run.output;
        if (written) {
            EXPECT_GT(fs::file_size(program / c.written), 0u);
        }
    }
}

// SIGQUIT (Ctrl-\) is no stop signal of the program: it ends the run at once by the signal,
// without the orderly end and without a line, so that what a run writes at its end (the
// container of the files it opened, the live performance's recording) is not written.
TEST(ProgramStopSignal, quitSignalEndsAtOnceWithoutTheOrderlyEnd)
{
    struct QuitCase {
        const char* config;
        const char* notWritten;
        int quitAfterFrames;
        double quitAfterSeconds;
    };
    for (const QuitCase& c : {QuitCase{"container-generate", "sampleshow.pkd", 5, 0},
                              QuitCase{"mode1-live", "data/demo/liverecording.dmo", 0, 1}}) {
        SCOPED_TRACE(c.config);
        ProgramFolder program(std::string("sigquit-") + c.config);
        program.writeConfig(c.config, cheap);
        ProgramRunOptions options;
        options.quitAfterFrames = c.quitAfterFrames;
        options.quitAfterSeconds = c.quitAfterSeconds;
        options.quitAfterOutput = loaded;
        options.quitSignal = SIGQUIT;
        ProgramRun run = program.run(options);
        EXPECT_FALSE(run.hung);
        EXPECT_EQ(run.signal, SIGQUIT) << run.output;
        EXPECT_EQ(run.output.find("WinMain - stopped"), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(program / c.notWritten)) << c.notWritten << " was written\n" << run.output;
    }
}

// Two stop signals during a long loading, half a second apart: the first would be acted on once
// the loading ends, the second ends the program at once by that signal, with one line saying
// that what was not yet written is lost, before the loading has ended. The show player's loading
// draws a frame of the loading screen for every file it opens; on a large screen that takes
// seconds. "At once" is told by the run itself, not by a clock, which a loaded machine slows: the
// loading did not reach its end, and that one line is the last word.
TEST(ProgramStopSignal, secondSignalDuringTheLoadingEndsAtOnce)
{
    for (auto [signal, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"}}) {
        SCOPED_TRACE(name);
        ProgramFolder program(std::string("twice-") + name);
        program.writeConfig("mode8-renderout", "screenWidth 1600\nscreenHeight 1200\n" + cheap);
        ProgramRunOptions options;
        // The loading screen's picture is opened as the screen comes up.
        options.quitAfterOutput = "textures/loadingscreen.jpg";
        options.quitAfterSeconds = 0.1;
        options.quitSignal = signal;
        options.repeatQuitAfterSeconds = 0.5;
        ProgramRun run = program.run(options);
        EXPECT_FALSE(run.hung);
        EXPECT_EQ(run.signal, signal) << run.output;
        EXPECT_EQ(run.output.find(loaded), std::string::npos) << "the loading ran to its end\n" << run.output;
        std::string line = std::string("WinMain - stopped at once by a second stop signal (") + name +
                           "): what was not yet written is lost, the frames written are whole\n";
        EXPECT_TRUE(run.output.ends_with(line)) << run.output;
        EXPECT_EQ(run.output.find("WinMain - stopped by"), std::string::npos) << run.output;
        EXPECT_TRUE(program.frames().empty());
    }
}

// The three container configurations in their order: a mode-8 run records every file it opens
// into the container; the show then plays from the container alone, with the data folder moved
// away, frame for frame as from the files; extracting writes the files back, inside the program
// folder only, equal to the originals.
TEST(ProgramContainer, generatedContainerPlaysTheShowAloneAndExtractsTheOriginals)
{
    ProgramFolder program("container");
    // Two frames a second: the whole show twice, so that a file loaded late counts too.
    const std::string keys = "frameRate 2\n" + cheap;
    const int wholeShow = 64 * 2 + 1;
    program.writeConfig("container-generate", keys);
    ProgramRun generated = program.run();
    expectCleanRun(generated, "container-generate");
    expectFileCountAsCounted(program, "container-generate", generated);
    ASSERT_TRUE(fs::exists(program / "sampleshow.pkd")) << generated.output;
    std::map<std::string, std::string> fromFiles;
    for (const fs::path& frame : program.frames()) fromFiles[frame.filename().string()] = fileBytes(frame);
    EXPECT_EQ(int(fromFiles.size()), wholeShow);

    fs::rename(program / "data", program / "data.away");
    program.clearFrames();
    program.writeConfig("container-use", keys);
    ProgramRun used = program.run();
    expectCleanRun(used, "container-use");
    expectFileCountAsCounted(program, "container-use", used);
    std::vector<fs::path> frames = program.frames();
    ASSERT_EQ(frames.size(), fromFiles.size()) << used.output;
    int differing = 0;
    for (const fs::path& frame : frames) differing += fileBytes(frame) != fromFiles[frame.filename().string()];
    EXPECT_EQ(differing, 0) << "frames from the container differ from those from the files";
    EXPECT_FALSE(fs::exists(program / "data"));

    program.clearFrames();
    program.writeConfig("container-extract", keys);
    ProgramRunOptions shortRun;
    shortRun.quitAfterFrames = 5;
    ProgramRun extracted = program.run(shortRun);
    expectCleanRun(extracted, "container-extract");
    expectFileCountAsCounted(program, "container-extract", extracted);
    EXPECT_TRUE(program.writtenOutside().empty());
    std::map<std::string, std::string> written = filesBelow(program / "data");
    std::map<std::string, std::string> originals = filesBelow(program / "data.away");
    // What the show loads: its script, its scenes, its pictures and fonts.
    for (const char* loaded : {"misc/remix.eng", "qln/showroom.qln", "textures/titlecard.jpg"})
        EXPECT_TRUE(written.count(loaded)) << loaded;
    for (const auto& [name, bytes] : written) {
        auto original = originals.find(name);
        ASSERT_NE(original, originals.end()) << name << " was not among the originals";
        EXPECT_TRUE(bytes == original->second) << name << " differs from the original";
    }
}

// The scene converter's configuration: the program imports the show's VRML scenes and writes
// them packed, with shadow data; each written file reads back with the program's scene reader
// and holds the same bytes as the sample show's own packed scenes.
TEST(ProgramQlnConvert, convertedScenesReadBack)
{
    ProgramFolder program("qln");
    std::map<std::string, std::string> shipped;
    for (const auto& entry : fs::directory_iterator(program / "data/qln")) {
        shipped[entry.path().filename().string()] = fileBytes(entry.path());
        fs::remove(entry.path());
    }
    program.writeConfig("qln-convert", cheap);
    ProgramRunOptions options;
    options.quitAfterSeconds = 1;
    options.quitAfterOutput = loaded;
    ProgramRun run = program.run(options);
    expectCleanRun(run, "qln-convert");
    expectFileCountAsCounted(program, "qln-convert", run);

    std::map<std::string, std::string> converted = filesBelow(program / "data/qln");
    for (const char* scene : {"showroom.qln", "showobject.qln", "showcams.qln"})
        EXPECT_TRUE(converted.count(scene)) << scene << "\n" << run.output;
    useProgramFolder(program);
    demoConfig.setString("objectPath", "data/qln/");
    for (const auto& [name, bytes] : converted) {
        EXPECT_TRUE(bytes == shipped[name]) << name << " differs from the sample show's";
        std::string stem = fs::path(name).stem().string();
        String path;
        ASSERT_TRUE(makeDataPath(path, stem.c_str(), "qln", "qln")) << name;
        Ref<MeshContainer> scene(new MeshContainer(nullptr));
        wFile file(path, false);
        EXPECT_TRUE(scene->importFile(file, stem.c_str())) << name;
        file.close();
        EXPECT_GT(scene->getOneMeshCount(), 0) << name;
    }
}

} // namespace
