// The live show run end to end as a user runs it, headless: WinMain with fastStart, the
// "NoSound" driver, SDL's offscreen GL and render-out writing its frames, in mode 1 with the
// program's own LivePart. It replays the sample show's recordings, and a run fed by a
// scripted MIDI port records a performance that its replay draws again, frame for frame. The
// runs work on a copy of the sample show in a folder of their own, with that folder as
// working directory, as the program is started.

#include <gtest/gtest.h>

#include <unistd.h>

#include <RtMidi.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/MainPart.h"
#include "app/WinMain.h"
#include "app/appGlobals.h"
#include "app/modeFactory.h"
#include "core/wFile.h"
#include "effects/Effect25.h"
#include "host/midi/FakeMidiInput.h"
#include "io/Image.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "io/wContainer.h"
#include "modes/LivePart.h"
#include "platform/Midi.h"
#include "platform/MidiEvent.h"
#include "support/captureLog.h"
#include "support/offscreenVideo.h"
#include "support/testPicture.h"
#include "tools/sampleTestSupport.h"

namespace {

namespace fs = std::filesystem;

const auto* keepVideo = ::testing::AddGlobalTestEnvironment(new KeepOffscreenVideo);

// The rate of the test runs: every press of the sample recordings (0.2 s, between two steps
// of a fifth of a second) is down in one frame.
constexpr int frameRate = 5;

// What a live show held once it was loaded.
struct Made {
    int parts = 0;
    int layers = 0;
    bool glowFilter = false;
};

// The live show as the program makes it for mode 1, ended after a number of frames, as a
// harness stops a mode that never ends by itself. It notes what it was made with.
class StoppingLivePart : public LivePart {
public:
    StoppingLivePart(Renderer* renderer, int frames) : LivePart(renderer), frames(frames) {}
    void update(double seconds) override
    {
        // Between two frames, as the window's key 'A' asks for it.
        if (done == shotAtUpdate) screenShot();
        LivePart::update(seconds);
        if (++done >= frames) quitRequested = true;
    }
    // The update (counted from 0) before which the screen shot is taken; none when negative.
    static inline int shotAtUpdate = -1;

    static inline Made made;

