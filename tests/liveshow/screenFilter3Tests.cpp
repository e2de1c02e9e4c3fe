// The rotating feedback filter on the recording device: its five draws, the turn-and-zoom
// coordinates, the targets init makes, and the states it leaves.

#include <cmath>

#include "liveshow/ScreenFilter3.h"
#include "liveshowTestSupport.h"

namespace {

class FeedbackFilter : public RecordingFilterTest {};

} // namespace

// The feedback target holds the trail. The frame scales it by g, adds the source at 1 - g, shows
// the sum, then draws it turned and zoomed into the source target and copies that back for the
// next frame. The detour is needed because a target cannot reliably be read while it is being
// drawn to; its price is that the source picture is overwritten.
TEST_F(FeedbackFilter, DarkensAddsShowsTurnsAndCopiesBack)
{
    ScreenFilter3 filter(gfx.renderer.get());
    filter.init(10, 0.15f);
    // The settings come after init, which would put them back to its defaults.
    filter.setFade(0.3f);
    filter.setBias(0.1f);
    filter.setAngle(30);
    filter.setZoom(1.5f);
    gfx.device()->clearRecords();
    filter.render(nullptr, passNormal);

    // This filter asks no mode for a scene: it works with whatever the source target already
    // holds.
    EXPECT_TRUE(mode->calls.empty());
    ASSERT_EQ(draws().size(), 5u);
    const GfxSurface* feedback = filter.getFeedbackTarget()->getColorSurface().get();
    const GfxSurface* source = filter.getSourceTarget()->getColorSurface().get();
    const GfxBaseTexture* feedbackTexture = textureOf(filter.getFeedbackTarget());
    const GfxBaseTexture* sourceTexture = textureOf(filter.getSourceTarget());
    struct Step {
        const GfxSurface* target;
        const GfxBaseTexture* texture;  // null: not read
        uint32_t blending, src, dest;
        float level;
    };
    // The trail's share is fade plus bias: 0.3 + 0.1 = 0.4, which leaves 0.6 for the new picture.
    const float g = 0.4f;
    // Zero and SrcColor multiply what is in the target by the quad's grey, so the first step needs
    // no texture. After the second step a trail value of 0.5 and a source value of 1 give 0.5 x
    // 0.4 + 1 x 0.6 = 0.8.
    const Step steps[5] = {
        {feedback, nullptr, 1, gfxValue(Blend::Zero), gfxValue(Blend::SrcColor), g},
        {feedback, sourceTexture, 1, gfxValue(Blend::One), gfxValue(Blend::One), 1 - g},
        {backBuffer.get(), feedbackTexture, 0, 0, 0, 1},
        {source, feedbackTexture, 0, 0, 0, 1},
        {feedback, sourceTexture, 0, 0, 0, 1},
    };
    for (int d = 0; d < 5; d++) {
        SCOPED_TRACE(d);
        const DrawRecord& draw = draws()[size_t(d)];
        const Step& step = steps[d];
        QuadDraw quad{draw, 1};
        ASSERT_TRUE(quad.laidOutAsExpected());
        EXPECT_EQ(draw.colourTarget, step.target);
        if (step.texture) {
            EXPECT_EQ(draw.textures[0], step.texture);
        }
        EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), step.blending);
        // With blending off the factors have no effect, so their zeros in the table are not
        // compared.
        if (step.blending) {
            EXPECT_EQ(draw.renderState(RenderState::SrcBlend), step.src);
            EXPECT_EQ(draw.renderState(RenderState::DestBlend), step.dest);
        }
        EXPECT_NEAR(quad.component(16), step.level, 1.0f / 255);
        EXPECT_EQ(quad.component(24), 1.0f);
        EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
        EXPECT_EQ(draw.renderState(RenderState::ZFunc), gfxValue(Cmp::Always));
        EXPECT_EQ(draw.stageState(0, StageState::ColorOp),
                  gfxValue(d == 0 ? TexOp::SelectArg1 : TexOp::Modulate));
        // From the turned copy on, coordinates outside the texture take the border colour;
        // wrapping there would repeat the trail at the edges.
        EXPECT_EQ(draw.stageState(0, StageState::AddressU), gfxValue(d < 3 ? Address::Wrap : Address::Border));
        if (d != 3) {
            EXPECT_NEAR(quad.u(0, 0), 0, 1e-6);
            EXPECT_NEAR(quad.v(0, 2), 1, 1e-6);
        }
    }
    // The copy samples, for a corner at (x, y) from the centre, (0.5 + c x + s y, 0.5 - s x + c y).
    QuadDraw turn{draws()[3], 1};
    // A zoom above 1 widens the sampled area and so shrinks the picture. Here c is about 1.299 and
    // s is 0.75, so the corner (-0.5, -0.5) samples u = 0.5 - 0.650 - 0.375 = -0.525 and v = 0.5 +
    // 0.375 - 0.650 = 0.225.
    const float c = std::cos(30 * 0.017453333f) * 1.5f, s = std::sin(30 * 0.017453333f) * 1.5f;
    const float xs[4] = {-0.5f, 0.5f, 0.5f, -0.5f}, ys[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    for (int corner = 0; corner < 4; corner++) {
        SCOPED_TRACE(corner);
        EXPECT_NEAR(turn.u(0, corner), 0.5f + c * xs[corner] + s * ys[corner], 1e-3);
        EXPECT_NEAR(turn.v(0, corner), 0.5f - s * xs[corner] + c * ys[corner], 1e-3);
    }
    expectRestored();
}

