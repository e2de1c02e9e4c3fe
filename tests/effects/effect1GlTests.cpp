// The lattice flight on the GL device with the sample show's plane texture.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect1.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class LatticeFlightGl : public SampleGlTest {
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

TEST_F(LatticeFlightGl, GlowingLatticeAroundTheEyeMovesAsItFlies)
{
    Effect1 lattice(renderer.get());
    lattice.init();
    lattice.advanceTime(1.0);
    const Color grey(0.2f, 0.2f, 0.2f, 1);
    auto draw = [&](const char* name) {
        renderer->clear(3, grey, 0, 1.0f);
        lattice.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> first = draw("LatticeFlightFirst");
    lattice.advanceTime(0.25);
    Ref<Image> later = draw("LatticeFlightLater");

    const int background = brightness(grey.toARGB());
    int darker = 0, lit = 0, changed = 0;
    for (int i = 0; i < width * height; i++) {
        int a = brightness(first->pixels[i]);
        darker += a < background - 3;
        lit += a > background + 8;
        changed += std::abs(a - brightness(later->pixels[i])) > 8;
    }
    // Added to the background, never darkening it: the planes overlap all over the picture,
    // and a quarter of a second of flight moves their lines.
    EXPECT_EQ(darker, 0);
    EXPECT_GT(lit, width * height / 2);
    EXPECT_GT(changed, width * height / 10);

    // Off, it draws nothing.
    lattice.setEnabled(false);
    Ref<Image> off = draw("LatticeFlightOff");
    for (int i = 0; i < width * height; i++) ASSERT_EQ(off->pixels[i] & 0xFFFFFF, grey.toARGB() & 0xFFFFFF);
}
