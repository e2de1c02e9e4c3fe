/*
 * Checks device calls against Direct3D 8 style rules, keeps the accepted state in one record and
 * passes accepted work on to the storage, clear, copy, present and draw hooks. State setters
 * validate first, then store the value and raise a dirty bit for that group, so a refused call
 * leaves the old state standing. buildSwapChain() has to succeed before there are default targets
 * and default states to draw with. A reset checks its parameters, retires the old swap chain,
 * resets the storage and builds again. Resources hold a shared link back to this object, which
 * detachAll() cuts, and default-pool resources are registered so that a strict reset can refuse
 * while they live.
 */
#include "host/gfx/GfxStateCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/diagnostics.h"

namespace {

// Groups render states by the values they accept; valueFits() holds the range for each group. A
// new kind needs a case there, or its states will refuse every value.
enum class ValueKind { Any, Bool, Cmp, Cull, Shade, Fill, Blend, BlendOp, StencilOp, FogMode, ZBias, ClipBits, ColorBits, Byte, VertexBlend };

// One row for each supported render state: its number, the rule for its values and its value after
// creation or reset. A state without a row is unknown to setRenderState().
struct RenderStateInfo {
    RenderState state;
    ValueKind kind;
    uint32_t initial;
};

// Render states are 32-bit integers, so float states travel as their bit pattern: 1.0f is stored
// as 0x3F800000, not as 1.
uint32_t floatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Direct3D 8's creation defaults.
const RenderStateInfo renderStateTable[] = {
    {RenderState::FillMode, ValueKind::Fill, gfxValue(Fill::Solid)},
    {RenderState::ShadeMode, ValueKind::Shade, gfxValue(Shade::Gouraud)},
    {RenderState::ZWriteEnable, ValueKind::Bool, 1},
    {RenderState::AlphaTestEnable, ValueKind::Bool, 0},
    {RenderState::SrcBlend, ValueKind::Blend, gfxValue(Blend::One)},
    {RenderState::DestBlend, ValueKind::Blend, gfxValue(Blend::Zero)},
    {RenderState::CullMode, ValueKind::Cull, gfxValue(Cull::Ccw)},
    {RenderState::ZFunc, ValueKind::Cmp, gfxValue(Cmp::LessEqual)},
    {RenderState::AlphaRef, ValueKind::Byte, 0},
    {RenderState::AlphaFunc, ValueKind::Cmp, gfxValue(Cmp::Always)},
    {RenderState::AlphaBlendEnable, ValueKind::Bool, 0},
    {RenderState::FogEnable, ValueKind::Bool, 0},
    {RenderState::SpecularEnable, ValueKind::Bool, 0},
    {RenderState::FogColor, ValueKind::Any, 0},
    {RenderState::FogStart, ValueKind::Any, floatBits(0.0f)},
    {RenderState::FogEnd, ValueKind::Any, floatBits(1.0f)},
    {RenderState::ZBias, ValueKind::ZBias, 0},
    {RenderState::RangeFogEnable, ValueKind::Bool, 0},
    {RenderState::StencilEnable, ValueKind::Bool, 0},
    {RenderState::StencilFail, ValueKind::StencilOp, gfxValue(StencilOp::Keep)},
    {RenderState::StencilZFail, ValueKind::StencilOp, gfxValue(StencilOp::Keep)},
    {RenderState::StencilPass, ValueKind::StencilOp, gfxValue(StencilOp::Keep)},
    {RenderState::StencilFunc, ValueKind::Cmp, gfxValue(Cmp::Always)},
    {RenderState::StencilRef, ValueKind::Any, 0},
    {RenderState::StencilMask, ValueKind::Any, 0xFFFFFFFFu},
    {RenderState::StencilWriteMask, ValueKind::Any, 0xFFFFFFFFu},
    {RenderState::TextureFactor, ValueKind::Any, 0xFFFFFFFFu},
    {RenderState::Lighting, ValueKind::Bool, 1},
    {RenderState::Ambient, ValueKind::Any, 0},
    {RenderState::FogVertexMode, ValueKind::FogMode, gfxValue(FogMode::None)},
    {RenderState::LocalViewer, ValueKind::Bool, 1},
    {RenderState::NormalizeNormals, ValueKind::Bool, 0},
    {RenderState::VertexBlend, ValueKind::VertexBlend, 0},
    {RenderState::ClipPlaneEnable, ValueKind::ClipBits, 0},
    {RenderState::PointSize, ValueKind::Any, floatBits(1.0f)},
    {RenderState::PointSizeMin, ValueKind::Any, floatBits(0.0f)},
    {RenderState::PointSpriteEnable, ValueKind::Bool, 0},
    {RenderState::PointScaleEnable, ValueKind::Bool, 0},
    {RenderState::PointScaleA, ValueKind::Any, floatBits(1.0f)},
    {RenderState::PointScaleB, ValueKind::Any, floatBits(0.0f)},
    {RenderState::PointScaleC, ValueKind::Any, floatBits(0.0f)},
    {RenderState::MultiSampleAntiAlias, ValueKind::Bool, 1},
    {RenderState::PointSizeMax, ValueKind::Any, floatBits(64.0f)},
    {RenderState::IndexedVertexBlendEnable, ValueKind::Bool, 0},
    {RenderState::ColorWriteEnable, ValueKind::ColorBits, 0xF},
    {RenderState::BlendOp, ValueKind::BlendOp, gfxValue(BlendOp::Add)},
};

// A linear search that returns null for numbers outside the table. Validation, defaults and
// isRenderState() all go through it, so they agree on which states exist.
const RenderStateInfo* renderStateInfo(uint32_t number)
{
    for (const RenderStateInfo& info : renderStateTable)
        if (gfxValue(info.state) == number) return &info;
    return nullptr;
}

bool inRange(uint32_t v, uint32_t low, uint32_t high) { return v >= low && v <= high; }

// Enumerated kinds start at 1, so a zero is refused for them, while FogMode and the numeric kinds
// accept 0. A CullMode of 0 or 4 fails, for example, and 1 to 3 pass. Kind Any lets all 32 bits
// through, as colours, masks and float bit patterns need.
bool valueFits(ValueKind kind, uint32_t v)
{
    switch (kind) {
    case ValueKind::Any: return true;
    case ValueKind::Bool: return v <= 1;
    case ValueKind::Cmp: return inRange(v, 1, 8);
    case ValueKind::Cull: return inRange(v, 1, 3);
    case ValueKind::Shade: return inRange(v, 1, 3);
    case ValueKind::Fill: return inRange(v, 1, 3);
    case ValueKind::Blend: return inRange(v, 1, 13);
    case ValueKind::BlendOp: return inRange(v, 1, 5);
    case ValueKind::StencilOp: return inRange(v, 1, 8);
    case ValueKind::FogMode: return v <= 3;
    case ValueKind::ZBias: return v <= 16;
    case ValueKind::ClipBits: return v <= 0x3F;
    case ValueKind::ColorBits: return v <= 0xF;
    case ValueKind::Byte: return v <= 255;
    // The accepted values are not one continuous run: 0 to 5, then 255 and 256, so 6 and 254 are
    // refused.
    case ValueKind::VertexBlend: return v <= 5 || v == 255 || v == 256;
    }
    return false;
}

bool finite(float f) { return std::isfinite(f); }

bool finite(const GfxColorValue& c) { return finite(c.r) && finite(c.g) && finite(c.b) && finite(c.a); }

bool finite(const GfxVector& v) { return finite(v.x) && finite(v.y) && finite(v.z); }

// One infinite or NaN element is enough to reject the whole matrix.
bool finite(const Matrix& m)
{
    for (int i = 0; i < 16; i++)
        if (!finite(m.data()[i])) return false;
    return true;
}

// Counts the levels down to 1x1 along the longer side. 256x64 gives 9 levels (256, 128, 64, 32,
// 16, 8, 4, 2, 1), and an odd size rounds down, so 5 gives 3 levels (5, 2, 1).
uint32_t fullChain(uint32_t width, uint32_t height)
{
    uint32_t levels = 1;
    uint32_t size = std::max(width, height);
    while (size > 1) {
        size >>= 1;
        levels++;
    }
    return levels;
}

// Accepts 0 and 2 to 16; the value 1 is refused.
bool validMultiSample(MultiSample ms)
{
    uint32_t n = gfxValue(ms);
    return n == 0 || inRange(n, 2, 16);
}

} // namespace

