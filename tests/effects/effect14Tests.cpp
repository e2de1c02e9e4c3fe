// The plasma height field: its tables, when the heights are recomputed, how the pattern
// stands still in the world, and the draw.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect14.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

// Checks a plasma surface: a square grid whose heights and colours come from lookup tables, the
// effect's clock and the position of the eye. The fixture writes the picture, hands out
// initialised fields and reads their heights back as one list. Init leaves the grid flat and
// marked dirty, an advance marks it dirty again, and the next render computes the heights that
// later passes reuse. N is 71, one more than the 70 cells along each side.
constexpr int N = Effect14::verticesPerRow;

class PlasmaField : public QuietDataFolderTest {
protected:
    void SetUp() override
    {
        QuietDataFolderTest::SetUp();
        initMath();
        // Has to be written before field() runs, because init reports a missing picture and asks
        // to quit.
        picture("FARBVERL2", 64, 64, 0xFF3060C0);
    }
    std::unique_ptr<Effect14> field(Vector3 position = Vector3(0, -400, 0))
    {
        auto made = std::make_unique<Effect14>(gfx.renderer.get());
        made->init(position);
        return made;
    }
    void eyeAt(Vector3 eye)
    {
        // The renderer is given the placed camera itself, not its inverse, and render takes the
        // eye's position from it.
        Matrix camera;
        camera.setTranslation(eye);
        gfx.renderer->setViewTransform(camera);
    }
    std::vector<float> heights(const Effect14& f) const
    {
        // Row by row, so sample (i, j) lands at i * N + j; the pattern test indexes the list the
        // same way.
        std::vector<float> all;
        for (int i = 0; i < N; i++)
            for (int j = 0; j < N; j++) all.push_back(f.getHeight(i, j));
        return all;
    }
};

} // namespace

TEST_F(PlasmaField, TablesAndPalette)
{
    // No init is needed here: the constructor already fills the tables.
    Effect14 f(gfx.renderer.get());
    int lowest = 1 << 30, highest = -(1 << 30);
    for (int i = 0; i < Effect14::tableSize; i++) {
        lowest = std::min(lowest, f.sineAt(i));
        highest = std::max(highest, f.sineAt(i));
        if (i > 0) {
            EXPECT_GE(f.slopeAt(i), f.slopeAt(i - 1)) << i;
        }
    }
    // The sine is shifted to stay positive, 2048 + 2047 x sin: a quarter turn (index 1024) gives
    // 4095 and three quarters (index 3072) give 1.
    EXPECT_EQ(lowest, 1);
    EXPECT_EQ(highest, 4095);
    EXPECT_EQ(f.sineAt(0), 2048);
    EXPECT_EQ(f.sineAt(1024), 4095);
    EXPECT_EQ(f.sineAt(3072), 1);
    EXPECT_EQ(f.slopeAt(0), 0);
    // tan(4095 x 0.0003567397) x 4000.
    EXPECT_NEAR(f.slopeAt(4095), 36200, 200);
    // Masked like the lookups: index 4096 is index 0.
    EXPECT_EQ(f.sineAt(4096 + 1024), 4095);
    const Color& half = f.paletteAt(2048);
    EXPECT_FLOAT_EQ(half.r, 0.15f);
    EXPECT_FLOAT_EQ(half.g, 0.4f);
    EXPECT_FLOAT_EQ(half.b, 0.5f);
    EXPECT_FLOAT_EQ(half.a, 1.0f);
}

TEST_F(PlasmaField, InitIsFlatAndBlackAndTheFirstRenderComputesTheHeights)
{
    auto f = field();
    Mesh* mesh = f->getMesh();
    ASSERT_EQ(mesh->getNumVertices(), N * N);
    ASSERT_EQ(mesh->getNumFaces(), 70 * 70 * 2);
    ASSERT_EQ(mesh->getNumColors(), N * N);
    for (int v = 0; v < N * N; v++) {
        ASSERT_EQ(mesh->getVertex(v)->y, 0.0f);
        ASSERT_EQ(mesh->getColor(v)->r + mesh->getColor(v)->g + mesh->getColor(v)->b, 0.0f);
    }
    EXPECT_FLOAT_EQ(mesh->getVertex(0)->x, -2500.0f);
    EXPECT_FLOAT_EQ(mesh->getVertex(N * N - 1)->z, 2500.0f);
    // Init itself sets the flag, so a render with no advance before it still computes the heights.
    EXPECT_TRUE(f->areHeightsDirty());

    eyeAt(Vector3(0, 0, 0));
    f->render(nullptr, passNormal);
    EXPECT_FALSE(f->areHeightsDirty());
    float highest = 0, lowest = 100;
    int lit = 0;
    for (int v = 0; v < N * N; v++) {
        highest = std::max(highest, mesh->getVertex(v)->y);
        lowest = std::min(lowest, mesh->getVertex(v)->y);
        lit += mesh->getColor(v)->b > 0;
    }
    EXPECT_GE(lowest, 0.0f);
    EXPECT_GT(highest, 40.0f);
    EXPECT_LT(highest, 9 * 40.0f);
    EXPECT_GT(lit, N * N / 4);
    // Colours fade out with the distance: the grid's corners are more than half a size away.
    EXPECT_EQ(mesh->getColor(0)->b, 0.0f);
}

