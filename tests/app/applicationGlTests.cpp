#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/LoadingScreen.h"
#include "bases/appGlobals.h"
#include "bases/frameStatistics.h"
#include "applicationTestSupport.h"
#include "core/Color.h"
#include "core/diagnostics.h"
#include "core/wFile.h"
#include "io/Image.h"
#include "io/dataPath.h"
#include "host/gfx/RecordingDevice.h"
#include "host/midi/FakeMidiInput.h"
#include "host/process/hostClock.h"
#include "host/window/hostEvents.h"
#include "platform/Midi.h"
#include "platform/SoundSystem.h"
#include "platform/Timer.h"
#include "render/RM_Texture.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"
#include "render/StencilShadow.h"
#include "support/captureLog.h"

namespace {

const auto* keepVideo = ::testing::AddGlobalTestEnvironment(new KeepOffscreenVideo);

// The Application on a recording device in a real (offscreen) window, with the test mode
// registered and the sample show as the program folder.
class ApplicationGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        installHostEventTranslation();
        Timer::reset();
        soundSystem.init();
        quitRequested = false;
        setupOptions = SetupOptions();
        settings.width = 320;
        settings.height = 240;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    void TearDown() override
    {
        delete app;
        application = nullptr;
        direct3D.reset();
        setMidiInputFactory({});
        setSleepHook({});
        fileServices().onOpen = nullptr;
        quitRequested = false;
        Timer::reset();
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    bool start(const std::string& keys)
    {
        configureOnSample("mode " + std::to_string(testModeValue) + " " + keys);
        auto made = std::make_unique<RecordingFactory>(config);
        factory = made.get();
        direct3D = std::move(made);
        app = new Application();
        application = app;
        return app->create(settings);
    }

    // A fresh folder for written files.
    std::string outputFolder()
    {
        folder = std::filesystem::temp_directory_path() / ("show-application-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder.string() + "/";
    }

    static void pushKey(SDL_Keycode key, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }

    CaptureLog log;
    ModeProbe probe;
    RegisteredTestMode registered{probe};
    RecordingConfig config;
    RecordingFactory* factory = nullptr;
    StartupSettings settings;
    Application* app = nullptr;
    std::filesystem::path folder;
};

// Width and height from a JPEG file's frame header; 0 by 0 without one.
std::pair<int, int> jpegSize(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string b(std::istreambuf_iterator<char>(in), {});
    auto byte = [&](size_t i) { return int(static_cast<unsigned char>(b[i])); };
    for (size_t i = 2; i + 9 < b.size();) {
        if (byte(i) != 0xFF) break;
        int marker = byte(i + 1);
        if (marker >= 0xC0 && marker <= 0xC2) return {byte(i + 7) << 8 | byte(i + 8), byte(i + 5) << 8 | byte(i + 6)};
        i += 2 + size_t(byte(i + 2) << 8 | byte(i + 3));
    }
    return {0, 0};
}

TEST_F(ApplicationGl, StartsTheModeInOrderAndRunsItsFrames)
{
    settings.glow = true;
    ASSERT_TRUE(start("renderOut false"));
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"constructed", "init", "setGlow 1", "preload"}));
    EXPECT_EQ(MainPart::getCurrent(), app->getMode());
    EXPECT_EQ(rmTexture.getRenderer(), app->getRenderer());
    EXPECT_TRUE(app->isRunning());
    EXPECT_FALSE(app->isInitialising());

    // The default view: the perspective frustum and a camera 5 units back.
    Renderer* renderer = app->getRenderer();
    Projection p = renderer->getProjection();
    EXPECT_FLOAT_EQ(p.left, -0.15f);
    EXPECT_FLOAT_EQ(p.top, 0.15f);
    EXPECT_FLOAT_EQ(p.nearZ, 0.25f);
    EXPECT_FLOAT_EQ(p.farZ, 5500.0f);
    EXPECT_FALSE(p.orthographic);
    EXPECT_FLOAT_EQ(renderer->getViewTransform().m43, -5.0f);

    // The shown window activates the application; then each tick feeds the replay port's MIDI
    // values and runs one frame.
    app->pumpMessages();
    ASSERT_TRUE(app->isActive());
    probe.calls.clear();
    int presents = factory->device()->presentCount();
    app->tick();
    app->tick();
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"render 1", "render 1"}));
    EXPECT_EQ(probe.steps.size(), 2u);
    EXPECT_EQ(probe.controllerCalls, 2 * 255);
    EXPECT_EQ(probe.keyCalls, 2 * 50);
    EXPECT_EQ(factory->device()->presentCount(), presents + 2);
    EXPECT_EQ(app->getFrameCount(), 2);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(ApplicationGl, NoRenderClearsInsteadOfDrawingTheMode)
{
    ASSERT_TRUE(start("renderOut false noRender true"));
    probe.calls.clear();
    size_t mark = factory->device()->mark();
    app->frame();
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_EQ(probe.steps.size(), 1u);
    EXPECT_FALSE(factory->device()->callsSince(mark).empty());
    bool cleared = false;
    for (const GfxCall& c : factory->device()->callsSince(mark)) cleared |= c.name == "clear";
    EXPECT_TRUE(cleared);
}

