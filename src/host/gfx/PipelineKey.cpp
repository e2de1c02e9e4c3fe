/*
 * Condenses the device state into a small key of bytes that selects a generated program.
 * pipelineKeyOf copies the raw settings first and then has normalisePipelineKey clear or fold
 * whatever cannot change the result, so that states which draw alike share a key. Hashing covers
 * the raw bytes of the key, as its comparison does, so a leftover value in an unused field would
 * cost a second program.
 */
#include "host/gfx/PipelineKey.h"

#include "host/gfx/GfxStateCore.h"

namespace {

constexpr uint8_t op(TexOp o) { return static_cast<uint8_t>(o); }

// Modifier bits are masked off first, so a complemented or alpha-replicated texture argument
// counts as well.
bool readsTexture(uint8_t arg) { return (arg & TexArg::SelectMask) == TexArg::Texture; }

// Tells whether the texture owns the surface now being drawn to; reading and writing one image in
// the same draw has no defined result in GL. The texture must not be null. The usage test settles
// ordinary textures without looking at the targets.
bool attachedToTarget(const GfxBaseTexture* texture, const GfxState& state)
{
    if (!(texture->usage() & (Usage::RenderTarget | Usage::DepthStencil))) return false;
    auto attached = [texture](const std::shared_ptr<GfxSurface>& s) { return s && s->container() == texture; };
    return attached(state.colourTarget) || attached(state.depthTarget);
}

} // namespace

// This depends on every byte having a set value. The members are all one byte wide, so the
// compiler inserts no padding, and the constructor zeroes the explicit pad fields. A wider member
// could bring in padding bytes.
size_t PipelineKey::hash() const
{
    // FNV-1a over the packed bytes.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(this);
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < sizeof(*this); i++) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

// An operation number not listed here counts as reading the argument, so a new operation that
// ignores it must be added or its keys will not merge.
bool PipelineKey::opReadsArg1(uint8_t o)
{
    return o != op(TexOp::Disable) && o != op(TexOp::SelectArg2) && o != op(TexOp::BumpEnvMap) &&
           o != op(TexOp::BumpEnvMapLuminance);
}

bool PipelineKey::opReadsArg2(uint8_t o)
{
    return o != op(TexOp::Disable) && o != op(TexOp::SelectArg1) && o != op(TexOp::BumpEnvMap) &&
           o != op(TexOp::BumpEnvMapLuminance);
}

// The order of the tests matters: a cube texture is Cube whatever its usage or format, and depth
// usage wins over the format.
StageTexture stageTextureOf(const GfxBaseTexture* texture)
{
    if (!texture) return StageTexture::None;
    if (texture->type() == ResourceType::CubeTexture) return StageTexture::Cube;
    if (texture->usage() & Usage::DepthStencil) return StageTexture::Depth;
    if (texture->format() == Format::V8U8) return StageTexture::DuDv8;
    if (texture->format() == Format::V16U16) return StageTexture::DuDv16;
    return StageTexture::Plain;
}

