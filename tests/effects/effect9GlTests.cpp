// The metaball surface on the GL device with the sample show's "metaballs_bump": a bluish
// lumpy blob in the middle of the picture that changes shape as the balls move.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect9.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class MetaballSurfaceGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        seedRandom(5);
        Matrix camera;
        camera.setTranslation(0, 0, -2500);
        renderer->setViewTransform(camera);
        renderer->setProjection(Projection(-0.5f, -0.375f, 0.5f, 0.375f, 1, 10000, false));
    }
};

} // namespace

TEST_F(MetaballSurfaceGl, BlobWhereTheBallsAreChangesShapeAsTheyMove)
{
    Effect9 metaballs(renderer.get());
    metaballs.init();
    const Color grey(0.25f, 0.25f, 0.25f, 1);
    const uint32_t background = grey.toARGB() & 0xFFFFFF;
    auto draw = [&](const char* name, int pass) {
        renderer->clear(3, grey, 0, 1.0f);
        metaballs.render(nullptr, pass);
        return frame(name);
    };
    metaballs.advanceTime(1.0);
    // Where the balls are on the picture: their mean, seen from 2500 units in front of the box.
    Vector3 mean(0, 0, 0);
    for (int i = 0; i < metaballs.getBallCount(); i++) mean += metaballs.getBall(i)->position - Vector3(400, 400, 400);
    mean *= 1.0f / float(metaballs.getBallCount());
    const float expectedX = (mean.x / (mean.z + 2500) / 0.5f + 1) / 2 * float(width);
    const float expectedY = (1 - mean.y / (mean.z + 2500) / 0.375f) / 2 * float(height);
    Ref<Image> first = draw("MetaballSurfaceFirst", passNormal);
    metaballs.advanceTime(0.5);
    Ref<Image> later = draw("MetaballSurfaceLater", passNormal);
    Ref<Image> projector = draw("MetaballSurfaceProjector", passProjector);

    int covered = 0, edge = 0, changed = 0, blue = 0;
    double sumX = 0, sumY = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint32_t a = rgbAt(*first, x, y), b = rgbAt(*later, x, y);
            const bool border = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
            edge += border && a != background;
            if (a != background) {
                covered++;
                sumX += x;
                sumY += y;
                blue += channel(a, 0) > channel(a, 16);
            }
            changed += std::abs(brightness(a) - brightness(b)) > 12;
            EXPECT_EQ(rgbAt(*projector, x, y), background);
        }
    EXPECT_EQ(edge, 0);
    ASSERT_GT(covered, width * height / 50);
    EXPECT_LT(covered, width * height / 2);
    EXPECT_NEAR(sumX / covered, expectedX, 12);
    EXPECT_NEAR(sumY / covered, expectedY, 12);
    // The picture's blues, multiplied by its normal map: bluer than red on most of the blob.
    EXPECT_GT(blue, covered / 2);
    EXPECT_GT(changed, covered / 20);
}
