// The colliding boxes on the GL device with the sample show's "himmel" picture: two boxes far
// apart at the start, meeting in the middle of the picture.

#include <memory>

#include "bases/PartSTDFunctions.h"
#include "effects/CollidingBoxesEffect.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class CollidingBoxesGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        // 1500 units in front of the origin, looking along +z: x from -750 to 750 across.
        renderer->setViewTransform(Matrix(Vector3(0, 0, -1500)));
        Projection projection(-0.5f, -0.5f, 0.5f, 0.5f, 1, 5000, false);
        projection.setAspectCorrection(false);
        renderer->setProjection(projection);
    }
    // Pixels that are not the blue-black background in one column.
    static int coveredInColumn(const Image& image, int x)
    {
        int n = 0;
        for (int y = 0; y < image.height; y++) n += (image.pixels[y * image.width + x] & 0xFFFFFF) != background;
        return n;
    }

    static constexpr uint32_t background = 0x000033;
};

} // namespace

TEST_F(CollidingBoxesGl, TwoBoxesApartThenMeetingInTheMiddle)
{
    CollidingBoxesEffect effect(renderer.get());
    effect.init();
    auto draw = [&](const char* name) {
        renderer->clear(3, Color(0, 0, 0.2f, 1), 0, 1.0f);
        effect.render(nullptr, passNormal);
        return frame(name);
    };

    // Centres at x = -500 and 500, half size 100: screen columns about 27 and 133; the front
    // faces span about 13 pixels either side of those.
    Ref<Image> apart = draw("CollidingBoxesApart");
    EXPECT_GT(coveredInColumn(*apart, width / 2 - 53), 10);
    EXPECT_GT(coveredInColumn(*apart, width / 2 + 53), 10);
    EXPECT_EQ(coveredInColumn(*apart, width / 2), 0);
    EXPECT_EQ(coveredInColumn(*apart, 2), 0);

    for (int frameNumber = 0; frameNumber < 500; frameNumber++) effect.advanceTime(0.016);
    Ref<Image> met = draw("CollidingBoxesMet");
    // Together about the middle, from about column 53 to 107; nothing left where they began.
    EXPECT_GT(coveredInColumn(*met, width / 2 - 10), 10);
    EXPECT_GT(coveredInColumn(*met, width / 2 + 10), 10);
    EXPECT_EQ(coveredInColumn(*met, width / 2 - 75), 0);
    EXPECT_EQ(coveredInColumn(*met, width / 2 + 75), 0);
}