GfxStateCore::GfxStateCore(const GfxCaps& caps, const GfxPresentParams& params)
    : link(std::make_shared<GfxDeviceLink>()), deviceCaps(caps), params(params)
{
    // The link holds a plain pointer and does not own the device. That pointer is valid until
    // detachAll() clears it, so the device must not be moved or copied to another address.
    link->device = this;
}

GfxStateCore::~GfxStateCore()
{
    detachAll();
    // The first refusal of each kind was logged when it happened, so only the repeated ones get a
    // closing line with their total.
    for (const auto& [line, count] : refusals)
        if (count > 1) debugLog((line + " (refused " + std::to_string(count) + " times)").c_str());
}

// Cuts the tie between the device and its resources. The flag makes a second call harmless, so it
// can run ahead of the destructor, which calls it again.
void GfxStateCore::detachAll()
{
    if (detached) return;
    detached = true;
    // This has to come before the references are dropped. Destroying a resource calls back through
    // the link, and with the pointer null those destructors skip the device.
    link->device = nullptr;
    // Objects released from here on touch nothing of the device.
    current = GfxState();
    backBufferSurface.reset();
    autoDepthSurface.reset();
}

// Counts refusals by their full text and logs only the first, so a bad call made in every frame
// adds one line now and one total at the end. It returns InvalidCall so that callers can refuse in
// a single return statement.
GfxResult GfxStateCore::refuse(const char* call, const char* reason) const
{
    std::string line = std::string("GfxDevice::") + call + " - " + reason;
    if (++refusals[line] == 1) debugLog(line.c_str());
    return GfxResult::InvalidCall;
}

uint32_t GfxStateCore::defaultRenderState(RenderState state)
{
    const RenderStateInfo* info = renderStateInfo(gfxValue(state));
    return info ? info->initial : 0;
}

bool GfxStateCore::isRenderState(uint32_t number) { return renderStateInfo(number) != nullptr; }

bool GfxStateCore::isStageState(uint32_t number)
{
    // The accepted numbers have gaps: 12, 20 to 23 and everything from 26 up are unknown.
    return inRange(number, 1, 11) || inRange(number, 13, 19) || number == 24 || number == 25;
}

// Only stage 0 starts active; later stages start with both operations disabled. Each stage reads
// the texture coordinate set of its own number, so stage 3 starts with TexCoordIndex 3. States
// without a case start at 0.
uint32_t GfxStateCore::defaultStageState(uint32_t stage, StageState state)
{
    switch (state) {
    case StageState::ColorOp: return stage == 0 ? gfxValue(TexOp::Modulate) : gfxValue(TexOp::Disable);
    case StageState::AlphaOp: return stage == 0 ? gfxValue(TexOp::SelectArg1) : gfxValue(TexOp::Disable);
    case StageState::ColorArg1:
    case StageState::AlphaArg1: return TexArg::Texture;
    case StageState::ColorArg2:
    case StageState::AlphaArg2: return TexArg::Current;
    case StageState::TexCoordIndex: return stage;
    case StageState::AddressU:
    case StageState::AddressV:
    case StageState::AddressW: return gfxValue(Address::Wrap);
    case StageState::MagFilter:
    case StageState::MinFilter: return gfxValue(Filter::Point);
    case StageState::MipFilter: return gfxValue(Filter::None);
    default: return 0;
    }
}

