// The program run end to end as a user runs it, headless: WinMain with fastStart, the "NoSound"
// driver and SDL's offscreen GL, a mode registered through the factory that loads the first-light
// sample scene through the scene manager, lights and animates it and prints a text, and
// render-out writing its frames. The runs work on a copy of the sample show in a folder of their
// own, with that folder as working directory, as the program is started. Set GFX_TEST_PICTURES
// to a folder to get the frames of the first run.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "app/Application.h"
#include "app/LoadingScreen.h"
#include "app/WinMain.h"
#include "app/modeFactory.h"
#include "applicationTestSupport.h"
#include "bases/MainPart.h"
#include "bases/appGlobals.h"
#include "bases/resourceRenderer.h"
#include "core/Projection.h"
#include "core/wFile.h"
#include "effects/Effect13.h"
#include "io/Image.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "io/wContainer.h"
#include "platform/SoundSystem.h"
#include "render/Renderer.h"
#include "scene/MeshContainer.h"
#include "scene/OneCamera.h"
#include "support/captureLog.h"

namespace {

namespace fs = std::filesystem;

const auto* keepVideo = ::testing::AddGlobalTestEnvironment(new KeepOffscreenVideo);

// Four frames at five a second span 0.6 s of the scene's animation: enough for its box to turn
// visibly.
constexpr int frameCount = 4;
constexpr int frameRate = 5;
const Color background(0.1f, 0.05f, 0.3f, 1);
// The printed text: top left, white, a tenth of the picture high.
constexpr float textX = 0.05f, textY = 0.05f, textSize = 0.1f;

// The first-light mode: the viewer's sample scene through its own first camera, its lights on,
// its time sensors running on the demo time, and a title printed over it. It quits after a
// fixed number of frames, as a harness stops a mode that never ends by itself.
class FirstLightMode : public MainPart {
public:
    explicit FirstLightMode(Renderer* renderer) : MainPart(renderer), renderer(renderer)
    {
        setCurrent();
        setResourceRenderer(renderer);
    }

    // Whether sound was off while the mode loaded (the "NoSound" driver), for the last run.
    static inline bool soundOff = false;

    void init() override
    {
        soundOff = soundSystem.isSoundOff();
        createLoadingScreen(renderer);
        scene = rmObject.getObject("ViewerObject");
        printer = new Effect13(renderer);
        printer->init(true, 0);
        if (scene) scene->startTimeSensors(0);
    }
    void preload() override { finishLoadingScreen(); }
    void setGlow(bool) override {}

    void update(double seconds) override
    {
        time += seconds;
        if (scene) scene->setTime(time);
        if (++frames == frameCount) quitRequested = true;
    }

    void render(Object*, int pass) override
    {
        renderer->clear(3, background, 0, 1.0f);
        if (scene) {
            renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500.0f, false));
            if (Ref<OneCamera> camera = scene->getOneCamera(0)) renderer->setViewTransform(camera->getViewMatrix());
            scene->setLightsOn(true);
            scene->render(Matrix());
            renderer->drawDeferred();
        }
        printer->clear();
        printer->print(textX, textY, "FIRST LIGHT", Color(1, 1, 1, 1), textSize);
        printer->render(nullptr, pass);
    }

    Renderer* getRenderer() override { return renderer; }

private:
    Renderer* renderer;
    Ref<MeshContainer> scene;
    Ref<Effect13> printer;
    double time = 0;
    int frames = 0;
};

struct ProgramRun {
    int result = -1;
    bool soundOff = false;
    bool fatal = false;
    int fileCountLines = 0;
    std::string log;
    // The frame files by name, as written.
    std::map<std::string, std::string> files;
};

