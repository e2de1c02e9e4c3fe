/*
 * Checks which state, texture and mirror changes made on the Renderer reach the graphics device,
 * and in what order. The device records its calls; a test takes a mark, acts on the Renderer, and
 * compares the calls made since that mark with the ones it expects. Setters change wanted values
 * that can be read back at once, while a flush or the start of a pass sends them on. Going from
 * endScene to beginScene also restores defaults and releases the locks on states, so where a
 * setter stands relative to that pair decides the outcome. Texture bindings live in boundTextures,
 * a table outside the Renderer object.
 */
#include <gtest/gtest.h>

#include <utility>

#include "core/mathHelpers.h"
#include "io/Image.h"
#include "render/BaseTexture.h"
#include "renderTestSupport.h"
#include "support/captureLog.h"

namespace {

using StatePair = std::pair<uint32_t, uint32_t>;

// Keeps call order and repeats, so a comparison also catches a state that is sent twice or out of
// turn. The casts bring the recorded arguments back to unsigned 32-bit values, the type in which
// the tests write their expectations.
std::vector<StatePair> renderStatesSince(RecordingDevice* d, size_t mark)
{
    std::vector<StatePair> out;
    for (const GfxCall& c : callsSince(d, mark, "setRenderState"))
        out.push_back({uint32_t(c.args[0]), uint32_t(c.args[1])});
    return out;
}

// One setTextureStageState call. The equality operator is what lets EXPECT_EQ compare whole
// vectors of these.
struct StageCall {
    uint32_t stage, state, value;
    bool operator==(const StageCall& o) const { return stage == o.stage && state == o.state && value == o.value; }
};

// The stage comes first among the recorded arguments, so the braces fill the fields in the
// argument order of the device call.
std::vector<StageCall> stageStatesSince(RecordingDevice* d, size_t mark)
{
    std::vector<StageCall> out;
    for (const GfxCall& c : callsSince(d, mark, "setTextureStageState"))
        out.push_back({uint32_t(c.args[0]), uint32_t(c.args[1]), uint32_t(c.args[2])});
    return out;
}

// Float states travel as their bit pattern and not as a converted number: 1.0f is expected as
// 0x3F800000, not as 1.
uint32_t bits(float f) { return uint32_t(floatBits(f)); }

// A texture that records what the Renderer asks of it.
class ProbeTexture : public BaseTexture {
public:
    std::shared_ptr<GfxBaseTexture> getD3DTexture() override { return texture; }
    Ref<Image> getImage(int) override { return Ref<Image>(); }
    int getLevelCount() override { return 1; }
    // The three hooks append to one log, so it shows which of them ran, for which stage and in
    // what order.
    void bindToStage(int stage) override { log.push_back("bind " + std::to_string(stage)); }
    void unbindFromStage(int stage) override { log.push_back("unbind " + std::to_string(stage)); }
    void updateStage(int stage) override { log.push_back("update " + std::to_string(stage)); }

    // Null until makeProbe fills it; the binding test compares this pointer with the object handed
    // to the device.
    std::shared_ptr<GfxTexture> texture;
    std::vector<std::string> log;
};

// The harness must have been started, because the texture is created on its device. The caller
// holds the sole reference to the probe, which the binding test relies on to destroy it while
// bound.
Ref<ProbeTexture> makeProbe(RenderHarness& h)
{
    Ref<ProbeTexture> t(new ProbeTexture);
    h.device()->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, t->texture);
    return t;
}

} // namespace

