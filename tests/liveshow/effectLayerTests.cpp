// The soft-dot layer on the recording device: the effect's size follows the eased amount and
// toggles the effect, while the layer itself stays active whatever the amount.

#include "effects/Effect16.h"
#include "liveshow/EffectLayer.h"
#include "liveshowTestSupport.h"

namespace {

class SoftDotLayer : public RecordingLayerTest<EffectLayer> {};

} // namespace

TEST_F(SoftDotLayer, StartsWithItsEffectSwitchedOff)
{
    ASSERT_NE(layer->getEffect(), nullptr);
    EXPECT_FALSE(layer->getEffect()->isEnabled());
    EXPECT_EQ(layer->getTime(), 0);
    EXPECT_EQ(layer->getCurrentAmount(), 0);
}

TEST_F(SoftDotLayer, StaysActiveWhileTheEffectTogglesWithTheEasedSize)
{
    struct Step {
        float amount;
        float size;
        bool effectOn;
    } steps[] = {
        {1, 0.5f, true}, {1, 0.75f, true}, {1, 0.875f, true},
        // Back to 0: the size eases down and stays above 1e-7 for a long time...
        {0, 0.4375f, true},
    };
    for (const Step& s : steps) {
        layer->setAmount(s.amount);
        layer->render(nullptr, passNormal);
        EXPECT_TRUE(layer->isActive()) << s.amount;
        EXPECT_FLOAT_EQ(layer->getEffect()->getSize(), s.size);
        EXPECT_EQ(layer->getEffect()->isEnabled(), s.effectOn);
    }
    // ...until it has eased below it: the effect is off, the layer is not.
    for (int i = 0; i < 30; i++) layer->render(nullptr, passNormal);
    EXPECT_FALSE(layer->getEffect()->isEnabled());
    EXPECT_TRUE(layer->isActive());
    const double effectTime = layer->getEffect()->getTime();
    layer->update(0.5);
    EXPECT_DOUBLE_EQ(layer->getTime(), 0.5);
    // The effect is handed the step but, switched off, does not move.
    EXPECT_DOUBLE_EQ(layer->getEffect()->getTime(), effectTime);
}

TEST_F(SoftDotLayer, TheAmountNeverSwitchesTheLayer)
{
    layer->setActive(false);
    layer->setAmount(1);
    EXPECT_FALSE(layer->isActive());
    layer->update(1);
    EXPECT_EQ(layer->getTime(), 0);
    layer->render(nullptr, passNormal);
    EXPECT_TRUE(draws().empty());
    // The amount still eases, and nothing reached the effect.
    EXPECT_FLOAT_EQ(layer->getCurrentAmount(), 0.5f);
    EXPECT_FALSE(layer->getEffect()->isEnabled());

    layer->setActive(true);
    layer->setAmount(0);
    EXPECT_TRUE(layer->isActive());
}

TEST_F(SoftDotLayer, DrawsTheDotsOnlyInTheNormalFrame)
{
    layer->setAmount(1);
    for (int pass : otherPasses()) layer->render(nullptr, pass);
    EXPECT_TRUE(draws().empty());
    // The size reached the effect only now, at the normal frame's render; the dots take it at
    // the next advance.
    EXPECT_FALSE(layer->getEffect()->isEnabled());
    layer->render(nullptr, passNormal);
    layer->update(0.04);
    layer->render(nullptr, passNormal);
    EXPECT_FALSE(draws().empty());
    expectRestored();
}
