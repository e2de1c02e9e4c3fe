// The tunnel tube on the GL device with the sample show's tube texture.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect10.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class TunnelTubeGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
        renderer->setViewTransform(Matrix());
    }
};

} // namespace

TEST_F(TunnelTubeGl, LookingDownTheTubeItsFarOpeningStaysDark)
{
    Effect10 tube(renderer.get());
    tube.init();
    tube.advanceTime(1.0);
    const Color background(0, 0, 0.25f, 1);
    auto draw = [&](float factor, const char* name) {
        tube.setTravel(factor);
        renderer->clear(3, background, 0, 1.0f);
        tube.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> still = draw(0, "TunnelTubeStill");
    Ref<Image> scrolled = draw(0.3f, "TunnelTubeScrolled");
    // A whole number of periods further the picture is the same.
    Ref<Image> wrapped = draw(2.3f, "TunnelTubeWrapped");

    const uint32_t plain = background.toARGB() & 0xFFFFFF;
    int darker = 0, lit = 0, changed = 0, apart = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            int i = y * width + x;
            int a = brightness(still->pixels[i]);
            darker += a < brightness(plain) - 3;
            lit += a > brightness(plain) + 30;
            changed += std::abs(a - brightness(scrolled->pixels[i])) > 30;
            apart += std::abs(brightness(scrolled->pixels[i]) - brightness(wrapped->pixels[i])) > 6;
        }
    }
    // The opening 5000 units ahead is a small disc in the middle, with nothing drawn in it.
    for (int dy = -3; dy <= 3; dy++)
        for (int dx = -3; dx <= 3; dx++)
            EXPECT_EQ(still->pixels[(height / 2 + dy) * width + width / 2 + dx] & 0xFFFFFF, plain);
    EXPECT_EQ(darker, 0);
    EXPECT_GT(lit, width * height / 20);
    EXPECT_GT(changed, width * height / 40);
    EXPECT_LT(apart, width * height / 200);
}
