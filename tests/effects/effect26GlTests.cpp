// The wave banner on the GL device with the show player's banner texture.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect26.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class WaveBannerGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
        // Looking along +z at the middle of the banner's init layout (y 200 to 675).
        renderer->setViewTransform(Matrix(Vector3(0, 440, -700)));
    }
    Ref<Image> draw(Effect26& banner, const char* name)
    {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        banner.render(nullptr, passNormal);
        return frame(name);
    }
};

} // namespace

TEST_F(WaveBannerGl, TexturedBannerInTheMiddleThatWavesAway)
{
    Effect26 banner(renderer.get());
    banner.init("flag_envi", 20, 20, 10, 25, 0.8f, 1, 0, 1);
    Ref<Image> still = draw(banner, "WaveBannerInit");

    // The init layout: a 200-wide, 475-high textured rectangle in the middle of the picture,
    // the black background beside it.
    int covered = 0, outside = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            bool inside = std::abs(x - width / 2) < 18 && std::abs(y - height / 2) < 40;
            bool beside = std::abs(x - width / 2) > 26 || std::abs(y - height / 2) > 48;
            covered += inside && rgbAt(*still, x, y) != 0;
            outside += beside && rgbAt(*still, x, y) != 0;
        }
    EXPECT_GT(covered, 36 * 80 * 9 / 10);
    EXPECT_EQ(outside, 0);

    // Pinned along a line across the bottom, the wind bends it frame by frame.
    banner.setEndpoints(Vector3(-100, 0, 0), Vector3(100, 0, 0));
    for (int i = 0; i < 20; i++) banner.advanceTime(1.0 / 30);
    Ref<Image> waved = draw(banner, "WaveBannerWaved");
    int changed = 0, lit = 0;
    for (int i = 0; i < width * height; i++) {
        changed += (still->pixels[i] & 0xFFFFFF) != (waved->pixels[i] & 0xFFFFFF);
        lit += (waved->pixels[i] & 0xFFFFFF) != 0;
    }
    EXPECT_GT(lit, 200);
    EXPECT_GT(changed, 300);
}
