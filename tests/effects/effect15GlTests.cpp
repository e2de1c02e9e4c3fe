// The ripple water on the GL device with the sample show's chrome picture.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect15.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class RippleWaterGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
    }
};

} // namespace

TEST_F(RippleWaterGl, ChromeSurfaceWhoseRipplesBendTheReflection)
{
    Effect15 water(renderer.get());
    water.init(Vector3(0, 0, 0));
    water.setTransform(Matrix(Vector3(0, -100, 0)));
    // From above and in front, looking down onto the middle of the surface.
    Matrix camera;
    camera.setRotationX(0.9f);
    camera.setTranslation(0, 500, -450);
    renderer->setViewTransform(camera);
    const Color background(1, 0, 0, 1);
    auto draw = [&](const char* name) {
        renderer->clear(3, background, 0, 1.0f);
        water.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> calm = draw("RippleWaterCalm");
    water.drop(Vector3(0, 0, 0), 60);
    water.drop(Vector3(-200, 0, 150), 40);
    for (int i = 0; i < 40; i++) water.simulationStep();
    Ref<Image> rippled = draw("RippleWaterRippled");

    auto at = [](const Image& image, int x, int y) { return image.pixels[y * image.width + x] & 0xFFFFFF; };
    // The middle of the picture is water, not the red background; the top corners stay red.
    uint32_t middle = at(*calm, width / 2, height / 2);
    EXPECT_NE(middle, 0xFF0000u);
    EXPECT_GT(channel(middle, 0), channel(middle, 16));
    EXPECT_EQ(at(*calm, 1, 1), 0xFF0000u);
    EXPECT_EQ(at(*calm, width - 2, 1), 0xFF0000u);
    int changed = 0;
    for (int y = height / 4; y < height * 3 / 4; y++) {
        for (int x = width / 4; x < width * 3 / 4; x++) {
            uint32_t p = at(*calm, x, y), q = at(*rippled, x, y);
            for (int shift = 0; shift < 24; shift += 8) changed += std::abs(channel(p, shift) - channel(q, shift)) > 8;
        }
    }
    EXPECT_GT(changed, width * height / 40);
}
