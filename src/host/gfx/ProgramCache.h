#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "host/gfx/PipelineKey.h"

// A linked program with the locations of its uniforms, and what it was last given.
struct GlProgram {
    unsigned int program = 0;  // 0 when it failed to build: its draws are skipped
    int worldView = -1, worldViewProjection = -1, world = -1, normalMatrix = -1;
    int texMatrix[8];
    int lightPosition[8], lightDirection[8], lightDiffuse[8], lightSpecular[8], lightAmbient[8];
    int lightAttenuation[8], lightRange[8], lightSpot[8];
    int materialDiffuse = -1, materialAmbient = -1, materialSpecular = -1, materialEmissive = -1;
    int materialPower = -1, ambient = -1, fog = -1;
    int textureFactor = -1, bumpMatrix[8], fogColor = -1, alphaRef = -1;
    // The change counts of each uniform group when this program last received it.
    uint64_t seenTransforms = 0, seenLights = 0, seenMaterial = 0, seenConstants = 0;
};

// Programs by pipeline key, built on first use and kept: the show needs a few dozen. A program
// that fails to compile or link is logged once with its log and source.
class ProgramCache {
public:
    ProgramCache() = default;
    ~ProgramCache();
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    // Needs the device's context current.
    GlProgram& get(const PipelineKey& key);
    size_t size() const { return programs.size(); }
    int buildCount() const { return builds; }
    // Forgets the programs without touching GL (their context is gone).
    void abandon();

private:
    std::unique_ptr<GlProgram> build(const PipelineKey& key);

    std::unordered_map<PipelineKey, std::unique_ptr<GlProgram>, PipelineKeyHash> programs;
    int builds = 0;
};
