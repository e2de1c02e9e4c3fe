// The lattice flight on the GL device with the sample show's plane texture.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "bases/PartSTDFunctions.h"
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

// Seen straight along one axis without perspective, the two sets parallel to that axis are
// edge-on and draw nothing, so each of the three views shows one set alone and lights up only
// when that set is drawn.
TEST_F(LatticeFlightGl, EachOfTheThreePlaneSetsShowsAlongItsOwnAxis)
{
    Effect1 lattice(renderer.get());
    // At time 0 the lattice is neither turned nor moved: the sets lie across z, y and x.
    lattice.init();
    renderer->setProjection(Projection(-300, -300, 300, 300, 1, 5000, true));
    const Color grey(0.2f, 0.2f, 0.2f, 1);
    const int background = brightness(grey.toARGB());
    struct View {
        const char* name;
        Vector3 eye, target, up;
    };
    const View views[] = {
        {"LatticeAlongZ", Vector3(30, 40, -1500), Vector3(30, 40, 0), Vector3(0, 1, 0)},
        {"LatticeAlongY", Vector3(30, -1500, 40), Vector3(30, 0, 40), Vector3(0, 0, 1)},
        {"LatticeAlongX", Vector3(-1500, 30, 40), Vector3(0, 30, 40), Vector3(0, 1, 0)},
    };
    for (const View& view : views) {
        SCOPED_TRACE(view.name);
        Matrix camera;
        camera.setLookAtInverse(view.eye, view.target, view.up);
        renderer->setViewTransform(camera);
        renderer->clear(3, grey, 0, 1.0f);
        lattice.render(nullptr, passNormal);
        Ref<Image> picture = frame(view.name);
        int lit = 0;
        for (int i = 0; i < width * height; i++) lit += brightness(picture->pixels[i]) > background + 20;
        EXPECT_GT(lit, width * height / 20);
    }
}