// The whole contents of a file; empty when there is none.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Render-out as it is written without the writer's thread and without kept pictures: the
// picture read back from the frame scaled into a new one (w x h; 0 keeps the size) and saved at
// once, as name.jpg.
void saveAsRenderOut(const Image& picture, int w, int h, int quality, const std::string& name)
{
    Ref<Image> scaled(new Image());
    scaled->create(w > 0 ? w : picture.getWidth(), h > 0 ? h : picture.getHeight());
    scaled->blitScaled(picture, 0, 0, scaled->getWidth(), scaled->getHeight());
    scaled->saveJPG(name.c_str(), quality);
}

// Each frame is cleared to a colour of its own, so that a frame written under another
// frame's number shows.
void clearToFrameColour(ModeProbe& probe, Application*& app)
{
    probe.onRender = [&probe, &app] {
        int n = int(probe.steps.size());
        app->getRenderer()->clear(3, Color(float(n % 7) / 6.0f, float(n % 3) / 2.0f, float(n % 11) / 10.0f, 1.0f), 0, 1.0f);
    };
}

TEST_F(ApplicationGl, RenderOutWritesNumberedFramesAtFixedTimes)
{
    std::string out = outputFolder();
    clearToFrameColour(probe, app);
    ASSERT_TRUE(start("renderOut true frameRate 25 renderOutX 64 renderOutY 48 jpegQuality 80 jpegPrefix \"" + out +
                      "shot\""));
    app->pumpMessages();
    std::vector<Ref<Image>> pictures;
    for (int i = 1; i <= 26; i++) {
        app->frame();
        pictures.push_back(app->getRenderer()->getTarget()->getImage(0));
    }
    // Frame n shows demo time (n - 1) / 25, exactly, whatever the float clock rounds.
    ASSERT_EQ(probe.times.size(), 26u);
    EXPECT_EQ(probe.times[0], 0.0);
    EXPECT_DOUBLE_EQ(probe.times[1], 0.04);
    EXPECT_EQ(probe.times[25], 1.0);
    EXPECT_EQ(probe.steps[0], 0.0);
    EXPECT_NEAR(probe.steps[1], 0.04, 1e-6);
    EXPECT_FALSE(log.quit()) << log.joined();

    // Escape right after the last frame: every frame is on disk once the program has ended, each
    // under its own number and byte for byte what writing it at once gives.
    pushKey(SDLK_ESCAPE, true);
    app->pumpMessages();
    EXPECT_TRUE(log.quit());
    delete app;
    app = nullptr;
    EXPECT_FALSE(std::filesystem::exists(out + "shot00027.jpg"));
    EXPECT_EQ(jpegSize(out + "shot00003.jpg"), std::make_pair(64, 48));
    for (int i = 1; i <= 26; i++) {
        std::string expected = out + "expected" + std::to_string(i);
        saveAsRenderOut(*pictures[size_t(i - 1)], 64, 48, 80, expected);
        std::string written = fileBytes(std::string(renderOutFileName((out + "shot").c_str(), i).getText()) + ".jpg");
        EXPECT_FALSE(written.empty()) << i;
        EXPECT_TRUE(written == fileBytes(expected + ".jpg")) << i;
    }
    EXPECT_NE(fileBytes(out + "expected1.jpg"), fileBytes(out + "expected2.jpg"));
}