// A reset sends the defaults outright instead of comparing them with what the device has, so the
// full list is expected even directly after start.
TEST(RendererStates, ResetSendsEveryDefaultInIndexOrderButTheStencilMasks)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    size_t mark = h.device()->mark();
    h.renderer->resetRenderStates();
    using RS = RenderState;
    // The alpha test has two indices in the Renderer's table, 8 and 42, and so appears twice. Its
    // second entry is at position 40 of this list, counted from 0, because the two stencil masks
    // are skipped before it. A new default belongs at the place its index gives it.
    const std::vector<StatePair> expected = {
        {gfxValue(RS::ZWriteEnable), 1},
        {gfxValue(RS::ZFunc), gfxValue(Cmp::LessEqual)},
        {gfxValue(RS::ZBias), 0},
        {gfxValue(RS::CullMode), gfxValue(Cull::Ccw)},
        {gfxValue(RS::Lighting), 0},
        {gfxValue(RS::ShadeMode), gfxValue(Shade::Gouraud)},
        {gfxValue(RS::FillMode), gfxValue(Fill::Solid)},
        {gfxValue(RS::Ambient), 0},
        {gfxValue(RS::AlphaTestEnable), 0},
        {gfxValue(RS::SrcBlend), gfxValue(Blend::One)},
        {gfxValue(RS::DestBlend), gfxValue(Blend::One)},
        {gfxValue(RS::AlphaBlendEnable), 0},
        {gfxValue(RS::BlendOp), gfxValue(BlendOp::Add)},
        {gfxValue(RS::VertexBlend), 0},
        {gfxValue(RS::IndexedVertexBlendEnable), 0},
        {gfxValue(RS::PointSpriteEnable), 1},
        {gfxValue(RS::PointSize), bits(0.1f)},
        {gfxValue(RS::PointScaleEnable), 1},
        {gfxValue(RS::PointSizeMin), bits(0.0f)},
        {gfxValue(RS::PointSizeMax), bits(3000.0f)},
        {gfxValue(RS::PointScaleA), bits(0.0f)},
        {gfxValue(RS::PointScaleB), bits(0.0f)},
        {gfxValue(RS::PointScaleC), bits(1.0f)},
        {gfxValue(RS::TextureFactor), 0xFF000000u},
        {gfxValue(RS::SpecularEnable), 1},
        {gfxValue(RS::ClipPlaneEnable), 0},
        {gfxValue(RS::NormalizeNormals), 1},
        {gfxValue(RS::LocalViewer), 1},
        {gfxValue(RS::StencilEnable), 0},
        {gfxValue(RS::StencilFail), gfxValue(StencilOp::Keep)},
        {gfxValue(RS::StencilZFail), gfxValue(StencilOp::Keep)},
        {gfxValue(RS::StencilPass), gfxValue(StencilOp::Keep)},
        {gfxValue(RS::StencilFunc), gfxValue(Cmp::Always)},
        {gfxValue(RS::StencilRef), 0},
        {gfxValue(RS::FogEnable), 0},
        {gfxValue(RS::FogColor), 0},
        {gfxValue(RS::FogVertexMode), 0},
        {gfxValue(RS::RangeFogEnable), 0},
        {gfxValue(RS::FogStart), bits(0.0f)},
        {gfxValue(RS::FogEnd), bits(0.0f)},
        {gfxValue(RS::AlphaTestEnable), 0},
        {gfxValue(RS::AlphaFunc), gfxValue(Cmp::Always)},
        {gfxValue(RS::AlphaRef), 0},
        {gfxValue(RS::ColorWriteEnable), 15},
        {gfxValue(RS::MultiSampleAntiAlias), 0},
    };
    // Compares the whole sequence, so an extra, missing or reordered call fails just as a wrong
    // value does.
    EXPECT_EQ(renderStatesSince(h.device(), mark), expected);
    for (const GfxCall& c : callsSince(h.device(), mark, "setRenderState")) EXPECT_EQ(c.result, GfxResult::Ok);
    // The device keeps its own all-ones masks.
    EXPECT_EQ(h.device()->renderState(RS::StencilMask), 0xFFFFFFFFu);
    EXPECT_EQ(h.device()->renderState(RS::StencilWriteMask), 0xFFFFFFFFu);
}

