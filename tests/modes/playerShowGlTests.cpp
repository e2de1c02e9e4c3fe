// The show player end to end: the real program, headless (SDL's offscreen GL, the dummy
// sound driver), on a copy of the sample show with its short script, writing its frames in
// render-out. The show quits by itself at its end; two runs write the same frames; the German
// script plays too; the authoring revision shows the whole sample show as the released one does.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "core/wFile.h"
#include "io/IniFile.h"
#include "io/Image.h"
#include "io/dataPath.h"
#include "sample/sampleFolder.h"
#include "support/captureLog.h"


namespace {

namespace fs = std::filesystem;

// Ten frames a second over the five seconds of the short script: frame n shows the show time
// (n - 1) / 10.
constexpr int frameRate = 10;
constexpr int expectedFrames = 51;

struct ShowRun {
    int exitCode = -1;
    std::string log;
    std::map<std::string, std::string> files;
};

class PlayerShow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        program = fs::temp_directory_path() / ("show-player-" + std::to_string(getpid()));
        fs::remove_all(program);
        fs::create_directories(program);
        for (const auto& entry : fs::directory_iterator(showSampleFolder)) {
            std::string name = entry.path().filename().string();
            if (name == "out" || entry.path().extension() == ".pkd") continue;
            fs::copy(entry.path(), program / name, fs::copy_options::recursive);
        }
        english = new ShowRun(run("mode8-short"));
    }
    static void TearDownTestSuite()
    {
        delete english;
        english = nullptr;
        fs::remove_all(program);
    }

    // The program started as a user starts it: in its folder, with the configuration as
    // demo.cfg (the frame rate in front, so that it wins over the configuration's own).
    static ShowRun run(const std::string& configuration, const std::string& keys = "")
    {
        fs::remove_all(program / "out");
        fs::create_directory(program / "out");
        {
            std::ifstream in(program / "configs" / (configuration + ".cfg"), std::ios::binary);
            std::ofstream config(program / "demo.cfg", std::ios::binary);
            config << keys << "\nframeRate " << frameRate << "\n" << in.rdbuf();
        }
        std::string logPath = (program / "log.txt").string();
        std::string folder = program.string() + "/";
        std::string command = "cd '" + program.string() + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SHOW_PROGRAM_DIR='" +
                              folder + "' '" + SHOW_EXECUTABLE + "' > '" + logPath + "' 2>&1";
        ShowRun result;
        int status = std::system(command.c_str());
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream log(logPath, std::ios::binary);
        result.log.assign(std::istreambuf_iterator<char>(log), {});
        for (const auto& entry : fs::directory_iterator(program / "out")) {
            std::ifstream in(entry.path(), std::ios::binary);
            result.files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
        }
        return result;
    }

    // A frame of the last run, decoded by the program's own JPEG reader.
    static Ref<Image> frame(int number)
    {
        setenv("SHOW_PROGRAM_DIR", (program.string() + "/").c_str(), 1);
        initFileIO();
        containerInUse = false;
        recordOpenedFiles = false;
        demoConfig.setString("texturePath", String((program / "out").string().c_str()) + "/");
        Ref<Image> picture(new Image());
        char name[32];
        std::snprintf(name, sizeof name, "frame%05d", number);
        picture->loadJPG(name);
        return picture;
    }
    // The frame that shows the show time t.
    static Ref<Image> at(float t) { return frame(int(t * frameRate + 0.5f) + 1); }

    static inline fs::path program;
    static inline ShowRun* english = nullptr;
};

struct Rgb {
    double r = 0, g = 0, b = 0;
    double sum() const { return r + g + b; }
};

// The mean colour of a box of the picture, in fractions of its size.
Rgb mean(const Image& image, float x0, float y0, float x1, float y1)
{
    Rgb m;
    int n = 0;
    for (int y = int(y0 * image.height); y < int(y1 * image.height); ++y)
        for (int x = int(x0 * image.width); x < int(x1 * image.width); ++x, ++n) {
            uint32_t p = image.pixels[y * image.width + x];
            m.r += p >> 16 & 255;
            m.g += p >> 8 & 255;
            m.b += p & 255;
        }
    if (n) m.r /= n, m.g /= n, m.b /= n;
    return m;
}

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

