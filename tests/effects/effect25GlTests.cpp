// The hair ball on the GL device with the sample show's sphere map.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <cmath>
#include <memory>

#include "app/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "core/Vector3.h"
#include "effects/Effect25.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class HairBallGl : public ::testing::Test {
protected:
    static constexpr int width = 160;
    static constexpr int height = 120;

    void SetUp() override
    {
        useSampleShow();
        initMath();
        seedRandom(25);
        ASSERT_TRUE(startGlRenderer(renderer, window, "hair ball test", width, height));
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

TEST_F(HairBallGl, FuzzyBallWhereItFlies)
{
    Effect25::resetLastStepTime();
    Effect25 ball(renderer.get());
    ball.init();
    Matrix camera(Vector3(0, 0, -400));
    renderer->setViewTransform(camera);
    auto draw = [&](const char* name) {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        ball.render(nullptr, passNormal);
        return frame(name);
    };
    for (int i = 0; i < 60; i++) ball.advanceTime(0.02);
    Ref<Image> first = draw("HairBall");
    for (int i = 0; i < 25; i++) ball.advanceTime(0.02);
    Ref<Image> later = draw("HairBallLater");
    ball.setTransform(Matrix(Vector3(-150, 0, 0)));
    Ref<Image> placed = draw("HairBallPlaced");
    Effect25::resetLastStepTime();

    int covered = 0, warm = 0, moved = 0, coveredPlaced = 0;
    float across = 0, acrossPlaced = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            int i = y * width + x;
            uint32_t p = first->pixels[i];
            int b = brightness(p);
            covered += b > 24;
            warm += b > 24 && ((p >> 16) & 0xFF) > (p & 0xFF) + 24;
            moved += std::abs(b - brightness(later->pixels[i])) > 24;
            if (brightness(later->pixels[i]) > 24) across += float(x);
            if (brightness(placed->pixels[i]) > 24) {
                coveredPlaced++;
                acrossPlaced += float(x);
            }
        }
    }
    // A small ball of warm sphere-mapped hair on black, moving on its path.
    EXPECT_GT(covered, width * height / 50);
    EXPECT_LT(covered, width * height / 4);
    EXPECT_GT(warm, covered * 9 / 10);
    EXPECT_GT(moved, covered / 4);
    EXPECT_LT(brightness(first->pixels[0]) + brightness(first->pixels[width * height - 1]), 12);
    // The placement matrix carries it to the left.
    ASSERT_GT(coveredPlaced, width * height / 50);
    int laterCovered = 0;
    for (int i = 0; i < width * height; i++) laterCovered += brightness(later->pixels[i]) > 24;
    EXPECT_LT(acrossPlaced / float(coveredPlaced), across / float(laterCovered) - 20);
}