// A device reset between frames (a window of another size): frames that keep the picture's size
// follow the new back buffer, frames of a set size keep it, and each shows its own picture.
TEST_F(ApplicationGl, RenderOutFollowsAResize)
{
    struct Case {
        int w, h;
        std::pair<int, int> before, after;
    };
    const Case cases[] = {
        {0, 0, {320, 240}, {160, 120}},
        {64, 48, {64, 48}, {64, 48}},
    };
    for (const Case& c : cases) {
        std::string size = "renderOutX " + std::to_string(c.w) + " renderOutY " + std::to_string(c.h);
        SCOPED_TRACE(size);
        std::string out = outputFolder();
        clearToFrameColour(probe, app);
        ASSERT_TRUE(start("renderOut true frameRate 25 jpegQuality 90 " + size + " jpegPrefix \"" + out + "f\""));
        std::vector<Ref<Image>> pictures;
        for (int i = 1; i <= 4; i++) {
            if (i == 3) app->getRenderer()->resize(160, 120);
            app->frame();
            pictures.push_back(app->getRenderer()->getTarget()->getImage(0));
        }
        delete app;
        app = nullptr;
        EXPECT_EQ(jpegSize(out + "f00002.jpg"), c.before);
        EXPECT_EQ(jpegSize(out + "f00003.jpg"), c.after);
        for (int i = 1; i <= 4; i++) {
            std::string expected = out + "expected" + std::to_string(i);
            saveAsRenderOut(*pictures[size_t(i - 1)], c.w, c.h, 90, expected);
            EXPECT_TRUE(fileBytes(out + "f0000" + std::to_string(i) + ".jpg") == fileBytes(expected + ".jpg")) << i;
        }
        EXPECT_FALSE(log.quit()) << log.joined();
        log.clear();
    }
}

// A frame that cannot be written is reported as the JPEG writer reports it, once a frame, also
// for the last frame, which is written while the program ends.
TEST_F(ApplicationGl, RenderOutReportsFramesItCannotWrite)
{
    std::string out = outputFolder();
    ASSERT_TRUE(start("renderOut true frameRate 25 renderOutX 64 renderOutY 48 jpegPrefix \"" + out + "missing/f\""));
    app->frame();
    app->frame();
    delete app;
    app = nullptr;
    EXPECT_EQ(log.count("Can't open " + out + "missing/f0000"), 2) << log.joined();
    EXPECT_TRUE(log.quit());
}

