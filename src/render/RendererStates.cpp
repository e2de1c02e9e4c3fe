/*
 * Keeps a wanted and a last-sent copy of the render and texture-stage states, and calls the device
 * just for the differences. Setters only store a value, if the state's lock flag allows it. The
 * flush methods compare both copies and hand each difference to the P methods, which translate it
 * into the device's own numbers by way of the two tables. The reset methods write the defaults and
 * forget what was sent. Textures take a shorter path: setTexture calls the device at once, while
 * stage states that a texture sets through setTextureState wait for the next flush.
 */
#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "render/BaseTexture.h"
#include "render/Renderer.h"
#include "render/mirroredCull.h"

// Every component states what it wants through the Renderer in a small vocabulary of its own:
// 47 render states and 20 texture-stage states. The Renderer sends a state only when it is
// about to draw and only when the device does not already have the value. A last-sent value
// of -1 marks a state as not sent, so a wanted -1 (the two stencil masks) is never sent and
// the device keeps its own all-ones default.

BaseTexture* boundTextures[8] = {};

namespace {

// How setRenderStateP turns a wanted value into the device's number. AsIs passes the bits through,
// PlusOne serves enumerations that start at 0 here and at 1 on the device, so a wanted 0 goes out
// as 1, and VertexBlend replaces just two special values.
enum class Coding {
    AsIs,
    PlusOne,
    VertexBlend,
};

struct RenderStateRow {
    int index;
    RenderState state;
    Coding coding;
};

// One row per abstract render state, in index order.
constexpr RenderStateRow renderStateRows[Renderer::renderStateCount] = {
    {RS::zWriteEnable, RenderState::ZWriteEnable, Coding::AsIs},
    {RS::zFunc, RenderState::ZFunc, Coding::PlusOne},
    {RS::zBias, RenderState::ZBias, Coding::AsIs},
    {RS::cullMode, RenderState::CullMode, Coding::PlusOne},
    {RS::lighting, RenderState::Lighting, Coding::AsIs},
    {RS::shadeMode, RenderState::ShadeMode, Coding::PlusOne},
    {RS::fillMode, RenderState::FillMode, Coding::PlusOne},
    {RS::ambient, RenderState::Ambient, Coding::AsIs},
    {RS::alphaTestEnable, RenderState::AlphaTestEnable, Coding::AsIs},
    {RS::srcBlend, RenderState::SrcBlend, Coding::PlusOne},
    {RS::destBlend, RenderState::DestBlend, Coding::PlusOne},
    {RS::alphaBlendEnable, RenderState::AlphaBlendEnable, Coding::AsIs},
    {RS::blendOp, RenderState::BlendOp, Coding::AsIs},
    {RS::vertexBlend, RenderState::VertexBlend, Coding::VertexBlend},
    {RS::indexedVertexBlendEnable, RenderState::IndexedVertexBlendEnable, Coding::AsIs},
    {RS::pointSpriteEnable, RenderState::PointSpriteEnable, Coding::AsIs},
    {RS::pointSize, RenderState::PointSize, Coding::AsIs},
    {RS::pointScaleEnable, RenderState::PointScaleEnable, Coding::AsIs},
    {RS::pointSizeMin, RenderState::PointSizeMin, Coding::AsIs},
    {RS::pointSizeMax, RenderState::PointSizeMax, Coding::AsIs},
    {RS::pointScaleA, RenderState::PointScaleA, Coding::AsIs},
    {RS::pointScaleB, RenderState::PointScaleB, Coding::AsIs},
    {RS::pointScaleC, RenderState::PointScaleC, Coding::AsIs},
    {RS::textureFactor, RenderState::TextureFactor, Coding::AsIs},
    {RS::specularEnable, RenderState::SpecularEnable, Coding::AsIs},
    {RS::clipPlaneEnable, RenderState::ClipPlaneEnable, Coding::AsIs},
    {RS::normalizeNormals, RenderState::NormalizeNormals, Coding::AsIs},
    {RS::localViewer, RenderState::LocalViewer, Coding::AsIs},
    {RS::stencilEnable, RenderState::StencilEnable, Coding::AsIs},
    {RS::stencilFail, RenderState::StencilFail, Coding::PlusOne},
    {RS::stencilZFail, RenderState::StencilZFail, Coding::PlusOne},
    {RS::stencilPass, RenderState::StencilPass, Coding::PlusOne},
    {RS::stencilFunc, RenderState::StencilFunc, Coding::PlusOne},
    {RS::stencilRef, RenderState::StencilRef, Coding::AsIs},
    {RS::stencilMask, RenderState::StencilMask, Coding::AsIs},
    {RS::stencilWriteMask, RenderState::StencilWriteMask, Coding::AsIs},
    {RS::fogEnable, RenderState::FogEnable, Coding::AsIs},
    {RS::fogColor, RenderState::FogColor, Coding::AsIs},
    {RS::fogVertexMode, RenderState::FogVertexMode, Coding::AsIs},
    {RS::rangeFogEnable, RenderState::RangeFogEnable, Coding::AsIs},
    {RS::fogStart, RenderState::FogStart, Coding::AsIs},
    {RS::fogEnd, RenderState::FogEnd, Coding::AsIs},
    // A second index of the device's alpha test.
    {RS::alphaTestEnableAlias, RenderState::AlphaTestEnable, Coding::AsIs},
    {RS::alphaFunc, RenderState::AlphaFunc, Coding::PlusOne},
    {RS::alphaRef, RenderState::AlphaRef, Coding::AsIs},
    {RS::colorWriteEnable, RenderState::ColorWriteEnable, Coding::AsIs},
    {RS::multisampleAntialias, RenderState::MultiSampleAntiAlias, Coding::AsIs},
};

// A row left out is caught too: the array then ends in a zeroed row, whose index 0 does not match
// its position.
constexpr bool rowsInIndexOrder()
{
    for (int i = 0; i < Renderer::renderStateCount; i++)
        if (renderStateRows[i].index != i) return false;
    return true;
}
static_assert(rowsInIndexOrder(), "renderStateRows must list the states in index order");

// Float states travel in the same integer slots as the others, by bit pattern and not by
// conversion: 1.0f becomes 0x3F800000, not 1.
int32_t floatValue(float f) { return floatBits(f); }

// Supplies the starting values that resetRenderStates stores. A state without a case starts at 0,
// which for a PlusOne state still reaches the device as 1.
int32_t defaultRenderState(int index, bool mirrored, bool multiSampled)
{
    switch (index) {
    case RS::zWriteEnable: return 1;
    case RS::zFunc: return Compare::lessEqual;
    // Already chosen for the mirror setting, so the caller must store it directly and not run it
    // through mirroredCull again.
    case RS::cullMode: return mirrored ? CullMode::cw : CullMode::ccw;
    case RS::shadeMode: return ShadeMode::gouraud;
    case RS::fillMode: return FillMode::solid;
    case RS::srcBlend: return BlendFactor::one;
    case RS::destBlend: return BlendFactor::one;
    case RS::blendOp: return BlendOperation::add;
    case RS::pointSpriteEnable: return 1;
    case RS::pointSize: return floatValue(0.1f);
    case RS::pointScaleEnable: return 1;
    case RS::pointSizeMin: return floatValue(0.0f);
    case RS::pointSizeMax: return floatValue(3000.0f);
    case RS::pointScaleA: return floatValue(0.0f);
    case RS::pointScaleB: return floatValue(0.0f);
    case RS::pointScaleC: return floatValue(1.0f);
    case RS::textureFactor: return static_cast<int32_t>(0xFF000000u);
    case RS::specularEnable: return 1;
    case RS::normalizeNormals: return 1;
    case RS::localViewer: return 1;
    case RS::stencilFunc: return Compare::always;
    case RS::stencilMask: return -1;
    case RS::stencilWriteMask: return -1;
    case RS::fogStart: return floatValue(0.0f);
    case RS::fogEnd: return floatValue(0.0f);
    case RS::alphaFunc: return Compare::always;
    case RS::colorWriteEnable: return ColorWriteBits::all;
    case RS::multisampleAntialias: return multiSampled ? 1 : 0;
    default: return 0;
    }
}

struct StageStateRow {
    int index;
    StageState state;
};

// One row per abstract texture-stage state, in index order.
constexpr StageStateRow stageStateRows[Renderer::textureStateCount] = {
    {TSS::addressU, StageState::AddressU},
    {TSS::addressV, StageState::AddressV},
    {TSS::addressW, StageState::AddressW},
    {TSS::borderColor, StageState::BorderColor},
    {TSS::magFilter, StageState::MagFilter},
    {TSS::minFilter, StageState::MinFilter},
    {TSS::mipFilter, StageState::MipFilter},
    {TSS::mipMapLodBias, StageState::MipMapLodBias},
    {TSS::texCoordIndex, StageState::TexCoordIndex},
    {TSS::textureTransformFlags, StageState::TextureTransformFlags},
    {TSS::colorOp, StageState::ColorOp},
    {TSS::alphaOp, StageState::AlphaOp},
    {TSS::colorArg1, StageState::ColorArg1},
    {TSS::colorArg2, StageState::ColorArg2},
    {TSS::alphaArg1, StageState::AlphaArg1},
    {TSS::alphaArg2, StageState::AlphaArg2},
    {TSS::bumpEnvMat00, StageState::BumpEnvMat00},
    {TSS::bumpEnvMat01, StageState::BumpEnvMat01},
    {TSS::bumpEnvMat10, StageState::BumpEnvMat10},
    {TSS::bumpEnvMat11, StageState::BumpEnvMat11},
};

constexpr bool stageRowsInIndexOrder()
{
    for (int i = 0; i < Renderer::textureStateCount; i++)
        if (stageStateRows[i].index != i) return false;
    return true;
}
static_assert(stageRowsInIndexOrder(), "stageStateRows must list the states in index order");

// Only stage 0 starts out with its operations on: it modulates colour and takes alpha from its
// first argument. The later stages start disabled, and the device ends its texture cascade at the
// first stage whose colour operation is disabled.
int32_t defaultTextureState(int stage, int index)
{
    switch (index) {
    case TSS::borderColor: return static_cast<int32_t>(0xFF000000u);
    case TSS::magFilter:
    case TSS::minFilter:
    case TSS::mipFilter: return TextureFilter::linear;
    case TSS::mipMapLodBias: return floatValue(0.0f);
    case TSS::colorOp: return stage == 0 ? TextureOp::modulate : TextureOp::disable;
    case TSS::alphaOp: return stage == 0 ? TextureOp::selectArg1 : TextureOp::disable;
    case TSS::colorArg1: return TextureArg::texture;
    case TSS::alphaArg1: return TextureArg::texture;
    case TSS::bumpEnvMat00: return floatValue(1.0f);
    case TSS::bumpEnvMat11: return floatValue(1.0f);
    default: return 0;
    }
}

// The TextureArg vocabulary in the device's argument values.
uint32_t textureArgument(int32_t value)
{
    // Indexed by the TextureArg value, so the entries must stay in that vocabulary's order, from
    // current to tFactor.
    static const uint32_t arguments[TextureArg::tFactor + 1] = {TexArg::Current, TexArg::Diffuse, TexArg::Specular,
                                                                TexArg::Texture, TexArg::TFactor};
    if (value >= TextureArg::current && value <= TextureArg::tFactor) return arguments[value];
    return static_cast<uint32_t>(value);
}

bool validRenderState(int index) { return index >= 0 && index < Renderer::renderStateCount; }

bool validStage(int stage, int index)
{
    return stage >= 0 && stage < Renderer::stageCount && index >= 0 && index < Renderer::textureStateCount;
}

} // namespace

