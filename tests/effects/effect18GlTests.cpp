// The branching tubes on the GL device.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect18.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class BranchingTubesGl : public SampleGlTest {
protected:
    BranchingTubesGl() : SampleGlTest(160, 160) {}

    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.5f, -0.5f, 0.5f, 0.5f, 1, 1000, false));
        Matrix camera;
        camera.setTranslation(0, 0, -130);
        renderer->setViewTransform(camera);
    }
};

// Lit pixels of a picture and the mean of their columns.
struct Glow {
    int lit = 0;
    int red = 0;
    double meanX = 0;
};

Glow glowOf(const Image& image)
{
    Glow g;
    for (int y = 0; y < image.height; y++) {
        for (int x = 0; x < image.width; x++) {
            uint32_t p = image.pixels[y * image.width + x];
            int r = (p >> 16) & 0xFF, gr = (p >> 8) & 0xFF, b = p & 0xFF;
            if (gr + b < 20) continue;
            g.lit++;
            g.red += r > 2;
            g.meanX += x;
        }
    }
    if (g.lit) g.meanX /= g.lit;
    return g;
}

} // namespace

TEST_F(BranchingTubesGl, FlickeringCyanTreeAtItsTransform)
{
    Effect18 tubes(renderer.get());
    tubes.init();
    seedRandom(3);
    auto draw = [&](const char* name) {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        tubes.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> first = draw("BranchingTubesFirst");
    Ref<Image> second = draw("BranchingTubesSecond");
    Matrix right;
    right.setTranslation(40, 0, 0);
    tubes.setTransform(right);
    Ref<Image> moved = draw("BranchingTubesMoved");

    // Dark cyan, added up where tubes overlap; no red at all; centred on the origin.
    Glow a = glowOf(*first), b = glowOf(*second), m = glowOf(*moved);
    EXPECT_GT(a.lit, 300);
    EXPECT_EQ(a.red, 0);
    EXPECT_NEAR(a.meanX, width / 2.0, width / 6.0);
    const uint32_t centre = first->pixels[(height / 2) * width + width / 2];
    EXPECT_GT(int(centre & 0xFF), 40) << std::hex << centre;
    // Every render grows another tree.
    int changed = 0;
    for (int i = 0; i < width * height; i++) changed += first->pixels[i] != second->pixels[i];
    EXPECT_GT(changed, a.lit / 4);
    EXPECT_GT(b.lit, 300);
    // Moved right by 40 units at distance 130: about a third of the picture.
    EXPECT_GT(m.meanX, b.meanX + width / 6.0);
}
