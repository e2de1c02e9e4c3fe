// The dimension fog: its third-speed clock, the blobs and the tile they bulge, the 15 x 15
// field drawn twice per tile in passes 1, 4 and 16, its scroll and the states it leaves.

#include <cmath>
#include <cstring>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect21.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/MeshDisplay.h"
#include "render/VertexBuffer.h"
#include "render/VertexFormat.h"

namespace {

constexpr int allPasses[] = {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector};

class DimensionFog : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        picture("dimensionfog_alpha", 16, 16, 0xFF808080);
    }
    // Grid point (column, row) of the tile.
    static int point(int column, int row) { return column + row * 11; }
};

} // namespace

TEST_F(DimensionFog, ClockRunsAtAThirdOfTheFrameTime)
{
    Effect21 fog(gfx.renderer.get());
    fog.init();
    fog.advanceTime(3);
    EXPECT_NEAR(fog.getTime(), 1.0, 1e-12);
    // One second of fog time: the scroll is at 600 and the blobs where time 1 puts them.
    EXPECT_NEAR(fog.getScroll(), 600.0f, 1e-3);
    fog.render(nullptr, passNormal);
    // The blobs move on the table sine, good to about 1e-4 radians.
    EXPECT_NEAR(fog.getBlob(0).x, std::sin(0.5f) * 400 * 0.58823526f, 0.05);
    EXPECT_NEAR(fog.getBlob(2).z, std::cos(1 / (1.35f / 3) + 2 * 6.2831855f / 3) * 400 * 0.58823526f, 0.05);
    EXPECT_NEAR(fog.getBlob(1).phase, 0.25f, 1e-6);

    fog.setEnabled(false);
    fog.advanceTime(3);
    EXPECT_NEAR(fog.getTime(), 1.0, 1e-12);
    fog.setEnabled(true);
    fog.advanceTime(3);
    // 1200 units wrap to 400.
    EXPECT_NEAR(fog.getScroll(), 400.0f, 1e-3);
}

