// The particle lattice on the GL device with the sample show's soft dot.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect28.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class ParticleLatticeGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        // The same picture whatever ran before: the effect draws its placements at random.
        seedRandom(28);
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
        renderer->setViewTransform(Matrix(Vector3(0, 0, -2600)));
    }
    Ref<Image> draw(Effect28& effect, const char* name)
    {
        renderer->clear(3, Color(0, 0, 0.2f, 1), 0, 1.0f);
        effect.render(nullptr, passNormal);
        return frame(name);
    }
};

} // namespace

TEST_F(ParticleLatticeGl, GreyDotsAddedOverTheBackgroundFlowOn)
{
    Effect28 effect(renderer.get());
    effect.init();
    effect.advanceTime(3);
    Ref<Image> first = draw(effect, "ParticleLatticeFirst");
    effect.advanceTime(2);
    Ref<Image> later = draw(effect, "ParticleLatticeLater");

    int lit = 0, tinted = 0, darker = 0, changed = 0;
    for (int i = 0; i < width * height; i++) {
        uint32_t p = first->pixels[i];
        int r = channel(p, 16), g = channel(p, 8), b = channel(p, 0);
        // Grey light added to the dark blue background: red and green rise together, blue
        // never drops below the background.
        lit += r > 20;
        tinted += std::abs(r - g) > 8;
        darker += b < 51 - 2;
        changed += std::abs(r - channel(later->pixels[i], 16)) > 10;
    }
    EXPECT_GT(lit, width * height / 20);
    EXPECT_EQ(tinted, 0);
    EXPECT_EQ(darker, 0);
    EXPECT_GT(changed, width * height / 50);
}
