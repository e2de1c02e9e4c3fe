// The sphere in a holed box on the GL device with the sample show's "sv1_spheres" cube map.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include "app/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect32.h"
#include "effectsTestSupport.h"

namespace {

class HoledBoxGl : public SampleGlTest {
protected:
    HoledBoxGl() : SampleGlTest(160, 160) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.5f, -0.5f, 0.5f, 0.5f, 1, 5000, false));
        Matrix camera;
        camera.setLookAtInverse(Vector3(0, 0, -260), Vector3(0, 0, 0), Vector3(0, 1, 0));
        renderer->setViewTransform(camera);
    }
};

} // namespace

TEST_F(HoledBoxGl, BoxWithASphereShowingThroughItsHoles)
{
    Effect32 effect(renderer.get());
    effect.init();
    const Color grey(0.15f, 0.15f, 0.15f, 1);
    auto draw = [&](const char* name) {
        renderer->clear(3, grey, 0, 1.0f);
        effect.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> centred = draw("HoledBoxCentred");
    // The centre reaches the wall z = -50 near a corner: holes in three walls show the sphere.
    effect.advanceTime(3.1415927 / 4.056);
    Ref<Image> holed = draw("HoledBoxHoled");
    effect.advanceTime(1.3);
    Ref<Image> later = draw("HoledBoxLater");

    const uint32_t background = grey.toARGB() & 0xFFFFFF;
    for (const Image* picture : {centred.get(), holed.get(), later.get()}) {
        EXPECT_NE(rgbAt(*picture, width / 2, height / 2), background);
        EXPECT_EQ(rgbAt(*picture, 2, 2), background);
        EXPECT_EQ(rgbAt(*picture, width - 3, height - 3), background);
    }
    int changed = 0;
    for (int i = 0; i < width * height; i++) changed += (holed->pixels[i] & 0xFFFFFF) != (later->pixels[i] & 0xFFFFFF);
    EXPECT_GT(changed, width * height / 10);

    effect.setEnabled(false);
    Ref<Image> off = draw("HoledBoxOff");
    for (int i = 0; i < width * height; i++) ASSERT_EQ(off->pixels[i] & 0xFFFFFF, background);
}
