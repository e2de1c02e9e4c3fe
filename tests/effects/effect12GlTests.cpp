// The kaleidoscope on the GL device with the sample show's object and picture.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect12.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"
#include "scene/RM_Object.h"

namespace {

class KaleidoscopeGl : public SampleGlTest {
protected:
    KaleidoscopeGl() : SampleGlTest(160, 160) {}

    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        // On the z axis looking at the origin: the octants' mirror planes x = 0 and y = 0 of
        // the unturned frame are the picture's centre lines.
        renderer->setProjection(Projection(-0.5f, -0.5f, 0.5f, 0.5f, 1, 5000, false));
        Matrix camera;
        camera.setTranslation(0, 0, -520);
        renderer->setViewTransform(camera);
    }
    bool covered(const Image& image, int x, int y) const { return (image.pixels[y * width + x] & 0xFFFFFF) != 0; }
};

} // namespace

TEST_F(KaleidoscopeGl, EightMirroredCopiesThatTurnWithTheFrame)
{
    Effect12 kaleidoscope(renderer.get());
    kaleidoscope.init("perolObj1");
    kaleidoscope.advanceTime(0);
    auto draw = [&](const char* name) {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        kaleidoscope.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> start = draw("KaleidoscopeStart");

    // The coverage is mirror-symmetric about both centre lines (a pixel of slack for the
    // rasteriser), textured in more than one colour, and fills a good part of the picture.
    int coveredPixels = 0, asymmetric = 0, coloured = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (!covered(*start, x, y)) continue;
            coveredPixels++;
            auto coveredNear = [&](int cx, int cy) {
                for (int dy = -1; dy <= 1; dy++)
                    for (int dx = -1; dx <= 1; dx++) {
                        int px = std::clamp(cx + dx, 0, width - 1), py = std::clamp(cy + dy, 0, height - 1);
                        if (covered(*start, px, py)) return true;
                    }
                return false;
            };
            asymmetric += !coveredNear(width - 1 - x, y) || !coveredNear(x, height - 1 - y);
            uint32_t p = start->pixels[y * width + x];
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 40;
        }
    }
    EXPECT_GT(coveredPixels, width * height / 20);
    EXPECT_LT(asymmetric, coveredPixels / 100 + 4);
    EXPECT_GT(coloured, coveredPixels / 4);

    kaleidoscope.advanceTime(1.5);
    Ref<Image> later = draw("KaleidoscopeLater");
    int changed = 0;
    for (int i = 0; i < width * height; i++) changed += (start->pixels[i] & 0xFFFFFF) != (later->pixels[i] & 0xFFFFFF);
    EXPECT_GT(changed, width * height / 10);
}

TEST_F(KaleidoscopeGl, CopiesAreCutWhereTheyReachIntoTheNeighbouringOctant)
{
    Effect12 kaleidoscope(renderer.get());
    kaleidoscope.init("perolObj1");
    // fastSin(t) = -1: the object's centre lies on the frame's x = 0 plane.
    kaleidoscope.advanceTime(4.712389);
    auto draw = [&](const char* name) {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        kaleidoscope.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> cut = draw("KaleidoscopeCut");
    // With the clip-plane state held at 0 the copies are drawn whole.
    renderer->setRenderState(RS::clipPlaneEnable, 0);
    renderer->setRenderStateEnabled(RS::clipPlaneEnable, false);
    Ref<Image> whole = draw("KaleidoscopeWhole");
    renderer->setRenderStateEnabled(RS::clipPlaneEnable, true);

    int cutPixels = 0, wholePixels = 0, onlyInCut = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            bool c = covered(*cut, x, y), w = covered(*whole, x, y);
            cutPixels += c;
            wholePixels += w;
            onlyInCut += c && !w;
        }
    }
    EXPECT_GT(cutPixels, 200);
    EXPECT_LT(cutPixels, wholePixels - 50);
    EXPECT_LT(onlyInCut, 10);
}

TEST_F(KaleidoscopeGl, CloseCopyReflectsTheCubePicture)
{
    Effect12 kaleidoscope(renderer.get());
    kaleidoscope.init("perolObj1");
    kaleidoscope.advanceTime(0);
    // In front of the copy of the first octant, which lies at (80, 160, 160) in the world.
    Matrix camera;
    camera.setTranslation(80, 160, -330);
    renderer->setViewTransform(camera);
    renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    kaleidoscope.render(nullptr, passNormal);
    Ref<Image> close = frame("KaleidoscopeClose");
    // Both the orange and the blue of the picture show on the object (untextured it is white).
    int orange = 0, blue = 0, white = 0;
    for (int i = 0; i < width * height; i++) {
        uint32_t p = close->pixels[i];
        int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        orange += r > b + 60 && r > g;
        blue += b > g + 15 && b > r;
        white += r > 230 && g > 230 && b > 230;
    }
    EXPECT_GT(orange, 200);
    EXPECT_GT(blue, 30);
    EXPECT_EQ(white, 0);
}