// Builds a complete fresh state and then swaps it in, which also drops the bound textures and
// buffers. It reads the swap-chain surfaces, so they must be in place before the call.
void GfxStateCore::restoreDefaults()
{
    GfxState fresh;
    for (const RenderStateInfo& info : renderStateTable) fresh.render[gfxValue(info.state)] = info.initial;
    for (uint32_t s = 0; s < gfxStageCount; s++)
        for (uint32_t n = 0; n < stageStateLimit; n++)
            if (isStageState(n)) fresh.stage[s][n] = defaultStageState(s, static_cast<StageState>(n));
    fresh.colourTarget = backBufferSurface;
    fresh.depthTarget = autoDepthSurface;
    if (backBufferSurface) {
        fresh.viewport.width = backBufferSurface->desc().width;
        fresh.viewport.height = backBufferSurface->desc().height;
    }
    current = std::move(fresh);
    // These matrices live outside the state record, so replacing the record does not reset them.
    for (Matrix& m : worlds) m.setIdentity();
    // Everything is marked changed because the new values were written past the setters that
    // normally raise the bits.
    dirty = GfxDirty::All;
}

// Fills in the parameters left open and checks the rest, writing the result into the caller's
// structure. Defaults come before the checks because the checks apply to the final values.
GfxResult GfxStateCore::resolveParams(GfxPresentParams& p) const
{
    if (p.backBufferWidth == 0 || p.backBufferHeight == 0) {
        uint32_t w = 0, h = 0;
        clientSize(w, h);
        // Only the missing dimension is taken from the client area: 0x480 in an 800x600 window
        // becomes 800x480. The client size can itself be 0, hence the second test below.
        if (p.backBufferWidth == 0) p.backBufferWidth = w;
        if (p.backBufferHeight == 0) p.backBufferHeight = h;
    }
    if (p.backBufferWidth == 0 || p.backBufferHeight == 0) return refuse("reset", "back buffer of size 0");
    if (p.backBufferFormat == Format::Unknown) p.backBufferFormat = Format::X8R8G8B8;
    if (!isColorFormat(p.backBufferFormat)) return refuse("reset", "back-buffer format not supported");
    if (!validMultiSample(p.multiSampleType)) return refuse("reset", "multisample type not supported");
    if (p.enableAutoDepthStencil && !isDepthFormat(p.autoDepthStencilFormat))
        return refuse("reset", "depth-stencil format not supported");
    if (p.backBufferCount == 0) p.backBufferCount = 1;
    return GfxResult::Ok;
}

// Creates the back buffer and the optional depth surface from the stored parameters, then resets
// the state so that both are bound. On failure it returns early, before restoreDefaults().
GfxResult GfxStateCore::buildSwapChain()
{
    GfxResult r = resolveParams(params);
    if (r != GfxResult::Ok) return r;
    GfxSurfaceDesc colour;
    colour.format = params.backBufferFormat;
    colour.usage = Usage::RenderTarget;
    colour.pool = Pool::Default;
    colour.multiSampleType = params.multiSampleType;
    colour.width = params.backBufferWidth;
    colour.height = params.backBufferHeight;
    backBufferSurface = std::make_shared<GfxSurface>(link, colour);
    r = createSurfaceStorage(*backBufferSurface);
    if (r != GfxResult::Ok) {
        backBufferSurface.reset();
        return r;
    }
    // Dropping the old surface first means that parameters without automatic depth end with no
    // depth surface at all.
    autoDepthSurface.reset();
    if (params.enableAutoDepthStencil) {
        // Starting from the colour description gives both surfaces the same size and multisample
        // type, as setRenderTarget() demands of any pair.
        GfxSurfaceDesc depth = colour;
        depth.format = params.autoDepthStencilFormat;
        depth.usage = Usage::DepthStencil;
        autoDepthSurface = std::make_shared<GfxSurface>(link, depth);
        r = createSurfaceStorage(*autoDepthSurface);
        if (r != GfxResult::Ok) {
            autoDepthSurface.reset();
            return r;
        }
    }
    restoreDefaults();
    return GfxResult::Ok;
}

// Callers may still hold the old surfaces, so they are marked before the references go. From then
// on lockRect(), setRenderTarget() and copyRects() refuse them.
void GfxStateCore::retireSwapChain()
{
    if (backBufferSurface) backBufferSurface->retired = true;
    if (autoDepthSurface) autoDepthSurface->retired = true;
    // Clears the bindings too; otherwise the state would keep the old targets alive after the
    // members are reset.
    current = GfxState();
    backBufferSurface.reset();
    autoDepthSurface.reset();
}

// ---- frame

GfxResult GfxStateCore::beginScene()
{
    scenes++;
    return GfxResult::Ok;
}

GfxResult GfxStateCore::endScene()
{
    scenes--;
    return GfxResult::Ok;
}

GfxResult GfxStateCore::clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil)
{
    if (flags & ~(Clear::Target | Clear::ZBuffer | Clear::Stencil)) return refuse("clear", "unknown flags");
    // This test has to stay ahead of the stencil one, which reads the format of the bound depth
    // surface.
    if ((flags & (Clear::ZBuffer | Clear::Stencil)) && !current.depthTarget)
        return refuse("clear", "no depth-stencil surface bound");
    if ((flags & Clear::Stencil) && !formatHasStencil(current.depthTarget->desc().format))
        return refuse("clear", "the depth surface has no stencil");
    if ((flags & Clear::Target) && !current.colourTarget) return refuse("clear", "no render target bound");
    // Clamping does not remove a NaN, so it has to be refused before the clamp.
    if (!finite(z)) return refuse("clear", "depth is not finite");
    // Depth is brought into 0 to 1 and stencil is cut to its low 8 bits: a depth of 1.5 clears to
    // 1, and a stencil of 0x1FF to 0xFF.
    doClear(flags, argb, std::clamp(z, 0.0f, 1.0f), stencil & 0xFF);
    return GfxResult::Ok;
}

