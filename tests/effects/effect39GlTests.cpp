// The noise-layer plane on the GL device, seen from above: a speckle of grey-white spots where
// the product of the four layers passes the alpha test, black between them, moving with time.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect39.h"
#include "effectsTestSupport.h"

namespace {

class NoisePlaneGl : public SampleGlTest {
protected:
    NoisePlaneGl() : SampleGlTest(160, 120) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.5f, -0.5f, 0.5f, 0.5f, 1, 20000, false));
        Matrix camera;
        camera.setLookAtInverse(Vector3(0, 1100, 0), Vector3(0, 100, 0), Vector3(0, 0, 1));
        renderer->setViewTransform(camera);
    }
};

} // namespace

TEST_F(NoisePlaneGl, SpotsOfTheMultipliedLayersPassTheAlphaTestAndDrift)
{
    seedRandom(3);
    Effect39 plane(renderer.get());
    plane.init();
    auto draw = [&](const char* name) {
        renderer->clear(3, blackColor, 0, 1.0f);
        plane.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> first = draw("NoisePlaneFirst");
    plane.advanceTime(20);
    Ref<Image> later = draw("NoisePlaneLater");

    int lit = 0, coloured = 0, changed = 0;
    for (int i = 0; i < width * height; i++) {
        const uint32_t p = first->pixels[i] & 0xFFFFFF;
        lit += brightness(p) > 60;
        coloured += std::abs(channel(p, 16) - channel(p, 0)) > 12;
        changed += std::abs(brightness(p) - brightness(later->pixels[i])) > 60;
    }
    // Neither all drawn nor all rejected, grey throughout, and twenty seconds move the faster
    // layers by several repeats.
    EXPECT_GT(lit, width * height / 20);
    EXPECT_LT(lit, width * height * 19 / 20);
    EXPECT_EQ(coloured, 0);
    EXPECT_GT(changed, width * height / 20);

    // The other passes leave the picture alone.
    renderer->clear(3, blackColor, 0, 1.0f);
    for (int pass : {passReflection, passScreenFilter, passMirror, passGlow, passProjector}) plane.render(nullptr, pass);
    Ref<Image> none = frame("NoisePlaneOtherPasses");
    for (int i = 0; i < width * height; i++) ASSERT_EQ(none->pixels[i] & 0xFFFFFF, 0u) << i;
}