    void preload() override
    {
        LivePart::preload();
        made = Made();
        for (int i = 0; i < LiveRules::partCount; ++i) made.parts += getPart(i) ? 1 : 0;
        for (int i = 0; i < LiveRules::layerCount; ++i) made.layers += getLayer(Layer(i)) ? 1 : 0;
        made.glowFilter = getGlowFilter() != nullptr;
    }

private:
    int frames;
    int done = 0;
};

struct ProgramRun {
    int result = -1;
    bool fatal = false;
    std::string log;
    Made made;
    // The frame files by name, as written.
    std::map<std::string, std::string> files;
};

// A copy of the sample show (without frames or a container) as the program folder.
class LiveShowRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        program = fs::temp_directory_path() / ("show-live-" + std::to_string(getpid()));
        fs::remove_all(program);
        fs::create_directories(program / "out");
        for (const auto& entry : fs::directory_iterator(showSampleFolder)) {
            std::string name = entry.path().filename().string();
            if (name == "out" || entry.path().extension() == ".pkd") continue;
            fs::copy(entry.path(), program / name, fs::copy_options::recursive);
        }
    }
    static void TearDownTestSuite()
    {
        fs::remove_all(program);
        setenv("SHOW_PROGRAM_DIR", showSampleFolder, 1);
        initFileIO();
        containerInUse = false;
        recordOpenedFiles = false;
        demoConfig.clear();
    }

    // One run of the program for a number of frames, configured by the keys in front of one of
    // the sample show's configurations, started in the program folder with out/ emptied.
    static ProgramRun runProgram(const std::string& configuration, const std::string& keys, int frames)
    {
        fs::remove_all(program / "out");
        fs::create_directory(program / "out");
        {
            std::ofstream config(program / "demo.cfg", std::ios::binary);
            config << keys << "\nframeRate " << frameRate << "\nrenderOut true\n" << readSampleFile(configuration);
        }
        setenv("SHOW_PROGRAM_DIR", program.c_str(), 1);
        fs::path before = fs::current_path();
        fs::current_path(program);
        dataContainer.clear();
        // What lives for the whole process starts anew, as in a new process: the controller
        // values (the warm-up already reads them, through the pixel fade's re-render of the live
        // show) and the hair balls' shared step clock.
        for (int i = 0; i < controllerParameters.getCount(); ++i) controllerParameters.set(i, 0.0f);
        Effect25::resetLastStepTime();
        registerMode(1, [frames](Renderer* renderer) { return new StoppingLivePart(renderer, frames); });

        ProgramRun run;
        {
            CaptureLog log;
            StoppingLivePart::made = Made();
            run.result = WinMain(nullptr, nullptr, "", 0);
            run.fatal = log.quit();
            run.log = log.joined();
            run.made = StoppingLivePart::made;
        }
        registerMode(1, {});
        quitRequested = false;
        clearQuit();
        currentMode = nullptr;
        fileServices().onOpen = nullptr;
        fs::current_path(before);
        for (const auto& entry : fs::directory_iterator(program / "out")) {
            std::ifstream in(entry.path(), std::ios::binary);
            run.files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        // The frames to look at, when GFX_TEST_PICTURES names a folder: one sub-folder per run.
        if (const char* keep = std::getenv("GFX_TEST_PICTURES")) {
            static int runs = 0;
            fs::path folder = fs::path(keep) / ("live-run" + std::to_string(++runs));
            fs::remove_all(folder);
            fs::create_directories(folder);
            fs::copy(program / "out", folder, fs::copy_options::recursive);
        }
        return run;
    }

    static void expectSuccessfulRun(const ProgramRun& run, int frames)
    {
        EXPECT_EQ(run.result, 0);
        EXPECT_FALSE(run.fatal) << run.log;
        EXPECT_EQ(run.files.size(), size_t(frames));
        EXPECT_EQ(run.log.find("not found"), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("function not implemented"), std::string::npos) << run.log;
        EXPECT_EQ(run.log.find("GfxDevice::"), std::string::npos) << "a call the device refused\n" << run.log;
        EXPECT_EQ(application, nullptr);
    }

    static void expectSameFrames(const ProgramRun& run, const ProgramRun& reference)
    {
        ASSERT_EQ(run.files.size(), reference.files.size());
        for (const auto& [name, bytes] : reference.files) {
            auto found = run.files.find(name);
            ASSERT_NE(found, run.files.end()) << name;
            EXPECT_TRUE(found->second == bytes) << name << " differs";
        }
    }

    // The frame of a run that shows demo time `seconds` (frame 1 shows time 0), decoded by the
    // program's own JPEG reader.
    static Ref<Image> frameAt(const ProgramRun& run, double seconds)
    {
        int number = int(seconds * frameRate + 0.5) + 1;
        char name[32];
        std::snprintf(name, sizeof name, "frame%05d", number);
        fs::path file = program / "out" / (std::string(name) + ".jpg");
        auto found = run.files.find(std::string(name) + ".jpg");
        Ref<Image> picture(new Image());
        if (found == run.files.end()) return picture;
        {
            std::ofstream out(file, std::ios::binary);
            out << found->second;
        }
        demoConfig.setString("texturePath", String((program / "out").string().c_str()) + "/");
        picture->loadJPG(name);
        return picture;
    }

    // When GFX_TEST_PICTURES names a folder: the frames at the given times side by side at half
    // size, four to a row, as one PNG to look at.
    static void contactSheet(const ProgramRun& run, const std::vector<double>& times, const std::string& name)
    {
        const char* folder = std::getenv("GFX_TEST_PICTURES");
        if (!folder) return;
        constexpr int w = 160, h = 120, across = 4;
        int rows = int(times.size() + across - 1) / across;
        std::vector<uint32_t> sheet(size_t(w * across) * size_t(h * rows), 0xFF404040u);
        for (size_t i = 0; i < times.size(); ++i) {
            Ref<Image> picture = frameAt(run, times[i]);
            if (picture->width < 2 * w || picture->height < 2 * h) continue;
            int x0 = int(i % across) * w, y0 = int(i / across) * h;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    sheet[size_t(y0 + y) * size_t(w * across) + size_t(x0 + x)] =
                        picture->pixels[(2 * y) * picture->width + 2 * x];
        }
        writePng((fs::path(folder) / (name + ".png")).string(), sheet.data(), uint32_t(w * across), uint32_t(h * rows));
    }

    static fs::path program;
};

