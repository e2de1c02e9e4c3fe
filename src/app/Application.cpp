/*
 * Runs the show from window creation to the last written frame. create() opens the window, starts
 * the renderer and then builds the mode, the MIDI input and the music; after that tick() hands the
 * MIDI state to the mode and frame() updates and draws it. Time comes from the running Timer, or
 * in render-out from the number of finished frames divided by the frame rate, and each drawn
 * picture then goes to a writer as a numbered file. Window events arrive through windowProc and
 * the global application pointer, and may arrive while init() is still running.
 */
#include "app/Application.h"

#include <cstdio>
#include <cstring>

#include "app/LoadingScreen.h"
#include "app/RenderOutWriter.h"
#include "app/modeFactory.h"
#include "bases/MainPart.h"
#include "bases/appGlobals.h"
#include "bases/frameStatistics.h"
#include "bases/resourceRenderer.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "core/Viewport.h"
#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "host/process/hostClock.h"
#include "io/Image.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "platform/Midi.h"
#include "platform/SoundSystem.h"
#include "platform/Timer.h"
#include "render/CubeTexture.h"
#include "render/RM_Texture.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/StencilShadow.h"

// windowProc reaches the object through this pointer; events that come while it is null are
// dropped.
Application* application = nullptr;

namespace {

constexpr int keyEscape = 27;
constexpr int keyScreenShot = 'A';
constexpr int keyFullScreen = 122;
constexpr uint32_t renderOutSeed = 1;

// These are the depth formats that carry stencil bits; with any other, createShadowRenderer makes
// no shadows.
bool hasStencilBits(Format format)
{
    return format == Format::D24S8 || format == Format::D24X4S4 || format == Format::D15S1;
}

} // namespace

// The number is padded to at least five digits and never cut: prefix "out/f" gives "out/f00042"
// for frame 42 and "out/f123456" for frame 123456. Sixteen characters hold any 32-bit int with its
// sign and end mark.
String renderOutFileName(const String& prefix, int frame)
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%05d", frame);
    return prefix + digits;
}

Application::Application() : midi(new Midi()) {}

Application::~Application()
{
    // Every queued frame is written before anything goes.
    finishRenderOut();
    // The mode was built with the renderer's pointer, so it goes before the renderer does.
    delete mode;
    mode = nullptr;
    // Everything that holds device buffers or textures goes while the device still exists.
    loadingScreen = nullptr;
    stencilShadow = nullptr;
    rmTexture.clear();
    delete renderer;
    renderer = nullptr;
    setResourceRenderer(nullptr);
    delete midi;
    midi = nullptr;
}

// The settings are stored first because the window and the renderer are made from the stored
// values. The window has to exist before the renderer, which is initialised on it, and init()
// comes last, when the client size is known. On false no mode has been built.
bool Application::create(const StartupSettings& settings)
{
    running = true;
    multisample = settings.multisample;
    fullScreen = settings.fullScreen;
    stencil = settings.stencil;
    softwareVertexProcessing = settings.softwareVertexProcessing;
    adapter = settings.adapter;
    refreshRate = settings.refreshRate;
    backBufferFormat = settings.backBufferFormat;
    width = settings.width;
    height = settings.height;

    if (!window.create(settings.title ? settings.title : "", width, height)) {
        fatalError("Couldn't create main window");
        return false;
    }
    renderer = new Renderer();
    if (!renderer->init(&window, width, height, fullScreen, stencil, softwareVertexProcessing, backBufferFormat,
                        adapter, refreshRate, multisample)) {
        // The Renderer has reported it; a mode must not be built on a Renderer without a device.
        delete renderer;
        renderer = nullptr;
        return false;
    }
    window.show();
    renderer->setViewport(Viewport(0, 0, float(width), float(height), 0, 1));
    readClientSize();
    // In a window the drawing area can differ from the size asked for, so the renderer follows
    // what the window reports; full screen keeps the requested size.
    if (!renderer->isFullScreen()) renderer->resize(clientWidth, clientHeight);
    init(settings);
    return true;
}