GfxResult GfxStateCore::present()
{
    if (lost) return GfxResult::DeviceLost;
    return doPresent();
}

GfxResult GfxStateCore::testCooperativeLevel()
{
    if (!lost) return GfxResult::Ok;
    // A lost device reports DeviceLost until allowReset() is called, then DeviceNotReset until
    // reset() succeeds. Callers are expected to wait during the first and reset on the second.
    return resetAllowed ? GfxResult::DeviceNotReset : GfxResult::DeviceLost;
}

void GfxStateCore::simulateDeviceLoss(bool on)
{
    // Turning the loss off makes the device usable again without a reset. Turning it on withdraws
    // any earlier permission, so allowReset() has to be called afresh.
    lost = on;
    resetAllowed = false;
}

void GfxStateCore::allowReset()
{
    // Permission given to a device that is not lost is ignored, so it cannot carry over to a later
    // loss.
    if (lost) resetAllowed = true;
}

// Rebuilds the device with new parameters. Everything that can be refused is checked before the
// old swap chain is touched, so a refused reset leaves targets and states as they were.
GfxResult GfxStateCore::reset(const GfxPresentParams& newParams)
{
    if (lost && !resetAllowed) return GfxResult::DeviceLost;
    if (strictDefaultPool) {
        // The device's own references: the swap-chain members and the bound targets.
        auto heldElsewhere = [this](const std::shared_ptr<GfxSurface>& s) {
            if (!s) return false;
            // Each comparison adds 1 when it holds. A back buffer bound as the colour target has 2
            // references of the device's own, the member and the binding, so a count of 3 means
            // that a caller still holds it.
            long own = 1 + (current.colourTarget == s) + (current.depthTarget == s);
            return s.use_count() > own;
        };
        if (!defaultPoolObjects.empty() || heldElsewhere(backBufferSurface) || heldElsewhere(autoDepthSurface))
            return refuse("reset", "default-pool resources are still alive");
    }
    // Resolving a copy keeps the stored parameters intact if the new ones are refused.
    GfxPresentParams p = newParams;
    GfxResult r = resolveParams(p);
    if (r != GfxResult::Ok) return r;
    // The old surfaces are released before the storage under them is reset, and the new chain is
    // built only after that succeeds.
    retireSwapChain();
    params = p;
    r = resetStorage();
    if (r == GfxResult::Ok) r = buildSwapChain();
    if (r != GfxResult::Ok) return r;
    // Reached only when every step has worked, so a lost device stays lost after a failed reset
    // and the caller can try again.
    lost = false;
    resetAllowed = false;
    return GfxResult::Ok;
}

// ---- states

GfxResult GfxStateCore::validateRenderState(uint32_t state, uint32_t value) const
{
    // The existence test comes first because the value's range depends on the row found.
    const RenderStateInfo* info = renderStateInfo(state);
    if (!info) return refuse("setRenderState", "unknown state");
    if (!valueFits(info->kind, value)) return refuse("setRenderState", "value out of range");
    return GfxResult::Ok;
}

GfxResult GfxStateCore::setRenderState(RenderState state, uint32_t value)
{
    uint32_t n = gfxValue(state);
    GfxResult r = validateRenderState(n, value);
    if (r != GfxResult::Ok) return r;
    // Validation has already limited the number to those in the table, so it can index the array.
    // Setting the same value again raises no dirty bit.
    if (current.render[n] != value) {
        current.render[n] = value;
        dirty |= GfxDirty::RenderStates;
    }
    return GfxResult::Ok;
}

uint32_t GfxStateCore::renderState(RenderState state) const
{
    uint32_t n = gfxValue(state);
    // Reading does not refuse: a number past the array simply gives 0.
    return n < renderStateLimit ? current.render[n] : 0;
}

GfxResult GfxStateCore::validateStageState(uint32_t state, uint32_t v) const
{
    if (!isStageState(state)) return refuse("setTextureStageState", "unknown state");
    bool ok = true;
    switch (static_cast<StageState>(state)) {
    case StageState::ColorOp:
    case StageState::AlphaOp: ok = inRange(v, 1, 26); break;
    case StageState::ColorArg1:
    case StageState::ColorArg2:
    case StageState::AlphaArg1:
    case StageState::AlphaArg2:
        // The first test rejects bits outside the selector and its two modifiers; the second
        // limits the selector itself. Complement and AlphaReplicate may therefore be combined with
        // any valid source.
        ok = (v & ~(TexArg::SelectMask | TexArg::Complement | TexArg::AlphaReplicate)) == 0 &&
             (v & TexArg::SelectMask) <= TexArg::Specular;
        break;
    // Two values are packed in one: the coordinate set in the masked part and the generation mode
    // from bit 16 up. 0x40000 is refused because its upper part is 4.
    case StageState::TexCoordIndex: ok = (v & TexCoordIndex::SetMask) < 8 && (v >> 16) <= 3; break;
    // The projection flag is taken off first, so it may accompany any count from 0 to 4.
    case StageState::TextureTransformFlags: ok = (v & ~TextureTransform::Projected) <= 4; break;
    case StageState::AddressU:
    case StageState::AddressV:
    case StageState::AddressW: ok = inRange(v, 1, 5); break;
    case StageState::MagFilter:
    case StageState::MinFilter:
    case StageState::MipFilter: ok = v <= 5; break;
    // The remaining known states have no range to keep and accept any 32-bit value.
    default: break;
    }
    return ok ? GfxResult::Ok : refuse("setTextureStageState", "value out of range");
}

