// The glow filter on the recording device: the re-render it asks for, its blur draws, the
// targets it makes or takes, and the states it leaves.

#include "liveshow/ScreenFilter1.h"
#include "liveshowTestSupport.h"

namespace {

// Adds nothing to the fixture and only gives these tests a group name of their own.
class GlowFilter : public RecordingFilterTest {};

} // namespace

TEST_F(GlowFilter, RendersTheSceneOnceAndBlursItInSixDraws)
{
    ScreenFilter1 filter(gfx.renderer.get());
    filter.init(10, 0.06f);
    filter.setIntensity(0.4f);
    filter.render(nullptr, passNormal);

    ASSERT_EQ(mode->calls.size(), 1u);
    // The filter names itself as the caller and asks for the screen filter pass. The surface noted
    // with the call shows that the scene target was already set when the mode was asked to draw.
    EXPECT_EQ(mode->calls[0].caller, &filter);
    EXPECT_EQ(mode->calls[0].pass, int(passScreenFilter));
    EXPECT_EQ(mode->calls[0].surface, filter.getSceneTarget()->getColorSurface());

    // One horizontal draw, four vertical ones, the final one onto the picture.
    ASSERT_EQ(draws().size(), 6u);
    // Draw 0 goes to target A, draws 1 to 4 pile up in target B and draw 5 goes to the back
    // buffer.
    const GfxSurface* targets[6] = {filter.getTargetA()->getColorSurface().get(),
                                    filter.getTargetB()->getColorSurface().get(),
                                    filter.getTargetB()->getColorSurface().get(),
                                    filter.getTargetB()->getColorSurface().get(),
                                    filter.getTargetB()->getColorSurface().get(),
                                    backBuffer.get()};
    for (int d = 0; d < 6; d++) {
        SCOPED_TRACE(d);
        const DrawRecord& draw = draws()[size_t(d)];
        EXPECT_EQ(draw.colourTarget, targets[d]);
        EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
        // One and One make the blending a plain sum, which is how the four vertical draws add up
        // in target B instead of replacing each other.
        EXPECT_EQ(draw.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
        EXPECT_EQ(draw.renderState(RenderState::DestBlend), gfxValue(Blend::One));
        EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
        EXPECT_EQ(draw.renderState(RenderState::ZFunc), gfxValue(Cmp::Always));
        EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
        // The screen quad fills the target whatever the camera was.
        Matrix identity;
        identity.setIdentity();
        EXPECT_TRUE(draw.state.view.equals(identity));
        EXPECT_TRUE(draw.state.world.equals(identity));
    }

    // The blur draws sum four stages of the scene, then of the horizontal result.
    const float width = 0.06f / 3;
    const float offsets[4] = {-width, -width / 2, 0, width / 2};
    for (int d = 0; d < 5; d++) {
        SCOPED_TRACE(d);
        const DrawRecord& draw = draws()[size_t(d)];
        QuadDraw quad{draw, 4};
        ASSERT_TRUE(quad.laidOutAsExpected());
        // Draw 0 reads the scene and the vertical draws read its result in target A. Target B is
        // not read while it is being drawn to.
        RenderTarget* read = d == 0 ? filter.getSceneTarget() : filter.getTargetA();
        // The intensity travels in the top byte of the vertex colour, 0.4 being 102 of 255, and
        // the tolerance is one step of that byte. The red part is zero, so the vertex colour adds
        // no red of its own to the sum.
        EXPECT_NEAR(quad.component(24), 0.4f, 1.0f / 255);
        EXPECT_EQ(quad.component(16), 0.0f);
        for (int stage = 0; stage < 4; stage++) {
            EXPECT_EQ(draw.textures[stage], textureOf(read)) << stage;
            EXPECT_EQ(draw.stageState(uint32_t(stage), StageState::ColorOp), gfxValue(TexOp::ModulateAlphaAddColor));
            // With border addressing a sample shifted past the edge takes the border colour.
            // Wrapping would bring in light from the opposite side of the picture.
            EXPECT_EQ(draw.stageState(uint32_t(stage), StageState::AddressU), gfxValue(Address::Border));
            EXPECT_EQ(draw.stageState(uint32_t(stage), StageState::AddressV), gfxValue(Address::Border));
        }
        // Draw 0 shifts every channel along u; vertical draw k has moved channels 0 to k.
        for (int channel = 0; channel < 4; channel++) {
            // Draw 1 has only channel 0 vertical, draw 2 has channels 0 and 1, and draw 4 has all
            // of them. The channels not yet moved keep their shift along u.
            bool vertical = d > 0 && channel <= d - 1;
            float o = offsets[channel];
            // Corner 0 is the 0,0 corner of the texture and corner 2 the 1,1 corner. Channel 0 has
            // the offset -0.02, so in draw 0 its u runs from 0.02 to 1.02 while v stays at 0 to 1.
            EXPECT_NEAR(quad.u(channel, 0), vertical ? 0 : -o, 1e-6) << channel;
            EXPECT_NEAR(quad.v(channel, 0), vertical ? -o : 0, 1e-6) << channel;
            EXPECT_NEAR(quad.u(channel, 2), vertical ? 1 : 1 - o, 1e-6) << channel;
            EXPECT_NEAR(quad.v(channel, 2), vertical ? 1 - o : 1, 1e-6) << channel;
        }
    }

    // The final draw: the vertical result, unshifted, white, on stage 0 alone.
    const DrawRecord& last = draws()[5];
    QuadDraw quad{last, 4};
    EXPECT_EQ(last.textures[0], textureOf(filter.getTargetB()));
    // White under Modulate leaves the texture colour unchanged, so the intensity is not applied a
    // second time here.
    EXPECT_EQ(quad.colour(), 0xFFFFFFFFu);
    EXPECT_NEAR(quad.u(0, 0), 0, 1e-6);
    EXPECT_NEAR(quad.v(0, 2), 1, 1e-6);
    EXPECT_EQ(last.stageState(0, StageState::ColorOp), gfxValue(TexOp::Modulate));
    EXPECT_EQ(last.stageState(0, StageState::AddressU), gfxValue(Address::Wrap));
    // Disabling stage 1 ends the texture chain there, so the stages set up for the blur take no
    // part in this draw.
    EXPECT_EQ(last.stageState(1, StageState::ColorOp), gfxValue(TexOp::Disable));

    expectRestored();
}

TEST_F(GlowFilter, DrawsAndAsksForNothingOutsideTheNormalFrame)
{
    ScreenFilter1 filter(gfx.renderer.get());
    filter.init(10, 0.05f);
    // The records are not cleared between passes, so one stray draw or request also fails each
    // later round. The first trace printed names the pass at fault.
    for (int pass : otherPasses()) {
        SCOPED_TRACE(pass);
        filter.render(nullptr, pass);
        EXPECT_TRUE(draws().empty());
        EXPECT_TRUE(mode->calls.empty());
    }
    // Before init there is nothing to draw with.
    ScreenFilter1 fresh(gfx.renderer.get());
    fresh.render(nullptr, passNormal);
    EXPECT_TRUE(draws().empty());
    EXPECT_TRUE(mode->calls.empty());
}

TEST_F(GlowFilter, MakesMissingTargetsSmallAndKeepsThoseHandedIn)
{
    // No targets are handed in, so init has to make all three.
    ScreenFilter1 own(gfx.renderer.get());
    own.init(10, 0.05f);
    for (RenderTarget* t : {own.getTargetA(), own.getTargetB(), own.getSceneTarget()}) {
        EXPECT_EQ(t->getWidth(), 128);
        EXPECT_EQ(t->getHeight(), 128);
    }
    EXPECT_FLOAT_EQ(own.getIntensity(), 0.2f);
    // The getter returns the stored third, about 0.0167, and not the 0.05 given to init.
    EXPECT_FLOAT_EQ(own.getWidth(), 0.05f * 0.33333334f);

    Ref<RenderTarget> big = target(512);
    ScreenFilter1 shared(gfx.renderer.get());
    // Comes before init, which fills only the empty places: A and B are made at 128 while the
    // scene target stays the 512 one.
    shared.setTargets(nullptr, nullptr, big);
    shared.init(0, 0.05f);
    EXPECT_EQ(shared.getSceneTarget(), big.get());
    EXPECT_EQ(big->getWidth(), 512);
    EXPECT_EQ(shared.getTargetA()->getWidth(), 128);
    shared.render(nullptr, passNormal);
    ASSERT_EQ(mode->calls.size(), 1u);
    // The scene is really drawn into the target handed in, not merely reported by the getter.
    EXPECT_EQ(mode->calls[0].surface, big->getColorSurface());
}

TEST_F(GlowFilter, IntensityBeyondOneIsLimitedInsteadOfWrappingTheColourWord)
{
    ScreenFilter1 filter(gfx.renderer.get());
    filter.init(10, 0.05f);
    // 1.2 times 255 is 306, which does not fit a byte. Cut to eight bits it would become 50, a
    // glow of about 0.2 in place of a full one.
    filter.setIntensity(1.2f);
    filter.render(nullptr, passNormal);
    ASSERT_EQ(draws().size(), 6u);
    // The limited intensity fills the top byte with FF, and the colour below it stays black.
    EXPECT_EQ((QuadDraw{draws()[0], 4}.colour()), 0xFF000000u);
}
