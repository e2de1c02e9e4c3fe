// The file counts of the sample show's configurations: what each configuration's loading screen
// counts (one frame per file open and per building step of the mode), so that its fileCount
// makes the bar end as the loading does.
//   sampleFileCounts <program folder> <file counts>
// Every configs/*.cfg is loaded as the program loads it: the configuration as demo.cfg, the
// mode made, initialised, given its glow option and preloaded, on a recording device (no window,
// no GL). Each configuration loads in a process of its own (a few at a time), in a scratch copy
// of the program folder: the caches start empty as in a run, and what a loading writes (packed
// scenes, a container's extracted files) never reaches the program folder. The counts of the
// configurations that bring up a loading screen are written to <file counts> ("<file name>
// <count>" lines, the generator's input), and the configurations are written again with them.
// Exit code 0 when every configuration loaded; otherwise 1, with the failing run's output.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/LoadingScreen.h"
#include "app/modeFactory.h"
#include "bases/MainPart.h"
#include "core/Viewport.h"
#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "host/gfx/RecordingDevice.h"
#include "host/process/hostSignals.h"
#include "host/window/HostWindow.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "io/wContainer.h"
#include "keptDebugOutput.h"
#include "platform/Timer.h"
#include "render/Renderer.h"
#include "render/TextureFormat.h"
#include "sampleshow/configs.h"

namespace fs = std::filesystem;

namespace {

// What the loading screen logged when it was taken down ("FileCount:" and its count), the last
// time if more than once; -1 when no loading screen was up.
int loggedCount(const std::string& output)
{
    const std::string line = "FileCount:";
    size_t at = output.rfind(line);
    return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + line.size());
}

// In the child: the program's start-up up to the end of the mode's loading, as the entry point
// and Application::init run it. False when the loading failed.
bool loadConfiguration(const fs::path& folder, const std::string& configText)
{
    setenv("SHOW_PROGRAM_DIR", (folder.string() + "/").c_str(), 1);
    if (chdir(folder.c_str()) != 0) return false;
    {
        std::ofstream demo(folder / "demo.cfg", std::ios::binary | std::ios::trunc);
        demo << configText;
    }
    initMath();
    Timer::reset();
    initFileIO();
    loadDemoConfig();
    dataContainer.setup(demoConfig.getString("containerFileName"), demoConfig.getBool("generateContainer"));
    installLoadingScreenStep();

    direct3D = std::make_unique<RecordingFactory>();
    HostWindow window;
    const int width = demoConfig.getInt("screenWidth"), height = demoConfig.getInt("screenHeight");
    Renderer* renderer = new Renderer();
    if (!renderer->init(&window, width, height, false, demoConfig.getBool("isStencil"),
                        demoConfig.getBool("softwareVertex"), TextureFormat(), 0, 0, 0))
        return false;
    renderer->setViewport(Viewport(0, 0, float(width), float(height), 0, 1));
    MainPart* mode = createMode(demoConfig.getInt("mode"), renderer);
    if (!mode) return false;
    mode->init();
    mode->setGlow(demoConfig.getBool("isGlow"));
    mode->preload();
    return !quitPosted();
}

// The loading of one configuration in a child process, which hands its count back through a
// pipe: the text of the count (-1 without a loading screen).
struct Loading {
    pid_t child = -1;
    int channel = -1;
    fs::path config;
};

bool startLoading(const fs::path& scratch, const fs::path& config, const std::string& configText, Loading& loading)
{
    int channel[2];
    if (pipe(channel) != 0) return false;
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(channel[0]);
        KeptDebugOutput output;
        setDebugSink(&output);
        bool loaded = loadConfiguration(scratch, configText);
        if (!loaded) std::fputs(output.kept.c_str(), stderr);
        std::string text = std::to_string(loggedCount(output.kept));
        ssize_t written = ::write(channel[1], text.data(), text.size());
        std::fflush(nullptr);
        // Nothing is torn down: the process ends with the loading, as its count is all it had
        // to give.
        _exit(loaded && written == ssize_t(text.size()) ? 0 : 1);
    }
    close(channel[1]);
    loading = {child, channel[0], config};
    return true;
}

// After the child ended with status: its count, or false when it failed.
bool finishLoading(const Loading& loading, int status, int& count)
{
    std::string text;
    char buffer[64];
    for (ssize_t n; (n = read(loading.channel, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    close(loading.channel);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) return false;
    count = std::stoi(text);
    return true;
}

// The program folder without its frames and container, as a run sees it.
void copyProgramFolder(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to / "out");
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        std::string name = entry.path().filename().string();
        if (name == "out" || entry.path().extension() == ".pkd") continue;
        fs::copy(entry.path(), to / name, fs::copy_options::recursive);
    }
}

std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

int main(int argc, char** argv)
{
    ignoreBrokenPipe();
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <program folder> <file counts>\n", argv[0]);
        return 2;
    }
    const fs::path folder = fs::absolute(argv[1]), countsFile = fs::absolute(argv[2]);
    std::vector<fs::path> configs;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder / "configs"))
        if (entry.path().extension() == ".cfg") configs.push_back(entry.path());
    std::sort(configs.begin(), configs.end());
    if (configs.empty()) {
        std::fprintf(stderr, "sampleFileCounts: no configurations in %s\n", (folder / "configs").c_str());
        return 1;
    }

    // A few loadings at a time, each in a fresh copy of the program folder of its own.
    const fs::path scratch = fs::temp_directory_path() / ("sampleFileCounts-" + std::to_string(getpid()));
    const size_t parallel = std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    sample::FileCounts counts;
    std::map<pid_t, std::pair<Loading, fs::path>> running;
    size_t next = 0;
    bool failed = false;
    while (!running.empty() || (!failed && next < configs.size())) {
        while (!failed && next < configs.size() && running.size() < parallel) {
            const fs::path& config = configs[next];
            fs::path copy = scratch / std::to_string(next++);
            copyProgramFolder(folder, copy);
            Loading loading;
            if (!startLoading(copy, config, fileText(config), loading)) {
                std::fprintf(stderr, "sampleFileCounts: %s could not be started\n", config.filename().c_str());
                failed = true;
                break;
            }
            running[loading.child] = {loading, copy};
        }
        if (running.empty()) break;
        int status = 0;
        pid_t done = waitpid(-1, &status, 0);
        auto found = running.find(done);
        if (found == running.end()) continue;
        const auto& [loading, copy] = found->second;
        int count = -1;
        if (!finishLoading(loading, status, count)) {
            std::fprintf(stderr, "sampleFileCounts: %s did not load\n", loading.config.filename().c_str());
            failed = true;
        } else if (count > 0) {
            counts[loading.config.filename().string()] = count;
        }
        fs::remove_all(copy, ignored);
        running.erase(found);
    }
    fs::remove_all(scratch, ignored);
    if (failed) return 1;

    {
        std::ofstream out(countsFile, std::ios::binary | std::ios::trunc);
        out << sample::fileCountsText(counts);
        if (!out) {
            std::fprintf(stderr, "sampleFileCounts: could not write %s\n", countsFile.c_str());
            return 1;
        }
    }
    sample::SampleFolder out(folder);
    sample::writeConfigurations(out, counts);
    std::printf("sampleFileCounts: %zu of %zu configurations show a loading screen (%s)\n", counts.size(),
                configs.size(), countsFile.c_str());
    return 0;
}
