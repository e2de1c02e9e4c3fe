// The weighted glow on the recording device: one draw per tap with its weight and shift, the
// empty passes of a tap count of zero, and the states it leaves.

#include <cmath>
#include <string>

#include "liveshow/ScreenFilter2.h"
#include "liveshowTestSupport.h"

namespace {

class WeightedGlow : public RecordingFilterTest {};

} // namespace

// One filter runs a whole frame per case, and its draws are read back in order: the horizontal
// taps from the scene target into target A, as many vertical taps from A into B, then one draw
// from B onto the back buffer. With 10 half taps that makes 20 + 20 + 1 = 41 draws; with 0 or -2
// only the last one is left.
TEST_F(WeightedGlow, EachTapIsOneWeightedShiftedDraw)
{
    struct Case {
        int halfTaps;
        float width;
        float intensity;
    };
    for (const Case& c : {Case{1, 0.1f, 0.8f}, Case{10, 0.05f, 1.0f}, Case{3, 0.2f, 0.0f}, Case{0, 0.05f, 1.0f},
                          Case{-2, 0.05f, 1.0f}}) {
        SCOPED_TRACE(std::to_string(c.halfTaps) + " half taps, intensity " + std::to_string(c.intensity));
        // The device and the mode outlive each turn of the loop, so their records are emptied per
        // case. This comes before init, so the two clears counted below also show that init adds
        // none.
        gfx.device()->clearRecords();
        mode->calls.clear();
        ScreenFilter2 filter(gfx.renderer.get());
        filter.init(c.halfTaps, c.width);
        filter.setIntensity(c.intensity);
        filter.render(nullptr, passNormal);

        // The scene is asked for once and straight into the scene target, even when no taps
        // follow.
        ASSERT_EQ(mode->calls.size(), 1u);
        EXPECT_EQ(mode->calls[0].surface, filter.getSceneTarget()->getColorSurface());
        const int taps = c.halfTaps > 0 ? 2 * c.halfTaps : 0;
        ASSERT_EQ(draws().size(), size_t(2 * taps + 1));
        // Both passes clear their target, even when they draw nothing.
        EXPECT_EQ(gfx.device()->callsNamed("clear").size(), 2u);
        // With no taps the loop is skipped, which keeps d % taps and the divisions by halfTaps
        // away from zero.
        for (int d = 0; d < 2 * taps; d++) {
            SCOPED_TRACE(d);
            const DrawRecord& draw = draws()[size_t(d)];
            QuadDraw quad{draw, 1};
            ASSERT_TRUE(quad.laidOutAsExpected());
            bool horizontal = d < taps;
            int i = d % taps;
            // Offsets run from -width to one step short of +width: 1 half tap and a width of 0.1
            // give -0.1 and 0.
            float offset = float(i - c.halfTaps) * c.width / float(c.halfTaps);
            // Half a sine wave raised by one: for 1 half tap at intensity 0.8, tap 0 weighs (0 +
            // 1) x 0.5 x 0.8 = 0.4 and tap 1 weighs (1 + 1) x 0.5 x 0.8 = 0.8.
            float weight = (std::sin(3.1415927f * float(i) / float(2 * c.halfTaps)) + 1) * 0.5f /
                           float(c.halfTaps) * c.intensity;
            // The weight travels in the 8-bit colour channels, hence the tolerance of two steps of
            // 1/255; alpha stays at 1.
            EXPECT_NEAR(quad.component(16), weight, 2.0f / 255);
            EXPECT_NEAR(quad.component(0), weight, 2.0f / 255);
            EXPECT_EQ(quad.component(24), 1.0f);
            // Taking the offset away from the coordinates moves the drawn picture by plus the
            // offset, along one axis per pass.
            EXPECT_NEAR(quad.u(0, 0), horizontal ? -offset : 0, 1e-6);
            EXPECT_NEAR(quad.v(0, 0), horizontal ? 0 : -offset, 1e-6);
            EXPECT_NEAR(quad.u(0, 2), horizontal ? 1 - offset : 1, 1e-6);
            EXPECT_NEAR(quad.v(0, 2), horizontal ? 1 : 1 - offset, 1e-6);
            RenderTarget* read = horizontal ? filter.getSceneTarget() : filter.getTargetA();
            RenderTarget* write = horizontal ? filter.getTargetA() : filter.getTargetB();
            EXPECT_EQ(draw.textures[0], textureOf(read));
            EXPECT_EQ(draw.textures[1], nullptr);
            EXPECT_EQ(draw.colourTarget, write->getColorSurface().get());
            EXPECT_EQ(draw.stageState(0, StageState::ColorOp), gfxValue(TexOp::Modulate));
            EXPECT_EQ(draw.stageState(0, StageState::AddressU), gfxValue(Address::Border));
            EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
            // The taps sum up in the target, so light left there from before would be counted in
            // if the pass did not clear it first.
            EXPECT_EQ(draw.renderState(RenderState::DestBlend), gfxValue(Blend::One));
        }
        // The final draw adds the vertical result with the stage states as the passes left them.
        const DrawRecord& last = draws().back();
        QuadDraw quad{last, 1};
        EXPECT_EQ(last.colourTarget, backBuffer.get());
        EXPECT_EQ(last.textures[0], textureOf(filter.getTargetB()));
        EXPECT_EQ(quad.colour(), 0xFFFFFFFFu);
        EXPECT_NEAR(quad.u(0, 0), 0, 1e-6);
        EXPECT_NEAR(quad.v(0, 2), 1, 1e-6);
        EXPECT_EQ(last.stageState(0, StageState::AddressU), gfxValue(Address::Border));
        EXPECT_EQ(last.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
        EXPECT_EQ(last.renderState(RenderState::DestBlend), gfxValue(Blend::One));
        expectRestored();
    }
}

TEST_F(WeightedGlow, ShowPlayerSettingsGiveOffsetsInSteps)
{
    ScreenFilter2 filter(gfx.renderer.get());
    filter.init(10, 0.05f);
    filter.setIntensity(1);
    // The steps are 0.05 / 10 = 0.005 wide, so tap 10 is the unshifted one and tap 19 ends at
    // 0.045, not at 0.05.
    EXPECT_NEAR(filter.tapOffset(0), -0.05f, 1e-7);
    EXPECT_NEAR(filter.tapOffset(19), 0.045f, 1e-7);
    EXPECT_NEAR(filter.tapOffset(7) - filter.tapOffset(6), 0.005f, 1e-7);
    // Taps i and 2 x halfTaps - i weigh the same; the unshifted tap weighs most.
    EXPECT_NEAR(filter.tapWeight(3), filter.tapWeight(17), 1e-4);
    EXPECT_NEAR(filter.tapWeight(0), 0.05f, 1e-4);
    EXPECT_NEAR(filter.tapWeight(10), 0.1f, 1e-4);
    for (RenderTarget* t : {filter.getTargetA(), filter.getTargetB(), filter.getSceneTarget()})
        EXPECT_EQ(t->getWidth(), 128);
}

TEST_F(WeightedGlow, DrawsAndAsksForNothingOutsideTheNormalFrame)
{
    ScreenFilter2 filter(gfx.renderer.get());
    filter.init(10, 0.05f);
    filter.setIntensity(1);
    for (int pass : otherPasses()) filter.render(nullptr, pass);
    // A filter that was never given to init must stay silent even in the normal frame.
    ScreenFilter2 fresh(gfx.renderer.get());
    fresh.render(nullptr, passNormal);
    EXPECT_TRUE(draws().empty());
    EXPECT_TRUE(mode->calls.empty());
}
