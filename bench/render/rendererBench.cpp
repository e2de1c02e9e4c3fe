// What the Renderer's state cache saves in device calls per frame, what a typical pass costs
// through the Renderer on the GL device against the same draws sent straight to that device,
// and what depth-sorting 100,000 deferred triangles or recording 2,000 deferred draws costs, each
// against a baseline measured in the same run.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "host/gfx/GlDevice.h"
#include "host/gfx/RecordingDevice.h"
#include "host/window/HostWindow.h"
#include "render/IndexBuffer.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"

namespace {

class QuietSink : public DebugSink {
public:
    void write(const char*) override {}
};

struct Bench {
    QuietSink quiet;
    HostWindow window;
    RecordingFactory* factory = nullptr;
    std::unique_ptr<Renderer> renderer;

    Bench()
    {
        setDebugSink(&quiet);
        auto made = std::make_unique<RecordingFactory>();
        factory = made.get();
        direct3D = std::move(made);
        renderer = std::make_unique<Renderer>();
        renderer->init(&window, 640, 480, false, false, false, TextureFormat(), 0, 0, 0);
        renderer->setViewport(Viewport(0, 0, 640, 480, 0, 1));
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500.0f, false));
    }
    ~Bench()
    {
        renderer.reset();
        setDebugSink(nullptr);
    }
    RecordingDevice* device() { return factory->device(); }
};

// The same Renderer on the GL device, in a hidden window of its own.
struct GlBench {
    QuietSink quiet;
    HostWindow window;
    std::unique_ptr<Renderer> renderer;

    bool open()
    {
        setDebugSink(&quiet);
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        direct3D = createGfxFactory(GfxBackend::OpenGl);
        if (!window.create("renderer bench", 640, 480)) return false;
        renderer = std::make_unique<Renderer>();
        if (!renderer->init(&window, 640, 480, false, true, false, TextureFormat(), 0, 0, 0)) return false;
        renderer->setViewport(Viewport(0, 0, 640, 480, 0, 1));
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500.0f, false));
        return device() != nullptr;
    }
    ~GlBench()
    {
        renderer.reset();
        window.destroy();
        setDebugSink(nullptr);
    }
    GlDevice* device() { return dynamic_cast<GlDevice*>(renderer->getDevice()); }
};

// A mesh part: a few triangles with position, normal, diffuse and one texture set.
struct Part {
    Ref<VertexBuffer> vb;
    Ref<IndexBuffer> ib;
};

Part makePart(Renderer* r, int triangles, float z)
{
    Part p;
    p.vb = r->createVertexBuffer();
    VertexFormat format;
    p.vb->init(3 * triangles, &format, 0);
    uint8_t* v = p.vb->lock(0, -1, false);
    int stride = format.getStride();
    for (int i = 0; i < 3 * triangles; i++) {
        float pos[3] = {float(i % 7) * 0.1f, float(i % 5) * 0.1f, z + float(i % 11) * 0.01f};
        std::memcpy(v + i * stride, pos, 12);
    }
    p.vb->unLock();
    p.ib = r->createIndexBuffer();
    p.ib->init(3 * triangles, false);
    int32_t* idx = p.ib->lockInt(0, -1, true);
    for (int i = 0; i < 3 * triangles; i++) idx[i] = i;
    p.ib->unLockInt(false);
    return p;
}

// The typical pass's requests for every part sent straight to the device, without the
// Renderer's state cache; withBlendStates adds the blend and normal states the recording
// pass sets as well.
void sendPartsStraight(GfxDevice* d, const std::vector<Part>& parts, const std::shared_ptr<GfxTexture>& texture,
                       bool withBlendStates)
{
    for (size_t i = 0; i < parts.size(); i++) {
        d->setRenderState(RenderState::Lighting, (i % 4) != 0);
        d->setRenderState(RenderState::CullMode, (i % 8) == 0 ? 1 : 3);
        d->setRenderState(RenderState::ZWriteEnable, 1);
        d->setRenderState(RenderState::AlphaBlendEnable, 0);
        if (withBlendStates) {
            d->setRenderState(RenderState::SrcBlend, 2);
            d->setRenderState(RenderState::DestBlend, 1);
            d->setRenderState(RenderState::BlendOp, 1);
            d->setRenderState(RenderState::NormalizeNormals, 1);
        }
        d->setTextureStageState(0, StageState::ColorOp, 4);
        d->setTextureStageState(0, StageState::ColorArg1, 2);
        d->setTextureStageState(0, StageState::ColorArg2, 0);
        d->setTexture(0, texture);
        d->setTransform(worldTransform(0), Matrix(Vector3(float(i), 0, 5)));
        d->setStreamSource(0, parts[i].vb->getD3DBuffer(), 36);
        d->setVertexFormat(parts[i].vb->getFormat()->getFVF());
        d->setIndices(parts[i].ib->getD3DBuffer(), 0);
        d->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 120, 0, 40);
    }
}

