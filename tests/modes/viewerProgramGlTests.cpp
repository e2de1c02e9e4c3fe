// The object viewer and the scene viewer run as a user runs them, headless: WinMain with
// fastStart and render-out on a copy of the sample show, started in that folder with one of the
// sample configurations. The scene viewer ends at its script's end; the object viewer, which
// never ends by itself, gets its keys, mouse and finally Escape as window events.

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/MainPart.h"
#include "app/WinMain.h"
#include "app/appGlobals.h"
#include "app/modeFactory.h"
#include "core/diagnostics.h"
#include "core/wFile.h"
#include "io/Image.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "io/wContainer.h"
#include "core/mathHelpers.h"
#include "modes/SceneViewerPart.h"
#include "modes/ViewerPart.h"
#include "support/captureLog.h"
#include "support/offscreenVideo.h"
#include "tools/sampleTestSupport.h"

namespace {

namespace fs = std::filesystem;

const auto* keepVideo = ::testing::AddGlobalTestEnvironment(new KeepOffscreenVideo);

constexpr int frameRate = 5;
constexpr double frameStep = 1.0 / frameRate;

void pushKey(SDL_Keycode key, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

void tapKey(SDL_Keycode key)
{
    pushKey(key, true);
    pushKey(key, false);
}

// Mouse positions in pixels of the 320 x 240 window of the runs.
void pushMouse(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void pushButton(Uint8 button, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    SDL_PushEvent(&e);
}

// What the object viewer was at the end of each frame's update.
struct ViewerFrame {
    double time;
    float objectYaw;
};

// The object viewer itself; after the update of frame n it posts the window events scheduled
// for n, which the main loop hands to the mode before the next frame.
class EventScriptedViewer : public ViewerPart {
public:
    explicit EventScriptedViewer(Renderer* renderer) : ViewerPart(renderer) {}

    static inline std::map<int, std::function<void()>> schedule;
    static inline std::vector<ViewerFrame> frames;

    void update(double seconds) override
    {
        ViewerPart::update(seconds);
        frames.push_back({getTime(), getMouse().objectYaw});
        auto events = schedule.find(int(frames.size()));
        if (events != schedule.end()) events->second();
    }
};

struct ProgramRun {
    int result = -1;
    std::string log;
    std::map<std::string, std::string> files;
    std::vector<ViewerFrame> viewerFrames;
};

class ViewerProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        program = fs::temp_directory_path() / ("show-viewers-" + std::to_string(getpid()));
        fs::remove_all(program);
        fs::create_directories(program);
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

    // One run of a sample configuration, rendered out at five frames a second into out/ from
    // a 320 x 240 window; the object viewer runs with the scheduled events when scripted is set,
    // the scene viewer with the shared generator seeded at its construction when seeded is set.
    // Keys given come first in the configuration and so take the place of its own.
    static ProgramRun runProgram(const std::string& configuration, bool scripted, bool seeded = false,
                                 const std::string& keys = "")
    {
        fs::remove_all(program / "out");
        fs::create_directory(program / "out");
        fs::remove(program / "screenShot.jpg");
        {
            std::ofstream config(program / "demo.cfg", std::ios::binary);
            config << keys << "\nframeRate " << frameRate << "\nrenderOut true\nrenderOutX 320\nrenderOutY 240\n"
                   << "screenWidth 320\nscreenHeight 240\n"
                   << "jpegPrefix \"out/frame\"\n"
                   << readSampleFile("configs/" + configuration + ".cfg");
        }
        setenv("SHOW_PROGRAM_DIR", program.c_str(), 1);
        fs::path before = fs::current_path();
        fs::current_path(program);
        dataContainer.clear();
        ViewerControls::resetMark();
        EventScriptedViewer::frames.clear();
        if (scripted) registerMode(2, [](Renderer* renderer) { return new EventScriptedViewer(renderer); });
        if (seeded) {
            registerMode(6, [](Renderer* renderer) {
                seedRandom(2026);
                return new SceneViewerPart(renderer);
            });
        }

        ProgramRun run;
        {
            CaptureLog log;
            run.result = WinMain(nullptr, nullptr, "", 0);
            run.log = log.joined();
        }
        registerMode(2, {});
        registerMode(6, {});
        quitRequested = false;
        clearQuit();
        fs::current_path(before);
        run.viewerFrames = EventScriptedViewer::frames;
        for (const auto& entry : fs::directory_iterator(program / "out")) {
            std::ifstream in(entry.path(), std::ios::binary);
            run.files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return run;
    }

    // A picture of the program folder decoded by the program's own JPEG reader.
    static Ref<Image> picture(const std::string& name, const fs::path& folder = program)
    {
        demoConfig.setString("texturePath", String(folder.string().c_str()) + "/");
        Ref<Image> image(new Image());
        image->loadJPG(name.c_str());
        return image;
    }
    static Ref<Image> frame(int number)
    {
        char name[32];
        std::snprintf(name, sizeof name, "frame%05d", number);
        return picture(name, program / "out");
    }

    static fs::path program;
};

fs::path ViewerProgram::program;

struct Rgb {
    int r, g, b;
};

Rgb at(const Image& image, float fx, float fy)
{
    uint32_t p = image.pixels[int(fy * image.height) * image.width + int(fx * image.width)];
    return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
}

bool near(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// The share of a box's pixels (fractions of the picture) whose colour passes the test.
template <class Test>
double share(const Image& image, float x0, float y0, float x1, float y1, Test test)
{
    int n = 0, all = 0;
    for (int y = int(y0 * image.height); y < int(y1 * image.height); ++y)
        for (int x = int(x0 * image.width); x < int(x1 * image.width); ++x, ++all) {
            uint32_t p = image.pixels[y * image.width + x];
            if (test(Rgb{int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)})) ++n;
        }
    return all ? double(n) / all : 0;
}

// The mean channel difference of two pictures of any sizes, sampled on a grid of fractions.
double meanDifference(const Image& a, const Image& b)
{
    double sum = 0;
    int n = 0;
    for (int gy = 0; gy < 40; ++gy)
        for (int gx = 0; gx < 40; ++gx, ++n) {
            Rgb p = at(a, (gx + 0.5f) / 40, (gy + 0.5f) / 40), q = at(b, (gx + 0.5f) / 40, (gy + 0.5f) / 40);
            sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
        }
    return sum / n / 3;
}

const Rgb viewerFog{187, 169, 24};

void expectCleanRun(const ProgramRun& run)
{
    EXPECT_EQ(run.result, 0);
    for (const char* trouble : {"not found", "unknow", "not in container", "failed", "Could not"})
        EXPECT_EQ(run.log.find(trouble), std::string::npos) << trouble << "\n" << run.log;
    EXPECT_EQ(application, nullptr);
}

// The object viewer through the scene's first camera: B marks, the right button turns the
// object, A restarts and writes the screen shot of the frame last shown, C jumps back to the
// mark, Escape ends the run.
TEST_F(ViewerProgram, objectViewerTakesKeysMouseAndEscape)
{
    EventScriptedViewer::schedule = {
        {2, [] { tapKey(SDLK_b); }},
        {3, [] {
             pushMouse(160, 120);
             pushButton(SDL_BUTTON_RIGHT, true);
         }},
        {4, [] { pushMouse(200, 120); }},
        {5, [] { pushButton(SDL_BUTTON_RIGHT, false); }},
        {7, [] { tapKey(SDLK_a); }},
        {9, [] { tapKey(SDLK_c); }},
        {10, [] { pushKey(SDLK_ESCAPE, true); }},
    };
    ProgramRun run = runProgram("mode2-viewer", true);
    EventScriptedViewer::schedule.clear();
    expectCleanRun(run);
    // Events posted in an update reach the mode before the next frame; after Escape one more
    // frame runs.
    ASSERT_EQ(run.viewerFrames.size(), 11u) << run.log;
    ASSERT_EQ(run.files.size(), 11u);
    const std::vector<ViewerFrame>& f = run.viewerFrames;
    EXPECT_NEAR(f[6].time - f[5].time, frameStep, 1e-6);
    // A before frame 8 restarts the clock, C before frame 10 jumps back to the mark of B.
    EXPECT_NEAR(f[7].time, frameStep, 1e-6);
    EXPECT_NEAR(f[9].time, f[1].time + frameStep, 1e-6);
    // The right drag: an eighth of the width at mouseScaleX 6.
    EXPECT_NEAR(f[3].objectYaw, 0, 1e-6);
    EXPECT_NEAR(f[5].objectYaw, 6 * 0.125f, 1e-4);
    EXPECT_NEAR(f[9].objectYaw, 6 * 0.125f, 1e-4);

    Ref<Image> first = frame(1), turned = frame(5), shotFrame = frame(7);
    ASSERT_EQ(first->getWidth(), 320);
    ASSERT_EQ(turned->getWidth(), 320);
    ASSERT_EQ(shotFrame->getWidth(), 320);
    for (auto corner : {std::pair{0.02f, 0.98f}, std::pair{0.98f, 0.98f}, std::pair{0.98f, 0.3f}})
        EXPECT_TRUE(near(at(*first, corner.first, corner.second), viewerFog, 12)) << corner.first;
    EXPECT_GT(share(*first, 0.25f, 0.25f, 0.75f, 0.75f, [](Rgb c) { return !near(c, viewerFog, 30); }), 0.1)
        << "the object";
    EXPECT_GT(share(*first, 0, 0, 0.25f, 0.07f, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }), 0)
        << "the status text";
    EXPECT_EQ(share(*first, 0, 0.1f, 0.25f, 0.2f, [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; }), 0);
    EXPECT_GT(meanDifference(*first, *turned), 3) << "the object turned";

    ASSERT_TRUE(fs::is_regular_file(program / "screenShot.jpg"));
    Ref<Image> shot = picture("screenShot");
    ASSERT_EQ(shot->getWidth(), 512);
    EXPECT_EQ(shot->getHeight(), 512);
    EXPECT_LT(meanDifference(*shot, *shotFrame), 6) << "the shot is the frame shown last";
}

// The viewer's other two sample scenes: the VRML import scene and the skinned scene, ended by
// Escape after a few frames.
TEST_F(ViewerProgram, objectViewerShowsTheImportAndSkinnedScenes)
{
    for (const char* configuration : {"mode2-import", "mode2-bones"}) {
        SCOPED_TRACE(configuration);
        EventScriptedViewer::schedule = {{4, [] { pushKey(SDLK_ESCAPE, true); }}};
        ProgramRun run = runProgram(configuration, true);
        EventScriptedViewer::schedule.clear();
        expectCleanRun(run);
        ASSERT_EQ(run.files.size(), 5u) << run.log;
        Ref<Image> first = frame(1), last = frame(4);
        ASSERT_EQ(first->getWidth(), 320);
        ASSERT_EQ(last->getWidth(), 320);
        EXPECT_TRUE(near(at(*first, 0.02f, 0.98f), viewerFog, 12));
        EXPECT_GT(share(*first, 0.1f, 0.1f, 0.9f, 0.9f, [](Rgb c) { return !near(c, viewerFog, 30); }), 0.03)
            << "the scene";
        EXPECT_GT(meanDifference(*first, *last), 0.5) << "the animation runs";
    }
}

// A scene with forty point lights on: the device has eight, and a run of the viewer writes no
// line per frame, only what it writes with any scene (the files it opens).
TEST_F(ViewerProgram, objectViewerWithMoreLightsThanTheDeviceKeepsTheLogShort)
{
    {
        std::ofstream vrml(program / "data" / "vrml" / "fortylights.wrl", std::ios::binary);
        vrml << "#VRML V2.0 utf8\n"
                "DEF Cam Viewpoint { position 0 0 6 orientation 0 0 1 0 fieldOfView 0.8 description \"front\" }\n";
        for (int i = 0; i < 40; ++i)
            vrml << "DEF Lamp" << i << " PointLight { on TRUE intensity 0.5 color 1 0.8 0.6 location "
                 << (i % 8) - 3.5 << " " << (i / 8) - 2 << " 3 radius 100 attenuation 1 0 0 }\n";
        vrml << "DEF Panel Transform { children [ Shape { appearance Appearance { material Material { "
                "diffuseColor 0.8 0.8 0.8 } } geometry IndexedFaceSet { coord Coordinate { point [ -2 -2 0, 2 -2 0, "
                "2 2 0, -2 2 0 ] } coordIndex [ 0 1 2 -1 0 2 3 -1 ] } } ] }\n";
    }
    EventScriptedViewer::schedule = {{25, [] { pushKey(SDLK_ESCAPE, true); }}};
    ProgramRun run = runProgram("mode2-viewer", true, false, "loadedObject \"fortylights\"\nvrmlEveryTime true\n");
    EventScriptedViewer::schedule.clear();
    fs::remove(program / "data" / "vrml" / "fortylights.wrl");
    expectCleanRun(run);
    ASSERT_EQ(run.files.size(), 26u) << run.log;
    EXPECT_EQ(run.log.find("GfxDevice::"), std::string::npos) << run.log;
    EXPECT_LT(std::count(run.log.begin(), run.log.end(), '\n'), 40) << run.log;
    EXPECT_GT(share(*frame(20), 0.3f, 0.3f, 0.7f, 0.7f, [](Rgb c) { return !near(c, viewerFog, 30); }), 0.5)
        << "the lit panel";
}

// The scene viewer plays its script to the end entry at 24 seconds and stops by itself; the
// frames show the cinema bars and the fog colour moving from the cool start to the warm end.
// With the shared generator seeded alike, two runs write the same frames, the wireframe
// flashes included.
TEST_F(ViewerProgram, sceneViewerPlaysItsScriptToTheEnd)
{
    ProgramRun run = runProgram("mode6-scene", false);
    expectCleanRun(run);
    // The end entry is due in frame 120; the quit it posts ends the run within two frames.
    ASSERT_GE(run.files.size(), size_t(24 * frameRate)) << run.log;
    ASSERT_LE(run.files.size(), size_t(24 * frameRate + 2)) << run.log;

    auto black = [](Rgb c) { return c.r < 16 && c.g < 16 && c.b < 16; };
    auto cool = [](Rgb c) { return c.b > c.r + 10; };
    auto warm = [](Rgb c) { return c.r > c.b + 30; };
    Ref<Image> early = frame(5), late = frame(24 * frameRate - 1);
    ASSERT_EQ(early->getWidth(), 320);
    ASSERT_EQ(late->getWidth(), 320);
    for (const Image* p : {early.get(), late.get()}) {
        EXPECT_GT(share(*p, 0, 0.92f, 1, 1, black), 0.95) << "the bottom bar";
        EXPECT_GT(share(*p, 0, 0, 0.2f, 0.08f, black), 0.95) << "the top bar";
        EXPECT_LT(share(*p, 0, 0.12f, 1, 0.88f, black), 0.5) << "the picture between the bars";
    }
    EXPECT_TRUE(near(at(*early, 0.03f, 0.2f), Rgb{51, 64, 77}, 14)) << "the first fog colour";
    EXPECT_GT(share(*early, 0, 0.12f, 1, 0.5f, cool), 0.3);
    EXPECT_GT(share(*late, 0, 0.12f, 1, 0.88f, warm), 0.3) << "the fog colour of the fade at 12 s";

    ProgramRun seeded = runProgram("mode6-scene", false, true);
    ProgramRun again = runProgram("mode6-scene", false, true);
    expectCleanRun(seeded);
    ASSERT_EQ(again.files.size(), seeded.files.size());
    for (const auto& [name, bytes] : seeded.files) EXPECT_TRUE(again.files[name] == bytes) << name << " differs";
}

} // namespace
