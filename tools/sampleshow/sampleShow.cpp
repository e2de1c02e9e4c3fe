/*
 * Generates the whole sample folder from one ordered table of named generator functions. The
 * configurations are written first, then each generator runs in turn on the same SampleFolder,
 * whose file list is returned at the end.
 */
#include "sampleshow/features.h"

namespace sample {

const std::vector<Feature>& features()
{
    // Built on the first call and shared by reference afterwards; the order here is the order of
    // generation.
    static const std::vector<Feature> list = {
        {"foundation", generateFoundation},
        {"loading screen and text printer", generateLoadingScreen},
        {"scene import", generateSceneImport},
        {"first light", generateFirstLight},
        {"shadow viewer", generateShadowViewer},
        {"soundtrack", generateSoundtrack},
        {"recordings", generateRecordings},
        {"effects, first series", generateEffectsFirst},
        {"effects, second series", generateEffectsSecond},
        {"live show", generateLiveShow},
        {"show player", generateShowPlayer},
        {"scene viewer", generateSceneViewer},
    };
    return list;
}

std::vector<std::string> generateSampleShow(const std::filesystem::path& root, const FileCounts& counts)
{
    SampleFolder out(root);
    writeConfigurations(out, counts);
    for (const Feature& feature : features()) feature.generate(out);
    return out.files();
}

} // namespace sample
