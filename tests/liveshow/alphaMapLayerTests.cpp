// The cloud dissolve layer on the recording device: the pattern and its texture, the alpha test
// that switches at 0.5, the five tilting copies multiplied onto the screen, and what it leaves.

#include <cmath>

#include "core/mathHelpers.h"
#include "io/Image.h"
#include "liveshow/AlphaMapLayer.h"
#include "liveshowTestSupport.h"
#include "render/RenderStates.h"
#include "render/Texture.h"

namespace {

// Checks the dissolve at two levels. The plain tests call cloudAlphaTest and cloudPatternValue
// directly, against a table and against the formula worked out again; the fixture tests then look
// for the same pattern in the layer's texture and the same rule in its draw states. Each recorded
// draw keeps its own states, so they can be read after render has put the renderer back. Rendering
// eases the amount, so expected values come from the eased amount, not from the one set.
class CloudDissolve : public RecordingLayerTest<AlphaMapLayer> {};

} // namespace

TEST(CloudRules, AlphaTestSwitchesAtOneHalf)
{
    struct Case {
        float amount;
        int reference;
        int function;
    } cases[] = {
        {0, 0, Compare::lessEqual},       {0.25f, 31, Compare::lessEqual},
        {0.4999f, 63, Compare::lessEqual}, // the centre blob: alpha 0 to 63
        {0.5f, 0, Compare::greater},       // nearly the whole pattern: every alpha above 0
        {0.75f, 63, Compare::greater},     {1, 127, Compare::greater},
    };
    // The fraction is cut off: 0.75 gives (0.75 - 0.5) * 255 = 63.75, so 63. At one half the
    // reference starts again from 0 and the comparison turns round, so 0.4999 and 0.5 select
    // nearly opposite texels.
    for (const Case& c : cases) {
        CloudAlphaTest test = cloudAlphaTest(c.amount);
        EXPECT_EQ(test.reference, c.reference) << c.amount;
        EXPECT_EQ(test.function, c.function) << c.amount;
    }
}

TEST(CloudRules, PatternRisesFromTheCentreBrokenByTheCloudTerm)
{
    initMath();
    // 0 at the centre; at most the distance times 65535 elsewhere.
    EXPECT_EQ(cloudPatternValue(256, 256, 512, 512), 0);
    struct Case {
        int r, c;
        float distance;
    } cases[] = {{256, 0, 0.5f}, {0, 256, 0.5f}, {0, 0, 0.70710677f}, {511, 511, 0.70435f}, {384, 128, 0.35355f}};
    for (const Case& k : cases) {
        // Column gives x and row gives y. s1 + s2 lies between -2 and 2, so n lies between 0 and 1
        // and can only lower the distance: texel (256, 0) is 256 / 512 = 0.5 from the centre and
        // stays within 32767.5.
        const float x = float(k.c) / 512 * 21, y = float(k.r) / 512 * 21;
        const float s1 = fastSin(fastCos(1.2f * y + 2.3f * x) + 1.5f * y + 3.4f * x);
        const float s2 = fastCos(fastSin(3.5f * y + 1.4f * x) + 2.2f * y + 1.3f * x);
        const float n = ((s1 + s2) * 0.5f + 1) * 0.5f;
        const int32_t value = cloudPatternValue(k.r, k.c, 512, 512);
        EXPECT_NEAR(double(value), double(n * k.distance * 65535), 70) << k.r << "," << k.c;
        EXPECT_GE(value, 0);
        EXPECT_LE(double(value), k.distance * 65535.0 + 1);
    }
}

