// The picture fade-in layer on the recording device: the eased amount reaching the mask fade,
// the opaque variant's locked blending and the added variant's blending, the camera put back.

#include "effects/Effect11.h"
#include "layerSampleSupport.h"
#include "liveshow/EinblendLayer.h"
#include "render/Mesh.h"

namespace {

class PictureFadeIn : public SampleLayerTest {
protected:
    std::unique_ptr<EinblendLayer> make(bool blend)
    {
        auto layer = std::make_unique<EinblendLayer>(owner.get());
        layer->init("EndScreen", blend);
        layer->setActive(true);
        return layer;
    }
};

} // namespace

TEST_F(PictureFadeIn, OpaqueVariantLocksBlendingOffAndReleasesIt)
{
    struct Case {
        bool blend;
        uint32_t blending;
    } cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases) {
        auto layer = make(c.blend);
        layer->setAmount(2);
        gfx.renderer->setRenderState(RS::fogEnable, 1);
        size_t first = draws().size();
        layer->render(nullptr, passNormal);
        std::vector<DrawRecord> drawn = drawsSince(first);
        ASSERT_EQ(drawn.size(), 1u) << c.blend;
        EXPECT_EQ(drawn[0].renderState(RenderState::AlphaBlendEnable), c.blending) << c.blend;
        if (c.blend) {
            EXPECT_EQ(drawn[0].renderState(RenderState::SrcBlend), gfxValue(Blend::One));
            EXPECT_EQ(drawn[0].renderState(RenderState::DestBlend), gfxValue(Blend::One));
        }
        EXPECT_EQ(drawn[0].renderState(RenderState::FogEnable), 0u);
        EXPECT_EQ(drawn[0].renderState(RenderState::Lighting), 0u);
        // Drawn in screen space under an identity camera; the owner's camera is back after.
        Matrix identity;
        identity.setIdentity();
        EXPECT_TRUE(drawn[0].state.world.equals(identity));
        Renderer& r = *gfx.renderer;
        EXPECT_TRUE(r.isRenderStateEnabled(RS::alphaBlendEnable)) << c.blend;
        EXPECT_EQ(r.getRenderState(RS::alphaBlendEnable), 0);
        r.setRenderState(RS::alphaBlendEnable, 1);
        EXPECT_EQ(r.getRenderState(RS::alphaBlendEnable), 1) << "released";
        r.setRenderState(RS::alphaBlendEnable, 0);
        expectRestored();
    }
}

TEST_F(PictureFadeIn, TheEasedAmountFadesTheMaskIn)
{
    auto layer = make(false);
    Effect11* effect = layer->getEffect();
    ASSERT_NE(effect, nullptr);
    Image* mask = effect->getMask();
    ASSERT_TRUE(mask && !mask->isEmpty());
    // The brightest and the darkest grid point of the mask.
    int bright = 0, dark = 0;
    for (int v = 0; v < mask->width * mask->height; v++) {
        if ((mask->pixels[v] & 0xFF) > (mask->pixels[bright] & 0xFF)) bright = v;
        if ((mask->pixels[v] & 0xFF) < (mask->pixels[dark] & 0xFF)) dark = v;
    }
    const float brightGrey = float(mask->pixels[bright] & 0xFF) / 255, darkGrey = float(mask->pixels[dark] & 0xFF) / 255;
    ASSERT_GT(brightGrey - darkGrey, 0.5f);
    // The end screen's amount jumps from 0 to 2 and reaches the grid over several calls, the
    // bright parts of the mask first.
    layer->setAmount(2);
    float expected = 0;
    for (int call = 0; call < 4; call++) {
        layer->render(nullptr, passNormal);
        expected += (2 - expected) * 0.5f;
        auto level = [&](float grey) { return std::min(1.0f, std::max(0.0f, expected + grey - 1)); };
        EXPECT_NEAR(effect->getMesh()->getColor(bright)->r, level(brightGrey), 1e-5f) << call;
        EXPECT_NEAR(effect->getMesh()->getColor(dark)->r, level(darkGrey), 1e-5f) << call;
    }
}

TEST_F(PictureFadeIn, InactiveBelowTheThresholdAndStill)
{
    auto layer = make(true);
    layer->setAmount(1e-8f);
    EXPECT_FALSE(layer->isActive());
    layer->update(1);
    EXPECT_EQ(layer->getTime(), 0);
    EXPECT_EQ(layer->getEffect()->getTime(), 0);
    layer->render(nullptr, passNormal);
    layer->setAmount(1);
    for (int pass : otherPasses()) layer->render(nullptr, pass);
    EXPECT_TRUE(draws().empty());
    layer->update(0.5);
    EXPECT_DOUBLE_EQ(layer->getEffect()->getTime(), 0.5);
}
