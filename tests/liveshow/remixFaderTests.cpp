// The grid warp fader on the recording device: the grid it draws, the pull and darkening of
// the attractors, the black end of the fade, the unknown mode, the passes, and the states.

#include "liveshow/RemixFader.h"
#include "liveshowTestSupport.h"

namespace {

class GridFader : public RecordingFilterTest {
protected:
    void SetUp() override
    {
        RecordingFilterTest::SetUp();
        if (HasFatalFailure()) return;
        fader = std::make_unique<RemixFader>(gfx.renderer.get());
        fader->init();
        source = target(64);
        fader->setSource(source);
    }
    void TearDown() override
    {
        fader.reset();
        source = Ref<RenderTarget>();
        RecordingFilterTest::TearDown();
    }
    // The last draw's vertex of grid row i and column j: position, colour word, u, v.
    struct GridVertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };
    GridVertex vertex(int i, int j) const
    {
        const DrawRecord& draw = draws().back();
        uint32_t index = draw.minIndex + uint32_t(j + i * 51);
        GridVertex out{draw.vertexFloat(index, 0), draw.vertexFloat(index, 4), draw.vertexFloat(index, 8), 0,
                       draw.vertexFloat(index, 16), draw.vertexFloat(index, 20)};
        std::memcpy(&out.colour, draw.vertex(index) + 12, 4);
        return out;
    }
    std::unique_ptr<RemixFader> fader;
    Ref<RenderTarget> source;
};

} // namespace

TEST_F(GridFader, ShowsTheSourceUndistortedOnTheFullScreenGridAtFadeZero)
{
    fader->setFade(0);
    fader->render(nullptr, passNormal);

    ASSERT_EQ(draws().size(), 1u);
    const DrawRecord& draw = draws()[0];
    ASSERT_EQ(draw.stride, 24u);
    EXPECT_EQ(draw.numVertices, 2601u);
    EXPECT_EQ(draw.primitiveCount, 5000u);
    EXPECT_EQ(draw.textures[0], textureOf(source.get()));
    EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(draw.renderState(RenderState::ZFunc), gfxValue(Cmp::Always));
    EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
    EXPECT_EQ(draw.stageState(0, StageState::AddressU), gfxValue(Address::Wrap));
    EXPECT_TRUE(draw.state.world.equals(camera));

    struct Case {
        int i, j;
        float x, y, u, v;
    };
    const Case cases[] = {{0, 0, -0.5f, 0.5f, 0, 0}, {50, 50, 0.5f, -0.5f, 1, 1}, {25, 10, -0.3f, 0, 0.2f, 0.5f}};
    for (const Case& c : cases) {
        GridVertex g = vertex(c.i, c.j);
        EXPECT_NEAR(g.x, c.x, 1e-6) << c.i << "," << c.j;
        EXPECT_NEAR(g.y, c.y, 1e-6) << c.i << "," << c.j;
        EXPECT_FLOAT_EQ(g.z, 50);
        EXPECT_NEAR(g.u, c.u, 1e-6) << c.i << "," << c.j;
        EXPECT_NEAR(g.v, c.v, 1e-6) << c.i << "," << c.j;
        EXPECT_EQ(g.colour, 0xFFFFFFFFu);
    }
    expectRestored();
}

TEST_F(GridFader, AttractorsPullTheCoordinatesAndDarkenTheVerticesNearThem)
{
    // At time 0 attractor 0 stands at (0.25, 0.25), the others far from the vertex at
    // (0.24, 0.26) (row 12, column 37): with a weak fade its pull dominates there.
    fader->setFade(0.01f);
    fader->render(nullptr, passNormal);
    const Array<Attractor>& attractors = fader->getAttractors();
    ASSERT_EQ(attractors.getCount(), 10);
    EXPECT_NEAR(attractors[0].x, 0.25f, 1e-3);
    EXPECT_NEAR(attractors[0].y, 0.25f, 1e-3);
    EXPECT_FLOAT_EQ(attractors[3].strength, 0.2f);

    GridVertex near = vertex(12, 37);
    EXPECT_NEAR(near.x, 0.24f, 1e-6);
    // Shifted by about 0.707 in u towards the attractor (past 1, where it wraps) and in v away
    // from it on the picture; shade 0.
    EXPECT_NEAR(near.u, 0.74f + 0.707f, 0.02f);
    EXPECT_NEAR(near.v, 0.24f - 0.707f, 0.02f);
    EXPECT_EQ(near.colour & 0xFFFFFF, 0u);
    // A corner far from every attractor hardly moves and stays light.
    GridVertex corner = vertex(50, 0);
    EXPECT_NEAR(corner.u, 0, 0.05f);
    EXPECT_NEAR(corner.v, 1, 0.05f);
    EXPECT_GT(corner.colour & 0xFF, 0xF0u);
}

TEST_F(GridFader, GoesToBlackFromNineTenthsOfTheFade)
{
    struct Case {
        float fade;
        uint32_t maxShade;
    };
    // Also a fade beyond the range: the shade stays within the colour word.
    const Case cases[] = {{0.95f, 0x80}, {1, 0}, {1.5f, 0}};
    for (const Case& c : cases) {
        fader->setFade(c.fade);
        fader->render(nullptr, passNormal);
        for (int i = 0; i <= 50; i += 5)
            for (int j = 0; j <= 50; j += 5) {
                uint32_t word = vertex(i, j).colour;
                ASSERT_EQ(word >> 24, 0xFFu) << c.fade;
                ASSERT_LE(word & 0xFF, c.maxShade) << c.fade << " " << i << "," << j;
                ASSERT_EQ((word >> 8) & 0xFF, word & 0xFF);
                ASSERT_EQ((word >> 16) & 0xFF, word & 0xFF);
            }
    }
}

TEST_F(GridFader, ReportsAnUnknownModeAndDrawsTheGridAsItWas)
{
    fader->setFade(0);
    fader->render(nullptr, passNormal);
    fader->setMode(1);
    fader->setFade(1);
    // The show player sets the mode before every frame: the report comes once.
    for (int frame = 0; frame < 5; ++frame) fader->render(nullptr, passNormal);
    EXPECT_EQ(log.count("RemixFader::render - unknown mode"), 1) << log.joined();
    EXPECT_TRUE(log.quit());
    ASSERT_EQ(draws().size(), 6u);
    EXPECT_EQ(vertex(25, 25).colour, 0xFFFFFFFFu);
    clearQuit();
}

TEST_F(GridFader, DrawsOnlyWhileEnabledInTheNormalAndGlowPassesAndStopsItsClockWhenOff)
{
    struct Case {
        int pass;
        bool draws;
    };
    const Case cases[] = {{passNormal, true},      {passGlow, true},   {passReflection, false},
                          {passScreenFilter, false}, {passMirror, false}, {passProjector, false}};
    for (const Case& c : cases) {
        size_t first = draws().size();
        fader->render(nullptr, c.pass);
        EXPECT_EQ(draws().size() - first, c.draws ? 1u : 0u) << c.pass;
    }
    fader->advanceTime(2);
    fader->setEnabled(false);
    fader->advanceTime(3);
    fader->render(nullptr, passNormal);
    EXPECT_EQ(draws().size(), 2u);
    EXPECT_DOUBLE_EQ(fader->getTime(), 2);
}
