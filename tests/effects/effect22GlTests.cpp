// The rising bubbles on the GL device with the sample show's "Bubble" picture: nothing before
// the first step, white bubbles above the origin after a second.

#include <memory>

#include "app/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect22.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class RisingBubblesGl : public ::testing::Test {
protected:
    static constexpr int width = 160;
    static constexpr int height = 120;

    void SetUp() override
    {
        useSampleShow();
        ASSERT_TRUE(startGlRenderer(renderer, window, "rising bubbles test", width, height));
        rmTexture.setRenderer(renderer.get());
        renderer->beginScene();
        // 400 units in front of the origin and 100 above it, looking along +z: world y from -100
        // to 300 and x from -200 to 200 across the picture.
        renderer->setViewTransform(Matrix(Vector3(0, 100, -400)));
        Projection projection(-0.5f, -0.5f, 0.5f, 0.5f, 1, 2000, false);
        projection.setAspectCorrection(false);
        renderer->setProjection(projection);
    }
    void TearDown() override
    {
        EXPECT_FALSE(log.quit()) << log.joined();
        rmTexture.clear();
        rmTexture.setRenderer(nullptr);
        renderer.reset();
        window.destroy();
    }
    Ref<Image> frame(const char* name)
    {
        renderer->endScene();
        Ref<Image> picture = renderer->getTarget()->getImage(0);
        writeTestPicture(name, *picture);
        renderer->beginScene();
        return picture;
    }

    CaptureLog log;
    HostWindow window;
    std::unique_ptr<Renderer> renderer;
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