TEST_F(PlasmaField, HeightsFollowTheAdvanceNotThePasses)
{
    auto f = field();
    eyeAt(Vector3(0, 0, 0));
    f->advanceTime(0.5);
    f->render(nullptr, passNormal);
    std::vector<float> first = heights(*f);
    // A second pass, even from another eye, draws the same heights.
    eyeAt(Vector3(900, 0, -300));
    // The first render cleared the dirty flag, so this pass does not look at the new eye position
    // at all.
    f->render(nullptr, passGlow);
    EXPECT_EQ(heights(*f), first);
    // Disabled, an advance changes nothing.
    f->setEnabled(false);
    f->advanceTime(0.5);
    f->setEnabled(true);
    EXPECT_FALSE(f->areHeightsDirty());
    EXPECT_DOUBLE_EQ(f->getTime(), 0.5);
    // The eye goes back to where the first heights were computed, so the difference checked below
    // can come from the time alone.
    eyeAt(Vector3(0, 0, 0));
    f->advanceTime(0.25);
    EXPECT_TRUE(f->areHeightsDirty());
    f->render(nullptr, passNormal);
    EXPECT_NE(heights(*f), first);
}

TEST_F(PlasmaField, PatternStandsStillWhileTheEyeMoves)
{
    auto f = field();
    struct Case {
        const char* name;
        Vector3 eye;
        double time;
    };
    // After four weeks the phases overflow 32-bit sums; the lookups wrap.
    for (const Case& c : {Case{"at the origin", Vector3(0, 0, 0), 3.0},
                          Case{"far out", Vector3(-123456, 50, 98765), 3.0},
                          Case{"after four weeks", Vector3(-123456, 50, 98765), 2.5e6}}) {
        SCOPED_TRACE(c.name);
        f->setTime(c.time);
        // Called directly, so the heights are recomputed for the given eye whatever the dirty flag
        // says, and nothing has to be rendered.
        f->updateHeights(c.eye);
        std::vector<float> here = heights(*f);
        // One sample column further in x: column j there is column j + 1 here.
        f->updateHeights(c.eye + Vector3(5000.0f / 71, 0, 0));
        int same = 0, compared = 0;
        for (int i = 0; i < N; i++) {
            for (int j = 0; j + 1 < N; j++) {
                compared++;
                same += f->getHeight(i, j) == here[i * N + j + 1];
            }
        }
        // Truncation may put a few samples one index apart.
        EXPECT_GT(same, compared * 9 / 10);
        // The same in z: row i now lies where row i + 1 was. This also compares 70 x 71 = 4970
        // pairs, so the count from the x direction still holds and at least 4474 must match.
        f->updateHeights(c.eye + Vector3(0, 0, 5000.0f / 71));
        same = 0;
        for (int i = 0; i + 1 < N; i++)
            for (int j = 0; j < N; j++) same += f->getHeight(i, j) == here[(i + 1) * N + j];
        EXPECT_GT(same, compared * 9 / 10);
    }
}

TEST_F(PlasmaField, DrawsUnderTheEyeInItsPasses)
{
    auto f = field(Vector3(10, -400, 20));
    eyeAt(Vector3(300, 77, -50));
    for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
        SCOPED_TRACE(pass);
        size_t drawn = gfx.device()->draws().size();
        // A value the effect does not leave behind: a skipped pass must keep the 0, while a
        // drawing pass must end with 1.
        gfx.renderer->setRenderState(RS::zWriteEnable, 0);
        f->render(nullptr, pass);
        bool draws = pass == passNormal || pass == passGlow;
        ASSERT_EQ(gfx.device()->draws().size() > drawn, draws);
        if (!draws) {
            EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 0);
            continue;
        }
        const DrawRecord& draw = *gfx.device()->lastDraw();
        EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
        EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(draw.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
        EXPECT_EQ(draw.renderState(RenderState::DestBlend), gfxValue(Blend::SrcColor));
        EXPECT_EQ(draw.renderState(RenderState::CullMode), gfxValue(Cull::None));
        EXPECT_TRUE(draw.textures[0] != nullptr);
        // The grid follows the eye in x and z but keeps its own height: 10 + 300 = 310 and 20 - 50
        // = -30, while y stays at -400 although the eye is at 77.
        EXPECT_FLOAT_EQ(draw.state.world.m41, 310.0f);
        EXPECT_FLOAT_EQ(draw.state.world.m42, -400.0f);
        EXPECT_FLOAT_EQ(draw.state.world.m43, -30.0f);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
        EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    }
    size_t drawn = gfx.device()->draws().size();
    f->setEnabled(false);
    f->render(nullptr, passNormal);
    EXPECT_EQ(gfx.device()->draws().size(), drawn);
}

TEST_F(PlasmaField, MissingPictureIsReportedAndTheFieldStillDraws)
{
    // SetUp has already written the picture, so it must go before field() loads it.
    std::filesystem::remove(folder / "textures" / "FARBVERL2.jpg");
    auto f = field();
    EXPECT_TRUE(log.quit());
    EXPECT_TRUE(log.contains("FARBVERL2")) << log.joined();
    f->render(nullptr, passNormal);
    EXPECT_EQ(gfx.device()->draws().size(), 1u);
    // The quit request was expected here, so it is withdrawn before the test ends.
    clearQuit();
}
