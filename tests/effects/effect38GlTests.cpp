// The reflecting water plane on the GL device with the sample show's bump picture: the sky the
// mode draws in the reflection pass colours the water through tint and offset, and a board
// hanging over the water, red over green, shows mirrored below the horizon, green over red.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <algorithm>
#include <memory>

#include "bases/MainPart.h"
#include "bases/PartSTDFunctions.h"
#include "effects/Effect38.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

// In the reflection pass it clears to its sky colour; in every pass it draws the board when
// asked, then forwards the pass to the water.
class SkyMode : public MainPart {
public:
    SkyMode(Renderer* renderer, Effect38* water) : MainPart(renderer), renderer(renderer), water(water)
    {
        setCurrent();
        board = twoColourPanel(renderer, 200);
    }
    void render(Object* caller, int pass) override
    {
        if (pass == passReflection) renderer->clear(3, sky, 0, 1.0f);
        renderer->setRenderState(RS::lighting, 0);
        if (withBoard) {
            renderer->setObjectTransform(Matrix(Vector3(0, 250, 1500)), 0);
            board->renderMeshDisplay();
        }
        water->render(caller, pass);
    }
    void update(double) override {}

    Renderer* renderer;
    Effect38* water;
    Ref<Mesh> board;
    Color sky{0, 0, 0, 1};
    bool withBoard = false;
};

class WaterPlaneGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.2f, -0.15f, 0.2f, 0.15f, 0.25f, 5500, false));
        Matrix camera;
        camera.setLookAtInverse(Vector3(0, 120, 0), Vector3(0, 60, 1500), Vector3(0, 1, 0));
        renderer->setViewTransform(camera);
    }
    void TearDown() override
    {
        currentMode = nullptr;
        SampleGlTest::TearDown();
    }
    Ref<Image> draw(SkyMode& mode, const char* name)
    {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        mode.render(nullptr, passNormal);
        return frame(name);
    }
    // Mean red, green and blue of the bottom quarter of the picture, all water.
    void waterColour(const Image& picture, int rgb[3]) const
    {
        long sum[3] = {};
        int n = 0;
        for (int y = height * 3 / 4; y < height; y++) {
            for (int x = 0; x < width; x++, n++) {
                uint32_t p = rgbAt(picture, x, y);
                for (int c = 0; c < 3; c++) sum[c] += channel(p, 16 - 8 * c);
            }
        }
        for (int c = 0; c < 3; c++) rgb[c] = int(sum[c] / n);
    }
};

} // namespace

TEST_F(WaterPlaneGl, SkyColourShowsOnTheWaterThroughTintAndOffset)
{
    Effect38 water(renderer.get());
    water.init();
    water.advanceTime(0.4);
    SkyMode mode(renderer.get(), &water);
    struct Case {
        const char* name;
        Color sky;
        float tint[3], offset[3];
        int wanted[3];  // 0 dark, 1 lit
    };
    const Case cases[] = {
        {"WaterPlaneBlackSky", Color(0, 0, 0, 1), {1, 1, 1}, {0, 0, 0}, {0, 0, 0}},
        {"WaterPlaneWhiteSky", Color(1, 1, 1, 1), {1, 1, 1}, {0, 0, 0}, {1, 1, 1}},
        {"WaterPlaneRedTint", Color(1, 1, 1, 1), {1, 0, 0}, {0, 0, 0}, {1, 0, 0}},
        {"WaterPlaneBlueOffset", Color(0, 0, 0, 1), {1, 1, 1}, {0, 0, 1}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mode.sky = c.sky;
        for (int i = 0; i < 3; i++) {
            water.tint[i] = c.tint[i];
            water.offset[i] = c.offset[i];
        }
        Ref<Image> picture = draw(mode, c.name);
        int rgb[3];
        waterColour(*picture, rgb);
        for (int i = 0; i < 3; i++) {
            if (c.wanted[i])
                EXPECT_GT(rgb[i], 60) << i;
            else
                EXPECT_LT(rgb[i], 15) << i;
        }
    }
}

TEST_F(WaterPlaneGl, BoardOverTheWaterShowsMirroredBelowTheHorizon)
{
    Effect38 water(renderer.get());
    water.init();
    SkyMode mode(renderer.get(), &water);
    mode.withBoard = true;
    Ref<Image> picture = draw(mode, "WaterPlaneBoard");
    water.setEnabled(false);
    Ref<Image> dry = draw(mode, "WaterPlaneBoardNoWater");

    // The board itself shows the same either way; with the water a second, rippled block
    // appears below it, where there was nothing, the other way up: its green above its red.
    auto reddish = [](uint32_t p) { return channel(p, 16) > channel(p, 8) + 30; };
    auto greenish = [](uint32_t p) { return channel(p, 8) > channel(p, 16) + 30; };
    struct Rows {
        int last = -1, count = 0;
        double mean = 0;
    };
    auto rowsOf = [&](const Image& image, bool (*kind)(uint32_t), int from) {
        Rows rows;
        for (int y = from; y < height; y++) {
            if (!kind(rgbAt(image, width / 2, y))) continue;
            rows.last = y;
            rows.mean += y;
            rows.count++;
        }
        if (rows.count > 0) rows.mean /= rows.count;
        return rows;
    };
    const Rows dryRed = rowsOf(*dry, reddish, 0), dryGreen = rowsOf(*dry, greenish, 0);
    ASSERT_GT(dryRed.count, height / 20);
    ASSERT_GT(dryGreen.count, height / 20);
    EXPECT_LT(dryRed.mean, dryGreen.mean);
    const int boardLast = std::max(dryRed.last, dryGreen.last);
    EXPECT_EQ(rowsOf(*picture, reddish, 0).count - rowsOf(*picture, reddish, boardLast + 1).count, dryRed.count);
    EXPECT_EQ(rowsOf(*picture, greenish, 0).count - rowsOf(*picture, greenish, boardLast + 1).count, dryGreen.count);
    const Rows mirrorRed = rowsOf(*picture, reddish, boardLast + 1);
    const Rows mirrorGreen = rowsOf(*picture, greenish, boardLast + 1);
    EXPECT_GT(mirrorRed.count, dryRed.count / 2);
    EXPECT_GT(mirrorGreen.count, dryGreen.count / 2);
    EXPECT_LT(mirrorGreen.mean, mirrorRed.mean);
    EXPECT_LT(brightness(rgbAt(*picture, width / 2, height - 1)), 100);
}
