// The scene converter: writes the packed scene file of every VRML scene of a program folder,
// through the program's own scene manager on a recording device (no window, no GL).
//   qlnConvert <program folder>
// The program folder's configs/qln-convert.cfg is the configuration (vrmlEveryTime, generateQLN
// and ConvQLNWithShadowInformation on), so each getObject imports <vrmlPath><name>.wrl and
// writes <objectPath><name>.qln. A scene is every file name that ends in ".wrl" whatever its
// case, by its name in lower case: the program finds a scene's files whatever their case and
// writes the packed file under the lower-case name, so the converter checks that one, and
// removes it and any other the program would read for the scene.
// Every scene is converted, whether or not another one failed; a scene that fails is named with
// the messages of its import and keeps no packed file. The older packed files of the scenes to
// convert are removed before the first conversion, so that none outlives its VRML file, even when
// the run is stopped part way; one that cannot be removed is named with the system's reason. A
// packed file without a VRML file is the only copy of its scene and stays, and a VRML folder that
// is missing, cannot be listed, holds no VRML file or holds one that cannot be read (a folder
// under the name the program reads among them) is refused with nothing removed. Exit code 0 when
// every scene was converted; otherwise 1, and the rest of the run's debug output is shown.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/String.h"
#include "core/diagnostics.h"
#include "core/wFile.h"
#include "host/gfx/RecordingDevice.h"
#include "host/process/hostPaths.h"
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

// The folder of a data kind as the program finds it ("<folder>/x.ext" without the name): '\'
// read as '/', and each folder found whatever its case.
fs::path dataFolder(const char* kind, const char* extension)
{
    String path;
    makeDataPath(path, "x", extension, kind);
    return fs::path(hostPath(path, true).getText()).parent_path();
}

std::string lowerCase(const std::string& text) { return String(text.c_str()).toLower().getText(); }

struct Scene {
    std::string name; // in lower case, as the program loads the scene and names its packed file
    fs::path vrml;    // the VRML file the program reads for it
};

// The scenes of the VRML folder, sorted by name. Files whose names differ only in case are one
// scene, read from the file the program takes; the others are named as left out. Empty, with
// the system's reason, when the folder cannot be listed.
std::vector<Scene> vrmlScenes(const fs::path& folder, std::error_code& error)
{
    const std::string extension = ".wrl";
    std::map<std::string, std::vector<std::string>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::string file = entry.path().filename().string();
        if (file.size() <= extension.size() || lowerCase(file.substr(file.size() - extension.size())) != extension)
            continue;
        // A file whose kind cannot be told without entering the folder is taken, so that the
        // check that the VRML files can be read names the reason.
        std::error_code kindUnknown;
        if (!entry.is_regular_file(kindUnknown) && !kindUnknown) continue;
        files[lowerCase(file.substr(0, file.size() - extension.size()))].push_back(file);
    }
    std::vector<Scene> scenes;
    if (error) return scenes;
    for (const auto& [name, named] : files) {
        String read = hostPath(String((folder / (name + extension)).c_str()), false);
        Scene scene{name, fs::path(read.getText())};
        for (const std::string& file : named) {
            if (folder / file == scene.vrml) continue;
            std::fprintf(stderr, "qlnConvert: %s left out: the scene %s is read from %s\n", (folder / file).c_str(),
                         name.c_str(), scene.vrml.c_str());
        }
        scenes.push_back(scene);
    }
    return scenes;
}

// The files of the packed scene folder that the program reads for each scene: the one under
// the lower-case name, which it writes, and any other file whose name equals it without regard
// to case, which it reads while that one is missing.
std::map<std::string, std::vector<fs::path>> packedFiles(const fs::path& folder, const std::vector<Scene>& scenes)
{
    std::map<std::string, std::vector<fs::path>> files;
    std::map<std::string, std::string> byFileName;
    for (const Scene& scene : scenes) {
        files[scene.name].push_back(folder / (scene.name + ".qln"));
        byFileName[scene.name + ".qln"] = scene.name;
    }
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::string file = entry.path().filename().string();
        auto scene = byFileName.find(lowerCase(file));
        std::error_code kindUnknown;
        if (scene != byFileName.end() && file != scene->first && entry.is_regular_file(kindUnknown))
            files[scene->second].push_back(entry.path());
    }
    return files;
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
    std::error_code unlisted;
    std::vector<Scene> scenes = vrmlScenes(vrml, unlisted);
    if (unlisted) {
        std::fprintf(stderr, "qlnConvert: couldn't list the VRML scene folder %s: %s; %s\n", vrml.c_str(),
                     systemReason(unlisted.value()).getText(), untouched);
        return 1;
    }
    if (scenes.empty()) {
        std::fprintf(stderr, "qlnConvert: no VRML scene in %s; %s\n", vrml.c_str(), untouched);
        return 1;
    }
    // A VRML file that cannot be read (a folder that can be listed but not entered) would fail
    // its scene after its packed file, the only copy the program could still play, had gone. A
    // folder under the name the program reads opens as well, but the program takes it for a
    // missing file, as it takes anything but a regular file (a FIFO without a writer would hold
    // the run for good).
    int unreadable = 0;
    for (const Scene& scene : scenes) {
        int reason = 0;
        long long size = 0;
        if (std::FILE* file = openRegularFile(scene.vrml.c_str(), reason, size)) {
            std::fclose(file);
            continue;
        }
        std::fprintf(stderr, "qlnConvert: couldn't open the VRML scene %s: %s\n", scene.vrml.c_str(),
                     systemReason(reason).getText());
        ++unreadable;
    }
    if (unreadable > 0) {
        std::fprintf(stderr, "qlnConvert: not every VRML scene in %s can be read; %s\n", vrml.c_str(), untouched);
        return 1;
    }
    // The packed files of the scenes about to be converted go before the first conversion, since
    // their VRML files may have changed: a run that is stopped part way then leaves no packed file
    // of an older VRML file, which the program would play in its place; a scene without one is
    // read from its VRML file. A packed file without a VRML file is the only copy of its scene and
    // stays. One that cannot be removed goes on playing in place of its VRML file, so the run has
    // failed for it.
    int kept = 0;
    for (const auto& [name, files] : packedFiles(qln, scenes)) {
        for (const fs::path& packed : files) {
            std::error_code error;
            if (fs::remove(packed, error) || !error) continue;
            std::fprintf(stderr, "qlnConvert: couldn't remove the older packed scene %s: %s\n", packed.c_str(),
                         systemReason(error.value()).getText());
            ++kept;
        }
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
    for (const Scene& scene : scenes) {
        std::size_t start = output.kept.size();
        if (convertScene(scene.name, qln / (scene.name + ".qln"))) {
            ++converted;
            continue;
        }
        // The failed scene's messages are shown under its name rather than with the rest.
        std::fprintf(stderr, "qlnConvert: %s was not converted:\n%s", scene.name.c_str(), output.kept.c_str() + start);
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