TEST_F(FeedbackFilter, InitMakesTheMissingTargetsClearedAndResetsTheSettings)
{
    ScreenFilter3 own(gfx.renderer.get());
    // Set before init on purpose: the 0.2 found below shows that init discards it.
    own.setFade(0.7f);
    own.init(10, 0.15f);
    ASSERT_NE(own.getFeedbackTarget(), nullptr);
    ASSERT_NE(own.getSourceTarget(), nullptr);
    EXPECT_NE(own.getFeedbackTarget(), own.getSourceTarget());
    for (RenderTarget* t : {own.getFeedbackTarget(), own.getSourceTarget()}) {
        EXPECT_EQ(t->getWidth(), 512);
        EXPECT_EQ(t->getHeight(), 512);
    }
    // One clear for each target made, after which the render target is the back buffer again.
    EXPECT_EQ(gfx.device()->callsNamed("clear").size(), 2u);
    EXPECT_EQ(gfx.device()->renderTarget(), backBuffer);
    EXPECT_FLOAT_EQ(own.getFade(), 0.2f);
    EXPECT_FLOAT_EQ(own.getAngle(), 0);
    EXPECT_FLOAT_EQ(own.getZoom(), 1);
    EXPECT_FLOAT_EQ(own.getBias(), 0);

    // Both handed in: taken as they are.
    Ref<RenderTarget> feedback = target(256), source = target(256);
    ScreenFilter3 shared(gfx.renderer.get());
    // Targets have to be handed over before init, which makes only those still missing.
    shared.setTargets(feedback, source);
    shared.init(10, 0.15f);
    EXPECT_EQ(shared.getFeedbackTarget(), feedback.get());
    EXPECT_EQ(shared.getSourceTarget(), source.get());
    EXPECT_EQ(feedback->getWidth(), 256);
}

// The turned trail is written into the source target, so that must not be the current target. The
// scratch target has init's own size of 512, not the 256 of the feedback target beside it.
TEST_F(FeedbackFilter, AFeedbackTargetHandedInAloneGetsAScratchTargetSoThePictureIsNotOverwritten)
{
    Ref<RenderTarget> feedback = target(256);
    ScreenFilter3 filter(gfx.renderer.get());
    filter.setTargets(feedback, nullptr);
    filter.init(10, 0.15f);
    EXPECT_EQ(filter.getFeedbackTarget(), feedback.get());
    ASSERT_NE(filter.getSourceTarget(), nullptr);
    EXPECT_EQ(filter.getSourceTarget()->getWidth(), 512);

    gfx.device()->clearRecords();
    filter.render(nullptr, passNormal);
    ASSERT_EQ(draws().size(), 5u);
    // Only the show step reaches the current target.
    for (int d = 0; d < 5; d++)
        EXPECT_EQ(draws()[size_t(d)].colourTarget == backBuffer.get(), d == 2) << d;
}

// Fade and bias add up to 1.2 here. As a channel that would be 306, more than the 255 that fit,
// and the source's share of -0.2 would be negative. Limited to 1, the trail is kept whole and the
// source adds black.
TEST_F(FeedbackFilter, ATrailShareBeyondOneIsLimitedInsteadOfWrappingTheColourWord)
{
    ScreenFilter3 filter(gfx.renderer.get());
    filter.init(10, 0.15f);
    filter.setFade(0.9f);
    filter.setBias(0.3f);
    gfx.device()->clearRecords();
    filter.render(nullptr, passNormal);
    ASSERT_EQ(draws().size(), 5u);
    // The extra parentheses are needed: the preprocessor would take the comma inside the braces as
    // the end of a macro argument.
    EXPECT_EQ((QuadDraw{draws()[0], 1}.colour()), 0xFFFFFFFFu);
    EXPECT_EQ((QuadDraw{draws()[1], 1}.colour()), 0xFF000000u);
}

TEST_F(FeedbackFilter, DrawsNothingOutsideTheNormalFrame)
{
    ScreenFilter3 filter(gfx.renderer.get());
    filter.init(10, 0.15f);
    // Emptied after init, because init clears the targets it makes and only what render does is of
    // interest here.
    gfx.device()->clearRecords();
    for (int pass : otherPasses()) filter.render(nullptr, pass);
    ScreenFilter3 fresh(gfx.renderer.get());
    fresh.render(nullptr, passNormal);
    EXPECT_TRUE(draws().empty());
    EXPECT_TRUE(gfx.device()->callsNamed("setRenderTarget").empty());
}
