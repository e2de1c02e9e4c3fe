// The vertex trails on the GL device with the sample show's "perolObj1": the lit object, and
// the warm trails added on top of it in the normal and the glow pass.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect35.h"
#include "effectsTestSupport.h"

namespace {

class VertexTrailsGl : public SampleGlTest {
protected:
    VertexTrailsGl() : SampleGlTest(200, 150) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        // The same picture whatever ran before: the effect draws its placements at random.
        seedRandom(35);
        Projection projection(-0.5f, -0.375f, 0.5f, 0.375f, 1, 10000, false);
        projection.setAspectCorrection(false);
        renderer->setProjection(projection);
        Matrix camera;
        camera.setTranslation(0, 0, -150);
        renderer->setViewTransform(camera);
    }
    Ref<Image> draw(Effect35& effect, int pass, const char* name)
    {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        effect.render(nullptr, pass);
        return frame(name);
    }
};

} // namespace

TEST_F(VertexTrailsGl, WarmTrailsAreAddedOntoTheLitObject)
{
    Effect35 effect(renderer.get());
    effect.init("perolObj1");
    ASSERT_GT(effect.getTrailSetCount(), 0);
    for (int i = 0; i < 20; i++) {
        effect.advanceTime(1.0 / 30);
        draw(effect, passNormal, "VertexTrailsWarmUp");
    }
    // The screen-filter pass shows the object alone; the glow pass adds the trails, unmoved.
    Ref<Image> object = draw(effect, passScreenFilter, "VertexTrailsObjectOnly");
    Ref<Image> trails = draw(effect, passGlow, "VertexTrailsGlowPass");

    int objectPixels = 0, added = 0, warm = 0, darker = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint32_t a = rgbAt(*object, x, y), b = rgbAt(*trails, x, y);
            objectPixels += brightness(a) > 30;
            const int dr = channel(b, 16) - channel(a, 16), dg = channel(b, 8) - channel(a, 8),
                      db = channel(b, 0) - channel(a, 0);
            darker += brightness(b) + 6 < brightness(a);
            if (dr + dg + db < 30) continue;
            added++;
            warm += dr + 2 >= dg && dg + 2 >= db;
        }
    EXPECT_GT(objectPixels, width * height / 100);
    // The trails only add light, in their orange hue.
    EXPECT_EQ(darker, 0);
    EXPECT_GT(added, width * height / 50);
    EXPECT_GT(warm, added * 9 / 10);
    // The object sits in the middle of the picture, clear of its edges.
    int objectAtEdge = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if (x < 20 || x >= width - 20 || y < 20 || y >= height - 20) objectAtEdge += brightness(rgbAt(*object, x, y)) > 30;
    EXPECT_EQ(objectAtEdge, 0);
}
