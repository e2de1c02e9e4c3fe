// The flags scene on the GL device with the sample show's craft and pennant.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect27.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"
#include "scene/RM_Object.h"

namespace {

class FlagsSceneGl : public SampleGlTest {
protected:
    FlagsSceneGl() : SampleGlTest(320, 240) {}

    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        Effect27::forgetPathPoint();
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 8000, false));
    }
    void TearDown() override
    {
        Effect27::forgetPathPoint();
        SampleGlTest::TearDown();
    }
    Ref<Image> draw(Effect27& flags, const char* name)
    {
        // Behind the craft, wherever it has flown.
        renderer->setViewTransform(Matrix(flags.getPlacement().getTranslation() + Vector3(0, 400, -1600)));
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        flags.render(nullptr, passNormal);
        return frame(name);
    }
};

int coveredPixels(const Image& image)
{
    int covered = 0;
    for (int i = 0; i < image.width * image.height; i++) covered += (image.pixels[i] & 0xFFFFFF) != 0;
    return covered;
}

} // namespace

TEST_F(FlagsSceneGl, CraftWithTwoPennantsFliesAlongItsPath)
{
    Effect27 flags(renderer.get());
    flags.init();
    ASSERT_EQ(flags.getBannerCount(), 2);
    // Frames as the show runs them: the banners are pinned where the last drawing left the markers.
    auto fly = [&](int frames) {
        for (int i = 0; i < frames; i++) {
            flags.advanceTime(1.0 / 30);
            flags.render(nullptr, passNormal);
        }
    };
    fly(40);
    Ref<Image> first = draw(flags, "FlagsSceneFirst");
    fly(60);
    Ref<Image> later = draw(flags, "FlagsSceneLater");

    for (const Image* picture : {first.get(), later.get()}) {
        EXPECT_GT(coveredPixels(*picture), 150);
        // The pennants' red, and their pinned ends 200 units above the craft, which sits a
        // little below the middle of the picture.
        int red = 0, nearCraft = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                uint32_t p = picture->pixels[y * width + x];
                int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF);
                red += r > 80 && r > g + 40;
                nearCraft += std::abs(x - width / 2) <= 20 && std::abs(y - 155) <= 20 && (p & 0xFFFFFF) != 0;
            }
        EXPECT_GT(red, 20);
        EXPECT_GT(nearCraft, 5);
    }
    int changed = 0;
    for (int i = 0; i < width * height; i++) changed += (first->pixels[i] & 0xFFFFFF) != (later->pixels[i] & 0xFFFFFF);
    EXPECT_GT(changed, 200);
}
