// The balls reflecting the sky on the GL device with the sample show's "HIMMEL": the lit,
// cube-mapped balls seen from the front, the same in passes 1 and 4.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect8.h"
#include "effectsTestSupport.h"
#include "render/RenderLight.h"

namespace {

class SkyBallsGl : public SampleGlTest {
protected:
    SkyBallsGl() : SampleGlTest(160, 120) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        Matrix camera;
        camera.setLookAtInverse(Vector3(0, 600, -1600), Vector3(0, 200, 0), Vector3(0, 1, 0));
        renderer->setViewTransform(camera);
        renderer->setProjection(Projection(-0.5f, -0.375f, 0.5f, 0.375f, 1, 10000, false));
        light = new DirectionalRenderLight(renderer.get());
        light->setDiffuse(Color(1, 1, 1, 1));
        light->setDirection(Vector3(0.3f, -0.5f, 1));
        light->setEnabled(true);
    }
    void TearDown() override
    {
        light = Ref<DirectionalRenderLight>();
        SampleGlTest::TearDown();
    }
    Ref<DirectionalRenderLight> light;
};

} // namespace

TEST_F(SkyBallsGl, LitSkyColouredBallsTheSameInPassesOneAndFour)
{
    Effect8 effect(renderer.get());
    effect.init();
    const Color background(0, 0, 0.3f, 1);
    auto draw = [&](int pass, const char* name) {
        renderer->clear(3, background, 0, 1.0f);
        effect.render(nullptr, pass);
        renderer->drawDeferred();
        return frame(name);
    };
    Ref<Image> normal = draw(passNormal, "SkyBallsNormal");
    Ref<Image> filter = draw(passScreenFilter, "SkyBallsScreenFilter");
    effect.advanceTime(3);
    Ref<Image> later = draw(passNormal, "SkyBallsLater");

    const uint32_t clear = background.toARGB() & 0xFFFFFF;
    int covered = 0;
    for (int i = 0; i < width * height; i++) {
        covered += (normal->pixels[i] & 0xFFFFFF) != clear;
        ASSERT_EQ(normal->pixels[i] & 0xFFFFFF, filter->pixels[i] & 0xFFFFFF) << i;
        ASSERT_EQ(normal->pixels[i] & 0xFFFFFF, later->pixels[i] & 0xFFFFFF) << i;
    }
    // Thirty balls of radius 40 spread over a field 1100 units wide: a part of the picture,
    // not all of it.
    EXPECT_GT(covered, width * height / 50);
    EXPECT_LT(covered, width * height / 2);
    EXPECT_EQ(rgbAt(*normal, 0, 0), clear);
}