fs::path LiveShowRun::program;

// Mean of the three channels over a box of the picture, in fractions of its size.
double brightness(const Image& image, float x0 = 0, float y0 = 0, float x1 = 1, float y1 = 1)
{
    double sum = 0;
    int n = 0;
    for (int y = int(y0 * image.height); y < int(y1 * image.height); ++y)
        for (int x = int(x0 * image.width); x < int(x1 * image.width); ++x, ++n) {
            uint32_t p = image.pixels[y * image.width + x];
            sum += (int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255)) / 3.0;
        }
    return n ? sum / n : 0;
}

// The mean difference of the three channels between two pictures of the same size, over a box
// in fractions of their size.
double difference(const Image& a, const Image& b, float x0 = 0, float y0 = 0, float x1 = 1, float y1 = 1)
{
    if (a.width != b.width || a.height != b.height || a.width == 0) return 255;
    double sum = 0;
    int n = 0;
    for (int y = int(y0 * a.height); y < int(y1 * a.height); ++y)
        for (int x = int(x0 * a.width); x < int(x1 * a.width); ++x, ++n) {
            uint32_t p = a.pixels[y * a.width + x], q = b.pixels[y * b.width + x];
            for (int shift : {0, 8, 16}) sum += std::abs(int(p >> shift & 255) - int(q >> shift & 255));
        }
    return n ? sum / (3.0 * n) : 0;
}

// The correlation of the grey values of two pictures of the same size over a box: 1 for the
// same pattern at any brightness and contrast, about 0 for unrelated ones.
double correlation(const Image& a, const Image& b, float x0, float y0, float x1, float y1)
{
    if (a.width != b.width || a.height != b.height || a.width == 0) return 0;
    auto grey = [](uint32_t p) { return (int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255)) / 3.0; };
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    int n = 0;
    for (int y = int(y0 * a.height); y < int(y1 * a.height); ++y)
        for (int x = int(x0 * a.width); x < int(x1 * a.width); ++x, ++n) {
            double p = grey(a.pixels[y * a.width + x]), q = grey(b.pixels[y * b.width + x]);
            sa += p;
            sb += q;
            saa += p * p;
            sbb += q * q;
            sab += p * q;
        }
    if (n == 0) return 0;
    double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    if (va <= 0 || vb <= 0) return 0;
    return (sab - sa * sb / n) / std::sqrt(va * vb);
}

// The mean brightness of a picture where a mask picture of the same size is bright.
double brightnessWhereBright(const Image& image, const Image& mask)
{
    double sum = 0;
    int n = 0;
    for (int i = 0; i < image.width * image.height && i < mask.width * mask.height; ++i) {
        uint32_t m = mask.pixels[i], p = image.pixels[i];
        if ((int(m >> 16 & 255) + int(m >> 8 & 255) + int(m & 255)) / 3 < 128) continue;
        sum += (int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255)) / 3.0;
        ++n;
    }
    return n ? sum / n : 0;
}

// A sample picture scaled to a frame's size, as a full-screen layer shows it.
Ref<Image> samplePicture(const char* name, int width, int height)
{
    demoConfig.setString("texturePath", String(showSampleFolder) + "data/textures/");
    Ref<Image> picture(new Image());
    picture->loadJPG(name);
    Ref<Image> scaled(new Image());
    scaled->create(width, height);
    if (picture->width > 0) scaled->blitScaled(*picture, 0, 0, width, height);
    return scaled;
}

} // namespace

