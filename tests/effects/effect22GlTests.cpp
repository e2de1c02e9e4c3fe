// The rising bubbles on the GL device with the sample show's "Bubble" picture: nothing before
// the first step, white bubbles above the origin after a second.

#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect22.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class RisingBubblesGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        // 400 units in front of the origin and 100 above it, looking along +z: world y from -100
        // to 300 and x from -200 to 200 across the picture.
        renderer->setViewTransform(Matrix(Vector3(0, 100, -400)));
        Projection projection(-0.5f, -0.5f, 0.5f, 0.5f, 1, 2000, false);
        projection.setAspectCorrection(false);
        renderer->setProjection(projection);
    }
};

int grey(uint32_t p) { return int(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3; }

} // namespace

TEST_F(RisingBubblesGl, NothingAtFirstThenBubblesAboveTheOrigin)
{
    initMath();
    seedRandom(5);
    Effect22 effect(renderer.get());
    effect.init();

    renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    effect.render(nullptr, passNormal);
    Ref<Image> empty = frame("RisingBubblesAtInit");
    for (int i = 0; i < width * height; i++) ASSERT_EQ(empty->pixels[i] & 0xFFFFFF, 0u) << i;

    for (int frameNumber = 0; frameNumber < 75; frameNumber++) effect.advanceTime(0.02);
    renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    effect.render(nullptr, passNormal);
    Ref<Image> risen = frame("RisingBubblesAfter1500ms");
    // They rise from the origin and wobble by 6.3 at most, each at most 8.1 in half size: none
    // reaches below world y = -25 (row 97.5) nor beyond x = +-15 (6 columns off the middle).
    int lit = 0, below = 0, aside = 0, high = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            bool on = grey(risen->pixels[y * width + x]) > 40;
            lit += on;
            below += on && y > 98;
            aside += on && std::abs(x - width / 2) > 8;
            high += on && y < 60;
        }
    }
    EXPECT_GT(lit, 30);
    EXPECT_GT(high, 10);
    EXPECT_EQ(below, 0);
    EXPECT_EQ(aside, 0);
}