// Where a picture's bright parts (grey above 64) are: their share of the picture, their middle
// in fractions of its size, and the brightest grey on its outermost pixels.
struct Content {
    double share = 0, x = 0.5, y = 0.5;
    int brightestOnEdge = 0;
};

Content brightContent(const Image& image)
{
    Content c;
    double sumX = 0, sumY = 0;
    int bright = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.pixels[y * image.width + x];
            int grey = (int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255)) / 3;
            if (x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1)
                c.brightestOnEdge = std::max(c.brightestOnEdge, grey);
            if (grey <= 64) continue;
            ++bright;
            sumX += x + 0.5;
            sumY += y + 0.5;
        }
    c.share = double(bright) / (image.width * image.height);
    if (bright) c.x = sumX / bright / image.width, c.y = sumY / bright / image.height;
    return c;
}

void expectCleanRun(const ShowRun& run)
{
    EXPECT_EQ(run.exitCode, 0) << run.log;
    EXPECT_EQ(run.files.size(), size_t(expectedFrames)) << run.log;
    for (const char* bad : {"not found", "Could not", "PlayerPart::", "DisplayMatrix::", "fatal", "ERROR"})
        EXPECT_EQ(run.log.find(bad), std::string::npos) << bad << "\n" << run.log;
}

// The show plays to its end and quits by itself; its frames show what the script draws; it
// repeats frame for frame, and plays in German.
TEST_F(PlayerShow, theShortShowPlaysRepeatsAndPlaysInGerman)
{
    expectCleanRun(*english);
    ASSERT_TRUE(english->files.count("frame00001.jpg"));

    // 1.0 s: the title card over the whole picture (a sunset: warm, bright sky), the text in
    // white at the top left.
    Ref<Image> title = at(1.0f);
    ASSERT_EQ(title->getWidth(), 320);
    Rgb sky = mean(*title, 0.6f, 0.35f, 0.8f, 0.5f);
    EXPECT_GT(sky.r, 120) << sky.r;
    EXPECT_GT(sky.r, sky.b) << sky.b;
    EXPECT_GT(brightest(*title, 0, 0, 0.25f, 0.05f), 200);
    EXPECT_LT(brightest(*title, 0, 0.06f, 0.25f, 0.1f), 200);

    // 1.8 s: the room through its own camera: its tiled floor fills the lower half, the sky
    // above its low walls is dark.
    Ref<Image> room = at(1.8f);
    Rgb floor = mean(*room, 0.3f, 0.7f, 0.7f, 0.95f);
    EXPECT_GT(floor.sum(), 150) << floor.sum();
    EXPECT_LT(mean(*room, 0, 0, 1, 0.1f).sum(), 120);

    // 2.5 s: the logo in front, top right: orange, over the dark sky.
    Rgb logo = mean(*at(2.5f), 0.78f, 0.12f, 0.87f, 0.22f);
    EXPECT_GT(logo.r, 150) << logo.r;
    EXPECT_GT(logo.r, logo.b + 60) << logo.b;
    EXPECT_LT(mean(*at(3.7f), 0.78f, 0.12f, 0.87f, 0.22f).r, 60);

    // 3.3 s: the picture multiplied by (1, 0.2, 0.2): the floor turns red.
    Rgb red = mean(*at(3.3f), 0.3f, 0.7f, 0.7f, 0.95f);
    EXPECT_GT(red.r, 2.5 * red.g) << red.r << " " << red.g;
    Rgb plain = mean(*at(3.7f), 0.3f, 0.7f, 0.7f, 0.95f);
    EXPECT_LT(plain.r, 1.6 * plain.g);

    // 4.1 s: the fader near its end darkens the whole picture to under half.
    Rgb faded = mean(*at(4.1f), 0, 0, 1, 1);
    Rgb before = mean(*at(3.7f), 0, 0, 1, 1);
    EXPECT_LT(faded.sum(), 0.5 * before.sum()) << faded.sum() << " " << before.sum();

    // Render-out depends on the frame count only: a second run writes the same files. The German
    // script plays with its translated title card and its own text. (One test, so that the
    // program runs three times in all.)
    ShowRun again = run("mode8-short");
    expectCleanRun(again);
    ASSERT_EQ(again.files.size(), english->files.size());
    for (const auto& [name, bytes] : english->files) {
        auto found = again.files.find(name);
        ASSERT_NE(found, again.files.end()) << name;
        EXPECT_TRUE(found->second == bytes) << name << " differs";
    }

    ShowRun german = run("mode8-short", "isGerman true");
    expectCleanRun(german);
    const std::string titled = "frame00011.jpg", later = "frame00020.jpg";
    ASSERT_TRUE(german.files.count(titled));
    EXPECT_FALSE(german.files[titled] == english->files[titled]);
    // From 1.5 s on, without title and text, both show the same room.
    EXPECT_TRUE(german.files[later] == english->files[later]);
}

