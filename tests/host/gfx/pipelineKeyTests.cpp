// Pipeline keys: equal pipelines give equal keys after normalisation, and what changes the
// programs keeps keys apart.

#include <gtest/gtest.h>

#include <functional>

#include "host/gfx/GfxStateCore.h"
#include "host/gfx/PipelineKey.h"

namespace {

// Every case starts from this state: all known states at their defaults, two sets of texture
// coordinates in the vertex format, no texture bound and no light enabled here.
GfxState baseState()
{
    GfxState s;
    // The arrays are indexed by raw state number, and a number below the limit need not name a
    // state, so the check comes before the cast. Slots without a state keep what GfxState gives
    // them.
    for (uint32_t n = 0; n < renderStateLimit; n++)
        if (GfxStateCore::isRenderState(n)) s.render[n] = GfxStateCore::defaultRenderState(static_cast<RenderState>(n));
    // The default depends on the stage as well as on the state, so the stage is passed along.
    for (uint32_t stage = 0; stage < 8; stage++)
        for (uint32_t n = 0; n < stageStateLimit; n++)
            if (GfxStateCore::isStageState(n)) s.stage[stage][n] = GfxStateCore::defaultStageState(stage, static_cast<StageState>(n));
    s.fvf = Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::texCount(2);
    return s;
}

using Change = std::function<void(GfxState&)>;

void stageState(GfxState& s, uint32_t stage, StageState state, uint32_t v) { s.stage[stage][gfxValue(state)] = v; }

} // namespace

TEST(PipelineKeyTest, NormalisationMakesEqualPipelinesEqual)
{
    auto none = [](GfxState&) {};
    // The setup runs before the state is copied, so both sides share it; the change touches the
    // second side only.
    struct Case {
        const char* name;
        Change setup;   // the pipeline
        Change change;  // a difference that must not reach its key
    };
    // A setup appears where a field is ignored only under a condition: ColorArg2 drops out once
    // the operation is SelectArg1. The first row relies on stage 1 being disabled by default,
    // which ends the cascade before the Add in stage 2.
    const Case same[] = {
        {"a stage after the cascade ends", none,
         [](GfxState& s) { stageState(s, 2, StageState::ColorOp, gfxValue(TexOp::Add)); }},
        {"an argument SelectArg1 does not read",
         [](GfxState& s) { stageState(s, 0, StageState::ColorOp, gfxValue(TexOp::SelectArg1)); },
         [](GfxState& s) { stageState(s, 0, StageState::ColorArg2, TexArg::TFactor); }},
        {"a disabled light's type", none, [](GfxState& s) { s.lights[4].type = LightType::Spot; }},
        {"lights while lighting is off", [](GfxState& s) { s.render[gfxValue(RenderState::Lighting)] = 0; },
         [](GfxState& s) { s.lightEnabled[1] = true; }},
        {"fog mode while fog is off", none, [](GfxState& s) { s.render[gfxValue(RenderState::FogVertexMode)] = 3; }},
        {"the alpha test with Always", none, [](GfxState& s) { s.render[gfxValue(RenderState::AlphaTestEnable)] = 1; }},
        {"coordinates of a stage without texture", none,
         [](GfxState& s) { stageState(s, 0, StageState::TexCoordIndex, TexCoordIndex::CameraSpaceNormal); }},
        {"Premodulate as Modulate", none,
         [](GfxState& s) { stageState(s, 0, StageState::ColorOp, gfxValue(TexOp::Premodulate)); }},
        {"the alpha operation after DotProduct3",
         [](GfxState& s) { stageState(s, 0, StageState::ColorOp, gfxValue(TexOp::DotProduct3)); },
         [](GfxState& s) { stageState(s, 0, StageState::AlphaOp, gfxValue(TexOp::Add)); }},
        {"a continuous value", none, [](GfxState& s) { s.render[gfxValue(RenderState::TextureFactor)] = 0x12345678; }},
    };
    for (const Case& c : same) {
        GfxState a = baseState();
        c.setup(a);
        GfxState b = a;
        c.change(b);
        EXPECT_EQ(pipelineKeyOf(a), pipelineKeyOf(b)) << c.name;
        // Equal keys must also hash alike, or a hashed lookup would miss the entry.
        EXPECT_EQ(pipelineKeyOf(a).hash(), pipelineKeyOf(b).hash()) << c.name;
    }

    // Some rows mirror the ones above. The fog mode 3 that was ignored with fog off is now the
    // setup, and turning fog on must show. The type of light 0 counts because the setup enables
    // that light.
    const Case different[] = {
        {"a colour operation", none, [](GfxState& s) { stageState(s, 0, StageState::ColorOp, gfxValue(TexOp::Add)); }},
        {"an enabled light", none, [](GfxState& s) { s.lightEnabled[0] = true; }},
        {"an enabled light's type", [](GfxState& s) { s.lightEnabled[0] = true; },
         [](GfxState& s) { s.lights[0].type = LightType::Point; }},
        {"the vertex format", none, [](GfxState& s) { s.fvf = Fvf::Xyz | Fvf::Normal; }},
        {"fog on", [](GfxState& s) { s.render[gfxValue(RenderState::FogVertexMode)] = 3; },
         [](GfxState& s) { s.render[gfxValue(RenderState::FogEnable)] = 1; }},
        {"the alpha function", [](GfxState& s) { s.render[gfxValue(RenderState::AlphaTestEnable)] = 1; },
         [](GfxState& s) { s.render[gfxValue(RenderState::AlphaFunc)] = gfxValue(Cmp::Greater); }},
    };
    // Hashes are left out here, since two different keys may share one.
    for (const Case& c : different) {
        GfxState a = baseState();
        c.setup(a);
        GfxState b = a;
        c.change(b);
        EXPECT_NE(pipelineKeyOf(a), pipelineKeyOf(b)) << c.name;
    }
}
