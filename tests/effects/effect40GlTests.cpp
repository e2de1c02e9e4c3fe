// The cloth on the GL device with the sample show's "tunnel" picture, seen from the front: the
// textured square in the middle, background around it, and the cloth moving as it billows.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect40.h"
#include "effectsTestSupport.h"

namespace {

class ClothGl : public SampleGlTest {
protected:
    ClothGl() : SampleGlTest(160, 120) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.5f, -0.5f, 0.5f, 0.5f, 1, 20000, false));
        Matrix camera;
        camera.setLookAtInverse(Vector3(0, 0, 900), Vector3(0, 0, 0), Vector3(0, 1, 0));
        renderer->setViewTransform(camera);
    }
};

} // namespace

TEST_F(ClothGl, TexturedClothInTheMiddleMovesAsItBillows)
{
    Effect40 cloth(renderer.get());
    cloth.init();
    const Color grey(0.2f, 0.2f, 0.2f, 1);
    auto draw = [&](const char* name) {
        renderer->clear(3, grey, 0, 1.0f);
        renderer->setRenderState(RS::lighting, 0);
        cloth.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> flat = draw("ClothFlat");
    for (int i = 0; i < 120; i++) cloth.advanceTime(1 / 60.0);
    Ref<Image> billowed = draw("ClothBillowed");
    // At 60 frames a second the cloth must stay smooth: the mean bend between neighbouring
    // nodes (the second difference along rows and columns) stays small, where unstable springs
    // saw-tooth it.
    double bend = 0;
    int bends = 0;
    const int columns = cloth.getColumns();
    for (int r = 0; r < cloth.getRows(); r++) {
        for (int c = 0; c < columns; c++) {
            const Vector3& p = cloth.getNode(r * columns + c).position;
            if (c > 0 && c + 1 < columns) {
                bend += (cloth.getNode(r * columns + c - 1).position + cloth.getNode(r * columns + c + 1).position -
                         p * 2.0f).length();
                bends++;
            }
            if (r > 0 && r + 1 < cloth.getRows()) {
                bend += (cloth.getNode((r - 1) * columns + c).position +
                         cloth.getNode((r + 1) * columns + c).position - p * 2.0f)
                            .length();
                bends++;
            }
        }
    }
    EXPECT_LT(bend / bends, 4.0) << "units";

    const uint32_t background = grey.toARGB() & 0xFFFFFF;
    // Corners of the picture are background; the middle is covered by the picture.
    for (const Image* image : {flat.get(), billowed.get()}) {
        EXPECT_EQ(rgbAt(*image, 2, 2), background);
        EXPECT_EQ(rgbAt(*image, width - 3, height - 3), background);
    }
    int covered = 0, changed = 0;
    for (int y = height / 3; y < height * 2 / 3; y++) {
        for (int x = width / 3; x < width * 2 / 3; x++) {
            covered += rgbAt(*flat, x, y) != background;
            changed += std::abs(brightness(rgbAt(*flat, x, y)) - brightness(rgbAt(*billowed, x, y))) > 30;
        }
    }
    const int middle = (height / 3) * (width / 3);
    EXPECT_GT(covered, middle * 9 / 10);
    EXPECT_GT(changed, middle / 10);
}
