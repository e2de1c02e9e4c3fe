#pragma once

#include <cstdint>

#include "core/Object.h"

// What the device can do, read once when the device is made. Nothing is clamped here: every
// user clamps what it needs (mesh display splits by the vertex and primitive limits, the
// texture cache limits picture sizes, the normal and bump maps choose their fall-backs).
class RenderCaps : public Object {
public:
    int32_t MaxVertexBlendMatrixIndex = 0;
    int32_t MaxVertexIndex = 0;
    int32_t MaxPrimitiveCount = 0;
    int32_t MaxActiveLights = 0;
    int32_t MaxTextureBlendStages = 0;
    uint8_t supportsDot3 = 0;
    uint8_t supportsBumpEnvMap = 0;
    uint8_t supportsBumpEnvMapLuminance = 0;
    uint8_t supportsFogVertex = 0;
    uint8_t supportsFogRange = 0;
    uint8_t supportsFogTable = 0;
    int32_t MaxTextureWidth = 0;
    int32_t MaxTextureHeight = 0;
};
