// The box cloud on the GL device with the sample show's cube textures.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <cmath>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "core/Vector3.h"
#include "effects/Effect24.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class BoxCloudGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        seedRandom(24);
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
        renderer->setViewTransform(Matrix());
    }
};

} // namespace

TEST_F(BoxCloudGl, CloudAlongTheAxesAndItsSwellingPulse)
{
    Effect24 cloud(renderer.get());
    cloud.init();
    Matrix camera;
    camera.setLookAtInverse(Vector3(2500, 1800, -3000), Vector3(0, 0, 0), Vector3(0, 1, 0));
    renderer->setViewTransform(camera);
    auto draw = [&](const char* name) {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        cloud.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> still = draw("BoxCloud");
    cloud.setPulse(true);
    cloud.setTime(0.3);
    Ref<Image> small = draw("BoxCloudPulseSmall");
    cloud.setTime(0.9);
    Ref<Image> large = draw("BoxCloudPulseLarge");
    int covered = 0, brighter = 0, larger = 0, centre = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            int i = y * width + x;
            int b = brightness(still->pixels[i]);
            covered += b > 12;
            if (std::abs(x - width / 2) <= 2 && std::abs(y - height / 2) <= 2) centre += b > 12;
            brighter += brightness(small->pixels[i]) > b + 24;
            larger += brightness(large->pixels[i]) > b + 24;
        }
    }
    // The cloud is a thin cross of boxes about the origin in the middle of the picture, with
    // empty sky between its arms.
    EXPECT_GT(centre, 10);
    EXPECT_GT(covered, width * height / 50);
    EXPECT_LT(covered, width * height / 5);
    EXPECT_LT(brightness(still->pixels[0]) + brightness(still->pixels[width * height - 1]), 12);
    // The additive copy lightens the picture beyond the cloud's own outline, and more as it swells.
    EXPECT_GT(brighter, 2 * covered);
    EXPECT_GT(larger, width * height / 2);
}