void Application::init(const StartupSettings& settings)
{
    // handleEvent withholds input from the mode while this is set. That matters because
    // waitForSyncSignal dispatches window events in the middle of init().
    initialising = true;
    mode = createMode(demoConfig.getInt("mode"), renderer);
    // Comes before mode->init() and preload(), so that in render-out the random numbers they draw
    // already follow the fixed seed.
    readRenderOutSettings();
    if (mode) {
        mode->init();
        mode->setGlow(settings.glow);
        mode->preload();
    }
    createShadowRenderer();

    if (renderer) {
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500.0f, false));
        Matrix camera;
        camera.setTranslation(0, 0, -5);
        renderer->setViewTransform(camera);
        renderer->setObjectTransform(Matrix(), 0);
    }

    midi->setDemoFile(demoConfig.getString("demoFileName"));
    if (setupOptions.createMidi)
        midi->init();
    else
        midi->loadDemo();
    soundSystem.setMP3Source(demoConfig.getString("musicFileName"), false);

    bool start = true;
    // False means the wait was ended by quitting; the music then stays silent and the time is not
    // started.
    if (setupOptions.createMidi && demoConfig.getBool("waitForSyncSignal")) start = waitForSyncSignal();
    if (start) {
        // The first reading anchors demo time 0 at the start of the music.
        Timer::getTime();
        soundSystem.play();
    }
    initialising = false;
}

void Application::readRenderOutSettings()
{
    renderOut = demoConfig.getBool("renderOut");
    jpegQuality = demoConfig.getInt("jpegQuality");
    jpegPrefix = demoConfig.getString("jpegPrefix");
    frameRate = demoConfig.getInt("frameRate");
    renderOutWidth = demoConfig.getInt("renderOutX");
    renderOutHeight = demoConfig.getInt("renderOutY");
    if (!renderOut) return;
    // tick() and frame() divide by frameRate, so zero or less must never get past this point with
    // renderOut still on.
    if (frameRate <= 0) {
        debugLog("Application::init - frameRate must be above 0, render-out is switched off");
        renderOut = false;
        return;
    }
    // Frames go where the configuration says, but never above the program folder by ".." steps.
    // A relative prefix is taken from the program folder, where demo.cfg and the data are, and
    // not from the working folder the program was started in.
    if (climbsAboveFolder(renderOutFileName(jpegPrefix, 0))) {
        fatalError(String("Application::init - jpegPrefix leads above the program folder, refused:") + jpegPrefix);
        renderOut = false;
        return;
    }
    // Done after the climb check, which has to see the prefix as it was configured. From here on
    // the prefix is ready for renderOutFileName.
    jpegPrefix = inProgramFolder(jpegPrefix);
    // Both sizes must be above 0 to count: 1920 by 0 is treated like no size at all, by the same
    // test writeRenderOutFrame makes.
    if (renderOutWidth <= 0 || renderOutHeight <= 0)
        debugLog("Application::init - renderOutX or renderOutY not above 0, frames keep the picture's size");
    // Frames of a render-out depend on the frame count alone: the random numbers of the mode
    // start from the same seed in every run.
    seedRandom(renderOutSeed);
}

void Application::createShadowRenderer()
{
    // Cleared first, so every early return below leaves the application without shadows.
    stencilShadow = nullptr;
    if (!demoConfig.getBool("stencilShadows") || !renderer) return;
    std::shared_ptr<GfxSurface> depth = renderer->getDevice()->depthStencilSurface();
    // Without a stencil part the darkening pass would pass everywhere and darken the picture.
    if (!depth || !hasStencilBits(depth->desc().format)) {
        debugLog("Application::init - stencilShadows needs a stencil buffer (isStencil), no shadows");
        return;
    }
    stencilShadow = new StencilShadow(renderer);
}

