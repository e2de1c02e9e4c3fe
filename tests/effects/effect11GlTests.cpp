// The masked picture fade-in on the GL device: the picture added over the screen, bright mask
// parts first. Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cmath>
#include <filesystem>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect11.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class MaskedFadeInGl : public SampleGlTest {
protected:
    MaskedFadeInGl() : SampleGlTest(320, 240) {}

    // The pictures come from a folder of the test's own instead of the sample show.
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        char pattern[] = "/tmp/showfadeinXXXXXX";
        folder = mkdtemp(pattern);
        demoConfig.clear();
        demoConfig.setString("texturePath", String(folder.c_str()) + "/");
        // The picture: black left half, white right half. The mask: bright in the middle,
        // falling to black towards the corners.
        Image picture, mask;
        picture.create(64, 64);
        mask.create(64, 64);
        for (int y = 0; y < 64; y++) {
            for (int x = 0; x < 64; x++) {
                picture.pixels[y * 64 + x] = x < 32 ? 0xFF000000u : 0xFFFFFFFFu;
                float d = std::sqrt(float((x - 32) * (x - 32) + (y - 32) * (y - 32))) / 32;
                int grey = d >= 1 ? 0 : int(255 * (1 - d));
                mask.pixels[y * 64 + x] = 0xFF000000u | uint32_t(grey * 0x010101);
            }
        }
        picture.saveJPG(String((folder / "halves").string().c_str()), 100);
        mask.saveJPG(String((folder / "radial").string().c_str()), 100);
    }
    void TearDown() override
    {
        SampleGlTest::TearDown();
        demoConfig.clear();
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    // The red byte at a place given as fractions of the picture.
    int red(const Image& image, float fx, float fy) const
    {
        return int((image.pixels[int(fy * height) * width + int(fx * width)] >> 16) & 0xFF);
    }

    std::filesystem::path folder;
};

} // namespace

TEST_F(MaskedFadeInGl, BrightMaskPartsAppearFirstAndBlackNeverDarkens)
{
    Effect11 effect(renderer.get());
    effect.init("halves", "radial");
    // Grey background (64, 64, 64): what the additive picture adds to shows in every channel.
    auto show = [&](float amount, const char* name) {
        renderer->clear(3, Color(0.25f, 0.25f, 0.25f, 1), 0, 1.0f);
        effect.setFade(amount);
        effect.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> hidden = show(0, "FadeInAmount0");
    Ref<Image> half = show(1, "FadeInAmount1");
    Ref<Image> full = show(2, "FadeInAmount2");

    for (int i = 0; i < width * height; i++) ASSERT_NEAR(int((hidden->pixels[i] >> 16) & 0xFF), 64, 1) << i;
    // The black half adds nothing at any amount.
    for (const Image* image : {half.get(), full.get()})
        for (float fy : {0.1f, 0.5f, 0.9f}) EXPECT_NEAR(red(*image, 0.25f, fy), 64, 2);
    // At amount 1 the white half shows where the mask is bright, not in its dark corner.
    EXPECT_GT(red(*half, 0.6f, 0.5f), 200);
    EXPECT_NEAR(red(*half, 0.97f, 0.04f), 64, 3);
    int middle = red(*half, 0.75f, 0.5f), outer = red(*half, 0.9f, 0.5f);
    EXPECT_GT(middle, outer + 20);
    // From amount 2 on all of it is at full brightness.
    for (float fx : {0.6f, 0.75f, 0.97f})
        for (float fy : {0.04f, 0.5f, 0.96f}) EXPECT_GE(red(*full, fx, fy), 250);

    // Switched off it draws nothing.
    effect.setEnabled(false);
    Ref<Image> off = show(2, "FadeInDisabled");
    EXPECT_NEAR(red(*off, 0.75f, 0.5f), 64, 1);
}