// One pass as mesh display draws it: per part the material's states (most of them the same
// as the part before), a texture, a world matrix, a draw. Returns the number of state and draw
// requests the callers made.
int typicalPass(Renderer* r, const std::vector<Part>& parts, const std::vector<Ref<Texture>>& textures)
{
    int requests = 0;
    r->beginScene();
    for (size_t i = 0; i < parts.size(); i++) {
        bool lit = (i % 4) != 0;
        r->setRenderState(4, lit ? 1 : 0);
        r->setRenderState(3, (i % 8) == 0 ? 0 : 2);
        r->setRenderState(0, 1);
        r->setRenderState(11, 0);
        r->setRenderState(9, 1);
        r->setRenderState(10, 0);
        r->setRenderState(12, 1);
        r->setRenderState(26, 1);
        r->setTextureState(0, 10, 3);
        r->setTextureState(0, 12, 3);
        r->setTextureState(0, 13, 1);
        requests += 11;
        r->setTexture(0, textures[i % textures.size()].get());
        requests++;
        Matrix world(Vector3(float(i), 0, 5));
        r->setObjectTransform(world, 0);
        requests++;
        r->drawIndexedTriangles(parts[i].vb, parts[i].ib, 0, -1);
        requests++;
    }
    r->endScene();
    return requests;
}

void BM_StateCacheTypicalPass(benchmark::State& state)
{
    Bench b;
    std::vector<Part> parts;
    for (int i = 0; i < 60; i++) parts.push_back(makePart(b.renderer.get(), 40, 5.0f + float(i)));
    std::vector<Ref<Texture>> textures;
    for (int i = 0; i < 6; i++) {
        Ref<Texture> t = b.renderer->createTexture();
        t->create(16, 16, false, TextureFormat());
        textures.push_back(t);
    }
    // Without the cache every request is a device call, and so is every request of the reset
    // that begins a scene: each render state, each stage state, each stage's texture, and the
    // scene's begin and end.
    const int resetRequests =
        Renderer::renderStateCount + Renderer::stageCount * (Renderer::textureStateCount + 1) + 2;
    double sent = 0, asked = 0, frames = 0, drawn = 0;
    for (auto _ : state) {
        b.device()->clearRecords();
        int requests = typicalPass(b.renderer.get(), parts, textures);
        asked += requests + resetRequests;
        sent += double(b.device()->calls().size());
        drawn += double(b.device()->draws().size());
        frames += 1;
    }
    state.counters["deviceCallsPerFrame"] = sent / frames;
    state.counters["requestsPerFrame"] = asked / frames;
    state.counters["drawsPerFrame"] = drawn / frames;
    state.counters["callRatio"] = sent / asked;
}
BENCHMARK(BM_StateCacheTypicalPass)->Unit(benchmark::kMicrosecond);

// The same requests sent straight to the device: the time baseline of the pass above.
void BM_UncachedTypicalPass(benchmark::State& state)
{
    Bench b;
    GfxDevice* d = b.renderer->getDevice();
    std::vector<Part> parts;
    for (int i = 0; i < 60; i++) parts.push_back(makePart(b.renderer.get(), 40, 5.0f + float(i)));
    std::shared_ptr<GfxTexture> texture;
    d->createTexture(16, 16, 1, 0, Format::A8R8G8B8, Pool::Managed, texture);
    for (auto _ : state) {
        b.device()->clearRecords();
        d->beginScene();
        sendPartsStraight(d, parts, texture, true);
        d->endScene();
    }
}
BENCHMARK(BM_UncachedTypicalPass)->Unit(benchmark::kMicrosecond);

