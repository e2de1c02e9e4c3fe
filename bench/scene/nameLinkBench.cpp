// Linking by name as scenes and configurations grow. PrepareLinksByName: MeshContainer::prepare
// over n nodes that name their parents (a tree of depth log n) and, every second node, the mesh
// of the node before as their source. IniFileParse: a configuration of n number entries, each
// value first looked up as an earlier entry's name. VrmlUseLookup: the parse of a VRML text of
// n shapes that DEF their materials and coordinates and n shapes that USE them. Each reports its
// complexity over n: about n (or n log n) once every name is found through an index, n squared
// when each is compared with every other.
#include <benchmark/benchmark.h>

#include <string>

#include "core/diagnostics.h"
#include "io/IniFile.h"
#include "io/Tokenizer.h"
#include "render/Mesh.h"
#include "scene/MeshContainer.h"
#include "scene/VrmlImport.h"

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

void VrmlUseLookup(benchmark::State& state)
{
    int n = int(state.range(0));
    std::string text = "DEF Root Transform { children [\n";
    for (int i = 0; i < n; ++i) {
        std::string k = std::to_string(i);
        text += "Shape { appearance Appearance { material DEF M" + k + " Material { diffuseColor 1 0 0 } } " +
                "geometry IndexedFaceSet { coord DEF C" + k + " Coordinate { point [ 0 0 0 ] } } }\n";
    }
    // Half the references name a material, half a coordinate list, each defined far back.
    for (int i = 0; i < n; ++i) {
        std::string k = std::to_string(i / 2);
        text += i % 2 ? "Shape { geometry IndexedFaceSet { coord USE C" + k + " } }\n"
                      : "Shape { appearance Appearance { material USE M" + k + " } }\n";
    }
    text += "] }\n";
    for (auto _ : state) {
        VrmlImport vrml;
        vrml.parseText(text.data(), int(text.size()));
        benchmark::DoNotOptimize(vrml.getRoot());
    }
    state.SetComplexityN(n);
}

} // namespace

BENCHMARK(PrepareLinksByName)->RangeMultiplier(2)->Range(1000, 8000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(IniFileParse)->RangeMultiplier(2)->Range(5000, 40000)->Complexity()->Unit(benchmark::kMillisecond);

BENCHMARK(VrmlUseLookup)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Complexity()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
