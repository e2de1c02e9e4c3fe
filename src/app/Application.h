#pragma once

#include <cstdint>

#include "app/SetupDialog.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"
#include "host/window/HostWindow.h"
#include "render/TextureFormat.h"

class Image;
class MainPart;
class Midi;
class RenderOutWriter;
class RenderTarget;
class Renderer;

// The program's top object: the main window, the Renderer, the Midi object and the one mode.
// It opens the window from the start-up settings, builds the mode the key mode selects, starts
// MIDI and the music, and then, once per main-loop pass, handles the window's events, feeds MIDI
// to the mode and runs one frame: time step, mode update, picture, and in render-out mode one
// JPEG file per frame (encoded and written by a RenderOutWriter while the next frames are drawn;
// all are on disk once the Application is deleted).
class Application : public Object {
public:
    Application();
    // Deletes the mode, releases the loading screen, the shadow renderer and the cached
    // textures while the device still exists, then deletes the Renderer and the Midi object.
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Copies the settings, opens the window, creates the Renderer and runs init. False, without
    // init, when the window or the device could not be made (after the fatal report, whose quit
    // ends the main loop at its first pass).
    bool create(const StartupSettings& settings);
    // Builds the mode, loads it under the loading screen, sets the default view, starts MIDI and
    // the music.
    void init(const StartupSettings& settings);

    bool isRunning() const { return running; }
    // Waits for an event while inactive, then handles every waiting one; a quit clears running.
    void pumpMessages();
    // Handles the waiting events without waiting (the loading screen's and the MIDI sync wait's
    // pump).
    void dispatchWaitingMessages();
    // MIDI to the mode, then one frame while active.
    void tick();
    void frame();
    void render();
    // Pauses (false) or resumes (true) the clock and the music.
    void setActive(bool active);
    // A window move or resize: inactive and paused while it lasts.
    void setMoving(bool moving);
    // The window procedure's work for one event (see windowProc).
    void handleEvent(const HostEvent& event);

    MainPart* getMode() const { return mode; }
    Renderer* getRenderer() const { return renderer; }
    Midi* getMidi() const { return midi; }
    HostWindow& getWindow() { return window; }
    bool isActive() const { return active; }
    // True while init runs: the mode is not ready for input yet.
    bool isInitialising() const { return initialising; }
    int getFrameCount() const { return frameCount; }
    bool isRenderOut() const { return renderOut; }
    int getClientWidth() const { return clientWidth; }
    int getClientHeight() const { return clientHeight; }

private:
    void readRenderOutSettings();
    void createShadowRenderer();
    // False when a quit ended the wait.
    bool waitForSyncSignal();
    // Reads the frame's picture back and queues it for writing.
    void writeRenderOutFrame();
    // Writes every queued frame, logs the cost and releases the render-out's objects.
    void finishRenderOut();
    // One line on the debug output: the render-out's frames, their time since the first, and
    // what drawing, read-back, waiting for a free picture and JPEG writing (on the writer's
    // thread) took a frame on average.
    void logRenderOutCost();
    void toggleFullScreen();
    void readClientSize();

    int32_t multisample = 0;
    bool fullScreen = false;
    bool stencil = false;
    bool softwareVertexProcessing = false;
    int32_t adapter = 0;
    bool active = false;
    int32_t refreshRate = 0;
    HostWindow window;
    bool running = false;
    Renderer* renderer = nullptr;
    int32_t frameCount = 0;
    TextureFormat backBufferFormat;
    int32_t width = 0, height = 0;
    int32_t clientWidth = 0, clientHeight = 0;
    MainPart* mode = nullptr;
    Midi* midi = nullptr;
    bool renderOut = false;
    int32_t jpegQuality = 0;
    String jpegPrefix;
    int32_t frameRate = 0;
    int32_t renderOutWidth = 0, renderOutHeight = 0;
    // Kept across the render-out frames: the back buffer's wrapper, its picture when frames are
    // scaled, and the writer of the files.
    Ref<RenderTarget> renderOutTarget;
    Ref<Image> renderOutPicture;
    RenderOutWriter* renderOutWriter = nullptr;

    bool initialising = false;
    bool moving = false;
    // The frame-rate measurement.
    bool measuring = false;
    double lastMeasurement = 0.0;
    int32_t framesSinceMeasurement = 0;
    // The render-out step: every completed mode update, and the demo time reached so far.
    int32_t finishedFrames = 0;
    float renderOutClock = 0.0f;
    // Read once at the first rendered frame.
    bool noRender = false;
    // Host clock ticks spent on the render-out frames so far.
    struct RenderOutCost {
        int frames = 0;
        int64_t start = 0;
        int64_t drawing = 0;
        int64_t readBack = 0;
        int64_t waiting = 0;
        int64_t encoding = 0;
    } renderOutCost;
};

// The one Application; set before Application::create runs, so that the window procedure finds
// it from the first event on.
extern Application* application;

// The main window's procedure: one window event on the application (nothing without one).
// Keys reach the mode as Windows virtual-key codes (pressed 0, released 1), then Escape posts
// the quit, 'A' asks the mode for a screen shot and F11 switches between full screen and a
// window; mouse moves reach it in units of the client size, buttons as 0 pressed, 1 released.
// While Application::init runs the mode gets no key or mouse event and 'A' and F11 are
// ignored; quit, close, resize and Escape's quit still work.
void windowProc(const HostEvent& event);

// The render-out file name of a frame: the prefix and the frame number with at least five
// digits, zero-padded (the ".jpg" is added by Image::saveJPG).
String renderOutFileName(const String& prefix, int frame);