// Returns true once a key has arrived, or at once if there is no port 0 to wait on. It returns
// false only when the program is being ended.
bool Application::waitForSyncSignal()
{
    MidiPort* port = midi->getPort(0);
    if (!port) return true;
    // The window stays responsive while the first note is awaited, so Escape or closing the
    // window ends the wait instead of leaving the program waiting for ever.
    while (midi->getLastKey() == MidiPort::noKey) {
        dispatchWaitingMessages();
        if (!running || quitPosted() || quitRequested) return false;
        port->update(false, true);
        // The short sleep keeps the polling loop from using up a processor.
        hostSleep(1);
    }
    // Time is read as soon as the note is seen, ahead of the further port update, so demo time is
    // tied to the note and not to the later call in init().
    Timer::getTime();
    port->update(true, false);
    return true;
}

void Application::pumpMessages()
{
    HostEvent event;
    // While inactive the program blocks here for one event instead of spinning. If that event is
    // an Activate, active is set again and the rest of the queue is emptied below as usual.
    if (!active && running) {
        if (!window.waitEvent(event)) return;
        if (event.type == HostEventType::Quit) {
            running = false;
            return;
        }
        windowProc(event);
    }
    dispatchWaitingMessages();
}

void Application::dispatchWaitingMessages()
{
    HostEvent event;
    while (window.pollEvent(event)) {
        // Quit ends the loop at once; events queued behind it are not delivered.
        if (event.type == HostEventType::Quit) {
            running = false;
            return;
        }
        windowProc(event);
    }
}

void Application::tick()
{
    // In render-out the MIDI read before a frame carries that frame's demo time, as recording
    // and replay see it, so a recording made in render-out replays at the same frames.
    if (renderOut) Timer::setFixedTime(double(finishedFrames) / frameRate);
    if (MidiPort* port = midi->getPort(0)) {
        // The port is updated first, so the controllers, last key and key states copied into the
        // mode below are those of this frame.
        port->update(true, true);
        if (mode) {
            for (int i = 0; i < MidiPort::controllerCount; i++) mode->setController(i, midi->getController(i));
            mode->setLastKey(midi->getLastKey());
            for (int i = 0; i < MidiPort::keyCount; i++) mode->setKey(i, midi->getKey(i));
        }
    }
    // Only updating and drawing depend on active; the MIDI state is read and passed on even while
    // the show is paused.
    if (active) frame();
}

void Application::frame()
{
    if (!mode || !renderer) return;
    // Raised before the update, while finishedFrames goes up after it: frameCount numbers the
    // written file, finishedFrames gives the frame's time.
    frameCount += 1;
    double step;
    if (renderOut) {
        // Recomputed from the whole frame count, so long recordings keep exact frame times.
        step = double(finishedFrames) / frameRate - renderOutClock;
        double reached = renderOutClock + step;
        // The clock is kept rounded to float. The next step is the exact time less this value, so
        // a rounding error is made up one frame later and does not build up. At 25 frames per
        // second, frame 50 lies at 2.0 s, and a clock at 1.96 gives a step of 0.04.
        renderOutClock = float(reached);
        Timer::setFixedTime(reached);
    } else {
        step = Timer::getFrameTime();
    }
    int64_t start = HostClock::counter();
    // The total time runs from the first counted frame; logRenderOutCost sets the count back to 0,
    // which starts a new measurement.
    if (renderOut && renderOutCost.frames == 0) renderOutCost.start = start;
    mode->update(step);
    finishedFrames += 1;
    render();
    if (!renderOut) return;
    // Covers the mode's update as well as the drawing, but not the read-back, which is measured
    // separately.
    renderOutCost.drawing += HostClock::counter() - start;
    writeRenderOutFrame();
    renderOutCost.frames += 1;
}

