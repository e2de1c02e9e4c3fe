// The radial blur on the recording device: eight zoomed passes bouncing between two targets,
// the final additive draw, shared targets, and the states it leaves.

#include <string>

#include "liveshow/ScreenFilter4.h"
#include "liveshowTestSupport.h"

namespace {

class RadialBlur : public RecordingFilterTest {};

} // namespace

// Pass 0 reads the scene target and writes A; from then on odd passes go from A to B and even ones
// from B to A, so the eighth pass ends in B, which the ninth draw adds to the back buffer. The
// scene is read in pass 0 only and B is first written in pass 1, so one target can serve as both.
TEST_F(RadialBlur, EightPassesBounceBetweenTheTargetsAndTheLastIsAdded)
{
    for (bool sharedScene : {false, true}) {
        SCOPED_TRACE(sharedScene ? "second target is the scene target" : "own targets");
        gfx.device()->clearRecords();
        mode->calls.clear();
        ScreenFilter4 filter(gfx.renderer.get());
        Ref<RenderTarget> a = target(512), b = target(512);
        // Without this call init makes all three targets itself, and a and b stay unused.
        if (sharedScene) filter.setTargets(a, b, b);
        filter.init(10, 0.15f);
        filter.setIntensity(0.6f);
        filter.render(nullptr, passNormal);

        ASSERT_EQ(mode->calls.size(), 1u);
        // The request names the filter as the caller and carries passScreenFilter, not the normal
        // pass that render was called with.
        EXPECT_EQ(mode->calls[0].caller, &filter);
        EXPECT_EQ(mode->calls[0].pass, int(passScreenFilter));
        EXPECT_EQ(mode->calls[0].surface, filter.getSceneTarget()->getColorSurface());

        ASSERT_EQ(draws().size(), 9u);
        RenderTarget* A = filter.getTargetA();
        RenderTarget* B = filter.getTargetB();
        for (int k = 0; k < 8; k++) {
            SCOPED_TRACE(k);
            const DrawRecord& draw = draws()[size_t(k)];
            QuadDraw quad{draw, 4};
            ASSERT_TRUE(quad.laidOutAsExpected());
            RenderTarget* read = k == 0 ? filter.getSceneTarget() : (k % 2 ? A : B);
            RenderTarget* write = k % 2 ? B : A;
            EXPECT_EQ(draw.colourTarget, write->getColorSurface().get());
            // Each pass replaces what its target held, so nothing has to be cleared between the
            // passes.
            EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 0u);
            EXPECT_EQ(draw.renderState(RenderState::ZFunc), gfxValue(Cmp::Always));
            // The weight sits in the alpha of the vertex colour, a third of the intensity: 0.6 / 3
            // = 0.2, or 51 of 255. The colour itself is black.
            EXPECT_NEAR(quad.component(24), 0.6f / 3, 1.0f / 255);
            EXPECT_EQ(quad.component(16), 0.0f);
            // One draw takes four taps of the same texture, one per stage. Stage 3 runs from
            // 0.0375 to 0.9625, which enlarges the picture slightly about its middle; repeated
            // over eight passes this makes the streaks.
            for (int stage = 0; stage < 4; stage++) {
                EXPECT_EQ(draw.textures[stage], textureOf(read)) << stage;
                EXPECT_EQ(draw.stageState(uint32_t(stage), StageState::ColorOp),
                          gfxValue(TexOp::ModulateAlphaAddColor));
                EXPECT_EQ(draw.stageState(uint32_t(stage), StageState::AddressV), gfxValue(Address::Border));
                // Tap i shows the texture inset by i x 0.0125 on every side.
                float d = float(stage) * 0.0125f;
                EXPECT_NEAR(quad.u(stage, 0), d, 1e-6);
                EXPECT_NEAR(quad.v(stage, 0), d, 1e-6);
                EXPECT_NEAR(quad.u(stage, 2), 1 - d, 1e-6);
                EXPECT_NEAR(quad.v(stage, 2), 1 - d, 1e-6);
            }
        }
        const DrawRecord& last = draws()[8];
        QuadDraw quad{last, 4};
        EXPECT_EQ(last.colourTarget, backBuffer.get());
        EXPECT_EQ(last.textures[0], textureOf(B));
        EXPECT_EQ(quad.colour(), 0xFFFFFFFFu);
        EXPECT_NEAR(quad.u(0, 0), 0, 1e-6);
        EXPECT_NEAR(quad.v(0, 2), 1, 1e-6);
        EXPECT_EQ(last.renderState(RenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(last.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
        EXPECT_EQ(last.renderState(RenderState::DestBlend), gfxValue(Blend::One));
        EXPECT_EQ(last.stageState(0, StageState::ColorOp), gfxValue(TexOp::Modulate));
        // Switching off stage 1 ends the chain there, so the settings the blur left in the later
        // stages cannot reach this draw.
        EXPECT_EQ(last.stageState(1, StageState::ColorOp), gfxValue(TexOp::Disable));
        expectRestored();
    }
}

TEST_F(RadialBlur, InitSettingsAndTheTargetsItMakes)
{
    ScreenFilter4 filter(gfx.renderer.get());
    filter.init(3, 0.15f);
    // The width is divided by the count given to init: 0.15 / 3 = 0.05.
    EXPECT_FLOAT_EQ(filter.getWidth(), 0.15f * 0.33333334f);
    EXPECT_FLOAT_EQ(filter.getIntensity(), 0.2f);
    for (RenderTarget* t : {filter.getTargetA(), filter.getTargetB(), filter.getSceneTarget()})
        EXPECT_EQ(t->getWidth(), 128);
    // Sharing B with the scene happens only on request; by default they are separate.
    EXPECT_NE(filter.getTargetB(), filter.getSceneTarget());
}

TEST_F(RadialBlur, DrawsAndAsksForNothingOutsideTheNormalFrame)
{
    ScreenFilter4 filter(gfx.renderer.get());
    filter.init(10, 0.15f);
    for (int pass : otherPasses()) filter.render(nullptr, pass);
    // Without init, render has to do nothing at all, and that includes asking the mode for the
    // scene.
    ScreenFilter4 fresh(gfx.renderer.get());
    fresh.render(nullptr, passNormal);
    EXPECT_TRUE(draws().empty());
    EXPECT_TRUE(mode->calls.empty());
}
