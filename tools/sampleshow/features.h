#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sampleshow/SampleFolder.h"
#include "sampleshow/configs.h"

namespace sample {

// One feature of the program and the files it loads. Each feature writes its own files in
// its own source file; the list below runs them in the order the program's features are
// built, so a new feature adds one file and one line.
struct Feature {
    const char* name;
    void (*generate)(SampleFolder& out);
};

void generateFoundation(SampleFolder& out);    // empty recording, fixtures, empty folders
void generateLoadingScreen(SampleFolder& out); // loading-screen picture, FONT1 and FONT2
void generateSceneImport(SampleFolder& out);   // importer scenes, their pictures, the mesh font
void generateFirstLight(SampleFolder& out);    // viewer (mode 2) and cloth viewer (mode 7) extras
void generateShadowViewer(SampleFolder& out);  // mode 4: closed casters, particle blob
void generateSoundtrack(SampleFolder& out);    // soundtrack.mp3
void generateRecordings(SampleFolder& out);    // liveshow.dmo, liveshort.dmo
void generateEffectsFirst(SampleFolder& out);  // pictures and scenes of the first effect series
void generateEffectsSecond(SampleFolder& out); // pictures and scenes of the second effect series
void generateLiveShow(SampleFolder& out);      // mode 1: parts, layers, greeting fonts, lyric lines
void generateShowPlayer(SampleFolder& out);    // mode 8: action scripts, show scenes and pictures
void generateSceneViewer(SampleFolder& out);   // mode 6: timing script, text objects, its scene

const std::vector<Feature>& features();

// Writes the whole sample show below root (the program folder): the configurations with the
// file counts given, then every feature's files. Returns the files written, relative to root.
std::vector<std::string> generateSampleShow(const std::filesystem::path& root, const FileCounts& counts = {});

} // namespace sample
