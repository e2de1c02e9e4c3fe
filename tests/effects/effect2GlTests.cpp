// The wobbling screen picture on the GL device with the sample show's gradient picture.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect2.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class WobblingPictureGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
        renderer->setViewTransform(Matrix());
    }
    // The largest difference of one colour channel.
    static int channelDistance(uint32_t p, uint32_t q)
    {
        int most = 0;
        for (int shift = 0; shift < 24; shift += 8)
            most = std::max(most, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        return most;
    }
};

} // namespace

TEST_F(WobblingPictureGl, TintedPictureAddedOverTheWholeScreenWobbles)
{
    Effect2 effect(renderer.get());
    effect.init("farbverl1");
    // The screen picture ignores where the camera is.
    Matrix camera;
    camera.setRotationY(0.7f);
    camera.setTranslation(100, -20, 40);
    renderer->setViewTransform(camera);
    const Color background(0.1f, 0.1f, 0.1f, 1);
    auto draw = [&](const char* name) {
        renderer->clear(3, background, 0, 1.0f);
        effect.render(nullptr, passNormal);
        return frame(name);
    };
    effect.advanceTime(1.0);
    Ref<Image> first = draw("WobblingPictureFirst");
    effect.advanceTime(0.5);
    Ref<Image> later = draw("WobblingPictureLater");
    // A dark tint hides it altogether.
    effect.setColor(Color(0.01f, 0.01f, 0.01f, 1));
    Ref<Image> hidden = draw("WobblingPictureHidden");

    const int plain = brightness(background.toARGB());
    int darker = 0, covered = 0, changed = 0;
    for (int i = 0; i < width * height; i++) {
        int a = brightness(first->pixels[i]);
        darker += a < plain - 3;
        covered += a > plain + 20;
        changed += channelDistance(first->pixels[i], later->pixels[i]) > 10;
        ASSERT_EQ(hidden->pixels[i] & 0xFFFFFF, background.toARGB() & 0xFFFFFF);
    }
    EXPECT_EQ(darker, 0);
    // Corner to corner; the blue-heavy tint keeps blue the strongest channel.
    EXPECT_GT(covered, width * height * 9 / 10);
    for (int i : {0, width - 1, (height - 1) * width, height * width - 1, height / 2 * width + width / 2})
        EXPECT_GT(brightness(first->pixels[i]), plain + 20) << i;
    long red = 0, blue = 0;
    for (int i = 0; i < width * height; i++) {
        red += (first->pixels[i] >> 16) & 0xFF;
        blue += first->pixels[i] & 0xFF;
    }
    EXPECT_GT(blue, red);
    EXPECT_GT(changed, width * height / 10);
}
