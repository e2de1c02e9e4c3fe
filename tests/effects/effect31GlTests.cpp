// The ring layers on the GL device, seen from above: at time 0 the sixteen bands lie on each
// other as concentric rings of cells; later they have tumbled apart.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect31.h"
#include "effectsTestSupport.h"
#include "render/RenderLight.h"
#include "render/RenderTarget.h"

namespace {

class RingLayersGl : public SampleGlTest {
protected:
    RingLayersGl() : SampleGlTest(240, 180) {}
};

} // namespace

TEST_F(RingLayersGl, ConcentricRingsThatTumbleApart)
{
    Effect31 rings(renderer.get());
    rings.init();
    auto draw = [&](const char* name) {
        Matrix camera;
        camera.setLookAtInverse(Vector3(0, 2500, 0), Vector3(0, 0, 0), Vector3(0, 0, 1));
        renderer->setViewTransform(camera);
        renderer->setProjection(Projection(-0.5f, -0.375f, 0.5f, 0.375f, 1, 10000, false));
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        rings.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> flat = draw("RingLayersFlat");
    rings.advanceTime(2.0);
    Ref<Image> turned = draw("RingLayersTurned");

    auto grey = [&](const Image& image, int x, int y) { return int(image.pixels[y * width + x] & 0xFF); };
    // The middle is where layer 0's cells meet (up to half grey, less once filtered); the
    // picture's corners lie beyond the outermost band.
    EXPECT_GT(grey(*flat, width / 2, height / 2), 40);
    EXPECT_LE(grey(*flat, width / 2, height / 2), 128);
    EXPECT_EQ(flat->pixels[0] & 0xFFFFFF, 0u);
    EXPECT_EQ(flat->pixels[width * height - 1] & 0xFFFFFF, 0u);

    int lit = 0, apart = 0, coloured = 0;
    for (int i = 0; i < width * height; i++) {
        uint32_t f = flat->pixels[i] & 0xFFFFFF, t = turned->pixels[i] & 0xFFFFFF;
        lit += f != 0;
        apart += std::abs(int(f & 0xFF) - int(t & 0xFF)) > 16;
        coloured += ((f >> 16) & 0xFF) != (f & 0xFF) || ((f >> 8) & 0xFF) != (f & 0xFF);
    }
    // Grey bands over most of the middle, and a different picture two seconds later.
    EXPECT_GT(lit, width * height / 3);
    EXPECT_LE(coloured, width * height / 100);
    EXPECT_GT(apart, width * height / 10);
}