// The stage is checked before anything else because it indexes the array, and the state number is
// safe to use as an index only once validateStageState() has accepted it.
GfxResult GfxStateCore::setTextureStageState(uint32_t stage, StageState state, uint32_t value)
{
    if (stage >= gfxStageCount) return refuse("setTextureStageState", "stage out of range");
    uint32_t n = gfxValue(state);
    GfxResult r = validateStageState(n, value);
    if (r != GfxResult::Ok) return r;
    if (current.stage[stage][n] != value) {
        current.stage[stage][n] = value;
        dirty |= GfxDirty::StageStates;
    }
    return GfxResult::Ok;
}

uint32_t GfxStateCore::textureStageState(uint32_t stage, StageState state) const
{
    uint32_t n = gfxValue(state);
    if (stage >= gfxStageCount || n >= stageStateLimit) return 0;
    return current.stage[stage][n];
}

GfxResult GfxStateCore::setTexture(uint32_t stage, std::shared_ptr<GfxBaseTexture> texture)
{
    if (stage >= gfxStageCount) return refuse("setTexture", "stage out of range");
    // A null texture passes these tests and unbinds the stage. A bound texture is kept alive by
    // the state until it is replaced or the state is reset.
    if (texture && !ownsObject(texture->deviceLink())) return refuse("setTexture", "texture of another device");
    if (texture && (texture->usage() & Usage::RenderTarget) == 0 && texture->pool() == Pool::SystemMem)
        return refuse("setTexture", "system-memory texture");
    if (current.textures[stage] != texture) {
        current.textures[stage] = std::move(texture);
        dirty |= GfxDirty::Textures;
    }
    return GfxResult::Ok;
}

std::shared_ptr<GfxBaseTexture> GfxStateCore::texture(uint32_t stage) const
{
    return stage < gfxStageCount ? current.textures[stage] : nullptr;
}

// ---- transforms, viewport

GfxResult GfxStateCore::setTransform(TransformKind kind, const Matrix& matrix)
{
    // The kinds are sparse numbers: 16 to 23 are the texture matrices, so 18 selects entry 2, and
    // 256 is the main world matrix. 257 to 511 select the further world matrices, so 260 selects
    // worlds[4]. transform() must use the same mapping.
    uint32_t n = gfxValue(kind);
    Matrix* target = nullptr;
    if (kind == TransformKind::View)
        target = &current.view;
    else if (kind == TransformKind::Projection)
        target = &current.projection;
    else if (inRange(n, 16, 23))
        target = &current.textureMatrix[n - 16];
    else if (n == 256)
        target = &current.world;
    else if (inRange(n, 257, 511))
        target = &worlds[n - 256];
    // Both checks run before the assignment, so a refused call does not leave a half-written
    // matrix.
    if (!target) return refuse("setTransform", "unknown transform");
    if (!finite(matrix)) return refuse("setTransform", "matrix is not finite");
    *target = matrix;
    dirty |= GfxDirty::Transforms;
    return GfxResult::Ok;
}

Matrix GfxStateCore::transform(TransformKind kind) const
{
    uint32_t n = gfxValue(kind);
    if (kind == TransformKind::View) return current.view;
    if (kind == TransformKind::Projection) return current.projection;
    if (inRange(n, 16, 23)) return current.textureMatrix[n - 16];
    if (n == 256) return current.world;
    if (inRange(n, 257, 511)) return worlds[n - 256];
    // An unknown kind yields a default-constructed matrix rather than a refusal.
    return Matrix();
}

GfxResult GfxStateCore::setViewport(const GfxViewport& v)
{
    // Requires 0 <= minZ <= maxZ <= 1. Equal values are allowed, which puts everything at a single
    // depth.
    if (!finite(v.minZ) || !finite(v.maxZ) || v.minZ < 0 || v.maxZ > 1 || v.minZ > v.maxZ)
        return refuse("setViewport", "depth range out of range");
    if (current.colourTarget) {
        GfxSurfaceDesc d = current.colourTarget->desc();
        // The sum is taken in 64 bits, so x = 0xFFFFFFFF with width 2 is refused instead of
        // wrapping to 1. With no target bound there is no size to compare with.
        if (uint64_t(v.x) + v.width > d.width || uint64_t(v.y) + v.height > d.height)
            return refuse("setViewport", "viewport outside the render target");
    }
    current.viewport = v;
    dirty |= GfxDirty::Viewport;
    return GfxResult::Ok;
}

// ---- lights, material, clip planes

GfxResult GfxStateCore::setLight(uint32_t slot, const GfxLight& given)
{
    if (slot >= gfxLightCount) return refuse("setLight", "light slot out of range");
    uint32_t type = gfxValue(given.type);
    if (!inRange(type, 1, 3)) return refuse("setLight", "unknown light type");
    // The corrections below are made on a copy, so the caller's light stays as given while light()
    // later returns the corrected values.
    GfxLight l = given;
    if (!finite(l.diffuse) || !finite(l.specular) || !finite(l.ambient) || !finite(l.position) ||
        !finite(l.direction) || !finite(l.range) || !finite(l.falloff) || !finite(l.attenuation0) ||
        !finite(l.attenuation1) || !finite(l.attenuation2) || !finite(l.theta) || !finite(l.phi))
        return refuse("setLight", "light is not finite");
    if (l.range < 0) return refuse("setLight", "negative range");
    if (l.type != LightType::Directional) {
        // The program's lights default to no attenuation at all, which Direct3D refuses and
        // which would divide by zero: it counts as constant attenuation 1.
        if (l.attenuation0 == 0 && l.attenuation1 == 0 && l.attenuation2 == 0) l.attenuation0 = 1;
    }
    if (l.type == LightType::Spot) {
        // Scene files often give theta > phi; clamping keeps the light rather than leaving a
        // stale slot.
        const float pi = 3.14159265358979f;
        l.phi = std::clamp(l.phi, 0.0f, pi);
        // This uses the phi just clamped, which guarantees that the upper bound is not below 0, as
        // std::clamp requires. With theta 2 and phi 1, theta becomes 1.
        l.theta = std::clamp(l.theta, 0.0f, l.phi);
    }
    current.lights[slot] = l;
    dirty |= GfxDirty::Lights;
    return GfxResult::Ok;
}