// Settings render-out cannot use as they stand: no frame rate switches it off, no size keeps
// the picture's own.
TEST_F(ApplicationGl, RenderOutWithoutFrameRateOrSize)
{
    struct Case {
        const char* keys;
        const char* logged;
        int files;
        std::pair<int, int> size;
    };
    const Case cases[] = {
        {"frameRate 0 renderOutX 64 renderOutY 48", "frameRate must be above 0, render-out is switched off", 0, {}},
        {"frameRate 25 renderOutX 0 renderOutY 48", "renderOutX or renderOutY not above 0", 2, {320, 240}},
        {"frameRate 25 renderOutX 64 renderOutY -5", "renderOutX or renderOutY not above 0", 2, {320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        std::string out = outputFolder();
        ASSERT_TRUE(start(std::string("renderOut true ") + c.keys + " jpegPrefix \"" + out + "f\""));
        app->frame();
        app->frame();
        EXPECT_EQ(log.count(c.logged), 1);
        EXPECT_EQ(app->isRenderOut(), c.files > 0);
        delete app;
        app = nullptr;
        int files = 0;
        for (auto& entry : std::filesystem::directory_iterator(out)) files += entry.is_regular_file();
        EXPECT_EQ(files, c.files);
        if (c.files) {
            EXPECT_EQ(jpegSize(out + "f00002.jpg"), c.size);
        }
        EXPECT_FALSE(log.quit()) << log.joined();
        log.clear();
    }
}

TEST_F(ApplicationGl, NoDeviceMeansNoModeAndAQuietEnd)
{
    config.failingBehaviours = {Behaviour::HardwareVertexProcessing | Behaviour::PureDevice,
                                Behaviour::HardwareVertexProcessing, Behaviour::MixedVertexProcessing,
                                Behaviour::SoftwareVertexProcessing};
    EXPECT_FALSE(start("renderOut false"));
    EXPECT_TRUE(log.contains("Couldn't create Direct3D-Device"));
    EXPECT_TRUE(log.quit());
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_EQ(app->getRenderer(), nullptr);
    app->pumpMessages();
    app->tick();
    EXPECT_FALSE(app->isRunning());
}

TEST_F(ApplicationGl, ModeWithoutAClassGivesTheMessageAndEnds)
{
    struct Case {
        int mode;
        const char* message;
    };
    const Case cases[] = {
        {3, "Application::init - unknown mode:3"},
        {0, "Application::init - unknown mode:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        configureOnSample("mode " + std::to_string(c.mode) + " renderOut false");
        direct3D = std::make_unique<RecordingFactory>(config);
        app = new Application();
        application = app;
        ASSERT_TRUE(app->create(settings));
        EXPECT_EQ(app->getMode(), nullptr);
        EXPECT_EQ(log.count(c.message), 1) << log.joined();
        EXPECT_TRUE(log.quit());
        app->pumpMessages();
        app->tick();
        app->frame();
        EXPECT_FALSE(app->isRunning());
        delete app;
        app = nullptr;
        log.clear();
    }
}

TEST_F(ApplicationGl, WindowEventsReachTheMode)
{
    ASSERT_TRUE(start("renderOut false"));
    app->pumpMessages();
    ASSERT_EQ(app->getClientWidth(), 320);
    pushKey(SDLK_a, true);
    pushKey(SDLK_a, false);
    pushKey(SDLK_LEFT, true);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 80;
    e.motion.y = 180;
    SDL_PushEvent(&e);
    for (Uint8 button : {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT}) {
        for (bool down : {true, false}) {
            SDL_Event b{};
            b.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            b.button.button = button;
            SDL_PushEvent(&b);
        }
    }
    app->pumpMessages();
    EXPECT_EQ(probe.input, (std::vector<std::string>{"key 65 0", "screenShot", "key 65 1", "key 37 0",
                                                      "mouse 0.250 0.750", "left 0", "left 1", "middle 0",
                                                      "middle 1", "right 0", "right 1"}));
    EXPECT_FALSE(log.quit());

    // Escape reaches the mode first, then quits; the next pump ends the run.
    probe.input.clear();
    pushKey(SDLK_ESCAPE, true);
    app->pumpMessages();
    EXPECT_EQ(probe.input, (std::vector<std::string>{"key 27 0"}));
    EXPECT_TRUE(log.quit());
    EXPECT_FALSE(app->isRunning());
}

// While the mode loads, its input waits; the window is still resized, and Escape still quits.
TEST_F(ApplicationGl, InputIsHeldBackWhileTheModeLoads)
{
    probe.onInit = [this] {
        pushKey(SDLK_a, true);
        pushKey(SDLK_F11, true);
        pushKey(SDLK_F11, false);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        SDL_PushEvent(&e);
        SDL_SetWindowSize(application->getWindow().sdlWindow(), 200, 100);
        application->dispatchWaitingMessages();
        EXPECT_TRUE(application->isInitialising());
        EXPECT_FALSE(log.quit());
        pushKey(SDLK_ESCAPE, true);
        application->dispatchWaitingMessages();
    };
    ASSERT_TRUE(start("renderOut false"));
    EXPECT_TRUE(probe.input.empty());
    EXPECT_FALSE(app->getRenderer()->isFullScreen());
    EXPECT_EQ(app->getClientWidth(), 200);
    EXPECT_EQ(app->getRenderer()->getDisplaySettings()->width, 200);
    EXPECT_TRUE(log.quit());
    // The quit was taken while loading: the main loop does not start.
    EXPECT_FALSE(app->isRunning());
}

TEST_F(ApplicationGl, ShadowRendererOnlyWithAStencilBuffer)
{
    for (bool stencil : {true, false}) {
        SCOPED_TRACE(stencil);
        settings.stencil = stencil;
        ASSERT_TRUE(start("renderOut false stencilShadows true"));
        EXPECT_EQ(stencilShadow.isEmpty(), !stencil);
        EXPECT_EQ(log.count("stencilShadows needs a stencil buffer"), stencil ? 0 : 1);
        app->frame();
        delete app;
        app = nullptr;
        log.clear();
    }
}

// A file opened by an event handler inside a loading-screen frame draws no frame of its own,
// and finishing the screen from there leaves the frame that runs intact.
TEST_F(ApplicationGl, FileOpenedInsideALoadingFrameDrawsNone)
{
    installLoadingScreenStep();
    probe.onUpdate = [this] {
        createLoadingScreen(application->getRenderer());
        pushKey(SDLK_SPACE, true);
        wFile outer(baseDirectory + "demo.cfg", false);
    };
    probe.onKey = [](int) {
        wFile inner(baseDirectory + "demo.cfg", false);
        finishLoadingScreen();
    };
    ASSERT_TRUE(start("renderOut false fileCount 10"));
    app->frame();
    EXPECT_EQ(probe.input, (std::vector<std::string>{"key 32 0"}));
    EXPECT_EQ(log.count("FileCount:1"), 1) << log.joined();
    EXPECT_TRUE(loadingScreen.isEmpty());
}

// The mode goes first, then everything that holds device objects, then the Renderer.
TEST_F(ApplicationGl, ShutdownReleasesTexturesAndShadowsWhileTheDeviceExists)
{
    settings.stencil = true;
    bool deviceAtModeEnd = false;
    int texturesAtModeEnd = 0;
    bool shadowsAtModeEnd = false;
    probe.onInit = [] { rmTexture.getTexture("skyboxgrid"); };
    probe.onDestroy = [&] {
        deviceAtModeEnd = application->getRenderer() && application->getRenderer()->hasDevice();
        texturesAtModeEnd = rmTexture.getEntryCount();
        shadowsAtModeEnd = !stencilShadow.isEmpty();
    };
    ASSERT_TRUE(start("renderOut false stencilShadows true"));
    delete app;
    app = nullptr;
    EXPECT_TRUE(deviceAtModeEnd);
    EXPECT_EQ(texturesAtModeEnd, 1);
    EXPECT_TRUE(shadowsAtModeEnd);
    EXPECT_EQ(rmTexture.getEntryCount(), 0);
    EXPECT_TRUE(stencilShadow.isEmpty());
    EXPECT_EQ(rmTexture.getRenderer(), nullptr);
    EXPECT_FALSE(log.quit()) << log.joined();
}

// The wait for the first note keeps the window responsive: the note ends it, and so does a
// quit, which then starts nothing.
TEST_F(ApplicationGl, SyncWaitEndsWithTheFirstNoteOrAQuit)
{
    for (bool noteComes : {true, false}) {
        SCOPED_TRACE(noteComes);
        auto input = std::make_shared<FakeMidiInput>();
        std::shared_ptr<FakeMidiPort> port = input->addPort("Fake Port");
        if (noteComes) port->inject({0x90, 60, 100}, 5);
        setMidiInputFactory([input] { return input; });
        int sleeps = 0;
        setSleepHook([&](int) {
            if (++sleeps == 20) pushKey(SDLK_ESCAPE, true);
        });
        setupOptions.createMidi = true;
        ASSERT_TRUE(start("renderOut false waitForSyncSignal true midiInputPort \"Fake Port\""));
        ASSERT_NE(app->getMidi()->getPort(0), nullptr);
        if (noteComes) {
            EXPECT_EQ(app->getMidi()->getLastKey(), 60);
            EXPECT_EQ(app->getMidi()->getEvents().getCount(), 1);
            EXPECT_LT(sleeps, 20);
            EXPECT_TRUE(app->isRunning());
        } else {
            EXPECT_EQ(sleeps, 20);
            EXPECT_EQ(app->getMidi()->getEvents().getCount(), 0);
            EXPECT_FALSE(app->isRunning());
        }
        delete app;
        app = nullptr;
        setSleepHook({});
        log.clear();
    }
}

} // namespace