void Application::render()
{
    if (!mode || !renderer) return;
    trianglesDrawn = 0;
    // With the device lost nothing is drawn, yet frame() has already updated the mode, so the
    // show's time moves on.
    if (renderer->respondToLostDevice()) return;

    double now = Timer::peekTime();
    if (!measuring) {
        // Runs on the first drawn frame only. noRender is read here once, so changing the
        // configuration later has no effect.
        measuring = true;
        lastMeasurement = now;
        noRender = demoConfig.getBool("noRender");
    }
    if (now - lastMeasurement > 1.0) {
        // Divided by the time really passed, which is a little over a second: 61 frames in 1.02 s
        // give about 59.8.
        framesPerSecond = float(framesSinceMeasurement / (now - lastMeasurement));
        framesSinceMeasurement = 0;
        lastMeasurement = now;
    }
    framesSinceMeasurement += 1;

    renderer->beginScene();
    if (noRender) {
        // Drawn in two separate statements because C++ leaves the evaluation order of call
        // arguments open; this way the same seed gives the same colours.
        float u1 = randomFloat();
        float u2 = randomFloat();
        renderer->clear(3, Color(0.6f * u2, 0.0f, 0.6f * u1, 1.0f), 0, 1.0f);
    } else {
        mode->render(nullptr, passNormal);
    }
    // Shadows darken the finished picture, so they come after the mode has drawn and before the
    // scene ends.
    if (stencilShadow) stencilShadow->render();
    renderer->endScene();
    renderer->present();
}

void Application::writeRenderOutFrame()
{
    int64_t start = HostClock::counter();
    // The wrapper of the back buffer, its system-memory copy and the pictures are kept from
    // frame to frame: a device reset re-wraps the new back buffer and the read-back remakes
    // what no longer has the picture's size.
    GfxDevice* device = renderer->getDevice();
    std::shared_ptr<GfxSurface> current = device ? device->renderTarget() : nullptr;
    // The surfaces are compared, not just the wrapper tested for null, because after a device
    // reset the old wrapper still exists but holds the former back buffer.
    if (!renderOutTarget || renderOutTarget->getColorSurface() != current) renderOutTarget = renderer->getTarget();
    if (!renderOutWriter) renderOutWriter = new RenderOutWriter();
    int64_t waitStart = HostClock::counter();
    // May have to wait until the writer has a picture free. That time is counted on its own and
    // taken out of the read-back: 12 ms in all with 5 ms waiting leave 7 ms.
    Image& frame = renderOutWriter->nextPicture();
    int64_t waitEnd = HostClock::counter();
    int w = renderOutWidth > 0 && renderOutHeight > 0 ? renderOutWidth : renderOutTarget->getWidth();
    int h = renderOutWidth > 0 && renderOutHeight > 0 ? renderOutHeight : renderOutTarget->getHeight();
    if (w == renderOutTarget->getWidth() && h == renderOutTarget->getHeight()) {
        // With equal sizes the pixels go straight into the writer's picture, which saves a copy.
        renderOutTarget->readImage(frame);
    } else {
        if (!renderOutPicture) renderOutPicture = new Image();
        renderOutTarget->readImage(*renderOutPicture);
        // Scaled over the whole frame; a frame without a picture is black.
        if (frame.width != w || frame.height != h || !frame.pixels)
            frame.create(w, h);
        else if (renderOutPicture->isEmpty())
            std::memset(frame.pixels, 0, size_t(w) * size_t(h) * 4);
        frame.blitScaled(*renderOutPicture, 0, 0, w, h);
    }
    renderOutCost.waiting += waitEnd - waitStart;
    renderOutCost.readBack += HostClock::counter() - start - (waitEnd - waitStart);
    // No picture is passed: the writer takes the one it handed out through nextPicture(), so each
    // write() must follow its own nextPicture().
    renderOutWriter->write(renderOutFileName(jpegPrefix, frameCount), jpegQuality);
}

// Calling this again does no harm: there is then no writer left and no frame counted, so nothing
// is written or logged.
void Application::finishRenderOut()
{
    if (renderOutWriter) {
        renderOutWriter->finish();
        // Read after finish(), so that the frames still queued are included, and before the writer
        // is deleted.
        renderOutCost.encoding = renderOutWriter->getWritingTicks();
    }
    logRenderOutCost();
    delete renderOutWriter;
    renderOutWriter = nullptr;
    renderOutTarget = nullptr;
    renderOutPicture = nullptr;
}