TEST_F(DimensionFog, BlobsBulgeTheTileAndFarPointsStayFlat)
{
    Effect21 fog(gfx.renderer.get());
    fog.init();
    ASSERT_EQ(fog.getBlobCount(), 3);
    Mesh& tile = *fog.getMesh();
    ASSERT_EQ(tile.getNumVertices(), 121);
    ASSERT_EQ(tile.getNumFaces(), 200);
    // At time 0 the blobs lie on a circle of radius 400 x 0.588 about the centre, a third of a
    // turn apart, the first at +z.
    const float radius = 400 * 0.58823526f;
    EXPECT_NEAR(fog.getBlob(0).x, 0, 1e-3);
    EXPECT_NEAR(fog.getBlob(0).z, radius, 1e-3);
    EXPECT_NEAR(fog.getBlob(1).x, radius * std::sin(2.0943952f), 0.05);
    EXPECT_NEAR(fog.getBlob(2).z, radius * std::cos(4.1887903f), 0.05);

    // The corner (-400, -400) is beyond 150 units from every blob: flat, brightness 0.25, u 0.01.
    int corner = point(0, 0);
    EXPECT_FLOAT_EQ(tile.getVertex(corner)->x, -400);
    EXPECT_FLOAT_EQ(tile.getVertex(corner)->z, -400);
    EXPECT_FLOAT_EQ(tile.getVertex(corner)->y, 0);
    EXPECT_FLOAT_EQ(tile.getColor(corner)->r, 0.25f);
    EXPECT_FLOAT_EQ(tile.getColor(corner)->a, 1);
    EXPECT_FLOAT_EQ(tile.getTexCoordSet(0)->get(corner)->u, 0.01f);
    // Flat there, so its smoothed normal is vertical.
    EXPECT_NEAR(std::fabs(tile.getNormal(corner)->y), 1, 1e-5);

    // (0, 240), 4.7 units from the first blob and out of reach of the others: lifted by a third
    // of its share, squared, downwards; so bright it is black.
    int near = point(5, 8);
    EXPECT_FLOAT_EQ(tile.getVertex(near)->z, 240);
    float share = (1 - (240 - radius) / 150) * 70 / 3;
    EXPECT_NEAR(tile.getVertex(near)->y, -10 * share * share, 0.5f);
    EXPECT_FLOAT_EQ(tile.getColor(near)->r, 0);
    EXPECT_NEAR(tile.getTexCoordSet(0)->get(near)->u, share * 0.2f + 0.01f, 1e-3);

    // Cell (row 2, column 3): faces sharing the diagonal from t to t + 12.
    int t = 3 + 2 * 11, f = 2 * (3 + 10 * 2);
    const Face& second = *tile.getFace(f + 1);
    EXPECT_EQ(std::vector<int>(tile.getFace(f)->vertexIndices, tile.getFace(f)->vertexIndices + 3),
              std::vector<int>({t, t + 1, t + 12}));
    EXPECT_EQ(std::vector<int>(second.vertexIndices, second.vertexIndices + 3), std::vector<int>({t + 12, t + 11, t}));
    EXPECT_EQ(std::vector<int>(second.normalIndices, second.normalIndices + 3), std::vector<int>({t + 12, t + 11, t}));
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(DimensionFog, FieldOfTilesUprightAndTurnedInItsPasses)
{
    Effect21 fog(gfx.renderer.get());
    fog.init();
    fog.advanceTime(0.75);  // a quarter second of fog time: scrolled by 150
    for (bool enabled : {true, false}) {
        for (int pass : allPasses) {
            SCOPED_TRACE(testing::Message() << (enabled ? "enabled" : "disabled") << ", pass " << pass);
            fog.setEnabled(enabled);
            gfx.renderer->endScene();
            gfx.renderer->beginScene();
            std::vector<int> before = renderStates();
            size_t first = gfx.device()->draws().size();
            fog.render(nullptr, pass);
            const std::vector<DrawRecord>& draws = gfx.device()->draws();
            bool drawn = enabled && (pass == passNormal || pass == passScreenFilter || pass == passGlow);
            if (!drawn) {
                EXPECT_EQ(draws.size(), first);
                EXPECT_EQ(renderStates(), before);
                continue;
            }
            ASSERT_EQ(draws.size() - first, 450u);
            for (size_t d = first; d < draws.size(); d++) {
                const DrawRecord& draw = draws[d];
                ASSERT_EQ(draw.primitiveCount, 200u);
                EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
                EXPECT_EQ(draw.renderState(RenderState::BlendOp), 1u);    // ADD
                EXPECT_EQ(draw.renderState(RenderState::SrcBlend), 2u);   // ONE
                EXPECT_EQ(draw.renderState(RenderState::DestBlend), 2u);  // ONE
                EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
                EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
                EXPECT_EQ(draw.renderState(RenderState::CullMode), 1u);  // NONE
                EXPECT_TRUE(draw.textures[0] != nullptr);
            }
            // Outer loop along z, inner along x; each tile upright, then turned about x.
            struct Case {
                size_t draw;
                float x, z, turn;
            };
            for (const Case& c : {Case{0, -5600, -5600 + 150, 1}, Case{1, -5600, -5600 + 150, -1},
                                  Case{2, -4800, -5600 + 150, 1}, Case{30, -5600, -4800 + 150, 1},
                                  Case{449, 5600, 5600 + 150, -1}}) {
                SCOPED_TRACE(c.draw);
                const Matrix& world = draws[first + c.draw].state.world;
                EXPECT_NEAR(world.m41, c.x, 0.01);
                EXPECT_NEAR(world.m42, 0, 0.01);
                EXPECT_NEAR(world.m43, c.z, 0.01);
                EXPECT_FLOAT_EQ(world.m11, 1);
                EXPECT_NEAR(world.m22, c.turn, 1e-6);
                EXPECT_NEAR(world.m33, c.turn, 1e-6);
            }
            EXPECT_EQ(gfx.renderer->getRenderState(RS::cullMode), CullMode::ccw);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::blendOp), BlendOperation::add);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
            EXPECT_EQ(gfx.renderer->getDeferred(), 1);
        }
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(DimensionFog, SurfaceReshapedOncePerAdvanceReachesTheDraw)
{
    Effect21 fog(gfx.renderer.get());
    fog.init();
    Mesh& tile = *fog.getMesh();
    const VertexFormat& format = *tile.getDisplay()->getPart(0)->vertexBuffer->getFormat();
    auto drawnHeightOf = [&](int v) {
        const DrawRecord& draw = *gfx.device()->lastDraw();
        const Vector3& at = *tile.getVertex(v);
        for (uint32_t k = draw.minIndex; k < draw.minIndex + draw.numVertices; k++)
            if (draw.vertexFloat(k, format.getPositionOffset()) == at.x &&
                draw.vertexFloat(k, format.getPositionOffset() + 8) == at.z)
                return draw.vertexFloat(k, format.getPositionOffset() + 4);
        ADD_FAILURE() << "vertex " << v << " not drawn";
        return 0.0f;
    };
    const int near = point(5, 8);
    float atStart = tile.getVertex(near)->y;
    fog.render(nullptr, passNormal);
    EXPECT_FLOAT_EQ(drawnHeightOf(near), atStart);

    // Three seconds later the first blob has moved away and the point has risen.
    fog.advanceTime(3);
    EXPECT_FLOAT_EQ(tile.getVertex(near)->y, atStart);
    fog.render(nullptr, passNormal);
    float later = tile.getVertex(near)->y;
    EXPECT_GT(later, atStart + 100);
    EXPECT_FLOAT_EQ(drawnHeightOf(near), later);

    // A second pass of the same frame draws the same surface.
    double time = fog.getTime();
    fog.setTime(time + 5);
    fog.render(nullptr, passGlow);
    EXPECT_FLOAT_EQ(tile.getVertex(near)->y, later);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(DimensionFog, RenderBeforeInitDrawsNothing)
{
    Effect21 fog(gfx.renderer.get());
    std::vector<int> before = renderStates();
    fog.advanceTime(3);
    fog.render(nullptr, passNormal);
    EXPECT_TRUE(gfx.device()->draws().empty());
    EXPECT_EQ(renderStates(), before);
    EXPECT_FALSE(log.quit()) << log.joined();
}
