// The orbit streaks on the GL device: warm streaks inside the disc of their sphere, moving
// with the clock.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect36.h"
#include "effectsTestSupport.h"

namespace {

class OrbitStreaksGl : public SampleGlTest {
protected:
    OrbitStreaksGl() : SampleGlTest(200, 150) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        // The same picture whatever ran before: the effect draws its placements at random.
        seedRandom(36);
        Projection projection(-0.5f, -0.375f, 0.5f, 0.375f, 1, 10000, false);
        projection.setAspectCorrection(false);
        renderer->setProjection(projection);
        Matrix camera;
        camera.setTranslation(0, 0, -2000);
        renderer->setViewTransform(camera);
    }
    Ref<Image> draw(Effect36& effect, const char* name)
    {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        effect.render(nullptr, passNormal);
        return frame(name);
    }
};

} // namespace

TEST_F(OrbitStreaksGl, WarmStreaksInsideTheSphereMoveWithTheClock)
{
    Effect36 effect(renderer.get());
    effect.init();
    Ref<Image> first;
    for (int i = 0; i < 30; i++) {
        effect.advanceTime(1.0 / 30);
        first = draw(effect, "OrbitStreaksFirst");
    }
    Ref<Image> later;
    for (int i = 0; i < 15; i++) {
        effect.advanceTime(1.0 / 30);
        later = draw(effect, "OrbitStreaksLater");
    }

    int lit = 0, warm = 0, outside = 0, changed = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint32_t p = rgbAt(*first, x, y);
            changed += std::abs(brightness(p) - brightness(rgbAt(*later, x, y))) > 30;
            if (brightness(p) < 30) continue;
            lit++;
            warm += channel(p, 16) + 2 >= channel(p, 8) && channel(p, 8) + 2 >= channel(p, 0);
            // The sphere of radius 500 seen from 2000 units spans about half the picture's
            // width; the chains reach out a little further, but not to the sides.
            if (x < 15 || x >= width - 15) outside++;
        }
    EXPECT_GT(lit, width * height / 10);
    EXPECT_GT(warm, lit * 9 / 10);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(changed, lit / 4);
}
