// Loading scenes. VrmlParseAndBuild: a generated VRML file of about 5 MB read, parsed, built and
// prepared through VrmlImport, in MB/s, against reading the same bytes from disk through wFile;
// the counter "ratio" is the import time over the read time. PackedSceneLoad: the same scene
// read from its packed scene file and prepared, against the VRML import of the first
// benchmark; "ratio" is the packed load time over the VRML import time, and "inflateRatio" the
// packed load time over the raw inflate of the same file measured in the same loop. RawInflate:
// that baseline alone, the file read with stdio and inflated by zlib into a buffer of the
// unpacked size known in advance, the least any reader of the packed file does.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "io/IniFile.h"
#include "io/Tokenizer.h"
#include "scene/MeshContainer.h"
#include "scene/VrmlImport.h"

namespace {

constexpr int gridSide = 20;

// A scene of lit grids, each a Transform with one Shape: points, per-vertex normals, texture
// points and triangles, written as an exporter writes them.
std::string makeScene(size_t targetBytes)
{
    std::string s = "#VRML V2.0 utf8\nDEF Sun DirectionalLight { on TRUE direction 0 -1 -1 }\n";
    char number[64];
    for (int t = 0; s.size() < targetBytes; ++t) {
        std::snprintf(number, sizeof(number), "DEF Grid%d Transform {\n translation %d 0 %d\n children [\n", t,
                      (t % 16) * 30, (t / 16) * 30);
        s += number;
        s += "  Shape { appearance Appearance { material Material { diffuseColor 0.8 0.7 0.6 shininess 0.3 } "
             "texture ImageTexture { url \"checker.jpg\" } }\n  geometry DEF Face" +
             std::to_string(t) + " IndexedFaceSet { ccw TRUE normalPerVertex TRUE\n   coord Coordinate { point [\n";
        for (int j = 0; j < gridSide; ++j) {
            for (int i = 0; i < gridSide; ++i) {
                std::snprintf(number, sizeof(number), "%.4f %.4f %.4f,\n", i * 1.5, std::sin(i * 0.3 + t) * 2.0,
                              j * 1.5);
                s += number;
            }
        }
        s += "   ] }\n   normal Normal { vector [\n";
        for (int k = 0; k < gridSide * gridSide; ++k) s += "0 1 0,\n";
        s += "   ] }\n   texCoord TextureCoordinate { point [\n";
        for (int j = 0; j < gridSide; ++j) {
            for (int i = 0; i < gridSide; ++i) {
                std::snprintf(number, sizeof(number), "%.4f %.4f,\n", i / double(gridSide - 1),
                              j / double(gridSide - 1));
                s += number;
            }
        }
        std::string indices;
        for (int j = 0; j + 1 < gridSide; ++j) {
            for (int i = 0; i + 1 < gridSide; ++i) {
                int a = j * gridSide + i, b = a + 1, c = a + gridSide, d = c + 1;
                std::snprintf(number, sizeof(number), "%d %d %d -1 %d %d %d -1\n", a, c, b, b, c, d);
                indices += number;
            }
        }
        s += "   ] }\n   coordIndex [\n" + indices + "   ]\n   normalIndex [\n" + indices +
             "   ]\n   texCoordIndex [\n" + indices + "   ]\n  } }\n ]\n}\n";
    }
    return s;
}

struct Fixture {
    std::filesystem::path folder;
    size_t bytes = 0;
    String vrmlPath;

    Fixture()
    {
        char pattern[] = "/tmp/sceneloadbenchXXXXXX";
        folder = mkdtemp(pattern);
        std::string text = makeScene(5u << 20);
        bytes = text.size();
        std::ofstream(folder / "grids.wrl", std::ios::binary) << text;
        vrmlPath = String((folder / "grids.wrl").c_str());
        std::string keys = "vrmlPath \"" + folder.string() + "/\" objectPath \"" + folder.string() + "/\"";
        Tokenizer tokens;
        tokens.setText(keys.data(), int(keys.size()));
        demoConfig.clear();
        demoConfig.parse(tokens);
        containerInUse = false;
        recordOpenedFiles = false;

        Ref<MeshContainer> scene = importVrml();
        wFile out(String((folder / "grids.qln").c_str()), true);
        scene->serialize(out);
        out.close();
    }
    ~Fixture() { std::filesystem::remove_all(folder); }

