// The dimension fog on the GL device with the sample show's fog texture: glowing sheets added
// to a black picture, scrolling with the fog time. Set GFX_TEST_PICTURES to get the frames.

#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect21.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class DimensionFogGl : public SampleGlTest {
protected:
    DimensionFogGl() : SampleGlTest(320, 240) {}

    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        Matrix camera;
        camera.setLookAtInverse(Vector3(0, 500, -1800), Vector3(0, 0, 0), Vector3(0, 1, 0));
        renderer->setViewTransform(camera);
        renderer->setProjection(Projection(-0.2f, -0.2f, 0.2f, 0.2f, 0.5f, 12000, false));
    }

    Ref<Image> draw(Effect21& fog, int pass, const char* name)
    {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        fog.render(nullptr, pass);
        return frame(name);
    }
    static int grey(uint32_t p) { return int(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3; }
};

} // namespace

TEST_F(DimensionFogGl, GlowingSheetsScrollWithTheFogTime)
{
    Effect21 fog(renderer.get());
    fog.init();
    Ref<Image> start = draw(fog, passNormal, "DimensionFogStart");
    fog.advanceTime(1.5);  // half a second of fog time: 300 units along z
    Ref<Image> later = draw(fog, passNormal, "DimensionFogLater");
    Ref<Image> reflection = draw(fog, passReflection, "DimensionFogReflectionPass");

    long long sum = 0;
    int lit = 0, bright = 0, changed = 0;
    for (int i = 0; i < width * height; i++) {
        int g = grey(start->pixels[i]);
        sum += g;
        lit += g > 8;
        bright += g > 250;
        changed += std::abs(g - grey(later->pixels[i])) > 8;
        ASSERT_EQ(reflection->pixels[i] & 0xFFFFFF, 0u) << "drawn in the reflection pass at " << i;
    }
    // Soft glow over most of the picture, nowhere burnt out, and moving with the time.
    EXPECT_GT(lit, width * height / 2);
    EXPECT_LT(bright, width * height / 100);
    EXPECT_GT(sum / (width * height), 10);
    EXPECT_GT(changed, width * height / 20);
}
