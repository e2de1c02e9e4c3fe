// What one metaball surface costs per frame: the balls moved and the surface rebuilt by the
// surface-following polygoniser, against the field evaluated at every grid corner, the least
// that a polygoniser visiting the whole 30 x 30 x 30 grid would do.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "effects/Effect9.h"
#include "host/gfx/RecordingDevice.h"
#include "host/window/HostWindow.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "sample/sampleFolder.h"

namespace {

class QuietSink : public DebugSink {
public:
    void write(const char*) override {}
};

// Members are destroyed in reverse order, so the sink and the window outlive the renderer, which
// was given the window's address.
struct Bench {
    QuietSink quiet;
    HostWindow window;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Effect9> effect;

    Bench()
    {
        setDebugSink(&quiet);
        setenv("SHOW_PROGRAM_DIR", showSampleFolder, 1);
        initFileIO();
        loadDemoConfig();
        initMath();
        direct3D = std::make_unique<RecordingFactory>();
        renderer = std::make_unique<Renderer>();
        renderer->init(&window, 640, 480, false, false, false, TextureFormat(), 0, 0, 0);
        rmTexture.setRenderer(renderer.get());
        effect = std::make_unique<Effect9>(renderer.get());
        effect->init();
    }
    ~Bench()
    {
        // The effect was made with the raw renderer pointer, so it goes first. The textures are
        // cleared while the renderer still exists, and the sink is unset because quiet dies with
        // this object.
        effect.reset();
        rmTexture.clear();
        rmTexture.setRenderer(nullptr);
        renderer.reset();
        setDebugSink(nullptr);
    }
};

void surfaceFollowing(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state) {
        // The same step as in wholeGridField, so the cost of moving the balls is in both timings
        // and only the surface work differs.
        bench.effect->advanceTime(1.0 / 60);
        bench.effect->polygonize();
        benchmark::DoNotOptimize(bench.effect->getSurfaceVertexCount());
    }
    // The count left by the last iteration, not a mean over the run.
    state.counters["vertices"] = bench.effect->getSurfaceVertexCount();
}
BENCHMARK(surfaceFollowing)->Unit(benchmark::kMicrosecond);

void wholeGridField(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state) {
        bench.effect->advanceTime(1.0 / 60);
        float sum = 0;
        // Both ends are included: 31 corners per axis, so 29791 evaluations per iteration, spaced
        // 4/30 apart from 0 to 4.
        for (int c = 0; c <= 30; c++)
            for (int b = 0; b <= 30; b++)
                for (int a = 0; a <= 30; a++) sum += bench.effect->fieldAt(Vector3(4.0f * a / 30, 4.0f * b / 30, 4.0f * c / 30));
        // Without a use of the sum the optimiser could drop the field evaluations.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(wholeGridField)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
