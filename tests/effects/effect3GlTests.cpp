// The torus-knot tube on the GL device with the sample show's pictures: the cube-mapped tube
// of the normal pass and the textured one of the glow pass, seen from the front.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect3.h"
#include "effectsTestSupport.h"
#include "render/RenderLight.h"
#include "render/RenderTarget.h"

namespace {

class TorusKnotTubeGl : public SampleGlTest {
protected:
    TorusKnotTubeGl() : SampleGlTest(240, 180) {}
};

} // namespace

TEST_F(TorusKnotTubeGl, LitTubeAcrossTheMiddleInNormalAndGlowPasses)
{
    Effect3 tube(renderer.get());
    tube.init();
    Ref<DirectionalRenderLight> light = new DirectionalRenderLight(renderer.get());
    light->setDiffuse(Color(1, 1, 1, 1));
    light->setDirection(Vector3(-0.3f, 0.4f, -1));
    light->setEnabled(true);

    auto draw = [&](int pass, const char* name) {
        Matrix camera;
        camera.setTranslation(0, 0, -2000);
        renderer->setViewTransform(camera);
        renderer->setProjection(Projection(-0.5f, -0.375f, 0.5f, 0.375f, 1, 10000, false));
        renderer->clear(3, Color(0, 0, 0.4f, 1), 0, 1.0f);
        tube.render(nullptr, pass);
        return frame(name);
    };
    const uint32_t background = 0x000066;
    Ref<Image> normal = draw(passNormal, "TorusKnotNormalPass");
    Ref<Image> glow = draw(passGlow, "TorusKnotGlowPass");

    int covered = 0, edge = 0, apart = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t n = normal->pixels[y * width + x] & 0xFFFFFF, g = glow->pixels[y * width + x] & 0xFFFFFF;
            covered += n != background;
            bool border = x < 4 || x >= width - 4 || y < 4 || y >= height - 4;
            edge += border && (n != background || g != background);
            apart += n != g;
        }
    }
    // The knot passes in front of the middle; it stays clear of the border.
    EXPECT_NE(normal->pixels[(height / 2) * width + width / 2] & 0xFFFFFF, background);
    EXPECT_NE(glow->pixels[(height / 2) * width + width / 2] & 0xFFFFFF, background);
    EXPECT_GT(covered, width * height / 10);
    EXPECT_EQ(edge, 0);
    // The reflection map and the plain texture give different pictures of the same tube.
    EXPECT_GT(apart, covered / 4);
    light->setEnabled(false);
}