// The typical pass through the Renderer on the GL device, each frame cleared first and timed
// until GL has finished it. Ten frames before the timed ones build the programs. The counters
// come from the device: the draws it really issued and those it skipped per frame.
void BM_TypicalPassGl(benchmark::State& state)
{
    GlBench b;
    if (!b.open()) {
        state.SkipWithError("no GL device");
        return;
    }
    Renderer* r = b.renderer.get();
    std::vector<Part> parts;
    for (int i = 0; i < 60; i++) parts.push_back(makePart(r, 40, 5.0f + float(i)));
    std::vector<Ref<Texture>> textures;
    for (int i = 0; i < 6; i++) {
        Ref<Texture> t = r->createTexture();
        t->create(16, 16, false, TextureFormat());
        textures.push_back(t);
    }
    auto frame = [&] {
        r->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        typicalPass(r, parts, textures);
        glFinish();
    };
    for (int i = 0; i < 10; i++) frame();
    int drawsBefore = b.device()->drawCount(), skippedBefore = b.device()->skippedDraws();
    for (auto _ : state) frame();
    double frames = double(state.iterations());
    state.counters["drawsPerFrame"] = (b.device()->drawCount() - drawsBefore) / frames;
    state.counters["skippedPerFrame"] = (b.device()->skippedDraws() - skippedBefore) / frames;
}
BENCHMARK(BM_TypicalPassGl)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Baseline of the pass above: the same draws and states sent straight to the GL device, timed
// the same way.
void BM_UncachedTypicalPassGl(benchmark::State& state)
{
    GlBench b;
    if (!b.open()) {
        state.SkipWithError("no GL device");
        return;
    }
    Renderer* r = b.renderer.get();
    GfxDevice* d = r->getDevice();
    std::vector<Part> parts;
    for (int i = 0; i < 60; i++) parts.push_back(makePart(r, 40, 5.0f + float(i)));
    std::shared_ptr<GfxTexture> texture;
    d->createTexture(16, 16, 1, 0, Format::A8R8G8B8, Pool::Managed, texture);
    // The Renderer's own transforms: the same view and projection for both passes.
    r->beginScene();
    r->endScene();
    auto frame = [&] {
        d->clear(Clear::Target | Clear::ZBuffer, 0xFF000000u, 1, 0);
        d->beginScene();
        sendPartsStraight(d, parts, texture, false);
        d->endScene();
        glFinish();
    };
    for (int i = 0; i < 10; i++) frame();
    GlDevice* gl = b.device();
    int drawsBefore = gl->drawCount();
    for (auto _ : state) frame();
    state.counters["drawsPerFrame"] = (gl->drawCount() - drawsBefore) / double(state.iterations());
}
BENCHMARK(BM_UncachedTypicalPassGl)->Unit(benchmark::kMicrosecond)->UseRealTime();

constexpr int sortedTriangles = 100000;

// Records 100,000 blended triangles in 10 calls and draws them sorted back to front.
void BM_DeferredSort100k(benchmark::State& state)
{
    Bench b;
    std::vector<Part> parts;
    for (int i = 0; i < 10; i++) parts.push_back(makePart(b.renderer.get(), sortedTriangles / 10, 1.0f + float(i)));
    for (auto _ : state) {
        b.device()->clearRecords();
        b.renderer->beginScene();
        b.renderer->setRenderState(11, 1);
        for (const Part& p : parts) b.renderer->drawIndexedTriangles(p.vb, p.ib, 0, -1);
        b.renderer->drawDeferred();
        b.renderer->endScene();
    }
    state.SetItemsProcessed(state.iterations() * sortedTriangles);
}
BENCHMARK(BM_DeferredSort100k)->Unit(benchmark::kMillisecond);

// 2,000 blended calls of two triangles each recorded in one pass, in deferred mode 1 (sorted
// triangles) and 2 (whole calls in order), and drawn at the pass's end; the baseline (mode 0)
// draws the same calls at once.
void BM_DeferredDraws2000(benchmark::State& state)
{
    Bench b;
    const int mode = static_cast<int>(state.range(0));
    Part p = makePart(b.renderer.get(), 2, 5.0f);
    for (auto _ : state) {
        b.device()->clearRecords();
        b.renderer->beginScene();
        b.renderer->setRenderState(11, 1);
        b.renderer->setDeferred(mode);
        for (int i = 0; i < 2000; i++) {
            b.renderer->setObjectTransform(Matrix(Vector3(0, 0, float(i % 50))), 0);
            b.renderer->drawIndexedTriangles(p.vb, p.ib, 0, -1);
        }
        b.renderer->drawDeferred();
        b.renderer->endScene();
    }
    state.counters["drawsPerFrame"] = double(b.device()->draws().size());
}
BENCHMARK(BM_DeferredDraws2000)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Baseline: a comparison sort of the same number of depths.
void BM_ComparisonSort100k(benchmark::State& state)
{
    seedRandom(7);
    std::vector<std::pair<float, int>> depths(sortedTriangles);
    for (int i = 0; i < sortedTriangles; i++) depths[size_t(i)] = {randomFloat() * 100.0f, i};
    for (auto _ : state) {
        auto copy = depths;
        std::sort(copy.begin(), copy.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * sortedTriangles);
}
BENCHMARK(BM_ComparisonSort100k)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