// A copy of the sample show (without frames or a container) as the program folder.
class FirstLight : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        program = fs::temp_directory_path() / ("show-firstlight-" + std::to_string(getpid()));
        fs::remove_all(program);
        fs::create_directories(program / "out");
        for (const auto& entry : fs::directory_iterator(showSampleFolder)) {
            std::string name = entry.path().filename().string();
            if (name == "out" || entry.path().extension() == ".pkd") continue;
            fs::copy(entry.path(), program / name, fs::copy_options::recursive);
        }
        reference = new ProgramRun(runProgram(""));
        // The frames as written, for looking at them (and comparing runs) while developing.
        if (const char* folder = std::getenv("GFX_TEST_PICTURES"))
            for (const auto& [name, bytes] : reference->files)
                std::ofstream(fs::path(folder) / ("firstLight-" + name), std::ios::binary) << bytes;
    }
    static void TearDownTestSuite()
    {
        delete reference;
        reference = nullptr;
        fs::remove_all(program);
        // The other tests of this program read the sample show as the program folder.
        setenv("SHOW_PROGRAM_DIR", showSampleFolder, 1);
        initFileIO();
        containerInUse = false;
        recordOpenedFiles = false;
        demoConfig.clear();
    }

    // One run of the program with the keys in front of the sample configuration, started in the
    // program folder with out/ emptied.
    static ProgramRun runProgram(const std::string& keys)
    {
        fs::remove_all(program / "out");
        fs::create_directory(program / "out");
        {
            std::ofstream config(program / "demo.cfg", std::ios::binary);
            config << keys << "\nmode " << testModeValue << "\nfileCount 13\nrenderOut true\nframeRate " << frameRate
                   << "\nrenderOutX 320\nrenderOutY 240\njpegPrefix \"out/frame\"\n"
                   << readSampleFile("demo.cfg");
        }
        setenv("SHOW_PROGRAM_DIR", program.c_str(), 1);
        fs::path before = fs::current_path();
        fs::current_path(program);
        // One container per process: the entries of an earlier run must not carry over.
        dataContainer.clear();
        registerMode(testModeValue, [](Renderer* renderer) { return new FirstLightMode(renderer); });

        ProgramRun run;
        {
            CaptureLog log;
            FirstLightMode::soundOff = false;
            run.result = WinMain(nullptr, nullptr, "", 0);
            run.soundOff = FirstLightMode::soundOff;
            run.fatal = log.quit();
            run.fileCountLines = log.count("FileCount:");
            run.log = log.joined();
        }
        registerMode(testModeValue, {});
        quitRequested = false;
        clearQuit();
        fileServices().onOpen = nullptr;
        fs::current_path(before);
        for (const auto& entry : fs::directory_iterator(program / "out")) {
            std::ifstream in(entry.path(), std::ios::binary);
            run.files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return run;
    }

    // A frame of the last run decoded by the program's own JPEG reader.
    static Ref<Image> frame(int number)
    {
        demoConfig.setString("texturePath", String((program / "out").string().c_str()) + "/");
        Ref<Image> picture(new Image());
        char name[32];
        std::snprintf(name, sizeof name, "frame%05d", number);
        picture->loadJPG(name);
        return picture;
    }

    static fs::path program;
    static ProgramRun* reference;
};

fs::path FirstLight::program;
ProgramRun* FirstLight::reference = nullptr;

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

const Rgb backgroundRgb{int(0.1f * 255 + 0.5f), int(0.05f * 255 + 0.5f), int(0.3f * 255 + 0.5f)};

// The brightest grey level (the smallest of the three channels) in a box of the picture, in
// fractions of its size.
int brightest(const Image& image, float x0, float y0, float x1, float y1)
{
    int best = 0;
    for (int y = int(y0 * image.height); y < int(y1 * image.height); ++y)
        for (int x = int(x0 * image.width); x < int(x1 * image.width); ++x) {
            uint32_t p = image.pixels[y * image.width + x];
            best = std::max(best, std::min({int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)}));
        }
    return best;
}

// The mean difference of the three channels between two pictures over a box.
double meanDifference(const Image& a, const Image& b, float x0, float y0, float x1, float y1)
{
    double sum = 0;
    int n = 0;
    for (int y = int(y0 * a.height); y < int(y1 * a.height); ++y)
        for (int x = int(x0 * a.width); x < int(x1 * a.width); ++x, ++n) {
            uint32_t p = a.pixels[y * a.width + x], q = b.pixels[y * b.width + x];
            for (int shift : {0, 8, 16}) sum += std::abs(int(p >> shift & 255) - int(q >> shift & 255));
        }
    return n ? sum / n : 0;
}

// Where the scene's parts lie in the picture, seen through its first camera.
constexpr float boxX0 = 0.27f, boxY0 = 0.4f, boxX1 = 0.44f, boxY1 = 0.62f;
constexpr float ringX0 = 0.39f, ringY0 = 0.63f, ringX1 = 0.62f, ringY1 = 0.74f;