namespace {

// The parts and layers this build holds: every one the live show makes.
constexpr int partsExpected = LiveRules::partCount;
constexpr int layersExpected = LiveRules::layerCount;

// liveshort.dmo: PartSTD1 with a pixel-fade sweep (c13 0 -> 1 -> 0 from 1 s to 3 s),
// PartSTD6 from 4.1 s, PartSTD4 from 7.1 s and its release at 8.1 s, which brings the end
// screen for good.
TEST_F(LiveShowRun, theShortRecordingReplaysItsScenesThePixelFadeAndTheEndScreenTheSameEveryRun)
{
    constexpr int frames = 10 * frameRate;
    ProgramRun run = runProgram("configs/mode1-short.cfg", "", frames);
    expectSuccessfulRun(run, frames);
    EXPECT_EQ(run.made.parts, partsExpected);
    EXPECT_EQ(run.made.layers, layersExpected);
    // mode1-short has the glow option off: the filter does not exist.
    EXPECT_FALSE(run.made.glowFilter);

    std::vector<double> times;
    for (int n = 0; n < frames; n += 2) times.push_back(double(n) / frameRate);
    contactSheet(run, times, "live-short");

    Ref<Image> logoFlight = frameAt(run, 0.6), fadeHalf = frameAt(run, 1.6), fadeFull = frameAt(run, 2.0),
               metaballs = frameAt(run, 4.6), sceneFile = frameAt(run, 7.6), endScreen = frameAt(run, 9.8);
    ASSERT_EQ(logoFlight->width, 320);
    ASSERT_EQ(logoFlight->height, 240);
    for (const Image* scene : {logoFlight.get(), metaballs.get(), sceneFile.get()}) EXPECT_GT(brightness(*scene), 4.0);
    EXPECT_GT(difference(*logoFlight, *metaballs), 8.0);
    EXPECT_GT(difference(*metaballs, *sceneFile), 8.0);
    EXPECT_GT(difference(*logoFlight, *fadeHalf), 8.0) << "the pixel fade takes the part's place";
    EXPECT_LT(brightness(*fadeFull), 4.0) << "at amount 1 the shrunk picture has no size";
    Ref<Image> endPicture = samplePicture("endscreen", 320, 240);
    EXPECT_LT(difference(*endScreen, *endPicture), 12.0) << "the end screen covers everything";
    EXPECT_GT(difference(*sceneFile, *endPicture), 12.0);

    ProgramRun again = runProgram("configs/mode1-short.cfg", "", frames);
    expectSuccessfulRun(again, frames);
    expectSameFrames(again, run);
}

// A screen shot taken between two frames holds the last finished frame: before update 23, the
// frame of update 22 (frame00023.jpg).
TEST_F(LiveShowRun, theScreenShotIsTheLastFinishedFrame)
{
    constexpr int frames = 25;
    fs::remove(program / "screenShot.jpg");
    StoppingLivePart::shotAtUpdate = 23;
    ProgramRun run = runProgram("configs/mode1-short.cfg", "", frames);
    StoppingLivePart::shotAtUpdate = -1;
    expectSuccessfulRun(run, frames);
    ASSERT_TRUE(fs::is_regular_file(program / "screenShot.jpg"));
    demoConfig.setString("texturePath", String(program.c_str()) + "/");
    Ref<Image> shot(new Image());
    shot->loadJPG("screenShot");
    ASSERT_EQ(shot->width, 512);
    ASSERT_EQ(shot->height, 512);
    Ref<Image> scaled(new Image());
    scaled->create(320, 240);
    scaled->blitScaled(*shot, 0, 0, 320, 240);
    Ref<Image> last = frameAt(run, 22.0 / frameRate), current = frameAt(run, 23.0 / frameRate);
    EXPECT_LT(difference(*scaled, *last), 8.0);
    EXPECT_LT(difference(*scaled, *last), difference(*scaled, *current));
}

} // namespace