GfxResult GfxStateCore::light(uint32_t slot, GfxLight& out) const
{
    if (slot >= gfxLightCount) return refuse("light", "light slot out of range");
    // The output is written only on success; a refused slot leaves the caller's light unchanged.
    out = current.lights[slot];
    return GfxResult::Ok;
}

GfxResult GfxStateCore::lightEnable(uint32_t slot, bool on)
{
    if (slot >= gfxLightCount) return refuse("lightEnable", "light slot out of range");
    // Whether a light is on is kept apart from its description, so a slot can be switched off and
    // on without setting the light again.
    if (current.lightEnabled[slot] != on) {
        current.lightEnabled[slot] = on;
        dirty |= GfxDirty::Lights;
    }
    return GfxResult::Ok;
}

bool GfxStateCore::lightEnabled(uint32_t slot) const { return slot < gfxLightCount && current.lightEnabled[slot]; }

GfxResult GfxStateCore::setMaterial(const GfxMaterial& m)
{
    if (!finite(m.diffuse) || !finite(m.ambient) || !finite(m.specular) || !finite(m.emissive) || !finite(m.power))
        return refuse("setMaterial", "material is not finite");
    current.material = m;
    dirty |= GfxDirty::Material;
    return GfxResult::Ok;
}

GfxResult GfxStateCore::setClipPlane(uint32_t index, float a, float b, float c, float d)
{
    if (index >= gfxClipPlaneCount) return refuse("setClipPlane", "clip plane out of range");
    if (!finite(a) || !finite(b) || !finite(c) || !finite(d)) return refuse("setClipPlane", "plane is not finite");
    // Only the coefficients are stored here. Which planes take effect is chosen through the
    // ClipPlaneEnable render state.
    float* p = current.clipPlanes[index];
    p[0] = a;
    p[1] = b;
    p[2] = c;
    p[3] = d;
    dirty |= GfxDirty::ClipPlanes;
    return GfxResult::Ok;
}

GfxResult GfxStateCore::clipPlane(uint32_t index, float plane[4]) const
{
    if (index >= gfxClipPlaneCount) return refuse("clipPlane", "clip plane out of range");
    // The array parameter is really a pointer, so the size is spelled out as four floats instead
    // of being taken from the parameter.
    std::memcpy(plane, current.clipPlanes[index], sizeof(float) * 4);
    return GfxResult::Ok;
}

// ---- resources

bool GfxStateCore::formatSupported(uint32_t usage, ResourceType type, Format format) const
{
    // Usage decides before type does: depth formats are allowed only with depth usage and never on
    // cubes. Bump formats pass only for plain textures that are not targets.
    if (usage & Usage::DepthStencil) return isDepthFormat(format) && type != ResourceType::CubeTexture;
    if (usage & Usage::RenderTarget) return isColorFormat(format);
    if (type == ResourceType::Texture) return isColorFormat(format) || isBumpFormat(format);
    if (type == ResourceType::CubeTexture) return isColorFormat(format);
    return isColorFormat(format);
}

// Checks the request, creates the object and its storage, and hands it out last. The output is
// cleared first, so on any failure the caller holds null rather than an earlier texture.
GfxResult GfxStateCore::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                      Pool pool, std::shared_ptr<GfxTexture>& texture)
{
    texture.reset();
    if (width == 0 || height == 0) return refuse("createTexture", "size 0");
    if (width > deviceCaps.maxTextureWidth || height > deviceCaps.maxTextureHeight)
        return refuse("createTexture", "larger than the largest texture");
    bool target = (usage & (Usage::RenderTarget | Usage::DepthStencil)) != 0;
    if ((usage & Usage::RenderTarget) && (usage & Usage::DepthStencil))
        return refuse("createTexture", "both render target and depth-stencil usage");
    if (target && pool != Pool::Default) return refuse("createTexture", "targets live in the default pool");
    if (gfxValue(pool) > 2) return refuse("createTexture", "unknown pool");
    if (!formatSupported(usage, ResourceType::Texture, format)) return refuse("createTexture", "format not supported");
    uint32_t chain = fullChain(width, height);
    // Zero levels ask for the full chain: 256x64 becomes 9, and asking for 10 is refused. The
    // count must be settled before construction, which makes one surface for each level.
    if (levels == 0) levels = chain;
    if (levels > chain) return refuse("createTexture", "more levels than the chain has");
    auto made = std::make_shared<GfxTexture>(link, ResourceType::Texture, width, height, levels, usage, format, pool);
    GfxResult r = createTextureStorage(*made);
    // Returning here destroys the new texture. Its destructor asks the device to release it, and
    // erasing an entry that was never registered does nothing.
    if (r != GfxResult::Ok) return r;
    // The set holds addresses without owning the objects. The cast matters because
    // releaseTexture() erases by the base-class address, and the two must match for the entry to
    // be found.
    if (pool == Pool::Default) defaultPoolObjects.insert(static_cast<GfxBaseTexture*>(made.get()));
    texture = std::move(made);
    return GfxResult::Ok;
}

GfxResult GfxStateCore::createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                          std::shared_ptr<GfxCubeTexture>& texture)
{
    texture.reset();
    if (edge == 0) return refuse("createCubeTexture", "size 0");
    // Faces are square, so one edge is compared with the width limit, and the same edge is used
    // for both dimensions of the chain.
    if (edge > deviceCaps.maxTextureWidth) return refuse("createCubeTexture", "larger than the largest texture");
    if (usage & Usage::DepthStencil) return refuse("createCubeTexture", "depth-stencil usage");
    if ((usage & Usage::RenderTarget) && pool != Pool::Default)
        return refuse("createCubeTexture", "targets live in the default pool");
    if (gfxValue(pool) > 2) return refuse("createCubeTexture", "unknown pool");
    if (!formatSupported(usage, ResourceType::CubeTexture, format))
        return refuse("createCubeTexture", "format not supported");
    uint32_t chain = fullChain(edge, edge);
    if (levels == 0) levels = chain;
    if (levels > chain) return refuse("createCubeTexture", "more levels than the chain has");
    auto made = std::make_shared<GfxCubeTexture>(link, ResourceType::CubeTexture, edge, edge, levels, usage, format,
                                                 pool);
    GfxResult r = createTextureStorage(*made);
    if (r != GfxResult::Ok) return r;
    if (pool == Pool::Default) defaultPoolObjects.insert(static_cast<GfxBaseTexture*>(made.get()));
    texture = std::move(made);
    return GfxResult::Ok;
}