void expectSuccessfulRun(const ProgramRun& run)
{
    EXPECT_EQ(run.result, 0);
    EXPECT_FALSE(run.fatal) << run.log;
    EXPECT_TRUE(run.soundOff);
    EXPECT_EQ(run.fileCountLines, 1) << run.log;
    EXPECT_FALSE(run.log.find("not found") != std::string::npos) << run.log;
    EXPECT_FALSE(run.log.find("not in container too") != std::string::npos) << run.log;
    EXPECT_EQ(application, nullptr);
}

void expectSameFrames(const ProgramRun& run, const ProgramRun& reference)
{
    ASSERT_EQ(run.files.size(), reference.files.size());
    for (const auto& [name, bytes] : reference.files) {
        auto found = run.files.find(name);
        ASSERT_NE(found, run.files.end()) << name;
        EXPECT_TRUE(found->second == bytes) << name << " differs";
    }
}

// One run: it loads under the loading screen, ends by itself with result 0 and no fatal report,
// and writes one frame per update: the background in the corners, the title top left, the
// sample scene in the middle, lit, with its box turning while the rest stands still.
TEST_F(FirstLight, theSampleSceneIsDrawnLitAnimatedAndTitled)
{
    const ProgramRun& run = *reference;
    expectSuccessfulRun(run);
    ASSERT_EQ(run.files.size(), size_t(frameCount));
    for (int n = 1; n <= frameCount; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "frame%05d.jpg", n);
        EXPECT_TRUE(run.files.count(name)) << name;
    }

    Ref<Image> first = frame(1), last = frame(frameCount);
    ASSERT_EQ(first->getWidth(), 320);
    ASSERT_EQ(first->getHeight(), 240);
    ASSERT_EQ(last->getWidth(), 320);
    for (auto corner : {std::pair{0.02f, 0.98f}, std::pair{0.98f, 0.98f}, std::pair{0.98f, 0.02f}})
        EXPECT_TRUE(near(at(*first, corner.first, corner.second), backgroundRgb, 12)) << corner.first;
    // White letters in the text's box, plain background right below it.
    EXPECT_GT(brightest(*first, textX, textY, textX + 0.3f, textY + textSize), 200);
    EXPECT_LT(brightest(*first, textX, textY + textSize + 0.02f, textX + 0.3f, textY + 2 * textSize), 100);
    // The red ring in front is lit by the scene's lights: ambient light alone leaves it black.
    Rgb ring = at(*first, 0.5f, 0.717f);
    EXPECT_GT(ring.r, 60);
    EXPECT_GT(ring.r, 3 * ring.g / 2);
    EXPECT_GT(ring.r, 3 * ring.b / 2);
    // The textured box shows light and dark checker squares.
    EXPECT_GT(brightest(*first, boxX0, boxY0, boxX1, boxY1), 60);
    EXPECT_FALSE(near(at(*first, 0.36f, 0.5f), backgroundRgb, 20));
    // Its time sensor turns the box; the ring does not move.
    EXPECT_GT(meanDifference(*first, *last, boxX0, boxY0, boxX1, boxY1), 20);
    EXPECT_LT(meanDifference(*first, *last, ringX0, ringY0, ringX1, ringY1), 5);
}

// Render-out depends on the frame count only: a second run writes the same files.
TEST_F(FirstLight, aSecondRunWritesTheSameFrames)
{
    ProgramRun again = runProgram("");
    expectSuccessfulRun(again);
    expectSameFrames(again, *reference);
}

// A run that generates the container draws the same frames and writes sampleshow.pkd; a run
// from that container alone, with the data folders gone, draws them again.
TEST_F(FirstLight, theRunFromAGeneratedContainerDrawsTheSameFrames)
{
    ProgramRun generating = runProgram("generateContainer true");
    expectSuccessfulRun(generating);
    expectSameFrames(generating, *reference);
    ASSERT_TRUE(fs::is_regular_file(program / "sampleshow.pkd"));

    fs::rename(program / "data", program / "data-away");
    ProgramRun fromContainer = runProgram("useContainer true");
    fs::rename(program / "data-away", program / "data");
    expectSuccessfulRun(fromContainer);
    EXPECT_NE(fromContainer.log.find("Name:[data/qln/viewerobject.qln]"), std::string::npos) << fromContainer.log;
    expectSameFrames(fromContainer, *reference);
    fs::remove(program / "sampleshow.pkd");
}

} // namespace