// Stages are sent one after another, each as a block of 20 states in index order.
TEST(RendererStates, TextureStageDefaultsAreSentForEveryStage)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    size_t mark = h.device()->mark();
    h.renderer->resetTextureStates();
    auto calls = stageStatesSince(h.device(), mark);
    // An assertion and not an expectation, since the loop below indexes into the 160 calls and
    // would run past the end of a shorter list.
    ASSERT_EQ(calls.size(), 8u * 20u);
    for (uint32_t stage = 0; stage < 8; stage++) {
        SCOPED_TRACE(stage);
        // Start of this stage's block: stage 3 begins at call 60.
        const StageCall* s = &calls[stage * 20];
        using SS = StageState;
        EXPECT_EQ(s[0], (StageCall{stage, gfxValue(SS::AddressU), gfxValue(Address::Wrap)}));
        EXPECT_EQ(s[3], (StageCall{stage, gfxValue(SS::BorderColor), 0xFF000000u}));
        EXPECT_EQ(s[4], (StageCall{stage, gfxValue(SS::MagFilter), gfxValue(Filter::Linear)}));
        EXPECT_EQ(s[6], (StageCall{stage, gfxValue(SS::MipFilter), gfxValue(Filter::Linear)}));
        // By default a stage reads the texture coordinate set with its own number, so this value
        // differs from stage to stage.
        EXPECT_EQ(s[8], (StageCall{stage, gfxValue(SS::TexCoordIndex), stage}));
        // Stage 0 alone starts active, multiplying texture and current colour; stages 1 to 7 start
        // disabled for both colour and alpha.
        EXPECT_EQ(s[10], (StageCall{stage, gfxValue(SS::ColorOp),
                                    stage == 0 ? gfxValue(TexOp::Modulate) : gfxValue(TexOp::Disable)}));
        EXPECT_EQ(s[11], (StageCall{stage, gfxValue(SS::AlphaOp),
                                    stage == 0 ? gfxValue(TexOp::SelectArg1) : gfxValue(TexOp::Disable)}));
        EXPECT_EQ(s[12], (StageCall{stage, gfxValue(SS::ColorArg1), TexArg::Texture}));
        EXPECT_EQ(s[13], (StageCall{stage, gfxValue(SS::ColorArg2), TexArg::Current}));
        // The two diagonal elements of the bump matrix start at 1.0, sent as float bits.
        EXPECT_EQ(s[16], (StageCall{stage, gfxValue(SS::BumpEnvMat00), bits(1.0f)}));
        EXPECT_EQ(s[19], (StageCall{stage, gfxValue(SS::BumpEnvMat11), bits(1.0f)}));
    }
}

