// The textured cubes on the GL device with the sample show's "tunnel" tile: a cube in front of
// the eye shows the picture, and moving it takes the picture with it.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include "bases/PartSTDFunctions.h"
#include "effects/Effect34.h"
#include "effectsTestSupport.h"

namespace {

class TexturedCubesGl : public SampleGlTest {
protected:
    TexturedCubesGl() : SampleGlTest(160, 120) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.5f, -0.375f, 0.5f, 0.375f, 1, 5000, false));
        renderer->setViewTransform(Matrix());
    }
    Ref<Image> draw(Effect34& cubes, const char* name)
    {
        renderer->clear(3, Color(0, 0, 0.4f, 1), 0, 1.0f);
        cubes.render(nullptr, passNormal);
        return frame(name);
    }
    static constexpr uint32_t background = 0x000066;
};

} // namespace

TEST_F(TexturedCubesGl, TexturedCubeInFrontOfTheEyeMovesWithUpdateCube)
{
    Effect34 cubes(renderer.get());
    cubes.init("tunnel");
    cubes.createCube(Vector3(0, 0, 0), 40);
    Matrix turn;
    turn.setRotationY(0.6f);
    Matrix placement = turn * Matrix(Vector3(0, 0, 250));
    cubes.setTransform(placement);

    Ref<Image> centred = draw(cubes, "TexturedCubeCentred");
    int covered = 0, colours = 0;
    uint32_t firstColour = rgbAt(*centred, width / 2, height / 2);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t p = rgbAt(*centred, x, y);
            covered += p != background;
            colours += p != background && p != firstColour;
        }
    EXPECT_NE(firstColour, background);
    // The cube fills the middle, with the tile's pattern on it, and leaves the edges clear.
    EXPECT_GT(covered, width * height / 10);
    EXPECT_LT(covered, width * height / 2);
    EXPECT_GT(colours, covered / 4);
    EXPECT_EQ(rgbAt(*centred, 2, 2), background);
    EXPECT_EQ(rgbAt(*centred, width - 3, height - 3), background);

    // Moved to the left, the middle is clear and the left side shows the cube.
    cubes.updateCube(0, Vector3(-110, 0, 0), 30);
    Ref<Image> moved = draw(cubes, "TexturedCubeMoved");
    int left = 0, right = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            if (rgbAt(*moved, x, y) == background) continue;
            (x < width / 2 ? left : right)++;
        }
    EXPECT_EQ(rgbAt(*moved, width / 2, height / 2), background);
    EXPECT_GT(left, width * height / 20);
    EXPECT_EQ(right, 0);
}
