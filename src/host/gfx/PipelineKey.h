#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/gfx/GfxTypes.h"

struct GfxState;
class GfxSurface;

// Where a stage's coordinates come from: the high part of its TEXCOORDINDEX, or the camera-space
// normal, position or reflection vector generated in the vertex program.
enum class CoordMode : uint8_t { PassThrough = 0, CameraNormal = 1, CameraPosition = 2, CameraReflection = 3 };

// The kind of texture a stage samples; it decides the sampler and the decoding.
enum class StageTexture : uint8_t { None = 0, Plain = 1, Cube = 2, Depth = 3, DuDv8 = 4, DuDv16 = 5 };

// The keyed part of the device state: everything that changes the generated programs.
// Continuous values (matrices, colours, fog range, bump matrices, the alpha reference) are
// uniforms and not part of it. The key is normalised, so equal pipelines give equal keys:
// stages after the cascade ends, arguments an operation does not read, textures and
// coordinates nobody samples, and disabled lights are cleared.
struct PipelineKey {
    struct Stage {
        uint8_t colorOp, colorArg1, colorArg2;
        uint8_t alphaOp, alphaArg1, alphaArg2;
        StageTexture texture;
        uint8_t coordSet;       // the coordinate set read when coordMode is PassThrough
        CoordMode coordMode;
        uint8_t transformCount; // 0 no matrix, 1-4 keep that many components
        uint8_t projected;
        uint8_t pad;
    };

    // Vertex part.
    uint8_t hasNormal;
    uint8_t hasDiffuse;
    uint8_t hasSpecular;
    uint8_t texCoordSize[8];  // components of each coordinate set the stages read, 0 if absent
    uint8_t lighting;
    uint8_t lightType[8];     // 0 for a disabled light, else the LightType number
    uint8_t normalizeNormals;
    uint8_t fogMode;          // FogMode number; 0 when fog is off
    uint8_t rangeFog;
    // Both parts.
    uint8_t specular;
    // Fragment part.
    uint8_t stageCount;
    uint8_t alphaFunc;        // Cmp number; 0 when the test is off or always passes
    uint8_t clipping;         // some user clip plane is enabled
    uint8_t pad[1];
    Stage stages[8];

    PipelineKey() { std::memset(this, 0, sizeof(*this)); }
    bool operator==(const PipelineKey& other) const { return std::memcmp(this, &other, sizeof(*this)) == 0; }
    bool operator!=(const PipelineKey& other) const { return !(*this == other); }
    size_t hash() const;

    // Whether a stage's colour or alpha operation reads an argument source.
    static bool opReadsArg1(uint8_t op);
    static bool opReadsArg2(uint8_t op);
};

struct PipelineKeyHash {
    size_t operator()(const PipelineKey& key) const { return key.hash(); }
};

// Builds the normalised key of a state. A stage whose texture is attached to the current
// target reads it as unbound.
PipelineKey pipelineKeyOf(const GfxState& state);

// Normalises a key in place (pipelineKeyOf does this already).
void normalisePipelineKey(PipelineKey& key);

// The stage texture kind of a bound texture.
class GfxBaseTexture;
StageTexture stageTextureOf(const GfxBaseTexture* texture);
