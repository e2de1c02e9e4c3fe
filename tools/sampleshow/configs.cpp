/*
 * Builds the text of the configuration files from one table of default values and a list of
 * variants that hold only their differences from it. writeConfigurations drives the rest: for each
 * variant it adds the measured file count to the changes, has the text built and hands it to the
 * output folder. The counts travel separately as a small text file, which fileCountsText formats
 * and readFileCounts parses. Bad input, be it an unknown key or a malformed count line, ends the
 * whole process with exit code 1.
 */
#include "sampleshow/configs.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sample {

// The order of this table is the order of the lines in every written file, and a key can be
// changed by a variant only if it is listed here. String values carry their own quotes because
// configurationText copies values verbatim. The table is built on the first call and lives until
// the program ends, so callers may keep the reference.
const std::vector<std::pair<std::string, std::string>>& commonConfiguration()
{
    static const std::vector<std::pair<std::string, std::string>> keys = {
        {"mode", "8"},
        {"revision", "1"},
        {"fastStart", "true"},
        {"fullScreen", "false"},
        {"screenWidth", "640"},
        {"screenHeight", "480"},
        {"antialias", "0"},
        {"softwareVertex", "false"},
        {"16BitTarget", "false"},
        {"16BitTextures", "false"},
        {"isGlow", "false"},
        {"isStencil", "false"},
        {"isGerman", "false"},
        {"musicOn", "false"},
        {"createMidi", "false"},
        {"saveDemo", "false"},
        {"midiInputPort", "\"\""},
        {"waitForSyncSignal", "false"},
        {"demoFileName", "\"empty\""},
        {"musicFileName", "\"soundtrack\""},
        {"renderOut", "true"},
        {"frameRate", "25"},
        {"renderOutX", "320"},
        {"renderOutY", "240"},
        {"jpegQuality", "90"},
        {"jpegPrefix", "\"out/frame\""},
        {"noRender", "false"},
        {"fileCount", "120"},
        {"stencilShadows", "false"},
        {"stencilSelfShadow", "false"},
        {"stencilDirectional", "false"},
        {"objectPath", "\"data/qln/\""},
        {"vrmlPath", "\"data/vrml/\""},
        {"texturePath", "\"data/textures/\""},
        {"musicPath", "\"data/music/\""},
        {"demoPath", "\"data/demo/\""},
        {"miscPath", "\"data/misc/\""},
        {"containerFileName", "\"sampleshow\""},
        {"generateContainer", "false"},
        {"useContainer", "false"},
        {"extractContainer", "false"},
        {"vrmlEveryTime", "false"},
        {"generateQLN", "false"},
        {"ConvQLNWithShadowInformation", "false"},
        {"checkQLN", "false"},
        {"loadedObject", "\"viewerobject\""},
        {"skyBoxFileName", "\"skyboxgrid\""},
        {"ObjectBright", "0.3"},
        {"RGBDirLights", "false"},
        {"useFirstFileCam", "true"},
        {"mouseScaleX", "6.0"},
        {"mouseScaleY", "3.0"},
        {"mouseScaleZ", "4.0"},
        {"waitForFader", "false"},
    };
    return keys;
}

// Works in two passes: the first checks every changed key against the table, the second walks the
// table and writes one line per key. With {{"mode", "2"}} the line after the title becomes "mode
// 2" and the other lines keep their common values. Without the first pass a misspelt key would
// simply vanish, since the second looks only for keys the table has.
std::string configurationText(const std::string& title, const ConfigChanges& changes)
{
    for (const auto& [key, value] : changes) {
        bool known = false;
        for (const auto& entry : commonConfiguration()) known = known || entry.first == key;
        if (!known) {
            std::fprintf(stderr, "sampleshow: unknown configuration key %s\n", key.c_str());
            std::exit(1);
        }
    }
    std::string text = "# sample show configuration (generated): " + title + "\n";
    for (const auto& [key, common] : commonConfiguration()) {
        std::string value = common;
        // There is no break, so the last change for a key wins. withFileCount depends on this: it
        // appends its fileCount behind the variant's own changes and thereby overrides one set
        // there.
        for (const auto& [changedKey, changedValue] : changes)
            if (changedKey == key) value = changedValue;
        text += key + " " + value + "\n";
    }
    return text;
}