// Stores the wanted value and leaves the device alone. A bad index or a locked state drops the
// call silently, so a locked state keeps the value it had. StencilShadow uses this to hold the
// cull mode fixed while a mesh is drawn.
void Renderer::setRenderState(int index, int value)
{
    if (!validRenderState(index) || !lockFlags[index]) return;
    // While mirror is on, cullMode is stored already converted, so getRenderState can return
    // something other than what the caller passed.
    wantedStates[index] = index == RS::cullMode && mirror ? mirroredCull(value) : value;
}

int Renderer::getRenderState(int index) const { return validRenderState(index) ? wantedStates[index] : 0; }

// Locks or unlocks one state against the setters. A lock stops new wanted values only; a value
// already stored is still flushed. The same array also holds the texture locks, hence the upper
// bound of lockTextureStates.
void Renderer::setRenderStateEnabled(int index, bool enabled)
{
    if (index < 0 || index > lockTextureStates || index == RS::count) return;
    lockFlags[index] = enabled ? 1 : 0;
}

bool Renderer::isRenderStateEnabled(int index) const
{
    if (index < 0 || index > lockTextureStates || index == RS::count) return false;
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

// Translates and sends one render state. sentStates keeps the untranslated value, because
// flushRenderStates compares it with wantedStates in the same vocabulary. Without a device it
// returns before recording anything, so the state still counts as unsent and a later flush tries
// again.
void Renderer::setRenderStateP(int index, int value)
{
    if (!validRenderState(index) || sentStates[index] == value || !device) return;
    const RenderStateRow& row = renderStateRows[index];
    uint32_t v = static_cast<uint32_t>(value);
    switch (row.coding) {
    case Coding::AsIs: break;
    case Coding::PlusOne: v += 1; break;
    case Coding::VertexBlend:
        if (value == VertexBlend::tweening)
            v = 255;
        else if (value == VertexBlend::weights0)
            v = 256;
        break;
    }
    sentStates[index] = value;
    device->setRenderState(row.state, v);
}

void Renderer::setTextureStateP(int stage, int index, int value)
{
    if (!validStage(stage, index) || !device) return;
    // Tested before the comparison with the sent value, so a stage the device lacks logs a message
    // and is not recorded as sent.
    if (stage >= caps.MaxTextureBlendStages) {
        debugLog("Renderer::setTextureStateP - Not enough texture blending stages");
        return;
    }
    if (sentStageStates[stage][index] == value) return;
    uint32_t v = static_cast<uint32_t>(value);
    switch (index) {
    case TSS::addressU:
    case TSS::addressV:
    case TSS::addressW:
    case TSS::colorOp:
    case TSS::alphaOp: v += 1; break;
    // The upper 16 bits select how coordinates are generated and the lower 16 name the coordinate
    // set, which is the stage's own number: value 1 on stage 2 gives 0x10002.
    case TSS::texCoordIndex: v = (v << 16) + static_cast<uint32_t>(stage); break;
    case TSS::textureTransformFlags:
        // The low three bits pass as they are; the projected flag is tested apart and swapped for
        // the device's own bit.
        v = (v & 7u) + ((v & TextureTransformFlags::projected) ? TextureTransform::Projected : 0u);
        break;
    case TSS::colorArg1:
    case TSS::colorArg2:
    case TSS::alphaArg1:
    case TSS::alphaArg2: v = textureArgument(value); break;
    default: break;
    }
    sentStageStates[stage][index] = value;
    device->setTextureStageState(static_cast<uint32_t>(stage), stageStateRows[index].state, v);
}

// Goes through the states in index order. That matters for the two indices of the alpha test: when
// both have changed, alphaTestEnableAlias, the later one, goes out last and decides.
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

// Unlocks the render states, marks them unsent and sends the defaults, whatever was sent before.
// settings must be in place before the call.
void Renderer::resetRenderStates()
{
    // Unlocking comes first, because the second default loop goes through setRenderState, which
    // drops values for locked states.
    for (int i = 0; i < renderStateCount; i++) lockFlags[i] = 1;
    for (int i = 0; i < renderStateCount; i++) sentStates[i] = -1;
    bool multiSampled = settings->multiSampleType != 0;
    // These states, cullMode among them, are stored directly: defaultRenderState has already
    // allowed for mirror, and setRenderState would convert the cull mode a second time.
    for (int i = 0; i <= RS::vertexBlend; i++) wantedStates[i] = defaultRenderState(i, mirror, multiSampled);
    for (int i = RS::vertexBlend + 1; i < renderStateCount; i++)
        setRenderState(i, defaultRenderState(i, mirror, multiSampled));
    flushRenderStates();
}

// Replaces stage settings made by a bound texture but leaves boundTextures alone, so a later
// setTexture with the same texture calls updateStage and not bindToStage.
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

// Binds a texture, or none for null. boundTextures remembers plain pointers that are called
// through on the next change, so a texture must stay alive while it is listed there.
void Renderer::setTexture(int stage, BaseTexture* texture)
{
    if (stage < 0 || stage >= stageCount || stage >= caps.MaxTextureBlendStages) {
        debugLog("Renderer::setTexture - Not enough texture blending stages");
        return;
    }
    if (!lockFlags[lockTextures] || !device) return;
    if (boundTextures[stage] == texture) {
        // A texture already bound still refreshes its stage, since that can depend on state
        // changed in between: SphereMapTexture, when camera-relative, builds its matrix from the
        // current camera.
        if (texture) texture->updateStage(stage);
        return;
    }
    // The old texture cleans up before the new one sets up. In the other order SphereMapTexture's
    // unbinding, which sets texCoordIndex to none, would wipe out what the new texture had just
    // stored.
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
