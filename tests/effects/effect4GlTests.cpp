// The growing pointer on the GL device with the sample show's "pointers" texture, lit by one
// directional light. Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect4.h"
#include "effectsTestSupport.h"
#include "render/RenderLight.h"

namespace {

class GrowingPointerGl : public SampleGlTest {
protected:
    GrowingPointerGl() : SampleGlTest(160, 120) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.2f, -0.15f, 0.2f, 0.15f, 1, 5000, false));
    }
    int covered(const Image& picture) const
    {
        int n = 0;
        for (int i = 0; i < width * height; i++) n += brightness(picture.pixels[i]) > 40;
        return n;
    }
};

} // namespace

TEST_F(GrowingPointerGl, TexturedTubeGrowsOutOfTheOrigin)
{
    Ref<DirectionalRenderLight> light = new DirectionalRenderLight(renderer.get());
    light->setDiffuse(Color(1, 1, 1, 1));
    light->setDirection(Vector3(-0.3f, -0.6f, 0.7f));
    light->setEnabled(true);

    Effect4 pointer(renderer.get());
    pointer.init(0.25f);
    pointer.advanceTime(4.0);
    // Looking at the middle of the tube from the side and above.
    const Vector3 target = pointer.pathPoint(pointer.getLength() * 0.5f);
    Matrix camera;
    camera.setLookAtInverse(target + Vector3(420, 240, 420), target, Vector3(0, 1, 0));
    renderer->setViewTransform(camera);
    auto draw = [&](const char* name, int pass) {
        renderer->clear(3, blackColor, 0, 1.0f);
        pointer.render(nullptr, pass);
        return frame(name);
    };
    Ref<Image> young = draw("GrowingPointerYoung", passNormal);
    pointer.advanceTime(2.0);
    Ref<Image> older = draw("GrowingPointerOlder", passNormal);
    Ref<Image> filter = draw("GrowingPointerFilter", passScreenFilter);
    Ref<Image> projector = draw("GrowingPointerProjector", passProjector);

    // Something textured in the middle, the corners black, and more of it as it grows.
    EXPECT_GT(covered(*young), 200);
    EXPECT_GT(covered(*older), covered(*young));
    EXPECT_GT(covered(*filter), 200);
    for (const Image* picture : {young.get(), older.get()}) {
        EXPECT_EQ(rgbAt(*picture, 0, 0), 0u);
        EXPECT_EQ(rgbAt(*picture, width - 1, height - 1), 0u);
    }
    EXPECT_EQ(covered(*projector), 0);
    light->setEnabled(false);
}
