// Loading a 10 MB packed file through wFile (read from disk, inflate into a growing buffer,
// copy out) against a plain zlib uncompress of the same stream from memory into a buffer of
// the known size. The counter "ratio" is the load time over the uncompress time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/diagnostics.h"
#include "core/wFile.h"

namespace {

constexpr size_t contentBytes = 10u << 20;

// Text-like content that packs to about a third, as scenes and scripts do.
std::string makeContent()
{
    std::string s(contentBytes, 0);
    std::mt19937 random(11);
    const char* words[] = {"Transform ", "children [ ", "0.25 ", "-1.5 ", "point ", "coordIndex ", "\n", "] "};
    size_t i = 0;
    while (i < s.size()) {
        const char* w = words[random() % 8];
        for (const char* c = w; *c && i < s.size(); ++c) s[i++] = *c;
        if (random() % 4 == 0 && i < s.size()) s[i++] = char('0' + random() % 10);
    }
    return s;
}

struct Fixture {
    std::filesystem::path folder;
    std::string stream;
    String path;

    Fixture()
    {
        char pattern[] = "/tmp/packbenchXXXXXX";
        folder = mkdtemp(pattern);
        std::string content = makeContent();
        stream.resize(compressBound(uLong(content.size())));
        uLongf n = uLongf(stream.size());
        compress2(reinterpret_cast<Bytef*>(stream.data()), &n, reinterpret_cast<const Bytef*>(content.data()),
                  uLong(content.size()), 9);
        stream.resize(n);
        path = String((folder / "content.qln").c_str());
        std::ofstream(path.getText(), std::ios::binary) << stream;
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

// The file layer's log lines are not part of what is measured.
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

double uncompressSeconds(const std::string& stream, std::vector<unsigned char>& out)
{
    auto start = std::chrono::steady_clock::now();
    uLongf n = uLongf(out.size());
    uncompress(out.data(), &n, reinterpret_cast<const Bytef*>(stream.data()), uLong(stream.size()));
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PackedFileLoad(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<unsigned char> content(contentBytes), plain(contentBytes);
    double load = 0, baseline = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        wFile file(f.path, false);
        int n = file.size(true);
        file.read(content.data(), n);
        file.close();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        load += seconds;
        baseline += uncompressSeconds(f.stream, plain);
    }
    state.counters["ratio"] = load / baseline;
    state.counters["uncompress_ms"] = 1000 * baseline / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(contentBytes));
}

BENCHMARK(PackedFileLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
