// The spiral tubes on the GL device with the sample show's cube map: forty mirrored tubes
// rising through the middle of the picture, spinning and falling as time goes on.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect33.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class SpiralTubesGl : public SampleGlTest {
protected:
    SpiralTubesGl() : SampleGlTest(240, 180) {}
};

} // namespace

TEST_F(SpiralTubesGl, TubesRiseThroughTheMiddleAndMoveWithTime)
{
    Effect33 spirals(renderer.get());
    spirals.init();
    const uint32_t background = 0x000066;
    auto draw = [&](const char* name) {
        Matrix camera;
        camera.setTranslation(0, 3000, -4000);
        renderer->setViewTransform(camera);
        renderer->setProjection(Projection(-0.5f, -0.375f, 0.5f, 0.375f, 1, 30000, false));
        renderer->clear(3, Color(0, 0, 0.4f, 1), 0, 1.0f);
        spirals.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> start = draw("SpiralTubesStart");
    spirals.advanceTime(1.5);
    Ref<Image> later = draw("SpiralTubesLater");

    int middle = 0, sides = 0, apart = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t s = start->pixels[y * width + x] & 0xFFFFFF, l = later->pixels[y * width + x] & 0xFFFFFF;
            bool centre = x > width * 3 / 8 && x < width * 5 / 8;
            bool side = x < width / 10 || x >= width * 9 / 10;
            middle += centre && s != background;
            sides += side && (s != background || l != background);
            apart += s != l;
        }
    }
    // The swing of the widest tube (1200 units) stays well inside the picture's sides.
    EXPECT_GT(middle, width * height / 16);
    EXPECT_EQ(sides, 0);
    EXPECT_GT(apart, width * height / 20);
}