// The authoring revision rebuilds the state at every frame by replaying every command from its
// start; it shows the whole sample show frame for frame as the released revision plays it.
TEST_F(PlayerShow, theAuthoringRevisionShowsTheWholeShowAsItPlays)
{
    const std::string small = "frameRate 4\nrenderOutX 160\nrenderOutY 120\nscreenWidth 160\nscreenHeight 120\n";
    ShowRun played = run("mode8-renderout", small + "revision 1\n");
    ShowRun sought = run("mode8-renderout", small + "revision 2\n");
    EXPECT_EQ(played.exitCode, 0) << played.log;
    EXPECT_EQ(sought.exitCode, 0) << sought.log;
    EXPECT_EQ(played.files.size(), size_t(64 * 4 + 1)) << played.log;
    ASSERT_EQ(sought.files.size(), played.files.size()) << sought.log;
    std::string differing;
    for (const auto& [name, bytes] : played.files)
        if (sought.files[name] != bytes) differing += " " + name;
    EXPECT_EQ(differing, "");

    // The effects of 30-57 s are seen whole and lit: a quarter, a half and three quarters into
    // each effect's second the effect shows bright parts, and one seen whole leaves the frame's
    // edge dark and lies about the middle of it. The water shows the room, which fills the
    // picture. (The frames are the authoring revision's, the last run's; frame n shows the show
    // time (n - 1) / 4.)
    struct Probe {
        const char* effect;
        int second;
        double brightShare;
        bool whole;
    };
    const Probe probes[] = {
        {"lattice", 30, 0.015, true},  {"torus knot", 31, 0.05, true},  {"metaballs", 34, 0.02, true},
        {"banner", 45, 0.05, true},   {"flags", 46, 0.001, true},      {"plant", 48, 0.02, true},
        {"spirals", 51, 0.05, true},  {"reflecting water", 54, 0.05, false}, {"swarm", 56, 0.008, true},
    };
    for (const Probe& probe : probes)
        for (int quarter = 1; quarter <= 3; ++quarter) {
            Ref<Image> picture = frame(probe.second * 4 + quarter + 1);
            ASSERT_FALSE(picture->isEmpty()) << probe.effect;
            const Content content = brightContent(*picture);
            const std::string at = std::string(probe.effect) + " at " + std::to_string(probe.second) + "." +
                                   std::to_string(25 * quarter) + " s";
            EXPECT_GT(content.share, probe.brightShare) << at;
            if (!probe.whole) continue;
            EXPECT_LT(content.brightestOnEdge, 64) << at;
            EXPECT_NEAR(content.x, 0.5, 0.2) << at;
            EXPECT_NEAR(content.y, 0.5, 0.2) << at;
        }
}

} // namespace