// The Renderer's own indices and values differ from the device's numbering, so each row pairs what
// is set with what must be sent. A new row needs a value other than the default, because the flush
// sends nothing for an unchanged state.
TEST(RendererStates, ValueEncodings)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    // The first two fields are in the Renderer's terms, the last two in the device's.
    struct RenderCase {
        int index, value;
        RenderState state;
        uint32_t sent;
    };
    // Vertex blending shows why a translation is needed: two weights are sent as 2, tweening as
    // 255 and zero weights as 256. Plain numbers, colours and float bits pass unchanged; the cast
    // of the fog colour makes the int negative but keeps its bits.
    const RenderCase renderCases[] = {
        {RS::zFunc, Compare::always, RenderState::ZFunc, gfxValue(Cmp::Always)},
        {RS::zFunc, Compare::never, RenderState::ZFunc, gfxValue(Cmp::Never)},
        {RS::cullMode, CullMode::none, RenderState::CullMode, gfxValue(Cull::None)},
        {RS::cullMode, CullMode::cw, RenderState::CullMode, gfxValue(Cull::Cw)},
        {RS::shadeMode, ShadeMode::flat, RenderState::ShadeMode, gfxValue(Shade::Flat)},
        {RS::fillMode, FillMode::wireframe, RenderState::FillMode, gfxValue(Fill::Wireframe)},
        {RS::srcBlend, BlendFactor::srcAlpha, RenderState::SrcBlend, gfxValue(Blend::SrcAlpha)},
        {RS::destBlend, BlendFactor::invSrcAlpha, RenderState::DestBlend, gfxValue(Blend::InvSrcAlpha)},
        {RS::srcBlend, BlendFactor::bothInvSrcAlpha, RenderState::SrcBlend, gfxValue(Blend::BothInvSrcAlpha)},
        {RS::blendOp, BlendOperation::revSubtract, RenderState::BlendOp, gfxValue(BlendOp::RevSubtract)},
        {RS::vertexBlend, VertexBlend::weights2, RenderState::VertexBlend, 2},
        {RS::vertexBlend, VertexBlend::tweening, RenderState::VertexBlend, 255},
        {RS::vertexBlend, VertexBlend::weights0, RenderState::VertexBlend, 256},
        {RS::stencilFail, StencilOperation::decr, RenderState::StencilFail, gfxValue(StencilOp::Decr)},
        {RS::stencilPass, StencilOperation::replace, RenderState::StencilPass, gfxValue(StencilOp::Replace)},
        {RS::stencilFunc, Compare::greater, RenderState::StencilFunc, gfxValue(Cmp::Greater)},
        {RS::alphaFunc, Compare::greater, RenderState::AlphaFunc, gfxValue(Cmp::Greater)},
        {RS::alphaRef, 96, RenderState::AlphaRef, 96},
        {RS::fogColor, int(0xFF336699), RenderState::FogColor, 0xFF336699u},
        {RS::fogEnd, floatBits(100.0f), RenderState::FogEnd, bits(100.0f)},
        {RS::clipPlaneEnable, 1, RenderState::ClipPlaneEnable, 1},
    };
    for (const RenderCase& c : renderCases) {
        SCOPED_TRACE(c.index);
        // Puts both the wanted values and the device back to the defaults, so the flush below
        // finds one difference. The mark has to follow, or the reset's own calls would be counted.
        h.renderer->resetRenderStates();
        size_t mark = h.device()->mark();
        h.renderer->setRenderState(c.index, c.value);
        // The wanted value can be read back before the flush, still in the Renderer's terms.
        EXPECT_EQ(h.renderer->getRenderState(c.index), c.value);
        h.renderer->flushRenderStates();
        EXPECT_EQ(renderStatesSince(h.device(), mark), (std::vector<StatePair>{{gfxValue(c.state), c.sent}}));
        EXPECT_EQ(h.device()->renderState(c.state), c.sent);
    }

    // As above, with the stage added, because the value sent can depend on it.
    struct StageCase {
        int stage, index, value;
        StageState state;
        uint32_t sent;
    };
    // A generated texture coordinate carries the stage number in its low part: camera space normal
    // on stage 5 is sent as CameraSpaceNormal + 5. Transform flags are a count that may be
    // combined with the projected bit, and both parts must survive the translation.
    const StageCase stageCases[] = {
        {0, TSS::addressU, TextureAddress::clamp, StageState::AddressU, gfxValue(Address::Clamp)},
        {1, TSS::addressW, TextureAddress::mirrorOnce, StageState::AddressW, gfxValue(Address::MirrorOnce)},
        {2, TSS::texCoordIndex, TexCoordGen::cameraSpaceReflectionVector, StageState::TexCoordIndex,
         TexCoordIndex::CameraSpaceReflectionVector + 2},
        {5, TSS::texCoordIndex, TexCoordGen::cameraSpaceNormal, StageState::TexCoordIndex,
         TexCoordIndex::CameraSpaceNormal + 5},
        {0, TSS::textureTransformFlags, TextureTransformFlags::count2, StageState::TextureTransformFlags,
         TextureTransform::Count2},
        {3, TSS::textureTransformFlags, TextureTransformFlags::count3 | TextureTransformFlags::projected,
         StageState::TextureTransformFlags, TextureTransform::Count3 | TextureTransform::Projected},
        {0, TSS::colorOp, TextureOp::dotProduct3, StageState::ColorOp, gfxValue(TexOp::DotProduct3)},
        {1, TSS::alphaOp, TextureOp::bumpEnvMap, StageState::AlphaOp, gfxValue(TexOp::BumpEnvMap)},
        {0, TSS::colorArg1, TextureArg::current, StageState::ColorArg1, TexArg::Current},
        {0, TSS::colorArg1, TextureArg::diffuse, StageState::ColorArg1, TexArg::Diffuse},
        {0, TSS::colorArg2, TextureArg::specular, StageState::ColorArg2, TexArg::Specular},
        {0, TSS::alphaArg1, TextureArg::tFactor, StageState::AlphaArg1, TexArg::TFactor},
        {0, TSS::mipMapLodBias, floatBits(-0.5f), StageState::MipMapLodBias, bits(-0.5f)},
    };
    for (const StageCase& c : stageCases) {
        SCOPED_TRACE(c.index);
        h.renderer->resetTextureStates();
        size_t mark = h.device()->mark();
        h.renderer->setTextureState(c.stage, c.index, c.value);
        h.renderer->flushTextureStates();
        // One call in total: neither another state of this stage nor another stage may be touched.
        EXPECT_EQ(stageStatesSince(h.device(), mark),
                  (std::vector<StageCall>{{uint32_t(c.stage), gfxValue(c.state), c.sent}}));
        EXPECT_EQ(h.device()->textureStageState(uint32_t(c.stage), c.state), c.sent);
    }
}

