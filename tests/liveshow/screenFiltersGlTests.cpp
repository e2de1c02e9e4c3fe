// The four screen filters on the GL device: a white square in the middle and a red patch near
// the top left corner as the scene the filters ask for, over a dark grey picture. The patch
// must stay in its corner: a picture flipped on its way through a target puts it elsewhere. Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <algorithm>
#include <memory>

#include "liveshow/ScreenFilter1.h"
#include "liveshow/ScreenFilter2.h"
#include "liveshow/ScreenFilter3.h"
#include "liveshow/ScreenFilter4.h"
#include "liveshowTestSupport.h"

namespace {

class ScreenFiltersGl : public SampleGlTest {
protected:
    ScreenFiltersGl() : SampleGlTest(160, 120) {}

    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
        Matrix camera;
        camera.setIdentity();
        camera.setTranslation(5, 6, 7);
        renderer->setViewTransform(camera);
        mode = std::make_unique<SceneMode>(renderer.get());
        // The square spans a fifth of the picture each way: x 64 to 96, y 48 to 72; the patch
        // x 8 to 40, y 6 to 30.
        mode->squareHalfExtent = 0.1f;
    }
    void TearDown() override
    {
        mode.reset();
        SampleGlTest::TearDown();
    }
    void clearPicture() { renderer->clear(3, Color(0.1f, 0.1f, 0.1f, 1), 0, 1.0f); }
    // The brightest pixel of a row between two columns.
    static int brightestInRow(const Image& image, int y, int x0, int x1)
    {
        int most = 0;
        for (int x = x0; x <= x1; x++) most = std::max(most, brightness(rgbAt(image, x, y)));
        return most;
    }

    std::unique_ptr<SceneMode> mode;
    static constexpr int background = 3 * 25;
};

} // namespace

TEST_F(ScreenFiltersGl, GlowAddsTheBlurredSceneOverThePicture)
{
    ScreenFilter1 filter(renderer.get());
    filter.init(10, 0.3f);
    clearPicture();
    filter.render(nullptr, passNormal);
    Ref<Image> picture = frame("GlowFilter");
    EXPECT_GT(brightness(rgbAt(*picture, 80, 60)), 600);
    // The glow reaches beyond the square's sides, and not as far as the corners.
    EXPECT_GT(brightestInRow(*picture, 60, 50, 62) + brightestInRow(*picture, 60, 98, 110), 2 * background + 60);
    EXPECT_NEAR(brightness(rgbAt(*picture, 155, 4)), background, 6);
    EXPECT_NEAR(brightness(rgbAt(*picture, 155, 115)), background, 6);
    expectPatchOnlyAt(*picture, 24, 18, 100);
}

TEST_F(ScreenFiltersGl, WeightedGlowSpreadsTheSceneToBothSides)
{
    ScreenFilter2 filter(renderer.get());
    filter.init(10, 0.1f);
    filter.setIntensity(1);
    clearPicture();
    filter.render(nullptr, passNormal);
    Ref<Image> picture = frame("WeightedGlow");
    EXPECT_GT(brightness(rgbAt(*picture, 80, 60)), 400);
    EXPECT_GT(brightness(rgbAt(*picture, 58, 60)), background + 30);
    EXPECT_GT(brightness(rgbAt(*picture, 102, 60)), background + 30);
    EXPECT_GT(brightness(rgbAt(*picture, 80, 42)), background + 30);
    EXPECT_NEAR(brightness(rgbAt(*picture, 155, 115)), background, 6);
    expectPatchOnlyAt(*picture, 24, 18, 60);

    // An intensity of 0 draws the passes but adds nothing.
    filter.setIntensity(0);
    clearPicture();
    filter.render(nullptr, passNormal);
    Ref<Image> dark = frame("WeightedGlowOff");
    EXPECT_NEAR(brightness(rgbAt(*dark, 80, 60)), background, 6);
}

