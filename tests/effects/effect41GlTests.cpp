// The sample show's light rays (copies of "fakeLightRay" at the vertices of "intro_raypoints")
// on the GL device: seen from outside, additive rays around the centre and nothing at the
// picture's corners. Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect41.h"
#include "effectsTestSupport.h"

namespace {

class TemplateCopiesGl : public SampleGlTest {
protected:
    TemplateCopiesGl() : SampleGlTest(160, 120) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.5f, -0.5f, 0.5f, 0.5f, 1, 20000, false));
        Matrix camera;
        camera.setLookAtInverse(Vector3(0, 300, -2500), Vector3(0, 0, 0), Vector3(0, 1, 0));
        renderer->setViewTransform(camera);
    }
};

} // namespace

TEST_F(TemplateCopiesGl, RaysAroundTheCentreShrinkWhenTheFadeDistanceFalls)
{
    Effect41::rearmMaterialCopy();
    Effect41 rays(renderer.get());
    rays.init("fakeLightRay");
    ASSERT_GT(rays.getAnchorCount(), 0);
    auto draw = [&](const char* name) {
        renderer->clear(3, blackColor, 0, 1.0f);
        rays.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> full = draw("TemplateCopiesRays");
    rays.fadeDistance = 1000;
    Ref<Image> faded = draw("TemplateCopiesRaysFaded");
    Effect41::rearmMaterialCopy();

    auto litIn = [&](const Image& image, int x0, int y0, int x1, int y1) {
        int lit = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) lit += brightness(rgbAt(image, x, y)) > 40;
        return lit;
    };
    const int middle = litIn(*full, width / 4, height / 4, width * 3 / 4, height * 3 / 4);
    EXPECT_GT(middle, width * height / 40);
    EXPECT_EQ(litIn(*full, 0, 0, 8, 8), 0);
    EXPECT_EQ(litIn(*full, width - 8, height - 8, width, height), 0);
    // With a fade distance just beyond the anchors the copies are a fraction of their size.
    EXPECT_LT(litIn(*faded, 0, 0, width, height), litIn(*full, 0, 0, width, height) / 2);
}