// Makes a standalone depth surface. It always lives in the default pool, so it counts against a
// strict reset for as long as a caller holds it.
GfxResult GfxStateCore::createDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                                  MultiSample multiSample, std::shared_ptr<GfxSurface>& surface)
{
    surface.reset();
    if (width == 0 || height == 0) return refuse("createDepthStencilSurface", "size 0");
    if (!formatSupported(Usage::DepthStencil, ResourceType::Surface, format))
        return refuse("createDepthStencilSurface", "format not supported");
    if (!validMultiSample(multiSample)) return refuse("createDepthStencilSurface", "multisample type not supported");
    GfxSurfaceDesc desc;
    desc.format = format;
    desc.usage = Usage::DepthStencil;
    desc.pool = Pool::Default;
    desc.multiSampleType = multiSample;
    desc.width = width;
    desc.height = height;
    auto made = std::make_shared<GfxSurface>(link, desc);
    GfxResult r = createSurfaceStorage(*made);
    if (r != GfxResult::Ok) return r;
    defaultPoolObjects.insert(made.get());
    surface = std::move(made);
    return GfxResult::Ok;
}

GfxResult GfxStateCore::createVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool,
                                           std::shared_ptr<GfxVertexBuffer>& buffer)
{
    buffer.reset();
    if (bytes == 0) return refuse("createVertexBuffer", "size 0");
    // A format of 0 is allowed and leaves the buffer untyped. Drawing takes its layout from
    // setVertexFormat() and not from the buffer.
    if (fvf != 0 && !fvfLayout(fvf).valid) return refuse("createVertexBuffer", "vertex format not supported");
    if (gfxValue(pool) > 2) return refuse("createVertexBuffer", "unknown pool");
    auto made = std::make_shared<GfxVertexBuffer>(link, bytes, usage, fvf, pool);
    GfxResult r = createBufferStorage(*made);
    if (r != GfxResult::Ok) return r;
    if (pool == Pool::Default) defaultPoolObjects.insert(static_cast<GfxBuffer*>(made.get()));
    buffer = std::move(made);
    return GfxResult::Ok;
}

GfxResult GfxStateCore::createIndexBuffer(uint32_t bytes, uint32_t usage, Format format, Pool pool,
                                          std::shared_ptr<GfxIndexBuffer>& buffer)
{
    buffer.reset();
    if (bytes < 2) return refuse("createIndexBuffer", "size below one index");
    if (format != Format::Index16) return refuse("createIndexBuffer", "index format not supported");
    if (gfxValue(pool) > 2) return refuse("createIndexBuffer", "unknown pool");
    // Indices are 2 bytes wide, so an odd size loses its last byte: 7 becomes 6. The minimum of 2
    // above keeps the result from being 0.
    auto made = std::make_shared<GfxIndexBuffer>(link, bytes & ~1u, usage, format, pool);
    GfxResult r = createBufferStorage(*made);
    if (r != GfxResult::Ok) return r;
    if (pool == Pool::Default) defaultPoolObjects.insert(static_cast<GfxBuffer*>(made.get()));
    buffer = std::move(made);
    return GfxResult::Ok;
}

// Called from the destructors through the link. Objects that were not registered, such as managed
// textures, pass through here too, and erasing them has no effect.
void GfxStateCore::releaseTexture(GfxBaseTexture& texture) { defaultPoolObjects.erase(&texture); }

// Texture levels arrive here as well when their texture goes. They are not registered themselves;
// the texture's entry stands for them.
void GfxStateCore::releaseSurface(GfxSurface& surface) { defaultPoolObjects.erase(&surface); }

void GfxStateCore::releaseBuffer(GfxBuffer& buffer) { defaultPoolObjects.erase(&buffer); }

// ---- targets and copies

GfxResult GfxStateCore::setRenderTarget(std::shared_ptr<GfxSurface> colour, std::shared_ptr<GfxSurface> depth)
{
    // The two arguments treat null differently: a null colour keeps the current target, while a
    // null depth unbinds the depth surface.
    if (!colour) colour = current.colourTarget;
    if (!colour) return refuse("setRenderTarget", "no render target");
    if (!ownsObject(colour->deviceLink()) || colour->retired) return refuse("setRenderTarget", "surface of another device");
    if (!colour->isTarget()) return refuse("setRenderTarget", "not a render target");
    if (depth) {
        if (!ownsObject(depth->deviceLink()) || depth->retired)
            return refuse("setRenderTarget", "surface of another device");
        if (!depth->isDepth()) return refuse("setRenderTarget", "not a depth-stencil surface");
        GfxSurfaceDesc c = colour->desc(), d = depth->desc();
        // The depth surface may be larger than the target but not smaller in either direction:
        // 1024x1024 depth serves an 800x600 target, 1024x512 does not.
        if (d.width < c.width || d.height < c.height)
            return refuse("setRenderTarget", "depth-stencil surface smaller than the target");
        if (d.multiSampleType != c.multiSampleType)
            return refuse("setRenderTarget", "multisample types differ");
    }
    // All checks are done by this point, so the pair changes together or not at all.
    current.colourTarget = std::move(colour);
    current.depthTarget = std::move(depth);
    // Direct3D 8 resets the viewport to the whole new target.
    GfxSurfaceDesc c = current.colourTarget->desc();
    // This happens even when the same target is set again, so a custom viewport has to be set
    // after the target.
    current.viewport = GfxViewport{0, 0, c.width, c.height, 0.0f, 1.0f};
    dirty |= GfxDirty::Target | GfxDirty::Viewport;
    return GfxResult::Ok;
}

