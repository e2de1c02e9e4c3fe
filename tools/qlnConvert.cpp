// The scene converter: writes the packed scene file of every VRML scene of a program folder,
// through the program's own scene manager on a recording device (no window, no GL).
//   qlnConvert <program folder>
// The program folder's configs/qln-convert.cfg is the configuration (vrmlEveryTime, generateQLN
// and ConvQLNWithShadowInformation on), so each getObject imports <vrmlPath><name>.wrl and
// writes <objectPath><name>.qln. Every scene is converted, whether or not another one failed; a
// scene that fails is named with the messages of its import and keeps no packed file. The older
// packed files of the scenes to convert are removed before the first conversion, so that none
// outlives its VRML file, even when the run is stopped part way; one that cannot be removed is
// named with the system's reason. A packed file without a VRML file is the only copy of its
// scene and stays, and a VRML folder that is missing or holds no VRML file is refused with
// nothing removed. Exit code 0 when every scene was converted; otherwise 1, and the rest of the
// run's debug output is shown.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/String.h"
#include "core/diagnostics.h"
#include "core/wFile.h"
#include "host/gfx/RecordingDevice.h"
#include "host/process/hostSignals.h"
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

// One scene, whose older packed file has been removed already (or reported). The quit state and
// the texture cache start empty, so that a fatal report (a damaged file, a missing picture)
// belongs to the scene whose import gave it and does not end the scenes after it. A scene that
// met a fatal report keeps no packed file: the program reads a packed file in preference to the
// VRML file, and would play the failed import as if it had been converted.
bool convertScene(const std::string& name, const fs::path& packed)
{
    std::error_code error;
    clearQuit();
    rmTexture.clear();
    bool converted = rmObject.getObject(name.c_str()) && !quitPosted() && fs::is_regular_file(packed);
    if (!converted) fs::remove(packed, error);
    return converted;
}

int convert(KeptDebugOutput& output)
{
    fs::path vrml = dataFolder("vrml", "wrl");
    fs::path qln = dataFolder("qln", "qln");
    if (!fs::is_directory(qln)) {
        std::fprintf(stderr, "qlnConvert: the packed scene folder does not exist: %s\n", qln.c_str());
        return 1;
    }
    // A VRML folder that is missing (a misspelt vrmlPath) or empty says nothing about the packed
    // scenes: they may be the only copies there are.
    const char* untouched = "nothing converted, no packed scene removed";
    if (!fs::is_directory(vrml)) {
        std::fprintf(stderr, "qlnConvert: the VRML scene folder does not exist: %s; %s\n", vrml.c_str(), untouched);
        return 1;
    }
    std::vector<std::string> scenes = baseNames(vrml, ".wrl");
    if (scenes.empty()) {
        std::fprintf(stderr, "qlnConvert: no VRML scene in %s; %s\n", vrml.c_str(), untouched);
        return 1;
    }
    // The packed files of the scenes about to be converted go before the first conversion, since
    // their VRML files may have changed: a run that is stopped part way then leaves no packed file
    // of an older VRML file, which the program would play in its place; a scene without one is
    // read from its VRML file. A packed file without a VRML file is the only copy of its scene and
    // stays. One that cannot be removed goes on playing in place of its VRML file, so the run has
    // failed for it.
    int kept = 0;
    for (const std::string& name : scenes) {
        fs::path packed = qln / (name + ".qln");
        std::error_code error;
        if (fs::remove(packed, error) || !error) continue;
        std::fprintf(stderr, "qlnConvert: couldn't remove the older packed scene %s: %s\n", packed.c_str(),
                     systemReason(error.value()).getText());
        ++kept;
    }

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

    int converted = 0;
    for (const std::string& name : scenes) {
        std::size_t start = output.kept.size();
        if (convertScene(name, qln / (name + ".qln"))) {
            ++converted;
            continue;
        }
        // The failed scene's messages are shown under its name rather than with the rest.
        std::fprintf(stderr, "qlnConvert: %s was not converted:\n%s", name.c_str(), output.kept.c_str() + start);
        output.kept.erase(start);
    }

    rmObject.setRenderer(nullptr);
    rmTexture.clear();
    rmTexture.setRenderer(nullptr);
    renderer.reset();
    direct3D.reset();

    if (converted != int(scenes.size()) || kept > 0) {
        std::fprintf(stderr, "qlnConvert: %d of %zu scenes converted in %s", converted, scenes.size(), vrml.c_str());
        if (kept > 0) std::fprintf(stderr, ", %d older packed scenes not removed", kept);
        std::fputs("\n", stderr);
        return 1;
    }
    std::printf("qlnConvert: %d scenes in %s\n", converted, qln.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ignoreBrokenPipe();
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
    int result = loadConfiguration(fs::path(folder) / "configs" / "qln-convert.cfg") ? convert(output) : 1;
    setDebugSink(nullptr);
    if (result != 0) std::fputs(output.kept.c_str(), stderr);
    return result;
}
