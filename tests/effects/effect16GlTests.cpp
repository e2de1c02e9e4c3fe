// The soft dots overlay on the GL device: dark round dots subtracted from a white picture where
// the dots lie, nothing elsewhere. Set GFX_TEST_PICTURES to a folder to get the frames.

#include <cmath>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect16.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class SoftDotsGl : public SampleGlTest {
protected:
    SoftDotsGl() : SampleGlTest(320, 240) {}

    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        seedRandom(77);
    }

    // The camera-space place of a pixel's centre under the effect's screen projection.
    float cameraX(int px) const { return ((px + 0.5f) / width * 2 - 1) / 2.003f; }
    float cameraY(int py) const { return (1 - (py + 0.5f) / height * 2) / 2.003f; }
};

} // namespace

TEST_F(SoftDotsGl, DotsDarkenTheirPlacesOnly)
{
    Effect16 effect(renderer.get());
    effect.init();
    effect.setSize(0.4f);
    effect.advanceTime(0.04);
    renderer->clear(3, Color(1, 1, 1, 1), 0, 1.0f);
    effect.render(nullptr, passNormal);
    Ref<Image> picture = frame("SoftDots");

    const SpriteGroup& group = *effect.getGroup(0);
    int untouched = 0, dark = 0, big = 0;
    for (int py = 0; py < height; py++) {
        for (int px = 0; px < width; px++) {
            float cx = cameraX(px), cy = cameraY(py);
            bool inside = false;
            for (const Sprite2D& dot : group.dots) {
                if (dot.size < 0) continue;
                float dx = cx - (dot.x - 0.5f), dy = cy - (dot.y - 0.5f);
                if (std::sqrt(dx * dx + dy * dy) < dot.size + 0.01f) inside = true;
            }
            if (inside) continue;
            untouched++;
            ASSERT_EQ(picture->pixels[py * width + px] & 0xFFFFFF, 0xFFFFFFu) << px << ", " << py;
        }
    }
    // The middle of every larger dot is (nearly) black.
    for (const Sprite2D& dot : group.dots) {
        if (dot.size < 0.05f) continue;
        big++;
        float fx = (dot.x - 0.5f) * 2.003f * 0.5f + 0.5f, fy = 0.5f - (dot.y - 0.5f) * 2.003f * 0.5f;
        int px = int(fx * width), py = int(fy * height);
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        dark += ((picture->pixels[py * width + px] >> 16) & 0xFF) < 40;
    }
    EXPECT_GT(untouched, width * height / 10);
    EXPECT_GT(big, 5);
    EXPECT_GE(dark, big - 2);

    // Size 0 switches the dots off.
    effect.setSize(0);
    effect.advanceTime(0.04);
    renderer->clear(3, Color(1, 1, 1, 1), 0, 1.0f);
    effect.render(nullptr, passNormal);
    Ref<Image> none = frame("SoftDotsOff");
    for (int i = 0; i < width * height; i++) ASSERT_EQ(none->pixels[i] & 0xFFFFFF, 0xFFFFFFu);
}