// Each entry lists its differences from the common block, not from another variant. The file name
// is also the key under which its count is looked up, so renaming a variant without renaming its
// line in the counts file makes it fall back to the common fileCount. Keys are checked only when
// the text is built, not here.
const std::vector<ConfigVariant>& configVariants()
{
    static const std::vector<ConfigVariant> variants = {
        {"mode8-renderout.cfg", "the show player headless, frames written, quits by the script's end", {}},
        {"mode8-short.cfg", "smoke run of a few seconds", {{"miscPath", "\"data/misc-short/\""}}},
        {"mode8-german.cfg", "German script and translated picture", {{"isGerman", "true"}}},
        {"mode8-sound.cfg", "interactive run with music", {{"musicOn", "true"}, {"renderOut", "false"}}},
        {"mode8-author.cfg", "authoring keys", {{"revision", "2"}, {"renderOut", "false"}, {"musicOn", "true"}}},
        {"mode2-viewer.cfg", "object viewer drawn through the scene's own camera",
         {{"mode", "2"}, {"loadedObject", "\"viewerobject\""}, {"useFirstFileCam", "true"}, {"RGBDirLights", "true"}}},
        {"mode2-bones.cfg", "skinning check in the viewer", {{"mode", "2"}, {"loadedObject", "\"viewerbones\""}}},
        {"mode2-import.cfg", "importer feature scene in the viewer",
         {{"mode", "2"}, {"loadedObject", "\"viewerimport\""}, {"vrmlEveryTime", "true"}}},
        {"mode4-shadows.cfg", "stencil shadows and particles",
         {{"mode", "4"}, {"loadedObject", "\"shadowobject\""}, {"stencilShadows", "true"}, {"isStencil", "true"},
          {"stencilSelfShadow", "true"}}},
        {"mode5-bench.cfg", "effect test bench", {{"mode", "5"}}},
        {"mode6-scene.cfg", "scene viewer with timing script and 3D texts",
         {{"mode", "6"}, {"loadedObject", "\"sceneviewer\""}, {"useFirstFileCam", "false"}}},
        {"mode7-cloth.cfg", "cloth viewer", {{"mode", "7"}}},
        {"mode1-replay.cfg", "live show replayed from the recording",
         {{"mode", "1"}, {"demoFileName", "\"liveshow\""}, {"isGlow", "true"}}},
        {"mode1-short.cfg", "short live replay",
         {{"mode", "1"}, {"demoFileName", "\"liveshort\""}}},
        {"mode1-live.cfg", "live MIDI input with recording (set midiInputPort to the port's exact description)",
         {{"mode", "1"}, {"createMidi", "true"}, {"saveDemo", "true"}, {"demoFileName", "\"liverecording\""},
          {"midiInputPort", "\"MIDI keyboard\""}, {"renderOut", "false"}}},
        {"container-generate.cfg", "records every file a mode-8 run opens and writes sampleshow.pkd at exit",
         {{"generateContainer", "true"}}},
        {"container-use.cfg", "plays from the container", {{"useContainer", "true"}}},
        {"container-extract.cfg", "writes the container's files back to disk",
         {{"useContainer", "true"}, {"extractContainer", "true"}}},
        {"qln-convert.cfg", "used by the scene converter",
         {{"vrmlEveryTime", "true"}, {"generateQLN", "true"}, {"ConvQLNWithShadowInformation", "true"},
          {"renderOut", "false"}}},
    };
    return variants;
}

// Reads line by line and parses each line on its own, so that a missing field cannot be filled
// from the line after it. A file that cannot be opened fails the first getline, which is how it
// comes to give an empty map.
FileCounts readFileCounts(const std::filesystem::path& file)
{
    FileCounts counts;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name, rest;
        int count = 0;
        // The third extraction has to fail, as it finds text only if something follows the count.
        // So "mode5-bench.cfg 57" is accepted, while "mode5-bench.cfg 57 x", a count of 0, a
        // number too large for an int and a blank line all stop the program.
        if (!(fields >> name >> count) || count <= 0 || (fields >> rest)) {
            std::fprintf(stderr, "sampleshow: %s: not a file count: \"%s\"\n", file.c_str(), line.c_str());
            std::exit(1);
        }
        // A name that occurs twice keeps the count of its later line.
        counts[name] = count;
    }
    return counts;
}

// The map iterates in order of name, so equal counts give identical text whatever order they were
// found in. readFileCounts can read the result back as long as names contain no blanks and counts
// are above zero.
std::string fileCountsText(const FileCounts& counts)
{
    std::string text;
    for (const auto& [name, count] : counts) text += name + " " + std::to_string(count) + "\n";
    return text;
}

namespace {
// Takes the changes by value, so the shared variant table stays as it is and only the copy gets
// the extra entry. Without a count for fileName the copy is returned as it came.
ConfigChanges withFileCount(ConfigChanges changes, const FileCounts& counts, const std::string& fileName)
{
    auto counted = counts.find(fileName);
    if (counted != counts.end()) changes.push_back({"fileCount", std::to_string(counted->second)});
    return changes;
}
} // namespace

void writeConfigurations(SampleFolder& out, const FileCounts& counts)
{
    for (const ConfigVariant& variant : configVariants())
        out.writeText(std::string(folder::configs) + variant.fileName,
                      configurationText(variant.fileName + ", " + variant.purpose,
                                        withFileCount(variant.changes, counts, variant.fileName)));
    // The empty change list matches the mode8-renderout.cfg variant, which has no changes of its
    // own. If that variant ever gets some, they have to be passed here too, or demo.cfg stops
    // being its copy.
    out.writeText("demo.cfg", configurationText("active configuration (a copy of configs/mode8-renderout.cfg)",
                                                withFileCount({}, counts, "mode8-renderout.cfg")));
}

} // namespace sample