    Ref<MeshContainer> importVrml() const
    {
        Ref<VrmlImport> vrml(new VrmlImport(nullptr));
        vrml->loadVrml("grids");
        Ref<MeshContainer> scene(vrml->createMeshContainer());
        scene->prepare();
        return scene;
    }

    Ref<MeshContainer> loadPacked() const
    {
        Ref<MeshContainer> scene(new MeshContainer(nullptr));
        wFile file(String((folder / "grids.qln").c_str()), false);
        scene->importFile(file, "grids");
        file.close();
        scene->prepare();
        return scene;
    }
};

// The importers' log lines ("Removed: ...") are not part of what is measured.
class QuietSink : public DebugSink {
public:
    void write(const char*) override {}
};

Fixture& fixture()
{
    static QuietSink sink;
    setDebugSink(&sink);
    static Fixture f;
    return f;
}

double secondsOf(const std::chrono::steady_clock::time_point& start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads the packed file and inflates it into unpacked, sized to the content; the seconds taken.
double rawInflateSeconds(const Fixture& f, std::vector<unsigned char>& packed, std::vector<unsigned char>& unpacked)
{
    auto start = std::chrono::steady_clock::now();
    FILE* file = std::fopen((f.folder / "grids.qln").c_str(), "rb");
    size_t got = file ? std::fread(packed.data(), 1, packed.size(), file) : 0;
    if (file) std::fclose(file);
    uLongf length = uLongf(unpacked.size());
    int result = uncompress(unpacked.data(), &length, packed.data(), uLong(got));
    benchmark::DoNotOptimize(unpacked.data());
    double seconds = secondsOf(start);
    if (result != Z_OK || length != unpacked.size()) std::fprintf(stderr, "sceneLoadBench: raw inflate failed\n");
    return seconds;
}

// Buffers of the packed file's size and of its content's size.
void inflateBuffers(const Fixture& f, std::vector<unsigned char>& packed, std::vector<unsigned char>& unpacked)
{
    packed.resize(std::filesystem::file_size(f.folder / "grids.qln"));
    wFile file(String((f.folder / "grids.qln").c_str()), false);
    unpacked.resize(size_t(file.size(true)));
    file.close();
}

double readSeconds(const Fixture& f, std::vector<char>& buffer)
{
    auto start = std::chrono::steady_clock::now();
    wFile file(f.vrmlPath, false);
    int n = file.size(true);
    file.read(buffer.data(), n);
    file.close();
    benchmark::DoNotOptimize(buffer.data());
    return secondsOf(start);
}

void VrmlParseAndBuild(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<char> buffer(f.bytes);
    double import = 0, read = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Ref<MeshContainer> scene = f.importVrml();
        double seconds = secondsOf(start);
        benchmark::DoNotOptimize(scene.get());
        state.SetIterationTime(seconds);
        import += seconds;
        read += readSeconds(f, buffer);
    }
    state.counters["ratio"] = import / read;
    state.counters["MB/s"] = double(f.bytes) * double(state.iterations()) / import / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.bytes));
}

void PackedSceneLoad(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<unsigned char> packedBytes, unpackedBytes;
    inflateBuffers(f, packedBytes, unpackedBytes);
    double packed = 0, vrml = 0, inflate = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Ref<MeshContainer> scene = f.loadPacked();
        double seconds = secondsOf(start);
        benchmark::DoNotOptimize(scene.get());
        state.SetIterationTime(seconds);
        packed += seconds;
        start = std::chrono::steady_clock::now();
        Ref<MeshContainer> imported = f.importVrml();
        vrml += secondsOf(start);
        inflate += rawInflateSeconds(f, packedBytes, unpackedBytes);
    }
    state.counters["ratio"] = packed / vrml;
    state.counters["inflateRatio"] = packed / inflate;
    state.counters["vrml_ms"] = 1000 * vrml / double(state.iterations());
    state.counters["inflate_ms"] = 1000 * inflate / double(state.iterations());
}

void RawInflate(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<unsigned char> packedBytes, unpackedBytes;
    inflateBuffers(f, packedBytes, unpackedBytes);
    for (auto _ : state) state.SetIterationTime(rawInflateSeconds(f, packedBytes, unpackedBytes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(unpackedBytes.size()));
}

BENCHMARK(VrmlParseAndBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PackedSceneLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(RawInflate)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
