#pragma once

#include <cstdint>

#include "host/gfx/GfxDevice.h"

// The GL storage the GL device attaches to device objects.

// A texture's GL object and the sampler states it last received.
struct GlTextureData : GfxBackendData {
    unsigned int name = 0;
    unsigned int target = 0;
    uint32_t sampler[8] = {};
    bool samplerValid = false;
};

// A surface that is not a texture level: the back buffer (a single-sample colour texture that
// every read uses, plus a multisampled renderbuffer that draws go to when multisampled) or a
// depth-stencil surface (a renderbuffer).
struct GlSurfaceData : GfxBackendData {
    unsigned int texture = 0;
    unsigned int renderbuffer = 0;
};

struct GlBufferData : GfxBackendData {
    unsigned int name = 0;
};

inline GlTextureData* textureData(const GfxBaseTexture* t)
{
    return t ? static_cast<GlTextureData*>(t->backend.get()) : nullptr;
}

inline GlSurfaceData* surfaceData(const GfxSurface& s) { return static_cast<GlSurfaceData*>(s.backend.get()); }

inline GlBufferData* bufferData(const GfxBuffer& b) { return static_cast<GlBufferData*>(b.backend.get()); }

// Uniform values, computed once per change of the state they come from.
struct GlUniformValues {
    float worldView[16], worldViewProjection[16], world[16], normalMatrix[9];
    float texMatrix[8][16];
    float lightPosition[8][3], lightDirection[8][3], lightDiffuse[8][4], lightSpecular[8][4], lightAmbient[8][4];
    float lightAttenuation[8][3], lightRange[8], lightSpot[8][3];
    float lightView[16];  // the view the lights were last moved with
    float materialDiffuse[4], materialAmbient[4], materialSpecular[4], materialEmissive[4], materialPower;
    float ambient[4], fog[2];
    float textureFactor[4], bumpMatrix[8][4], fogColor[3], alphaRef;
};