TEST_F(ScreenFiltersGl, FeedbackTrailReplacesFadesAndZoomsThePicture)
{
    ScreenFilter3 filter(renderer.get());
    filter.init(10, 0.15f);
    filter.setZoom(2);
    Ref<RenderTarget> screen = renderer->getTarget();
    auto newPicture = [&](const Color& colour) {
        renderer->setTarget(filter.getSourceTarget());
        renderer->clear(3, colour, 0, 1.0f);
        renderer->setTarget(screen.get());
        clearPicture();
    };

    // Share 0: the new picture replaces the trail and covers what the target held.
    newPicture(Color(1, 0, 0, 1));
    filter.setFade(0);
    filter.render(nullptr, passNormal);
    Ref<Image> first = frame("FeedbackReplaced");
    EXPECT_EQ(rgbAt(*first, 80, 60), 0xFF0000u);
    EXPECT_EQ(rgbAt(*first, 3, 3), 0xFF0000u);

    // Share 1: the new picture gets no weight; the trail shows the red shrunk to the middle by
    // the zoom of 2, the border's black around it.
    newPicture(Color(0, 1, 0, 1));
    filter.setFade(1);
    filter.render(nullptr, passNormal);
    Ref<Image> second = frame("FeedbackKept");
    EXPECT_EQ(rgbAt(*second, 80, 60), 0xFF0000u);
    EXPECT_EQ(rgbAt(*second, 3, 3), 0x000000u);
    EXPECT_EQ(rgbAt(*second, 45, 60), 0xFF0000u);
    EXPECT_EQ(rgbAt(*second, 35, 60), 0x000000u);

    // Half and half: the trail (now a quarter-size red square) mixed with the new green.
    filter.setFade(0.3f);
    filter.setBias(0.2f);
    newPicture(Color(0, 1, 0, 1));
    filter.render(nullptr, passNormal);
    Ref<Image> third = frame("FeedbackMixed");
    EXPECT_NEAR(channel(rgbAt(*third, 80, 60), 16), 128, 3);
    EXPECT_NEAR(channel(rgbAt(*third, 80, 60), 8), 128, 3);
    EXPECT_NEAR(channel(rgbAt(*third, 3, 3), 16), 0, 3);
    EXPECT_NEAR(channel(rgbAt(*third, 3, 3), 8), 128, 3);
}

// The trail goes through two targets every frame: the scene's patch stays top left, shown
// as it was and then shrunk towards the middle by the zoom.
TEST_F(ScreenFiltersGl, FeedbackTrailKeepsThePictureTheRightWayRound)
{
    ScreenFilter3 filter(renderer.get());
    filter.init(10, 0.15f);
    filter.setZoom(2);
    Ref<RenderTarget> screen = renderer->getTarget();
    renderer->setTarget(filter.getSourceTarget());
    mode->render(nullptr, passScreenFilter);
    renderer->setTarget(screen.get());
    clearPicture();
    filter.setFade(0);
    filter.render(nullptr, passNormal);
    Ref<Image> shown = frame("FeedbackScene");
    expectPatchOnlyAt(*shown, 24, 18, 200);
    EXPECT_GT(brightness(rgbAt(*shown, 80, 60)), 700);

    // The patch's middle, a fifth of the way in from the corner, halves its distance to the
    // picture's middle.
    renderer->setTarget(filter.getSourceTarget());
    renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    renderer->setTarget(screen.get());
    clearPicture();
    filter.setFade(1);
    filter.render(nullptr, passNormal);
    Ref<Image> kept = frame("FeedbackSceneKept");
    expectPatchOnlyAt(*kept, 52, 39, 200);
}

TEST_F(ScreenFiltersGl, RadialBlurStreaksTheSceneOutwards)
{
    ScreenFilter4 filter(renderer.get());
    filter.init(10, 0.15f);
    filter.setIntensity(0.75f);
    clearPicture();
    filter.render(nullptr, passNormal);
    Ref<Image> picture = frame("RadialBlur");
    EXPECT_GT(brightness(rgbAt(*picture, 80, 60)), 600);
    EXPECT_GT(brightness(rgbAt(*picture, 100, 60)), background + 30);
    EXPECT_GT(brightness(rgbAt(*picture, 60, 60)), background + 30);
    EXPECT_NEAR(brightness(rgbAt(*picture, 155, 115)), background, 6);
    expectPatchOnlyAt(*picture, 24, 18, 100);
}
