// The plasma height field on the GL device with the sample show's gradient picture.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect14.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class PlasmaFieldGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
    }
};

} // namespace

TEST_F(PlasmaFieldGl, BluePlasmaBelowTheHorizonThatBoilsWithTime)
{
    Effect14 plasma(renderer.get());
    plasma.init(Vector3(0, -400, 0));
    // Looking ahead and a little down from far off the origin: the field follows the eye.
    Matrix camera;
    camera.setRotationX(0.25f);
    camera.setTranslation(7000, 0, -3000);
    renderer->setViewTransform(camera);
    auto draw = [&](const char* name) {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        plasma.render(nullptr, passNormal);
        return frame(name);
    };
    plasma.advanceTime(1.0);
    Ref<Image> first = draw("PlasmaFieldFirst");
    plasma.advanceTime(0.5);
    Ref<Image> later = draw("PlasmaFieldLater");

    int blue = 0, skyLit = 0, changed = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t p = first->pixels[y * width + x] & 0xFFFFFF;
            uint32_t q = later->pixels[y * width + x] & 0xFFFFFF;
            if (y < height / 4) skyLit += p != 0;
            if (y > height * 2 / 3 && channel(p, 0) > 40 && channel(p, 0) > channel(p, 16) + 10) blue++;
            for (int shift = 0; shift < 24; shift += 8) changed += std::abs(channel(p, shift) - channel(q, shift)) > 8;
        }
    }
    // The lower part of the picture is blue plasma, the sky above the field stays black.
    EXPECT_GT(blue, width * height / 9);
    EXPECT_EQ(skyLit, 0);
    // Half a second later the heights and colours moved.
    EXPECT_GT(changed, width * height / 20);
}
