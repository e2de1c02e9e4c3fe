// A frame of 50 draws with 50 different state combinations against the same 50 draws under one
// fixed combination. The first frame builds each program once ("builds" stays 50 afterwards);
// later frames only look programs up. The counter "ratio" is the varied frame's time over the
// fixed frame's.

#include <benchmark/benchmark.h>

#include "benchSupport.h"
#include "host/gfx/GlDevice.h"

namespace {

// One set of states for a draw. The varied list changes only the operation, the second argument
// and the fog; the other three flags are false in each entry.
struct Combination {
    TexOp colourOp;
    uint32_t arg2;
    bool fog, specular, alphaTest, lighting;
};

// 50 distinct pipelines: 13 operations that read both arguments, two second arguments, fog
// on and off.
std::vector<Combination> combinations()
{
    const TexOp ops[] = {TexOp::Modulate, TexOp::Add,      TexOp::SelectArg2, TexOp::Modulate2x, TexOp::AddSigned,
                         TexOp::Subtract, TexOp::AddSmooth, TexOp::BlendDiffuseAlpha, TexOp::ModulateAlphaAddColor,
                         TexOp::DotProduct3, TexOp::BlendTextureAlpha, TexOp::Modulate4x, TexOp::BlendCurrentAlpha};
    std::vector<Combination> out;
    // The index counts like digits: the operation changes each step, the second argument every 13
    // and the fog every 26. Index 40 gives Add, TFactor and fog on. Up to 52 entries would be
    // distinct, so the first 50 don't repeat.
    for (int i = 0; out.size() < 50; i++) {
        TexOp op = ops[i % 13];
        uint32_t arg2 = (i / 13) % 2 ? TexArg::TFactor : TexArg::Diffuse;
        out.push_back({op, arg2, (i / 26) % 2 == 1, false, false, false});
    }
    return out;
}

// Writes every field even if it is unchanged, so no state is left over from the previous draw, and
// the varied and fixed frames make the same number of state calls.
void apply(GfxDevice& device, const Combination& c)
{
    device.setTextureStageState(0, StageState::ColorOp, gfxValue(c.colourOp));
    device.setTextureStageState(0, StageState::ColorArg2, c.arg2);
    device.setRenderState(RenderState::FogEnable, c.fog);
    device.setRenderState(RenderState::FogVertexMode, c.fog ? gfxValue(FogMode::Linear) : 0);
    device.setRenderState(RenderState::SpecularEnable, c.specular);
    device.setRenderState(RenderState::AlphaTestEnable, c.alphaTest);
    device.setRenderState(RenderState::AlphaFunc, gfxValue(c.alphaTest ? Cmp::Greater : Cmp::Always));
    device.setRenderState(RenderState::Lighting, c.lighting);
}

void stateCombinations(benchmark::State& state)
{
    BenchDevice bench;
    if (!bench.open(256)) {
        state.SkipWithError("no GL device");
        return;
    }
    GfxDevice& device = *bench.device;
    // The cast holds because BenchDevice::open asks for the OpenGL backend; it is needed to reach
    // the program cache's build count.
    auto& gl = static_cast<GlDevice&>(device);
    std::vector<BenchVertex> vertices;
    std::vector<uint16_t> indices;
    gridMesh(8, -0.5f, -0.5f, 1.0f, vertices, indices);
    std::shared_ptr<GfxVertexBuffer> vb;
    std::shared_ptr<GfxIndexBuffer> ib;
    uint32_t vbytes = uint32_t(vertices.size() * sizeof(BenchVertex)), ibytes = uint32_t(indices.size() * 2);
    device.createVertexBuffer(vbytes, 0, benchFvf, Pool::Managed, vb);
    device.createIndexBuffer(ibytes, 0, Format::Index16, Pool::Managed, ib);
    uint8_t* p;
    vb->lock(0, 0, 0, p);
    std::memcpy(p, vertices.data(), vbytes);
    vb->unlock();
    ib->lock(0, 0, 0, p);
    std::memcpy(p, indices.data(), ibytes);
    ib->unlock();
    std::shared_ptr<GfxTexture> texture;
    device.createTexture(16, 16, 1, 0, Format::A8R8G8B8, Pool::Managed, texture);
    device.setTexture(0, texture);
    device.setStreamSource(0, vb, sizeof(BenchVertex));
    device.setIndices(ib, 0);
    device.setVertexFormat(benchFvf);
    device.setRenderState(RenderState::CullMode, gfxValue(Cull::None));
    const std::vector<Combination> varied = combinations();
    const uint32_t vertexCount = uint32_t(vertices.size()), triangles = uint32_t(indices.size() / 3);
    // Draws one mesh 50 times. The fixed frame repeats entry 0, which is Modulate with Diffuse and
    // no fog.
    auto frame = [&](bool vary) {
        device.clear(Clear::Target | Clear::ZBuffer, 0, 1, 0);
        for (size_t i = 0; i < varied.size(); i++) {
            apply(device, vary ? varied[i] : varied[0]);
            Matrix w;
            // The matrix changes per draw in both kinds of frame, so it adds the same work to each
            // and doesn't account for the ratio.
            w.m41 = 0.001f * float(i);
            device.setTransform(worldTransform(0), w);
            device.drawIndexedPrimitive(PrimitiveType::TriangleList, 0, vertexCount, 0, triangles);
        }
        // The read-back is inside both times. As a cost common to both, it draws the ratio towards
        // 1.
        finishFrame(bench);
    };
    // Run before the timed loop so that building programs stays out of the measured frames. The
    // count is taken after it, as the mark for builds_later.
    frame(true);
    int builds = gl.programs().buildCount();
    double variedSeconds = 0, fixedSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        frame(true);
        variedSeconds += secondsSince(start);
        start = std::chrono::steady_clock::now();
        frame(false);
        fixedSeconds += secondsSince(start);
    }
    state.counters["builds"] = benchmark::Counter(builds);
    // Zero means that the timed frames, varied and fixed, found every program already built.
    state.counters["builds_later"] = benchmark::Counter(gl.programs().buildCount() - builds);
    state.counters["varied_ms"] = benchmark::Counter(variedSeconds * 1000 / double(state.iterations()));
    state.counters["fixed_ms"] = benchmark::Counter(fixedSeconds * 1000 / double(state.iterations()));
    // Taken from the sums over all iterations; zero is reported if no fixed time was collected.
    state.counters["ratio"] = benchmark::Counter(fixedSeconds > 0 ? variedSeconds / fixedSeconds : 0);
}

} // namespace

// Wall time is used, since waiting for GL need not show up as CPU time of this thread.
BENCHMARK(stateCombinations)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