// A flush compares wanted values with those last sent under the same index, and walks the table by
// index, not by the order of the setters.
TEST(RendererStates, FlushSendsOnlyDifferencesInIndexOrder)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    h.renderer->beginScene();
    // Taken after beginScene, so the states sent at the start of the pass are not counted.
    size_t mark = h.device()->mark();
    h.renderer->setRenderState(RS::zWriteEnable, 1);  // already the default
    h.renderer->setTextureState(0, TSS::magFilter, TextureFilter::linear);
    h.renderer->flushRenderStates();
    h.renderer->flushTextureStates();
    // Looks at calls of every name, so the flushes may not reach the device in any other way
    // either.
    EXPECT_TRUE(h.device()->callsSince(mark).empty());

    // Both indices of the alpha test are sent, 8 before 42, whichever was set first.
    h.renderer->setRenderState(RS::alphaTestEnableAlias, 1);
    // Alpha blending has index 11, which places it between the two alpha test entries although it
    // is set after the alias.
    h.renderer->setRenderState(RS::alphaBlendEnable, 1);
    h.renderer->setRenderState(RS::alphaTestEnable, 1);
    h.renderer->setRenderState(RS::lighting, 1);
    h.renderer->setRenderState(RS::lighting, 0);  // back to what the device has
    h.renderer->flushRenderStates();
    // Both Renderer indices translate to this one device state.
    const uint32_t alphaTest = gfxValue(RenderState::AlphaTestEnable);
    EXPECT_EQ(renderStatesSince(h.device(), mark),
              (std::vector<StatePair>{{alphaTest, 1}, {gfxValue(RenderState::AlphaBlendEnable), 1}, {alphaTest, 1}}));

    mark = h.device()->mark();
    // The alias at index 42 keeps its 1 and is not sent again, since that is what was last sent
    // under its index. The device therefore ends at 0, although the two entries now disagree.
    h.renderer->setRenderState(RS::alphaTestEnable, 0);
    h.renderer->flushRenderStates();
    EXPECT_EQ(renderStatesSince(h.device(), mark), (std::vector<StatePair>{{alphaTest, 0}}));
}

