#pragma once

// The program run end to end as a user starts it, headless, on a copy of the sample show in a
// folder of its own (the working directory), with one of the sample configurations: WinMain
// with render-out writing every frame, and window events injected between frames from the
// main loop's pause. A run ends by an injected Escape.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/WinMain.h"
#include "bases/appGlobals.h"
#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "core/wFile.h"
#include "host/process/hostClock.h"
#include "io/Image.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "io/wContainer.h"
#include "support/captureLog.h"
#include "support/offscreenVideo.h"
#include "support/testPicture.h"
#include "tools/sampleTestSupport.h"

struct ShowRun {
    int result = -1;
    bool fatal = false;
    std::string log;
    int frames = 0;
    // Files the program read (with generateContainer), as it named them.
    std::vector<std::string> filesRead;
};

class ShowProgram {
public:
    static constexpr uint32_t randomSeed = 20261215;

    // What the run does after frame n has been drawn (n from 1): push events for frame n + 1.
    using Script = std::function<void(int frame)>;

    explicit ShowProgram(const std::string& name)
    {
        folder = std::filesystem::temp_directory_path() / ("show-" + name + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        for (const auto& entry : std::filesystem::directory_iterator(showSampleFolder)) {
            std::string file = entry.path().filename().string();
            if (file == "out" || entry.path().extension() == ".pkd") continue;
            std::filesystem::copy(entry.path(), folder / file, std::filesystem::copy_options::recursive);
        }
    }
    ~ShowProgram()
    {
        std::filesystem::remove_all(folder);
        setenv("SHOW_PROGRAM_DIR", showSampleFolder, 1);
        initFileIO();
        containerInUse = false;
        recordOpenedFiles = false;
        demoConfig.clear();
    }

    // Runs the program with the keys in front of the sample configuration (configs/<config>),
    // so that they take precedence, and ends it by Escape after the last frame. Frames go to
    // out/frameNNNNN.jpg. A quit before the Escape counts as a fatal report.
    ShowRun run(const std::string& config, const std::string& keys, int lastFrame, const Script& script)
    {
        std::filesystem::remove_all(folder / "out");
        std::filesystem::create_directory(folder / "out");
        {
            std::ofstream out(folder / "demo.cfg", std::ios::binary);
            out << keys << "\nrenderOut true\njpegPrefix \"out/frame\"\n" << readSampleFile("configs/" + config);
        }
        setenv("SHOW_PROGRAM_DIR", folder.c_str(), 1);
        std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        dataContainer.clear();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

        ShowRun run;
        int handled = 0;
        bool escaped = false, quitBeforeEscape = false, seeded = false;
        // Only the main loop pauses for 2 ms; the loaders' pauses pass by. At the first of them
        // (the mode's first picture, before it places anything at random) the shared generator
        // gets a fixed seed, so that every run of a configuration draws the same pictures.
        setSleepHook([&](int milliseconds) {
            if (milliseconds != 2 && !seeded) {
                seedRandom(randomSeed);
                seeded = true;
            }
            if (milliseconds != 2 || !application || escaped) return;
            if (quitPosted()) quitBeforeEscape = true;
            int frame = application->getFrameCount();
            if (frame <= handled) return;
            handled = frame;
            if (frame >= lastFrame) {
                pushKey(SDLK_ESCAPE, true);
                escaped = true;
                return;
            }
            if (script) script(frame);
        });
        {
            CaptureLog log;
            run.result = WinMain(nullptr, nullptr, "", 0);
            run.fatal = quitBeforeEscape || !escaped;
            run.log = log.joined();
        }
        setSleepHook({});
        for (int i = 0; i < dataContainer.getCount(); ++i) run.filesRead.push_back(dataContainer.getEntry(i).getName().getText());
        dataContainer.clear();
        quitRequested = false;
        clearQuit();
        fileServices().onOpen = nullptr;
        std::filesystem::current_path(before);
        run.frames = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
            if (entry.path().extension() == ".jpg") run.frames++;
        return run;
    }

    // Frame n of the last run, decoded by the program's own reader; written as a PNG when
    // GFX_TEST_PICTURES names a folder.
    Ref<Image> frame(int number, const std::string& pictureName = "")
    {
        demoConfig.setString("texturePath", String((folder / "out").string().c_str()) + "/");
        Ref<Image> picture(new Image());
        char name[32];
        std::snprintf(name, sizeof name, "frame%05d", number);
        picture->loadJPG(name);
        const char* pictures = std::getenv("GFX_TEST_PICTURES");
        if (pictures && !pictureName.empty() && !picture->isEmpty())
            writePng(std::string(pictures) + "/" + pictureName + ".png", picture->pixels, uint32_t(picture->width),
                     uint32_t(picture->height));
        return picture;
    }

    const std::filesystem::path& getFolder() const { return folder; }

    static void pushKey(SDL_Keycode key, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    // A mouse position in pixels of the window.
    static void pushMouse(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }

private:
    std::filesystem::path folder;
};

// Pixel helpers on decoded frames; x and y are fractions of the picture.
struct Rgb {
    int r, g, b;
    int sum() const { return r + g + b; }
};

inline Rgb pixelAt(const Image& image, float fx, float fy)
{
    uint32_t p = image.pixels[int(fy * float(image.height)) * image.width + int(fx * float(image.width))];
    return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
}

// The mean brightness (sum of the three channels) over a box of the picture.
inline double meanBrightness(const Image& image, float x0, float y0, float x1, float y1)
{
    double sum = 0;
    int n = 0;
    for (int y = int(y0 * float(image.height)); y < int(y1 * float(image.height)); ++y)
        for (int x = int(x0 * float(image.width)); x < int(x1 * float(image.width)); ++x, ++n) {
            uint32_t p = image.pixels[y * image.width + x];
            sum += int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255);
        }
    return n ? sum / n : 0;
}

// The share of pixels of a box whose colour differs from the other picture's by more than the
// tolerance (sum of the channel differences).
inline double changedShare(const Image& a, const Image& b, int tolerance, float x0 = 0, float y0 = 0, float x1 = 1,
                           float y1 = 1)
{
    int changed = 0, n = 0;
    for (int y = int(y0 * float(a.height)); y < int(y1 * float(a.height)); ++y)
        for (int x = int(x0 * float(a.width)); x < int(x1 * float(a.width)); ++x, ++n) {
            uint32_t p = a.pixels[y * a.width + x], q = b.pixels[y * b.width + x];
            int d = 0;
            for (int shift : {0, 8, 16}) d += std::abs(int(p >> shift & 255) - int(q >> shift & 255));
            if (d > tolerance) changed++;
        }
    return n ? double(changed) / n : 0;
}
