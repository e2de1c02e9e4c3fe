// Linking by name as scenes and configurations grow. PrepareLinksByName: MeshContainer::prepare
// over n nodes that name their parents (a tree of depth log n) and, every second node, the mesh
// of the node before as their source. IniFileParse: a configuration of n number entries, each
// value first looked up as an earlier entry's name. Both report their complexity over n: about
// n (or n log n) once every name is found through an index, n squared when each is compared
// with every other.
#include <benchmark/benchmark.h>

#include <string>

#include "core/diagnostics.h"
#include "io/IniFile.h"
#include "io/Tokenizer.h"
#include "render/Mesh.h"
#include "scene/MeshContainer.h"

namespace {

String name(const char* prefix, int i) { return String((prefix + std::to_string(i)).c_str()); }

void PrepareLinksByName(benchmark::State& state)
{
    int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Ref<MeshContainer> scene(new MeshContainer(nullptr));
        for (int i = 0; i < n; ++i) {
            Ref<Mesh> mesh(new Mesh);
            mesh->setName(name("mesh", i));
            int k = scene->addMesh(mesh, name("node", i), i > 0 ? name("node", i / 2) : String("none"));
            if (i % 2) scene->getOneMesh(k)->setSource(name("mesh", i - 1));
        }
        state.ResumeTiming();
        scene->prepare();
    }
    state.SetComplexityN(n);
}

void IniFileParse(benchmark::State& state)
{
    int n = int(state.range(0));
    std::string text;
    for (int i = 0; i < n; ++i) text += "key" + std::to_string(i) + " " + std::to_string(i) + "\n";
    Tokenizer tokens;
    tokens.setText(text.data(), int(text.size()));
    for (auto _ : state) {
        IniFile config;
        config.parse(tokens);
        benchmark::DoNotOptimize(config.getCount());
    }
    state.SetComplexityN(n);
}

} // namespace

BENCHMARK(PrepareLinksByName)->RangeMultiplier(2)->Range(1000, 8000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(IniFileParse)->RangeMultiplier(2)->Range(5000, 40000)->Complexity()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