// The steps build on each other: operations are folded first, then the arguments they ignore are
// cleared, then the remaining arguments decide whether the texture is sampled, and only then is it
// known which coordinate sets and normals are needed.
void normalisePipelineKey(PipelineKey& key)
{
    // The cascade ends at the first disabled colour operation.
    uint8_t count = 0;
    while (count < 8 && key.stages[count].colorOp != op(TexOp::Disable) && key.stages[count].colorOp != 0) count++;
    // An operation number of 0 ends the cascade too, so a freshly zeroed key has no stages.
    key.stageCount = count;
    bool usesNormal = key.lighting != 0;
    bool setRead[8] = {};
    for (uint8_t s = 0; s < 8; s++) {
        PipelineKey::Stage& st = key.stages[s];
        if (s >= count) {
            // Value initialisation zeroes the pad byte as well, which hashing and comparison rely
            // on.
            st = PipelineKey::Stage();
            continue;
        }
        // Equivalent operations share one program.
        if (st.colorOp == op(TexOp::Premodulate)) st.colorOp = op(TexOp::Modulate);
        if (st.colorOp == op(TexOp::BumpEnvMapLuminance)) st.colorOp = op(TexOp::BumpEnvMap);
        if (st.alphaOp == op(TexOp::Premodulate)) st.alphaOp = op(TexOp::Modulate);
        if (st.alphaOp == op(TexOp::BumpEnvMapLuminance)) st.alphaOp = op(TexOp::BumpEnvMap);
        // The mixed colour-and-alpha operations act as SelectArg1 on alpha.
        if (st.alphaOp >= op(TexOp::ModulateAlphaAddColor) && st.alphaOp <= op(TexOp::ModulateInvColorAddAlpha))
            st.alphaOp = op(TexOp::SelectArg1);
        // DotProduct3 as a colour operation also writes alpha; BumpEnvMap as an alpha
        // operation passes the current alpha, as Disable does.
        if (st.colorOp == op(TexOp::DotProduct3) || st.alphaOp == op(TexOp::BumpEnvMap)) st.alphaOp = op(TexOp::Disable);
        // Cleared arguments also stop counting as texture reads below. With SelectArg2 on colour,
        // a Texture in colorArg1 disappears, and if nothing else reads the texel the stage loses
        // its texture.
        if (!PipelineKey::opReadsArg1(st.colorOp)) st.colorArg1 = 0;
        if (!PipelineKey::opReadsArg2(st.colorOp)) st.colorArg2 = 0;
        if (!PipelineKey::opReadsArg1(st.alphaOp)) st.alphaArg1 = 0;
        if (!PipelineKey::opReadsArg2(st.alphaOp)) st.alphaArg2 = 0;
        // The texture-alpha blends and BumpEnvMap use the texel without naming it in an argument,
        // so they are listed separately. BumpEnvMap needs no test on alpha, where it has already
        // become Disable.
        bool sampled = readsTexture(st.colorArg1) || readsTexture(st.colorArg2) || readsTexture(st.alphaArg1) ||
                       readsTexture(st.alphaArg2) || st.colorOp == op(TexOp::BlendTextureAlpha) ||
                       st.colorOp == op(TexOp::BlendTextureAlphaPm) || st.alphaOp == op(TexOp::BlendTextureAlpha) ||
                       st.alphaOp == op(TexOp::BlendTextureAlphaPm) || st.colorOp == op(TexOp::BumpEnvMap);
        if (!sampled || st.texture == StageTexture::None) {
            // Without a texture the generator uses a constant white texel, so the coordinate
            // settings have no effect and are cleared.
            st.texture = StageTexture::None;
            st.coordSet = st.transformCount = st.projected = 0;
            st.coordMode = CoordMode::PassThrough;
        } else {
            // Generated coordinates read no vertex set, so the set number must not tell two keys
            // apart.
            if (st.coordMode != CoordMode::PassThrough) st.coordSet = 0;
            if (st.coordMode == CoordMode::PassThrough) setRead[st.coordSet] = true;
            if (st.coordMode == CoordMode::CameraNormal || st.coordMode == CoordMode::CameraReflection)
                usesNormal = true;
        }
    }
    // A set that no stage reads loses its size and with it its vertex attribute. If the only
    // sampled stage uses set 1, sizes 0 and 2 to 7 become 0.
    for (uint8_t s = 0; s < 8; s++)
        if (!setRead[s]) key.texCoordSize[s] = 0;
    // Normalising matters only if the vertices have a normal and lighting or a generated
    // coordinate uses it.
    if (!key.hasNormal) usesNormal = false;
    if (!usesNormal) key.normalizeNormals = 0;
    if (!key.lighting) {
        for (uint8_t& t : key.lightType) t = 0;
        // Without lighting the normal survives only for the normal and reflection coordinate
        // modes.
        key.hasNormal = key.hasNormal && usesNormal;
    } else if (!usesNormal) {
        key.hasNormal = 0;
    }
    if (key.fogMode == 0) key.rangeFog = 0;
    // A test that always passes is the same as no test, so neither the comparison nor its uniform
    // is generated.
    if (key.alphaFunc == static_cast<uint8_t>(Cmp::Always)) key.alphaFunc = 0;
}

