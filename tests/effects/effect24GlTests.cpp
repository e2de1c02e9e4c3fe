// The box cloud on the GL device with the sample show's cube textures.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <cmath>
#include <memory>

#include "app/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "core/Vector3.h"
#include "effects/Effect24.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class BoxCloudGl : public ::testing::Test {
protected:
    static constexpr int width = 160;
    static constexpr int height = 120;

    void SetUp() override
    {
        useSampleShow();
        initMath();
        seedRandom(24);
        ASSERT_TRUE(startGlRenderer(renderer, window, "box cloud test", width, height));
        rmTexture.setRenderer(renderer.get());
        renderer->beginScene();
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
        renderer->setViewTransform(Matrix());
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
    static int brightness(uint32_t p) { return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF); }

    CaptureLog log;
    HostWindow window;
    std::unique_ptr<Renderer> renderer;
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