// Disabling a state freezes its current value: later setters are ignored without an error until
// the lock is released.
TEST(RendererStates, LocksHoldUntilTheNextPass)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    h.renderer->beginScene();
    h.renderer->setRenderState(RS::lighting, 1);
    h.renderer->setRenderStateEnabled(RS::lighting, false);
    h.renderer->setRenderState(RS::lighting, 0);
    EXPECT_EQ(h.renderer->getRenderState(RS::lighting), 1);
    h.renderer->setTextureState(0, TSS::colorOp, TextureOp::modulate);
    // This single lock covers the texture states as a group, unlike the lock on lighting, which
    // names one render state.
    h.renderer->setRenderStateEnabled(RSLock::textureStates, false);
    h.renderer->setTextureState(0, TSS::colorOp, TextureOp::selectArg1);
    EXPECT_EQ(h.renderer->getTextureState(0, TSS::colorOp), TextureOp::modulate);
    h.renderer->setRenderStateEnabled(RSLock::deferred, false);
    h.renderer->setDeferred(0);
    // Still the value from before the refused call.
    EXPECT_EQ(h.renderer->getDeferred(), 1);

    // The next pass releases the locks first and then restores the defaults, so even the locked
    // lighting value falls back from 1 to 0.
    h.renderer->endScene();
    h.renderer->beginScene();
    EXPECT_TRUE(h.renderer->isRenderStateEnabled(RS::lighting));
    EXPECT_TRUE(h.renderer->isRenderStateEnabled(RSLock::textureStates));
    EXPECT_EQ(h.renderer->getRenderState(RS::lighting), 0);
    h.renderer->setRenderState(RS::lighting, 1);
    EXPECT_EQ(h.renderer->getRenderState(RS::lighting), 1);
    // The permission to defer is not a pass state: it stays locked.
    EXPECT_FALSE(h.renderer->isRenderStateEnabled(RSLock::deferred));
}

// The swap is applied to the stored value when it is set, not when it is sent, so getRenderState
// returns the swapped mode. Clockwise and counterclockwise trade places; none stays none.
TEST(RendererStates, MirrorSwapsTheCullMode)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    h.renderer->beginScene();
    EXPECT_EQ(h.renderer->getRenderState(RS::cullMode), CullMode::ccw);
    h.renderer->setMirror(true);
    EXPECT_EQ(h.renderer->getRenderState(RS::cullMode), CullMode::cw);
    // Setting the mode the caller means, ccw, stores cw while the mirror is on.
    h.renderer->setRenderState(RS::cullMode, CullMode::ccw);
    EXPECT_EQ(h.renderer->getRenderState(RS::cullMode), CullMode::cw);
    h.renderer->setRenderState(RS::cullMode, CullMode::none);
    EXPECT_EQ(h.renderer->getRenderState(RS::cullMode), CullMode::none);
    h.renderer->setRenderState(RS::cullMode, CullMode::cw);
    EXPECT_EQ(h.renderer->getRenderState(RS::cullMode), CullMode::ccw);
    // Switching on again swaps again.
    h.renderer->setMirror(true);
    // The swap acts on whatever is stored, here ccw from the line before, so calling
    // setMirror(true) twice is not the same as calling it once.
    EXPECT_EQ(h.renderer->getRenderState(RS::cullMode), CullMode::cw);
    // A mirrored pass starts with clockwise culling.
    h.renderer->endScene();
    h.renderer->beginScene();
    EXPECT_EQ(h.renderer->getRenderState(RS::cullMode), CullMode::cw);
    // beginScene has already sent the value; no explicit flush is needed here.
    EXPECT_EQ(h.device()->renderState(RenderState::CullMode), gfxValue(Cull::Cw));
    // Switching off leaves the swapped value until it is set again.
    h.renderer->setMirror(false);
    EXPECT_EQ(h.renderer->getRenderState(RS::cullMode), CullMode::cw);
    EXPECT_FALSE(h.renderer->isMirror());
    // With the cull mode locked only the flag changes.
    h.renderer->setRenderState(RS::cullMode, CullMode::ccw);
    h.renderer->setRenderStateEnabled(RS::cullMode, false);
    h.renderer->setMirror(true);
    EXPECT_TRUE(h.renderer->isMirror());
    EXPECT_EQ(h.renderer->getRenderState(RS::cullMode), CullMode::ccw);
}

