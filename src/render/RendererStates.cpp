#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "render/BaseTexture.h"
#include "render/Renderer.h"

// Every component states what it wants through the Renderer in a small vocabulary of its own:
// 47 render states and 20 texture-stage states. The Renderer sends a state only when it is
// about to draw and only when the device does not already have the value. A last-sent value
// of -1 marks a state as not sent, so a wanted -1 (the two stencil masks) is never sent and
// the device keeps its own all-ones default.

BaseTexture* boundTextures[8] = {};

namespace {

enum class Coding {
    AsIs,
    PlusOne,
    VertexBlend,
};

struct RenderStateRow {
    RenderState state;
    Coding coding;
};

// Index = the abstract render state.
const RenderStateRow renderStateRows[Renderer::renderStateCount] = {
    {RenderState::ZWriteEnable, Coding::AsIs},          // 0
    {RenderState::ZFunc, Coding::PlusOne},              // 1
    {RenderState::ZBias, Coding::AsIs},                 // 2
    {RenderState::CullMode, Coding::PlusOne},           // 3
    {RenderState::Lighting, Coding::AsIs},              // 4
    {RenderState::ShadeMode, Coding::PlusOne},          // 5
    {RenderState::FillMode, Coding::PlusOne},           // 6
    {RenderState::Ambient, Coding::AsIs},               // 7
    {RenderState::AlphaTestEnable, Coding::AsIs},       // 8
    {RenderState::SrcBlend, Coding::PlusOne},           // 9
    {RenderState::DestBlend, Coding::PlusOne},          // 10
    {RenderState::AlphaBlendEnable, Coding::AsIs},      // 11
    {RenderState::BlendOp, Coding::AsIs},               // 12
    {RenderState::VertexBlend, Coding::VertexBlend},    // 13
    {RenderState::IndexedVertexBlendEnable, Coding::AsIs},
    {RenderState::PointSpriteEnable, Coding::AsIs},     // 15
    {RenderState::PointSize, Coding::AsIs},
    {RenderState::PointScaleEnable, Coding::AsIs},
    {RenderState::PointSizeMin, Coding::AsIs},
    {RenderState::PointSizeMax, Coding::AsIs},
    {RenderState::PointScaleA, Coding::AsIs},           // 20
    {RenderState::PointScaleB, Coding::AsIs},
    {RenderState::PointScaleC, Coding::AsIs},
    {RenderState::TextureFactor, Coding::AsIs},
    {RenderState::SpecularEnable, Coding::AsIs},
    {RenderState::ClipPlaneEnable, Coding::AsIs},       // 25
    {RenderState::NormalizeNormals, Coding::AsIs},
    {RenderState::LocalViewer, Coding::AsIs},
    {RenderState::StencilEnable, Coding::AsIs},
    {RenderState::StencilFail, Coding::PlusOne},
    {RenderState::StencilZFail, Coding::PlusOne},       // 30
    {RenderState::StencilPass, Coding::PlusOne},
    {RenderState::StencilFunc, Coding::PlusOne},
    {RenderState::StencilRef, Coding::AsIs},
    {RenderState::StencilMask, Coding::AsIs},
    {RenderState::StencilWriteMask, Coding::AsIs},      // 35
    {RenderState::FogEnable, Coding::AsIs},
    {RenderState::FogColor, Coding::AsIs},
    {RenderState::FogVertexMode, Coding::AsIs},
    {RenderState::RangeFogEnable, Coding::AsIs},
    {RenderState::FogStart, Coding::AsIs},              // 40
    {RenderState::FogEnd, Coding::AsIs},
    {RenderState::AlphaTestEnable, Coding::AsIs},       // 42: a second index of the same state
    {RenderState::AlphaFunc, Coding::PlusOne},
    {RenderState::AlphaRef, Coding::AsIs},
    {RenderState::ColorWriteEnable, Coding::AsIs},      // 45
    {RenderState::MultiSampleAntiAlias, Coding::AsIs},
};

int32_t floatValue(float f) { return floatBits(f); }

int32_t defaultRenderState(int index, bool mirrored, bool multiSampled)
{
    switch (index) {
    case 0: return 1;
    case 1: return 3;
    case 3: return mirrored ? 1 : 2;
    case 5: return 1;
    case 6: return 2;
    case 9: return 1;
    case 10: return 1;
    case 12: return 1;
    case 15: return 1;
    case 16: return floatValue(0.1f);
    case 17: return 1;
    case 18: return floatValue(0.0f);
    case 19: return floatValue(3000.0f);
    case 20: return floatValue(0.0f);
    case 21: return floatValue(0.0f);
    case 22: return floatValue(1.0f);
    case 23: return static_cast<int32_t>(0xFF000000u);
    case 24: return 1;
    case 26: return 1;
    case 27: return 1;
    case 32: return 7;
    case 34: return -1;
    case 35: return -1;
    case 40: return floatValue(0.0f);
    case 41: return floatValue(0.0f);
    case 43: return 7;
    case 45: return 15;
    case 46: return multiSampled ? 1 : 0;
    default: return 0;
    }
}

const StageState stageStateRows[Renderer::textureStateCount] = {
    StageState::AddressU,      StageState::AddressV,     StageState::AddressW,   StageState::BorderColor,
    StageState::MagFilter,     StageState::MinFilter,    StageState::MipFilter,  StageState::MipMapLodBias,
    StageState::TexCoordIndex, StageState::TextureTransformFlags, StageState::ColorOp, StageState::AlphaOp,
    StageState::ColorArg1,     StageState::ColorArg2,    StageState::AlphaArg1,  StageState::AlphaArg2,
    StageState::BumpEnvMat00,  StageState::BumpEnvMat01, StageState::BumpEnvMat10, StageState::BumpEnvMat11,
};

int32_t defaultTextureState(int stage, int index)
{
    switch (index) {
    case 3: return static_cast<int32_t>(0xFF000000u);
    case 4:
    case 5:
    case 6: return 2;
    case 7: return floatValue(0.0f);
    case 10: return stage == 0 ? 3 : 0;
    case 11: return stage == 0 ? 1 : 0;
    case 12: return 3;
    case 14: return 3;
    case 16: return floatValue(1.0f);
    case 19: return floatValue(1.0f);
    default: return 0;
    }
}

// The argument vocabulary: 0 current, 1 diffuse, 2 specular, 3 texture, 4 texture factor.
uint32_t textureArgument(int32_t value)
{
    static const uint32_t arguments[5] = {TexArg::Current, TexArg::Diffuse, TexArg::Specular, TexArg::Texture,
                                          TexArg::TFactor};
    if (value >= 0 && value < 5) return arguments[value];
    return static_cast<uint32_t>(value);
}

bool validRenderState(int index) { return index >= 0 && index < Renderer::renderStateCount; }

bool validStage(int stage, int index)
{
    return stage >= 0 && stage < Renderer::stageCount && index >= 0 && index < Renderer::textureStateCount;
}

} // namespace