PipelineKey pipelineKeyOf(const GfxState& state)
{
    PipelineKey key;
    FvfLayout layout = fvfLayout(state.fvf);
    // A negative offset in the layout marks an element that the vertex format lacks.
    key.hasNormal = layout.normal >= 0;
    key.hasDiffuse = layout.diffuse >= 0;
    key.hasSpecular = layout.specular >= 0;
    for (int i = 0; i < 8; i++) key.texCoordSize[i] = static_cast<uint8_t>(i < layout.texCoordCount ? layout.texCoordSize[i] : 0);
    key.lighting = state.render[gfxValue(RenderState::Lighting)] != 0;
    for (uint32_t i = 0; i < gfxLightCount; i++)
        key.lightType[i] = state.lightEnabled[i] ? static_cast<uint8_t>(gfxValue(state.lights[i].type)) : 0;
    key.normalizeNormals = state.render[gfxValue(RenderState::NormalizeNormals)] != 0;
    bool fog = state.render[gfxValue(RenderState::FogEnable)] != 0;
    // Fog that is enabled with vertex mode 0 gives the same key as fog turned off.
    key.fogMode = fog ? static_cast<uint8_t>(state.render[gfxValue(RenderState::FogVertexMode)]) : 0;
    key.rangeFog = state.render[gfxValue(RenderState::RangeFogEnable)] != 0;
    key.specular = state.render[gfxValue(RenderState::SpecularEnable)] != 0;
    // The mask of planes shrinks to a yes or no, so enabling a different plane does not call for
    // another program.
    key.clipping = state.render[gfxValue(RenderState::ClipPlaneEnable)] != 0;
    bool alphaTest = state.render[gfxValue(RenderState::AlphaTestEnable)] != 0;
    key.alphaFunc = alphaTest ? static_cast<uint8_t>(state.render[gfxValue(RenderState::AlphaFunc)]) : 0;
    for (uint32_t s = 0; s < gfxStageCount; s++) {
        const uint32_t* ss = state.stage[s];
        PipelineKey::Stage& st = key.stages[s];
        st.colorOp = static_cast<uint8_t>(ss[gfxValue(StageState::ColorOp)]);
        st.colorArg1 = static_cast<uint8_t>(ss[gfxValue(StageState::ColorArg1)]);
        st.colorArg2 = static_cast<uint8_t>(ss[gfxValue(StageState::ColorArg2)]);
        st.alphaOp = static_cast<uint8_t>(ss[gfxValue(StageState::AlphaOp)]);
        st.alphaArg1 = static_cast<uint8_t>(ss[gfxValue(StageState::AlphaArg1)]);
        st.alphaArg2 = static_cast<uint8_t>(ss[gfxValue(StageState::AlphaArg2)]);
        const GfxBaseTexture* t = state.textures[s].get();
        st.texture = t && !attachedToTarget(t, state) ? stageTextureOf(t) : StageTexture::None;
        uint32_t index = ss[gfxValue(StageState::TexCoordIndex)];
        // The low three bits hold the coordinate set and the upper half the mode. 0x00020003 gives
        // set 3 and mode 2, CameraPosition, and normalising then resets the set to 0.
        st.coordSet = static_cast<uint8_t>(index & 7);
        st.coordMode = static_cast<CoordMode>(index >> 16);
        uint32_t flags = ss[gfxValue(StageState::TextureTransformFlags)];
        // The component count sits in the low three bits, apart from the projection flag. A count
        // of 3 with that flag gives transformCount 3 and projected 1, so the fragment program
        // divides by z.
        st.transformCount = static_cast<uint8_t>(flags & 7);
        st.projected = (flags & TextureTransform::Projected) != 0;
    }
    normalisePipelineKey(key);
    return key;
}
