// The pictures homing on the eye on the GL device with the sample show's three pictures: the
// first sprite seen from the eye it flies at, small at first and larger as it comes closer.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <algorithm>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect7.h"
#include "effectsTestSupport.h"

namespace {

class HomingPicturesGl : public SampleGlTest {
protected:
    HomingPicturesGl() : SampleGlTest(160, 120) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        // The eye ahead of the start point, looking back at it along +z.
        renderer->setViewTransform(Matrix(Vector3(0, 100, -600)));
        renderer->setProjection(Projection(-0.5f, -0.375f, 0.5f, 0.375f, 1, 5000, false));
        seedRandom(7);
    }
    int litPixels(const Image& picture) const
    {
        int n = 0;
        for (int i = 0; i < width * height; i++) n += brightness(picture.pixels[i] & 0xFFFFFF) > 12;
        return n;
    }
    // The width of the columns that hold a lit pixel, first to last.
    int litWidth(const Image& picture) const
    {
        int first = width, last = -1;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                if (brightness(rgbAt(picture, x, y)) <= 12) continue;
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
        return last - first + 1;
    }
};

} // namespace

TEST_F(HomingPicturesGl, APictureInTheMiddleGrowingAsItComesCloser)
{
    Effect7 effect(renderer.get());
    effect.init();
    auto draw = [&](const char* name) {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        effect.render(nullptr, passNormal);
        return frame(name);
    };
    effect.advanceTime(1.5 / 60);
    Ref<Image> far = draw("HomingPicturesFar");
    effect.advanceTime(100.0 / 60);
    Ref<Image> near = draw("HomingPicturesNear");

    // At about 600 units the 200 x 120 quad covers about a sixth of the width.
    const int first = litPixels(*far);
    EXPECT_GT(first, width * height / 80);
    EXPECT_LT(first, width * height / 4);
    EXPECT_GT(brightness(rgbAt(*far, width / 2, height / 2)), 12);
    for (int x : {0, width - 1})
        for (int y : {0, height - 1}) EXPECT_EQ(rgbAt(*far, x, y), 0u);
    // Three hundred units closer it is about twice as wide.
    EXPECT_GT(litWidth(*near), litWidth(*far) * 3 / 2);

    // Additive at half brightness: no pixel is brighter than half of white over black.
    for (int i = 0; i < width * height; i++)
        for (int shift : {0, 8, 16}) ASSERT_LE(channel(near->pixels[i], shift), 130);
}