namespace {

// The scenes of liveshow.dmo: a new part every 8 s from 0.1 s on, PartSTD4 from 108.1 s; each
// probed 1.5 s after it was chosen, before its controller sweep.
struct SceneProbe {
    const char* part;
    double time;
};
const SceneProbe liveShowScenes[] = {
    {"PartSTD1", 1.6},   {"PartSTD2", 9.6},   {"PartSTD3", 17.6},  {"PartSTD5", 25.6},  {"PartSTD6", 33.6},
    {"PartSTD7", 41.6},  {"PartSTD8", 49.6},  {"PartSTD9", 57.6},  {"PartSTD10", 65.6}, {"PartSTD11", 73.6},
    {"PartSTD12", 81.6}, {"PartSTD4", 110.0},
};

// The whole recording (116 s) as mode1-replay plays it, glow on: every scene, every layer's
// controller sweep at its peak (4 s into its part), the lyrics, the greetings, the end screen.
// The scenes are told apart by their mean difference: two of them are nearly white under the
// glow (PartSTD5 and PartSTD12), so the margin is small.
TEST_F(LiveShowRun, theLiveShowRecordingShowsEverySceneAndLayerTheSameEveryRun)
{
    constexpr int frames = 116 * frameRate + 1;
    ProgramRun run = runProgram("configs/mode1-replay.cfg", "", frames);
    expectSuccessfulRun(run, frames);
    EXPECT_EQ(run.made.parts, partsExpected);
    EXPECT_EQ(run.made.layers, layersExpected);
    EXPECT_TRUE(run.made.glowFilter);

    std::vector<double> times;
    for (const SceneProbe& scene : liveShowScenes) times.push_back(scene.time);
    contactSheet(run, times, "live-show-scenes");
    times.clear();
    for (double t : {4.0, 12.0, 20.0, 28.0, 36.0, 44.0, 52.0, 33.6, 47.0, 60.0, 75.0, 84.0, 86.0, 112.0, 113.0, 115.8})
        times.push_back(t);
    contactSheet(run, times, "live-show-layers");
    contactSheet(run, {1.8, 2.4, 2.8, 3.2, 3.6, 4.0, 4.4, 6.2}, "live-show-dots");

    std::vector<Ref<Image>> scenes;
    for (const SceneProbe& scene : liveShowScenes) {
        scenes.push_back(frameAt(run, scene.time));
        EXPECT_GT(brightness(*scenes.back()), 3.0) << scene.part;
    }
    for (size_t a = 0; a < scenes.size(); ++a)
        for (size_t b = a + 1; b < scenes.size(); ++b)
            EXPECT_GT(difference(*scenes[a], *scenes[b]), 2.5) << liveShowScenes[a].part << " and " << liveShowScenes[b].part;

    // The soft dots (c11 at its peak over PartSTD1) have grown to cover the picture.
    EXPECT_LT(brightness(*frameAt(run, 4.0)), 3.0);
    // The white flash (c12 at its peak over PartSTD2) brightens everything.
    EXPECT_GT(brightness(*frameAt(run, 12.0)), brightness(*frameAt(run, 9.6)) + 40.0);
    // The pixel fade at amount 1 (c13 over PartSTD3) leaves the shrunk picture no size.
    EXPECT_LT(brightness(*frameAt(run, 20.0)), 3.0);
    // The logo (2 x c17 over PartSTD6) is added over the whole screen: where it is bright, so is
    // the picture.
    Ref<Image> logo = samplePicture("quarnoltevorlanx256px", 320, 240);
    EXPECT_GT(brightnessWhereBright(*frameAt(run, 36.0), *logo), brightnessWhereBright(*scenes[4], *logo) + 60.0);
    // The photo wipe (2 - 2 x c10 over PartSTD7) at amount 0 shows the photograph in place, lit
    // by its circling light: its pattern, at another brightness.
    Ref<Image> photo = samplePicture("fotolayer1", 320, 240);
    EXPECT_GT(correlation(*frameAt(run, 44.0), *photo, 0.3f, 0.15f, 0.7f, 0.35f), 0.6);
    EXPECT_LT(correlation(*scenes[5], *photo, 0.3f, 0.15f, 0.7f, 0.35f), 0.3);
    // The end screen covers everything from slot 5's release at 112.1 s on.
    Ref<Image> endPicture = samplePicture("endscreen", 320, 240);
    EXPECT_LT(difference(*frameAt(run, 115.8), *endPicture), 12.0);
    EXPECT_GT(difference(*scenes[11], *endPicture), 12.0);

    ProgramRun again = runProgram("configs/mode1-replay.cfg", "", frames);
    expectSuccessfulRun(again, frames);
    expectSameFrames(again, run);
}

} // namespace