void Renderer::setRenderState(int index, int value)
{
    if (!validRenderState(index) || !lockFlags[index]) return;
    if (index == 3 && mirror) {
        if (value == 1)
            value = 2;
        else if (value == 2)
            value = 1;
    }
    wantedStates[index] = value;
}

int Renderer::getRenderState(int index) const { return validRenderState(index) ? wantedStates[index] : 0; }

void Renderer::setRenderStateEnabled(int index, bool enabled)
{
    if (index < 0 || index > lockTextureStates || index == 47) return;
    lockFlags[index] = enabled ? 1 : 0;
}

bool Renderer::isRenderStateEnabled(int index) const
{
    if (index < 0 || index > lockTextureStates || index == 47) return false;
    return lockFlags[index] != 0;
}

void Renderer::setTextureState(int stage, int index, int value)
{
    if (!lockFlags[lockTextureStates] || !validStage(stage, index)) return;
    wantedStageStates[stage][index] = value;
}

int Renderer::getTextureState(int stage, int index) const
{
    return validStage(stage, index) ? wantedStageStates[stage][index] : 0;
}

void Renderer::setRenderStateP(int index, int value)
{
    if (!validRenderState(index) || sentStates[index] == value || !device) return;
    const RenderStateRow& row = renderStateRows[index];
    uint32_t v = static_cast<uint32_t>(value);
    switch (row.coding) {
    case Coding::AsIs: break;
    case Coding::PlusOne: v += 1; break;
    case Coding::VertexBlend:
        if (value == 4)
            v = 255;
        else if (value == 5)
            v = 256;
        break;
    }
    sentStates[index] = value;
    device->setRenderState(row.state, v);
}