// A newly bound texture gets a bind and then an update; the one it replaces gets an unbind and no
// further update.
TEST(RendererStates, TextureBindingProtocol)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    h.renderer->beginScene();
    Ref<ProbeTexture> a = makeProbe(h), b = makeProbe(h);

    size_t mark = h.device()->mark();
    h.renderer->setTexture(1, a.get());
    EXPECT_EQ(a->log, (std::vector<std::string>{"bind 1", "update 1"}));
    auto sets = callsSince(h.device(), mark, "setTexture");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].objects[0], a->texture.get());
    EXPECT_EQ(boundTextures[1], a.get());

    // The bound texture again: only its update, nothing sent.
    mark = h.device()->mark();
    h.renderer->setTexture(1, a.get());
    EXPECT_EQ(a->log.back(), "update 1");
    EXPECT_TRUE(callsSince(h.device(), mark, "setTexture").empty());

    // Drops the earlier entries, so the next comparison sees just what the replacement does to the
    // old texture.
    a->log.clear();
    h.renderer->setTexture(1, b.get());
    EXPECT_EQ(a->log, (std::vector<std::string>{"unbind 1"}));
    EXPECT_EQ(b->log, (std::vector<std::string>{"bind 1", "update 1"}));

    // Locked textures: no binding, and the next pass's unbinding is skipped too; the reset that
    // follows unlocks them.
    h.renderer->setRenderStateEnabled(RSLock::textures, false);
    h.renderer->setTexture(1, a.get());
    EXPECT_EQ(boundTextures[1], b.get());
    h.renderer->endScene();
    h.renderer->beginScene();
    EXPECT_EQ(boundTextures[1], b.get());
    EXPECT_TRUE(h.renderer->isRenderStateEnabled(RSLock::textures));
    h.renderer->endScene();
    h.renderer->beginScene();
    // It takes two pass changes to get here: the first kept b and released the lock, the second
    // could then unbind it.
    EXPECT_EQ(boundTextures[1], nullptr);

    // A texture that dies while bound leaves the table.
    h.renderer->setTexture(2, a.get());
    // This was the last reference, so the texture is destroyed here. The table does not keep its
    // textures alive, and an entry left behind would dangle.
    a = nullptr;
    EXPECT_EQ(boundTextures[2], nullptr);
}

// With two blend stages on the device, valid stages are 0 and 1; the Renderer still keeps values
// for all eight.
TEST(RendererStates, StagesBeyondTheDeviceAreLoggedNotSent)
{
    // Declared before the harness, so it is destroyed after it and also captures what is logged
    // during start.
    CaptureLog log;
    RenderHarness h;
    // Has to be set before start, which is when the device is brought up with this configuration.
    h.config.caps.maxTextureBlendStages = 2;
    ASSERT_TRUE(h.start());
    Ref<ProbeTexture> t = makeProbe(h);
    log.clear();
    size_t mark = h.device()->mark();
    h.renderer->setTexture(3, t.get());
    EXPECT_TRUE(log.contains("Renderer::setTexture - Not enough texture blending stages"));
    // The stage is checked before the texture is told anything, so it gets no bind that would need
    // an unbind later.
    EXPECT_TRUE(t->log.empty());
    EXPECT_TRUE(callsSince(h.device(), mark, "setTexture").empty());

    // The wanted value is still stored, and every flush logs the missing stages again.
    h.renderer->setTextureState(5, TSS::magFilter, TextureFilter::point);
    EXPECT_EQ(h.renderer->getTextureState(5, TSS::magFilter), TextureFilter::point);
    log.clear();
    h.renderer->flushTextureStates();
    int first = log.count("Renderer::setTextureStateP - Not enough texture blending stages");
    // Stages 2 to 7 are missing, 6 stages of 20 states, which gives 120 messages. States that
    // could not be sent keep counting as different, including those still at their defaults.
    EXPECT_EQ(first, 6 * 20);
    h.renderer->flushTextureStates();
    // The second flush tries the same 120 again, for 240 in total.
    EXPECT_EQ(log.count("Renderer::setTextureStateP - Not enough texture blending stages"), 2 * first);
    for (const StageCall& c : stageStatesSince(h.device(), mark)) EXPECT_LT(c.stage, 2u);
}