namespace {

// With waitForFader the screen is black, layers and all, until controller 13 first rises (the
// sweep from 1 s); the parts show again once it is back at 0.
TEST_F(LiveShowRun, waitForFaderKeepsTheScreenBlackUntilControllerThirteenFirstRises)
{
    constexpr int frames = 5 * frameRate;
    ProgramRun run = runProgram("configs/mode1-short.cfg", "waitForFader true", frames);
    expectSuccessfulRun(run, frames);
    for (double t : {0.0, 0.4, 0.8}) EXPECT_LT(brightness(*frameAt(run, t)), 0.5) << t;
    EXPECT_GT(brightness(*frameAt(run, 3.6)), 4.0);
    EXPECT_GT(brightness(*frameAt(run, 4.6)), 4.0);
}

// The glow option hands the filter to the parts that take it: PartSTD1 (none) draws the same
// picture with it, PartSTD6 a brighter one.
TEST_F(LiveShowRun, theGlowOptionChangesOnlyThePartsThatTakeTheFilter)
{
    constexpr int frames = 5 * frameRate;
    ProgramRun plain = runProgram("configs/mode1-short.cfg", "", frames);
    ProgramRun glowing = runProgram("configs/mode1-short.cfg", "isGlow true", frames);
    expectSuccessfulRun(glowing, frames);
    EXPECT_TRUE(glowing.made.glowFilter);
    EXPECT_FALSE(plain.made.glowFilter);
    EXPECT_EQ(glowing.files.at("frame00004.jpg"), plain.files.at("frame00004.jpg")) << "PartSTD1 takes no glow";
    // The glow re-render moves PartSTD6's metaballs on, so single frames of the two runs show
    // different shapes: the added glow shows over the part's frames together (about 3 brighter,
    // with the stencil on as with it off).
    double withGlow = 0, without = 0;
    for (double t : {4.2, 4.4, 4.6, 4.8}) {
        withGlow += brightness(*frameAt(glowing, t)) / 4;
        without += brightness(*frameAt(plain, t)) / 4;
    }
    EXPECT_GT(withGlow, without + 1.0);
}

} // namespace