void Renderer::setTextureStateP(int stage, int index, int value)
{
    if (!validStage(stage, index) || !device) return;
    if (stage >= caps.MaxTextureBlendStages) {
        debugLog("Renderer::setTextureStateP - Not enough texture blending stages");
        return;
    }
    if (sentStageStates[stage][index] == value) return;
    uint32_t v = static_cast<uint32_t>(value);
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 10:
    case 11: v += 1; break;
    case 8: v = (v << 16) + static_cast<uint32_t>(stage); break;
    case 9: v = (v & 7u) + ((v & 8u) ? TextureTransform::Projected : 0u); break;
    case 12:
    case 13:
    case 14:
    case 15: v = textureArgument(value); break;
    default: break;
    }
    sentStageStates[stage][index] = value;
    device->setTextureStageState(static_cast<uint32_t>(stage), stageStateRows[index], v);
}

void Renderer::flushRenderStates()
{
    for (int i = 0; i < renderStateCount; i++) {
        if (wantedStates[i] != sentStates[i]) setRenderStateP(i, wantedStates[i]);
    }
}

void Renderer::flushTextureStates()
{
    for (int stage = 0; stage < stageCount; stage++) {
        for (int i = 0; i < textureStateCount; i++) {
            if (wantedStageStates[stage][i] != sentStageStates[stage][i])
                setTextureStateP(stage, i, wantedStageStates[stage][i]);
        }
    }
}

void Renderer::resetRenderStates()
{
    for (int i = 0; i < renderStateCount; i++) lockFlags[i] = 1;
    for (int i = 0; i < renderStateCount; i++) sentStates[i] = -1;
    bool multiSampled = settings->multiSampleType != 0;
    for (int i = 0; i <= 13; i++) wantedStates[i] = defaultRenderState(i, mirror, multiSampled);
    for (int i = 14; i < renderStateCount; i++) setRenderState(i, defaultRenderState(i, mirror, multiSampled));
    flushRenderStates();
}

void Renderer::resetTextureStates()
{
    lockFlags[lockTextures] = 1;
    lockFlags[lockTextureStates] = 1;
    for (int stage = 0; stage < stageCount; stage++) {
        for (int i = 0; i < textureStateCount; i++) {
            sentStageStates[stage][i] = -1;
            wantedStageStates[stage][i] = defaultTextureState(stage, i);
        }
    }
    flushTextureStates();
}

void Renderer::setTexture(int stage, BaseTexture* texture)
{
    if (stage < 0 || stage >= stageCount || stage >= caps.MaxTextureBlendStages) {
        debugLog("Renderer::setTexture - Not enough texture blending stages");
        return;
    }
    if (!lockFlags[lockTextures] || !device) return;
    if (boundTextures[stage] == texture) {
        if (texture) texture->updateStage(stage);
        return;
    }
    if (boundTextures[stage]) boundTextures[stage]->unbindFromStage(stage);
    boundTextures[stage] = texture;
    GfxResult result;
    if (texture) {
        texture->bindToStage(stage);
        texture->updateStage(stage);
        result = device->setTexture(static_cast<uint32_t>(stage), texture->getD3DTexture());
    } else {
        result = device->setTexture(static_cast<uint32_t>(stage), nullptr);
    }
    if (result != GfxResult::Ok) fatalError("Renderer::setTexture - failed");
}