TEST_F(CloudDissolve, TextureHoldsThePatternAsAlphaOverGrey)
{
    ASSERT_EQ(layer->getValues().getCount(), 512 * 512);
    ASSERT_NE(layer->getTexture(), nullptr);
    Ref<Image> level = layer->getTexture()->getImage(0);
    ASSERT_FALSE(level.isEmpty());
    ASSERT_EQ(level->width, 512);
    EXPECT_EQ(layer->getTexture()->getLevelCount(), 1);
    int32_t largest = 0;
    for (int i : {0, 1000, 512 * 256 + 256, 512 * 512 - 1, 77777}) {
        const uint32_t texel = level->pixels[i];
        EXPECT_NEAR(int((texel >> 16) & 0xFF), 140, 1) << i;
        EXPECT_NEAR(int(texel & 0xFF), 140, 1) << i;
        // Dividing by 257 takes 65535 to 255.
        EXPECT_NEAR(int(texel >> 24), layer->getValues()[i] / 257, 1) << i;
    }
    // At amount 1 only alpha above 127 passes, so a pattern that stayed in the lower half would
    // darken nothing there.
    for (int32_t v : layer->getValues()) largest = std::max(largest, v);
    // The corners reach well above half the range.
    EXPECT_GT(largest, 32768);
}

TEST_F(CloudDissolve, MultipliesFiveTiltingCopiesThroughTheAlphaTest)
{
    layer->update(0.3);
    layer->setAmount(1.6f);
    layer->render(nullptr, passNormal);
    // The first render moves the amount halfway from 0 to 1.6. At 0.8 the reference is 0.3 * 255 =
    // 76.5, cut to 76.
    const float c = 0.8f;
    ASSERT_EQ(draws().size(), 5u);
    for (int k = 0; k < 5; k++) {
        const DrawRecord& draw = draws()[size_t(k)];
        EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
        // Zero and SrcColor leave screen times texture colour, so grey 140 keeps about 0.55 of the
        // screen.
        EXPECT_EQ(draw.renderState(RenderState::SrcBlend), gfxValue(Blend::Zero));
        EXPECT_EQ(draw.renderState(RenderState::DestBlend), gfxValue(Blend::SrcColor));
        EXPECT_EQ(draw.renderState(RenderState::AlphaTestEnable), 1u);
        EXPECT_EQ(draw.renderState(RenderState::AlphaFunc), gfxValue(Cmp::Greater));
        EXPECT_EQ(draw.renderState(RenderState::AlphaRef), uint32_t((c - 0.5f) * 255));
        EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
        EXPECT_EQ(draw.textures[0], layer->getTexture()->getD3DTexture().get());
        // Scaled by 1 + 0.2 k, tilted about x and y by the time, in camera space.
        const float phase = 0.3f + float(k) / 3;
        Matrix scale, tiltX, tiltY;
        scale.m11 = scale.m22 = scale.m33 = 1 + 0.2f * float(k);
        tiltX.setRotationX(fastSin(phase) * 0.4f);
        tiltY.setRotationY(fastCos(phase) * 0.4f);
        // Rotations about x and y do not commute, so the order of this product matters.
        const Matrix expected = scale * tiltX * tiltY * camera;
        for (int r = 0; r < 4; r++)
            for (int col = 0; col < 4; col++)
                EXPECT_NEAR(draw.state.world.get(r, col), expected.get(r, col), 1e-4f) << k << " " << r << col;
    }
    Renderer& r = *gfx.renderer;
    EXPECT_EQ(r.getRenderState(RS::alphaTestEnable), 0);
    EXPECT_EQ(r.getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(r.getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(r.getDeferred(), 1);
    EXPECT_FALSE(r.getProjection().orthographic);
}

TEST_F(CloudDissolve, BelowTheThresholdTheTiltStandsStillAndNothingIsDrawn)
{
    // Above zero but under the threshold still switches the layer off.
    layer->setAmount(5e-8f);
    EXPECT_FALSE(layer->isActive());
    layer->update(2);
    EXPECT_EQ(layer->getTime(), 0);
    layer->render(nullptr, passNormal);
    layer->setAmount(0.3f);
    for (int pass : otherPasses()) layer->render(nullptr, pass);
    EXPECT_TRUE(draws().empty());
    // The step of 2 given while inactive is not made up for: the time ends at 2, not 4.
    layer->update(2);
    EXPECT_DOUBLE_EQ(layer->getTime(), 2);
}