namespace {

struct ScriptedMessage {
    // The main-loop pass, counted from 0, whose read of the port delivers the message; the
    // pass before frame n + 1 reads it, so it first acts in that frame, at demo time n / 5.
    int pass;
    MidiMessage bytes;
};

// A performance of notes and controllers on the fake port: PartSTD2, a flash, PartSTD8 with
// the logo, the greetings paged once, then PartSTD4 and the end screen.
const std::vector<ScriptedMessage>& scriptedPerformance()
{
    static const std::vector<ScriptedMessage> script = {
        {0, {0xB0, 10, 0}},
        {2, {0x90, 50, 100}},
        {4, {0x80, 50, 0}},
        {5, {0xB0, 12, 127}},
        {7, {0xB0, 12, 0}},
        {8, {0x90, 49, 90}},
        {9, {0xB0, 17, 100}},
        // A note-on with velocity 0 releases.
        {10, {0x90, 49, 0}},
        {11, {0x90, 71, 100}},
        {13, {0x90, 72, 100}},
        {14, {0x80, 72, 0}},
        {15, {0x80, 71, 0}},
        {16, {0x90, 53, 100}},
        {18, {0x80, 53, 0}},
        // A clock message: neither a note nor a controller, so it is not recorded.
        {19, {0xF8}},
    };
    return script;
}

TEST_F(LiveShowRun, aLiveRunRecordsItsInputAtItsFramesAndTheReplayDrawsTheSameFrames)
{
    constexpr int frames = 24;
    auto input = std::make_shared<FakeMidiInput>();
    std::shared_ptr<FakeMidiPort> port = input->addPort("scripted keys");
    for (const ScriptedMessage& message : scriptedPerformance()) port->inject(message.bytes, message.pass);
    setMidiInputFactory([input] { return input; });
    fs::remove(program / "data/demo/scripted.dmo");
    ProgramRun live =
        runProgram("configs/mode1-live.cfg", "midiInputPort \"scripted keys\"\ndemoFileName \"scripted\"\n", frames);
    setMidiInputFactory({});
    expectSuccessfulRun(live, frames);
    EXPECT_EQ(port->openCount(), 1);

    // The recording: every note and controller with the demo time of the frame it reached.
    ASSERT_TRUE(fs::is_regular_file(program / "data/demo/scripted.dmo")) << live.log;
    MidiEventList recorded;
    {
        wFile file(String((program / "data/demo/scripted.dmo").string().c_str()), false);
        ASSERT_TRUE(file.isOpen());
        recorded.import(file);
    }
    const auto& script = scriptedPerformance();
    ASSERT_EQ(recorded.getCount(), int(script.size()) - 1);
    for (int i = 0; i < recorded.getCount(); ++i) {
        const MidiEvent& event = recorded.get(i);
        const ScriptedMessage& sent = script[size_t(i)];
        EXPECT_EQ(event.type, sent.bytes[0] == 0xB0 ? MidiEvent::Controller : MidiEvent::Note) << i;
        EXPECT_EQ(event.number, sent.bytes[1]) << i;
        EXPECT_FLOAT_EQ(event.value, sent.bytes[0] == 0x80 ? 0.0f : float(sent.bytes[2])) << i;
        EXPECT_FLOAT_EQ(event.time, float(double(sent.pass) / frameRate)) << i;
    }

    // What the performance showed: PartSTD1, PartSTD2, the flash over it, PartSTD8, and the
    // end screen once slot 5 was released.
    Ref<Image> first = frameAt(live, 0.2), spiral = frameAt(live, 0.8), flash = frameAt(live, 1.2),
               trails = frameAt(live, 1.8), end = frameAt(live, 4.6);
    EXPECT_GT(difference(*first, *spiral), 8.0);
    EXPECT_GT(brightness(*flash), brightness(*spiral) + 20.0);
    EXPECT_GT(difference(*spiral, *trails), 8.0);
    EXPECT_LT(difference(*end, *samplePicture("endscreen", 320, 240)), 12.0);

    std::vector<double> times;
    for (int n = 0; n < frames; ++n) times.push_back(double(n) / frameRate);
    contactSheet(live, times, "live-scripted");

    ProgramRun replay = runProgram("configs/mode1-live.cfg", "createMidi false\nsaveDemo false\ndemoFileName \"scripted\"\n", frames);
    expectSuccessfulRun(replay, frames);
    contactSheet(replay, times, "live-scripted-replay");
    expectSameFrames(replay, live);
}

// Through the machine's ALSA sequencer: a virtual output port of this test plays notes that
// the program reads as its MIDI input port, and the live show follows them.
TEST_F(LiveShowRun, aVirtualAlsaPortDrivesTheLiveShow)
{
    if (access("/dev/snd/seq", R_OK | W_OK) != 0)
        GTEST_SKIP() << "no ALSA sequencer here (/dev/snd/seq cannot be opened): the live input through a real port "
                        "is not tried";
    std::unique_ptr<RtMidiOut> out;
    try {
        out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "live-test");
        out->openVirtualPort("keys");
    } catch (const RtMidiError& error) {
        GTEST_SKIP() << "the ALSA sequencer refuses a virtual port: " << error.getMessage();
    }
    constexpr int frames = 30;
    std::atomic<bool> stop = false;
    std::thread player([&] {
        // Slot 3 (PartSTD9) held, then slot 10 (PartSTD12), over and over, until the run ends.
        std::vector<unsigned char> message;
        for (int round = 0; !stop && round < 2000; ++round) {
            unsigned char key = round % 2 ? 58 : 51;
            message = {0x90, key, 100};
            out->sendMessage(&message);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            message = {0x80, key, 0};
            out->sendMessage(&message);
        }
    });
    fs::remove(program / "data/demo/alsa.dmo");
    ProgramRun run = runProgram("configs/mode1-live.cfg", "midiInputPort \"live-test:keys\"\ndemoFileName \"alsa\"\n", frames);
    stop = true;
    player.join();
    expectSuccessfulRun(run, frames);
    EXPECT_NE(run.log.find("using port:live-test:keys"), std::string::npos) << run.log;
    MidiEventList recorded;
    wFile file(String((program / "data/demo/alsa.dmo").string().c_str()), false);
    ASSERT_TRUE(file.isOpen()) << run.log;
    recorded.import(file);
    EXPECT_GT(recorded.getCount(), 0);
}

} // namespace
