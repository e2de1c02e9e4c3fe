// Winged edges of a closed 30,000-face mesh: the per-vertex face lists of Mesh against the
// full comparison of every face edge with every face. The per-vertex run reports its speed-up
// over the full comparison as the counter "ratio".

#include <benchmark/benchmark.h>

#include <chrono>

#include "core/diagnostics.h"
#include "render/Mesh.h"
#include "render/meshWingedEdgeReference.h"

namespace {

struct SilentSink : DebugSink {
    void write(const char*) override {}
};

// A torus of 100 x 150 quads, two triangles each.
void buildTorus(Mesh& mesh)
{
    const int rows = 100, columns = 150;
    mesh.setNumberOfVertices(rows * columns);
    mesh.setNumberOfFaces(rows * columns * 2);
    int f = 0;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            int a = i * columns + j, b = i * columns + (j + 1) % columns;
            int c = ((i + 1) % rows) * columns + j, d = ((i + 1) % rows) * columns + (j + 1) % columns;
            mesh.faces[f++].setVertexIndices(a, b, c);
            mesh.faces[f++].setVertexIndices(b, d, c);
        }
    }
}

double quadraticSeconds()
{
    static double seconds = [] {
        Mesh mesh;
        buildTorus(mesh);
        auto start = std::chrono::steady_clock::now();
        referenceWingedEdges(mesh);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }();
    return seconds;
}

void perVertexFaceLists(benchmark::State& state)
{
    SilentSink silent;
    setDebugSink(&silent);
    Mesh mesh;
    buildTorus(mesh);
    double total = 0;
    for (auto _ : state) {
        mesh.wingedEdgesToCompute = true;
        auto start = std::chrono::steady_clock::now();
        mesh.generateWingedEdgeArray();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    setDebugSink(nullptr);
    double perRun = total / double(state.iterations());
    state.counters["faces"] = double(mesh.getNumFaces());
    state.counters["ratio"] = quadraticSeconds() / perRun;
}

void fullComparison(benchmark::State& state)
{
    Mesh mesh;
    buildTorus(mesh);
    for (auto _ : state) referenceWingedEdges(mesh);
    state.counters["faces"] = double(mesh.getNumFaces());
}

BENCHMARK(perVertexFaceLists)->Unit(benchmark::kMillisecond);
BENCHMARK(fullComparison)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
