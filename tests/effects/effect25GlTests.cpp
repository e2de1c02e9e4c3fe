// The hair ball on the GL device with the sample show's sphere map.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <cmath>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "core/Vector3.h"
#include "effects/Effect25.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

// Renders the hair ball to real pictures and judges them by counting pixels, since exact images
// would depend on the device. The test lets the ball fly in small time steps, takes a frame, flies
// on for a second frame, then moves the ball with its placement matrix alone for a third.
// Coverage, colour, change between frames and the mean column of the lit pixels show whether it is
// there, warm, moving and placed.
class HairBallGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        seedRandom(25);
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
        renderer->setViewTransform(Matrix());
    }
};

} // namespace

TEST_F(HairBallGl, FuzzyBallWhereItFlies)
{
    // The step clock is shared by all instances, so a time left by another test could hold this
    // ball's steps back. It is reset again after the last frame.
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
    // Advances of 0.02 s are longer than one sixtieth, so those after the first, which starts the
    // clock, are each enough for a step.
    for (int i = 0; i < 60; i++) ball.advanceTime(0.02);
    Ref<Image> first = draw("HairBall");
    for (int i = 0; i < 25; i++) ball.advanceTime(0.02);
    Ref<Image> later = draw("HairBallLater");
    ball.setTransform(Matrix(Vector3(-150, 0, 0)));
    // No time passes between the second and third frames, so only the placement differs.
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
            // Warm means that red exceeds blue by more than 24 of 255.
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
    // Compares the mean column of lit pixels in both frames and wants a shift of more than 20
    // pixels. The assertion above keeps the first division away from zero.
    EXPECT_LT(acrossPlaced / float(coveredPlaced), across / float(laterCovered) - 20);
}
