// The ripple water: its fixed-step clock, the wave step and the drops, and the draw.

#include <cmath>
#include <memory>
#include <vector>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect15.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

constexpr int W = Effect15::simulationWidth;
constexpr int H = Effect15::simulationHeight;

class RippleWater : public QuietDataFolderTest {
protected:
    void SetUp() override
    {
        QuietDataFolderTest::SetUp();
        picture("chrome1", 64, 64, 0xFF8090A0);
        seedRandom(7);
    }
    std::unique_ptr<Effect15> water(Vector3 position = Vector3())
    {
        auto made = std::make_unique<Effect15>(gfx.renderer.get());
        made->init(position);
        return made;
    }

    static float sum(Effect15& w, int which)
    {
        float total = 0;
        for (int i = 0; i < W * H; i++) total += std::fabs(w.buffer(which)[i]);
        return total;
    }
};

} // namespace

TEST_F(RippleWater, StepsAtSixtyPerSecondKeepingShortFramesAndDroppingTheRest)
{
    struct Case {
        const char* name;
        std::vector<double> frames;
        int steps;
        double lastStep;
    };
    const Case cases[] = {
        {"a short frame waits", {0.01}, 0, 0.0},
        {"short frames add up", {0.01, 0.01}, 1, 0.02},
        {"exactly one step is not yet more than one", {0.016666668}, 0, 0.0},
        {"a tenth runs five and drops the rest", {0.1}, 5, 0.1},
        {"the rest of a long frame is not carried", {0.1, 0.01}, 5, 0.1},
        {"one second", {1.0}, 59, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = water();
        for (double frame : c.frames) w->advanceTime(frame);
        EXPECT_EQ(w->getStepCounter(), c.steps);
        EXPECT_NEAR(w->getLastStepTime(), c.lastStep, 1e-12);
    }
}

TEST_F(RippleWater, DisabledItNeitherStepsNorMovesAndContinuesAfterwards)
{
    auto w = water();
    w->advanceTime(0.1);
    ASSERT_EQ(w->getStepCounter(), 5);
    w->setEnabled(false);
    w->advanceTime(5.0);
    EXPECT_EQ(w->getStepCounter(), 5);
    EXPECT_DOUBLE_EQ(w->getTime(), 0.1);
    w->setEnabled(true);
    w->advanceTime(0.05);
    EXPECT_EQ(w->getStepCounter(), 7);
}

// Each water keeps its own step clock: with one clock for all, every step of one instance
// moved the other's reference, and one started later never stepped.
TEST_F(RippleWater, TwoInstancesStepIndependently)
{
    auto first = water();
    for (int i = 0; i < 10; i++) first->advanceTime(0.1);
    auto second = water();
    for (int i = 0; i < 3; i++) {
        first->advanceTime(0.1);
        second->advanceTime(0.1);
    }
    EXPECT_EQ(first->getStepCounter(), 65);
    EXPECT_EQ(second->getStepCounter(), 15);
}

// The owner may set the clock back (the script's setEffectTime): the water goes on from there
// instead of waiting until the clock passes the time of its last step again.
TEST_F(RippleWater, ClockSetBackGoesOnFromTheNewTime)
{
    auto w = water();
    w->advanceTime(2.0);
    int before = w->getStepCounter();
    w->setTime(0.5);
    w->advanceTime(0.01);
    EXPECT_EQ(w->getStepCounter(), before);
    w->advanceTime(0.04);
    EXPECT_EQ(w->getStepCounter(), before + 2);
    EXPECT_NEAR(w->getLastStepTime(), 0.55, 1e-12);
}

TEST_F(RippleWater, WaveStepSpreadsDampsAndKeepsTheBordersAtZero)
{
    auto w = water();
    ASSERT_EQ(w->newest(), 0);
    float* now = w->buffer(0);
    float* before = w->buffer(1);
    now[50 * W + 60] = 1;
    before[50 * W + 60] = 0.25f;
    // Left-overs on the borders of the buffer the step writes.
    before[0 * W + 10] = before[(H - 1) * W + 10] = before[20 * W] = before[20 * W + W - 1] = 3;
    now[1 * W + 30] = 2;  // an inner cell next to the top border

    w->simulationStep();
    EXPECT_EQ(w->newest(), 1);
    const float* result = w->buffer(1);
    for (int at : {49 * W + 60, 51 * W + 60, 50 * W + 59, 50 * W + 61}) EXPECT_FLOAT_EQ(result[at], 0.495f);
    EXPECT_FLOAT_EQ(result[50 * W + 60], -0.2475f);
    EXPECT_FLOAT_EQ(result[2 * W + 30], 0.99f);
    for (int x = 0; x < W; x++) {
        EXPECT_EQ(result[x], 0.0f);
        EXPECT_EQ(result[(H - 1) * W + x], 0.0f);
    }
    for (int y = 0; y < H; y++) {
        EXPECT_EQ(result[y * W], 0.0f);
        EXPECT_EQ(result[y * W + W - 1], 0.0f);
    }
    // The next step reads what this one wrote and writes the other buffer.
    w->simulationStep();
    EXPECT_EQ(w->newest(), 0);
    EXPECT_GT(std::fabs(w->buffer(0)[50 * W + 60]), 0.0f);
}

TEST_F(RippleWater, DropsFallIntoTheNextStepsBufferAndStayInside)
{
    const Vector3 position(1000, 5, -2000);
    struct Case {
        const char* name;
        Vector3 offset;
        int cellsMin, cellsMax;
    };
    const Case cases[] = {
        // Radius 25 units is 5 cells: about pi x 25 cells.
        {"in the middle", Vector3(0, 0, 0), 70, 90},
        {"over a corner", Vector3(-500, 0, -500), 15, 25},
        // The surface's far corner is cell 200: the box is cut at the simulation's last cell.
        {"over the far corner", Vector3(500, 0, 500), 50, 65},
        {"far outside", Vector3(20000, 0, -30000), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = water(position);
        w->drop(position + c.offset, 25);
        int grown = 0;
        for (int i = 0; i < W * H; i++) {
            EXPECT_EQ(w->buffer(0)[i], 0.0f);
            if (w->buffer(1)[i] != 0) {
                EXPECT_FLOAT_EQ(w->buffer(1)[i], 0.5f);
                grown++;
            }
        }
        EXPECT_GE(grown, c.cellsMin);
        EXPECT_LE(grown, c.cellsMax);
    }
    // The middle drop is centred on cell (100, 100) of the simulation.
    auto w = water(position);
    w->drop(position, 25);
    EXPECT_EQ(w->buffer(1)[100 * W + 100], 0.5f);
    EXPECT_EQ(w->buffer(1)[100 * W + 106], 0.0f);
    EXPECT_EQ(w->buffer(1)[94 * W + 100], 0.0f);
}

TEST_F(RippleWater, DrawsInItsPassesWithTheNewestHeights)
{
    auto w = water();
    Matrix placed(Vector3(3, -40, 7));
    w->setTransform(placed);
    // Simulation cell (row 8, column 12) is grid vertex (row 2, column 3).
    w->buffer(0)[8 * W + 12] = 0.5f;
    w->simulationStep();
    w->buffer(1)[8 * W + 12] = 0.25f;
    for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
        SCOPED_TRACE(pass);
        size_t drawn = gfx.device()->draws().size();
        gfx.renderer->setRenderState(RS::alphaBlendEnable, 1);
        w->render(nullptr, pass);
        bool draws = pass == passNormal || pass == passReflection || pass == passGlow;
        ASSERT_EQ(gfx.device()->draws().size() > drawn, draws);
        if (!draws) continue;
        const DrawRecord& draw = *gfx.device()->lastDraw();
        EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
        EXPECT_EQ(draw.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
        EXPECT_EQ(draw.renderState(RenderState::DestBlend), gfxValue(Blend::One));
        EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 1u);
        EXPECT_TRUE(draw.textures[0] != nullptr);
        EXPECT_FLOAT_EQ(draw.state.world.m42, -40.0f);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
        EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    }
    EXPECT_EQ(gfx.device()->draws().back().primitiveCount, 5000u);
    Vector3 raised = *w->getMesh()->getVertex(3 + 51 * 2);
    EXPECT_FLOAT_EQ(raised.y, 10.0f);
    EXPECT_FLOAT_EQ(raised.x, 3 * 20.0f - 500);
    EXPECT_FLOAT_EQ(raised.z, 2 * 20.0f - 500);

    // Disabled, no pass draws.
    w->setEnabled(false);
    size_t drawn = gfx.device()->draws().size();
    for (int pass : {passNormal, passReflection, passGlow}) w->render(nullptr, pass);
    EXPECT_EQ(gfx.device()->draws().size(), drawn);
}

TEST_F(RippleWater, MissingPictureIsReportedAndTheWaterStillDraws)
{
    std::filesystem::remove(folder / "textures" / "chrome1.jpg");
    auto w = water();
    EXPECT_TRUE(log.quit());
    EXPECT_TRUE(log.contains("chrome1")) << log.joined();
    w->advanceTime(0.1);
    w->render(nullptr, passNormal);
    EXPECT_EQ(gfx.device()->draws().size(), 1u);
    clearQuit();
}
