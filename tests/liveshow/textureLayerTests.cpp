// The flash layer on the recording device, and the contract every layer shares: easing per
// render call, the amount threshold, drawing only while active in the normal frame, the time
// standing still while inactive, and the states left behind.

#include "liveshow/TextureLayer.h"
#include "liveshowTestSupport.h"

namespace {

// An owner that answers with the Renderer and nothing else.
class FlashLayer : public RecordingLayerTest<TextureLayer> {};

} // namespace

TEST_F(FlashLayer, AddsAWhiteQuadOfTheEasedBrightnessOverTheWholeScreen)
{
    layer->setAmount(0.8f);
    layer->render(nullptr, passNormal);

    ASSERT_EQ(draws().size(), 1u);
    const DrawRecord& draw = draws()[0];
    QuadDraw quad{draw, 1};
    ASSERT_TRUE(quad.laidOutAsExpected());
    // Eased once: halfway to 0.8.
    EXPECT_NEAR(quad.component(16), 0.4f, 1.0f / 255);
    EXPECT_NEAR(quad.component(8), 0.4f, 1.0f / 255);
    EXPECT_NEAR(quad.component(0), 0.4f, 1.0f / 255);
    EXPECT_EQ(quad.component(24), 1.0f);
    EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draw.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
    EXPECT_EQ(draw.renderState(RenderState::DestBlend), gfxValue(Blend::One));
    EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(draw.textures[0], nullptr);
    EXPECT_EQ(draw.colourTarget, backBuffer.get());
    // The quad stands in camera space, so it covers the screen under the owner's camera.
    EXPECT_TRUE(draw.state.world.equals(camera));
    EXPECT_EQ(gfx.renderer->getDeferredTriangleCount(), 0);

    expectRestored();
}

TEST_F(FlashLayer, EasesOncePerRenderCallInEveryPass)
{
    layer->setAmount(1);
    const int passes[] = {passNormal, passScreenFilter, passGlow, passMirror};
    const float expected[] = {0.5f, 0.75f, 0.875f, 0.9375f};
    for (int i = 0; i < 4; i++) {
        layer->render(nullptr, passes[i]);
        EXPECT_FLOAT_EQ(layer->getCurrentAmount(), expected[i]) << i;
    }
    // Only the normal frame drew.
    EXPECT_EQ(draws().size(), 1u);
}

TEST_F(FlashLayer, TheAmountSwitchesTheLayerAndTheTimeStandsStillWhileOff)
{
    struct Case {
        float amount;
        bool active;
    };
    const Case cases[] = {{1, true}, {overlayLayer::activeThreshold, true}, {0.9e-7f, false}, {0, false}, {-1, false}};
    for (const Case& c : cases) {
        layer->setAmount(c.amount);
        EXPECT_EQ(layer->isActive(), c.active) << c.amount;
    }

    layer->setAmount(1);
    layer->update(0.25);
    layer->render(nullptr, passNormal);
    // Off at once, with the eased amount still at 0.5: no fade-out is drawn.
    layer->setAmount(0);
    layer->update(0.5);
    layer->render(nullptr, passNormal);
    EXPECT_EQ(draws().size(), 1u);
    EXPECT_DOUBLE_EQ(layer->getTime(), 0.25);

    // Switched off directly, whatever the amount says; on again, it goes on from where it was.
    layer->setAmount(1);
    layer->setActive(false);
    layer->update(1);
    layer->render(nullptr, passNormal);
    EXPECT_EQ(draws().size(), 1u);
    layer->setActive(true);
    layer->update(1);
    EXPECT_DOUBLE_EQ(layer->getTime(), 1.25);
}
