// What one frame of an effect costs on the GL device at 640 x 480 with the sample show's data:
// the effect advanced by a sixtieth of a second, the picture cleared, the effect drawn in the
// normal pass and the scene ended, timed until GL has finished (glFinish) so that the drawing
// the threads of the rasteriser do is included, without the cost of reading the picture back.
// Ten frames before the timed ones build the programs and fill the caches. The baseline
// "clearOnly" is the same frame with nothing drawn; the counter "ratio" of an effect is its frame
// time over that frame's.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "core/mathHelpers.h"
#include "effects/Effect1.h"
#include "effects/Effect19.h"
#include "effects/Effect21.h"
#include "effects/Effect24.h"
#include "effects/Effect35.h"
#include "bases/PartSTDFunctions.h"
#include "host/window/HostWindow.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "sample/sampleFolder.h"
#include "scene/RM_Object.h"

namespace {

constexpr int width = 640, height = 480, warmUpFrames = 10;

class QuietSink : public DebugSink {
public:
    void write(const char*) override {}
};

struct GlScene {
    QuietSink quiet;
    HostWindow window;
    std::unique_ptr<Renderer> renderer;

    bool open()
    {
        setDebugSink(&quiet);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("SHOW_PROGRAM_DIR", showSampleFolder, 1);
        initFileIO();
        containerInUse = false;
        recordOpenedFiles = false;
        loadDemoConfig();
        initMath();
        direct3D = createGfxFactory(GfxBackend::OpenGl);
        if (!window.create("effect bench", width, height)) return false;
        renderer = std::make_unique<Renderer>();
        if (!renderer->init(&window, width, height, false, true, false, TextureFormat(), 0, 0, 0)) return false;
        renderer->setViewport(Viewport(0, 0, float(width), float(height), 0, 1));
        renderer->resize(width, height);
        rmTexture.setRenderer(renderer.get());
        rmObject.setRenderer(renderer.get());
        return true;
    }
    ~GlScene()
    {
        rmObject.setRenderer(nullptr);
        rmTexture.clear();
        rmTexture.setRenderer(nullptr);
        renderer.reset();
        window.destroy();
        setDebugSink(nullptr);
    }
};

// Each case as its GL test shows it: camera, projection and the effect made and started.
struct Case {
    const char* name;
    std::function<std::unique_ptr<Effect>(Renderer&)> make;
};

std::unique_ptr<Effect> latticeFlight(Renderer& r)
{
    r.setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
    r.setViewTransform(Matrix());
    auto e = std::make_unique<Effect1>(&r);
    e->init();
    return e;
}

std::unique_ptr<Effect> glowBursts(Renderer& r)
{
    seedRandom(7);
    r.setViewTransform(Matrix(Vector3(0, 20, -150)));
    r.setProjection(Projection(-0.5f, -0.5f, 0.5f, 0.5f, 1, 1000, false));
    auto e = std::make_unique<Effect19>(&r);
    e->init();
    return e;
}

std::unique_ptr<Effect> dimensionFog(Renderer& r)
{
    Matrix camera;
    camera.setLookAtInverse(Vector3(0, 500, -1800), Vector3(0, 0, 0), Vector3(0, 1, 0));
    r.setViewTransform(camera);
    r.setProjection(Projection(-0.2f, -0.2f, 0.2f, 0.2f, 0.5f, 12000, false));
    auto e = std::make_unique<Effect21>(&r);
    e->init();
    return e;
}

std::unique_ptr<Effect> boxCloud(Renderer& r)
{
    seedRandom(24);
    r.setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
    Matrix camera;
    camera.setLookAtInverse(Vector3(2500, 1800, -3000), Vector3(0, 0, 0), Vector3(0, 1, 0));
    r.setViewTransform(camera);
    auto e = std::make_unique<Effect24>(&r);
    e->init();
    return e;
}

std::unique_ptr<Effect> boxCloudPulse(Renderer& r)
{
    std::unique_ptr<Effect> e = boxCloud(r);
    static_cast<Effect24&>(*e).setPulse(true);
    return e;
}

std::unique_ptr<Effect> vertexTrails(Renderer& r)
{
    seedRandom(35);
    Projection projection(-0.5f, -0.375f, 0.5f, 0.375f, 1, 10000, false);
    projection.setAspectCorrection(false);
    r.setProjection(projection);
    Matrix camera;
    camera.setTranslation(0, 0, -150);
    r.setViewTransform(camera);
    auto e = std::make_unique<Effect35>(&r);
    e->init("perolObj1");
    return e;
}

const Case cases[] = {
    {"clearOnly", nullptr},          {"Effect1", latticeFlight}, {"Effect19", glowBursts},
    {"Effect21", dimensionFog},      {"Effect24", boxCloud},     {"Effect24Pulse", boxCloudPulse},
    {"Effect35", vertexTrails},
};

double secondsOf(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One frame; the effect may be null (the baseline).
void drawFrame(Renderer& r, Effect* effect)
{
    r.beginScene();
    if (effect) effect->advanceTime(1.0 / 60);
    r.clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    if (effect) effect->render(nullptr, passNormal);
    r.endScene();
    glFinish();
}

double frameSeconds(Renderer& r, Effect* effect, int frames)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; i++) drawFrame(r, effect);
    return secondsOf(start) / frames;
}

void effectFrame(benchmark::State& state)
{
    const Case& c = cases[state.range(0)];
    state.SetLabel(c.name);
    GlScene scene;
    if (!scene.open()) {
        state.SkipWithError("no GL device");
        return;
    }
    Renderer& r = *scene.renderer;
    std::unique_ptr<Effect> effect = c.make ? c.make(r) : nullptr;
    for (int i = 0; i < warmUpFrames; i++) drawFrame(r, effect.get());
    double baseline = 0, total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        drawFrame(r, effect.get());
        double seconds = secondsOf(start);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    // The empty frame, measured after the effect's frames in the same context.
    baseline = frameSeconds(r, nullptr, 20);
    double frame = total / double(state.iterations());
    state.counters["frame_ms"] = frame * 1000;
    state.counters["clear_ms"] = baseline * 1000;
    state.counters["ratio"] = baseline > 0 ? frame / baseline : 0;
    effect.reset();
}

} // namespace

BENCHMARK(effectFrame)->DenseRange(0, int(std::size(cases)) - 1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