void Application::logRenderOutCost()
{
    if (renderOutCost.frames == 0) return;
    double seconds = double(HostClock::counter() - renderOutCost.start) / double(HostClock::frequency());
    // Turns ticks into milliseconds per frame: at 10000000 ticks a second, 2000000 ticks over 10
    // frames are 200 ms in all, or 20 ms each. The return above keeps the frame count from being 0
    // here.
    auto perFrame = [&](int64_t ticks) { return 1000.0 * double(ticks) / double(HostClock::frequency()) / renderOutCost.frames; };
    char text[256];
    std::snprintf(text, sizeof(text),
                  "Application - render-out: %d frames in %.3f s; a frame %.3f ms: drawing %.3f ms, read-back %.3f ms, "
                  "waiting for the writer %.3f ms, JPEG encoding and writing %.3f ms",
                  renderOutCost.frames, seconds, 1000.0 * seconds / renderOutCost.frames, perFrame(renderOutCost.drawing),
                  perFrame(renderOutCost.readBack), perFrame(renderOutCost.waiting), perFrame(renderOutCost.encoding));
    debugLog(text);
    renderOutCost = RenderOutCost();
}

void Application::setActive(bool on)
{
    active = on;
    // The clock stops together with the drawing, so the show resumes where it was and does not
    // jump.
    Timer::pause(!on);
}

void Application::setMoving(bool on)
{
    moving = on;
    setActive(!on);
}

void Application::toggleFullScreen()
{
    if (!renderer) return;
    // Drawing and clock are halted during the switch, so the time it takes is not added to demo
    // time. Afterwards the application is active whatever it was before.
    active = false;
    Timer::pause(true);
    renderer->setFullScreen(!renderer->isFullScreen(), 640, 480, false);
    active = true;
    Timer::pause(false);
}

void Application::readClientSize()
{
    int w = 0, h = 0;
    window.clientSize(w, h);
    clientWidth = w;
    clientHeight = h;
}

void Application::handleEvent(const HostEvent& event)
{
    // Input reaches the mode only once it is built and loaded.
    bool input = mode && !initialising;
    switch (event.type) {
    case HostEventType::Close:
        // Drawing and demo time stop right away, without waiting for the quit to come through the
        // event queue.
        setActive(false);
        postQuit();
        break;
    case HostEventType::Resize:
    case HostEventType::Restored:
        readClientSize();
        if (renderer && !renderer->isFullScreen()) renderer->resize(clientWidth, clientHeight);
        break;
    case HostEventType::Activate:
        setActive(true);
        break;
    case HostEventType::KeyDown:
        // The mode sees every key first, including those handled below. The second argument is 0
        // for down and 1 for up, as with the mouse buttons.
        if (input) mode->onKey(event.key, 0);
        if (event.key == keyEscape) {
            postQuit();
        } else if (event.key == keyScreenShot) {
            if (input) mode->screenShot();
        } else if (event.key == keyFullScreen) {
            if (input) toggleFullScreen();
        }
        break;
    case HostEventType::KeyUp:
        if (input) mode->onKey(event.key, 1);
        break;
    case HostEventType::MouseMove:
        if (input) {
            // Positions are passed as fractions of the client area: x 320 in a width of 640 gives
            // 0.5. An empty client area counts as 1, which avoids dividing by zero.
            float w = clientWidth > 0 ? float(clientWidth) : 1.0f;
            float h = clientHeight > 0 ? float(clientHeight) : 1.0f;
            mode->onMouseMove(float(event.x) / w, float(event.y) / h);
        }
        break;
    case HostEventType::Button:
        if (!input) break;
        if (event.button == 0) mode->onLeftButton(event.down ? 0 : 1);
        if (event.button == 1) mode->onMiddleButton(event.down ? 0 : 1);
        if (event.button == 2) mode->onRightButton(event.down ? 0 : 1);
        break;
    default:
        break;
    }
}

void windowProc(const HostEvent& event)
{
    if (application) application->handleEvent(event);
}
