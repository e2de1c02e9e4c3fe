// The scene converter: writes the packed scene file of every VRML scene of a program folder,
// through the program's own scene manager on a recording device (no window, no GL).
//   qlnConvert <program folder>
// The program folder's configs/qln-convert.cfg is the configuration (vrmlEveryTime, generateQLN
// and ConvQLNWithShadowInformation on), so each getObject imports <vrmlPath><name>.wrl and
// writes <objectPath><name>.qln. Old packed files are deleted first, so that none outlives its
// VRML file. Exit code 0 when every scene was converted; otherwise 1, and the run's debug output
// is shown.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "host/gfx/RecordingDevice.h"
#include "host/window/HostWindow.h"
#include "io/IniFile.h"
#include "io/Tokenizer.h"
#include "io/dataPath.h"
#include "keptDebugOutput.h"
#include "render/CubeTexture.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "scene/MeshContainer.h"
#include "scene/RM_Object.h"

namespace fs = std::filesystem;

namespace {

// The folder of a data kind as the file layer builds it ("<folder>/x.ext" without the name).
fs::path dataFolder(const char* kind, const char* extension)
{
    String path;
    makeDataPath(path, "x", extension, kind);
    return fs::path(path.getText()).parent_path();
}

// The lower-case base names of the folder's files with that extension, sorted.
std::vector<std::string> baseNames(const fs::path& folder, const std::string& extension)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (!entry.is_regular_file() || entry.path().extension() != extension) continue;
        names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool loadConfiguration(const fs::path& file)
{
    if (!fs::is_regular_file(file)) {
        std::fprintf(stderr, "qlnConvert: configuration not found: %s\n", file.c_str());
        return false;
    }
    Tokenizer tokens;
    tokens.loadFile(file.c_str());
    demoConfig.clear();
    demoConfig.parse(tokens);
    return true;
}

int convert()
{
    fs::path vrml = dataFolder("vrml", "wrl");
    fs::path qln = dataFolder("qln", "qln");
    if (!fs::is_directory(qln)) {
        std::fprintf(stderr, "qlnConvert: the packed scene folder does not exist: %s\n", qln.c_str());
        return 1;
    }
    for (const std::string& old : baseNames(qln, ".qln")) fs::remove(qln / (old + ".qln"));

    // The Renderer as the application makes it, on a device that only records: the scenes
    // build their displays and load their textures exactly as in a run.
    direct3D = std::make_unique<RecordingFactory>();
    HostWindow window;
    auto renderer = std::make_unique<Renderer>();
    if (!renderer->init(&window, 640, 480, false, false, false, TextureFormat(), 0, 0, 0)) {
        std::fprintf(stderr, "qlnConvert: no recording device\n");
        return 1;
    }
    rmTexture.setRenderer(renderer.get());
    rmObject.setRenderer(renderer.get());

    std::vector<std::string> scenes = baseNames(vrml, ".wrl");
    int converted = 0;
    for (const std::string& name : scenes) {
        Ref<MeshContainer> scene = rmObject.getObject(name.c_str());
        bool written = fs::is_regular_file(qln / (name + ".qln"));
        if (!scene || !written || quitPosted()) {
            std::fprintf(stderr, "qlnConvert: %s was not converted\n", name.c_str());
            break;
        }
        ++converted;
    }

    rmObject.setRenderer(nullptr);
    rmTexture.clear();
    rmTexture.setRenderer(nullptr);
    renderer.reset();
    direct3D.reset();

    if (converted != int(scenes.size()) || scenes.empty()) {
        std::fprintf(stderr, "qlnConvert: %d of %zu scenes converted in %s\n", converted, scenes.size(), vrml.c_str());
        return 1;
    }
    std::printf("qlnConvert: %d scenes in %s\n", converted, qln.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    if (folder.empty() || folder.back() != '/') folder += '/';
    setenv("SHOW_PROGRAM_DIR", folder.c_str(), 1);
    KeptDebugOutput output;
    setDebugSink(&output);
    initFileIO();
    // Everything is read from disk and nothing is recorded for a container.
    containerInUse = false;
    recordOpenedFiles = false;
    int result = loadConfiguration(fs::path(folder) / "configs" / "qln-convert.cfg") ? convert() : 1;
    setDebugSink(nullptr);
    if (result != 0) std::fputs(output.kept.c_str(), stderr);
    return result;
}