GfxResult GfxStateCore::copyRects(GfxSurface* source, GfxSurface* destination)
{
    if (!source || !destination || source == destination) return refuse("copyRects", "no surfaces");
    if (!ownsObject(source->deviceLink()) || !ownsObject(destination->deviceLink()) || source->retired ||
        destination->retired)
        return refuse("copyRects", "surface of another device");
    if (source->isDepth() || destination->isDepth()) return refuse("copyRects", "depth-stencil surface");
    // A lock has a pointer into the surface's pixels in use, so copying waits until both surfaces
    // are unlocked.
    if (source->isLocked() || destination->isLocked()) return refuse("copyRects", "surface is locked");
    GfxSurfaceDesc s = source->desc(), d = destination->desc();
    if (s.format != d.format) return refuse("copyRects", "formats differ");
    // The destination may be larger than the source, since there is no scaling to make a larger
    // source fit.
    if (d.width < s.width || d.height < s.height) return refuse("copyRects", "destination smaller than the source");
    return doCopyRects(*source, *destination);
}

// ---- drawing

GfxResult GfxStateCore::setStreamSource(uint32_t stream, std::shared_ptr<GfxVertexBuffer> buffer, uint32_t stride)
{
    // Only stream 0 exists. A null buffer is accepted and unbinds it, after which draws are
    // refused.
    if (stream != 0) return refuse("setStreamSource", "stream out of range");
    if (buffer && !ownsObject(buffer->deviceLink())) return refuse("setStreamSource", "buffer of another device");
    current.stream = std::move(buffer);
    current.stride = stride;
    dirty |= GfxDirty::VertexFormat;
    return GfxResult::Ok;
}

GfxResult GfxStateCore::setVertexFormat(uint32_t fvf)
{
    FvfLayout layout = fvfLayout(fvf);
    if (!layout.valid) return refuse("setVertexFormat", "vertex format not supported");
    // The layout may be valid and still be turned away here, because transformed positions would
    // bypass the matrices.
    if ((fvf & Fvf::PositionMask) == Fvf::XyzRhw)
        return refuse("setVertexFormat", "pre-transformed vertices are not supported");
    if (current.fvf != fvf) {
        current.fvf = fvf;
        dirty |= GfxDirty::VertexFormat;
    }
    return GfxResult::Ok;
}

GfxResult GfxStateCore::setIndices(std::shared_ptr<GfxIndexBuffer> buffer, uint32_t baseVertexIndex)
{
    // Only a base of 0 is taken, so an index read from the buffer is already the vertex number and
    // the draw check can compare it directly.
    if (baseVertexIndex != 0) return refuse("setIndices", "base vertex index not supported");
    if (buffer && !ownsObject(buffer->deviceLink())) return refuse("setIndices", "buffer of another device");
    current.indices = std::move(buffer);
    return GfxResult::Ok;
}

// Checks that a draw stays inside both bound buffers before passing it on. Indices must lie from
// minIndex up to, but not including, minIndex + numVertices; one stray index refuses the whole
// draw.
GfxResult GfxStateCore::drawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                             uint32_t startIndex, uint32_t primitiveCount)
{
    static const char* call = "drawIndexedPrimitive";
    uint32_t perPrimitive = 0;
    if (type == PrimitiveType::TriangleList)
        perPrimitive = 3;
    else if (type == PrimitiveType::LineList)
        perPrimitive = 2;
    else
        return refuse(call, "primitive type not supported");
    if (!current.stream || !current.indices) return refuse(call, "no vertex or index buffer");
    if (current.fvf == 0) return refuse(call, "no vertex format");
    FvfLayout layout = fvfLayout(current.fvf);
    if (current.stride < static_cast<uint32_t>(layout.stride)) return refuse(call, "stride smaller than the vertex");
    // An empty draw succeeds without drawing, but only after the bindings and the stride have been
    // checked, so a faulty setup is still reported.
    if (primitiveCount == 0) return GfxResult::Ok;
    if (primitiveCount > deviceCaps.maxPrimitiveCount) return refuse(call, "too many primitives");
    const GfxIndexBuffer& ib = *current.indices;
    // The count and the ends below are 64-bit so that large arguments cannot wrap into range. 10
    // triangles need 30 indices.
    uint64_t count = uint64_t(primitiveCount) * perPrimitive;
    // Only whole vertices count: 100 bytes at a stride of 32 hold 3.
    uint64_t vertexCount = current.stride ? current.stream->size() / current.stride : 0;
    uint64_t end = uint64_t(minIndex) + numVertices;
    bool inside = uint64_t(startIndex) + count <= ib.indexCount() && end <= vertexCount;
    // The buffer's bound of its indices spares the scan in the usual case.
    if (inside && !(minIndex == 0 && ib.maxIndex() < end)) {
        // Runs when the stored bound cannot settle the question: minIndex is above 0, or the
        // largest index reaches the end. That index may lie outside the part being drawn, so only
        // the drawn range is read.
        for (uint64_t i = startIndex; i < startIndex + count; i++) {
            uint32_t v = ib.index(static_cast<uint32_t>(i));
            if (v < minIndex || v >= end) {
                inside = false;
                break;
            }
        }
    }
    if (!inside) return refuse(call, "index out of range");
    // The count fits in 32 bits here, because it was shown to be no larger than the index buffer's
    // own count.
    doDraw(GfxDrawCall{type, minIndex, numVertices, startIndex, primitiveCount, static_cast<uint32_t>(count)});
    return GfxResult::Ok;
}
