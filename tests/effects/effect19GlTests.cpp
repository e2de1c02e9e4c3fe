// The glow-particle bursts on the GL device with the sample show's "Glowy" picture: orange
// light added to a dark picture, dark holes punched into a bright one.

#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect19.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class GlowBurstsGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        // 150 units in front of the burst, looking along +z, 90 degrees wide.
        renderer->setViewTransform(Matrix(Vector3(0, 20, -150)));
        renderer->setProjection(Projection(-0.5f, -0.5f, 0.5f, 0.5f, 1, 1000, false));
    }
};

int red(uint32_t p) { return int((p >> 16) & 0xFF); }
int green(uint32_t p) { return int((p >> 8) & 0xFF); }
int blue(uint32_t p) { return int(p & 0xFF); }

} // namespace

TEST_F(GlowBurstsGl, OrangeLightOnDarkDarkHolesOnBright)
{
    seedRandom(7);
    Effect19 effect(renderer.get());
    effect.init();
    effect.advanceTime(0.3);

    renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    effect.render(nullptr, passNormal);
    Ref<Image> dark = frame("GlowBurstsOnBlack");
    int orange = 0, blueish = 0;
    for (int i = 0; i < width * height; i++) {
        uint32_t p = dark->pixels[i];
        orange += red(p) > 60 && red(p) > green(p) && blue(p) < red(p) / 2;
        blueish += blue(p) > red(p) + 10;
    }
    // Orange light; the subtracting particles leave no trace on black.
    EXPECT_GT(orange, 200);
    EXPECT_EQ(blueish, 0);
    // The burst flies upwards from its centre: the corners of the picture stay dark.
    for (int corner : {0, width - 1, (height - 1) * width, height * width - 1}) EXPECT_EQ(dark->pixels[corner] & 0xFFFFFF, 0u);

    renderer->clear(3, Color(0.5f, 0.5f, 0.5f, 1), 0, 1.0f);
    effect.render(nullptr, passNormal);
    Ref<Image> bright = frame("GlowBurstsOnGrey");
    int darker = 0, lighter = 0;
    for (int i = 0; i < width * height; i++) {
        uint32_t p = bright->pixels[i];
        darker += red(p) < 110 && green(p) < 110 && blue(p) < 110;
        lighter += red(p) > 150;
    }
    EXPECT_GT(darker, 50);
    EXPECT_GT(lighter, 100);
}
