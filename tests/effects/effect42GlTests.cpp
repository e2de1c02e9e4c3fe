// The sample show's swarm (300 copies of "schwarmObject" circling the vertical axis) on the GL
// device: a band of copies around the centre that moves with the effect's clock, seen from
// just outside it. Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect42.h"
#include "effectsTestSupport.h"

namespace {

class SwarmCopiesGl : public SampleGlTest {
protected:
    SwarmCopiesGl() : SampleGlTest(160, 120) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.5f, -0.5f, 0.5f, 0.5f, 1, 20000, false));
        Matrix camera;
        camera.setLookAtInverse(Vector3(0, 0, -1100), Vector3(0, 0, 0), Vector3(0, 1, 0));
        renderer->setViewTransform(camera);
    }
};

} // namespace

TEST_F(SwarmCopiesGl, ABandOfCopiesCirclesTheAxis)
{
    seedRandom(21);
    Effect42::rearmMaterialCopy();
    Effect42 swarm(renderer.get());
    swarm.init("schwarmObject");
    ASSERT_GT(swarm.getTemplateVertexCount(), 0);
    const Color grey(0.2f, 0.2f, 0.2f, 1);
    auto draw = [&](const char* name) {
        renderer->clear(3, grey, 0, 1.0f);
        // The template is lit: a white ambient light shows its colours.
        renderer->setRenderState(RS::ambient, int(0xFFFFFFFFu));
        swarm.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> first = draw("SwarmFirst");
    swarm.advanceTime(30);
    Ref<Image> later = draw("SwarmLater");
    Effect42::rearmMaterialCopy();

    // Small copies all over the band around the camera's line of sight: on both sides of the
    // axis, and thirty seconds of circling move them elsewhere.
    const uint32_t background = grey.toARGB() & 0xFFFFFF;
    int left = 0, right = 0, changed = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const uint32_t p = rgbAt(*first, x, y);
            (x < width / 2 ? left : right) += p != background;
            changed += std::abs(brightness(p) - brightness(rgbAt(*later, x, y))) > 30;
        }
    }
    EXPECT_GT(left, 40);
    EXPECT_GT(right, 40);
    EXPECT_GT(changed, 60);
}
