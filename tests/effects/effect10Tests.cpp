// The tunnel tube: its cylinder and seam, the scroll along world z, and how it draws.

#include <cmath>
#include <string>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect10.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

// The tube runs from z -5000 to 5000 while v goes from 0 to 9, so one repeat of the texture covers
// 10000 / 9, about 1111.1 units. Moving the tube by that much lines the pattern up with itself.
constexpr float period = 10000.0f / 9.0f;

class TunnelTube : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        picture("tunnel_alpha", 8, 8, 0xFF808080);
    }
};

} // namespace

// Two rings of 15 points give the 30 vertices, and two triangles for each of the 15 sides give the
// 30 faces, which leaves none to close the ends.
TEST_F(TunnelTube, FifteenSidedOpenCylinderWithItsOwnSeamColumn)
{
    Effect10 tube(gfx.renderer.get());
    tube.init();
    Mesh& mesh = *tube.getMesh();
    ASSERT_EQ(mesh.getNumVertices(), 30);
    ASSERT_EQ(mesh.getNumFaces(), 30);
    ASSERT_EQ(mesh.getNumColors(), 1);
    EXPECT_EQ(mesh.colors[0].toARGB(), Color(0.3f, 0.3f, 0.3f, 1).toARGB());
    EXPECT_TRUE(mesh.getMaterial(0)->twoSided);
    for (int v = 0; v < 30; v++) {
        SCOPED_TRACE(v);
        const Vector3& p = mesh.vertices[v];
        EXPECT_NEAR(std::hypot(p.x, p.y), 400, 0.05);
        EXPECT_EQ(p.z, v < 15 ? -5000 : 5000);
        // The angle starts at +y, so vertex 0 lies at (0, 400). Taking v modulo 15 gives both
        // rings the same angles: vertex 15 is straight along z from vertex 0.
        float a = float(v % 15) / 15 * 6.2831855f;
        EXPECT_NEAR(p.x, std::sin(a) * 400, 0.05);
        EXPECT_NEAR(p.y, std::cos(a) * 400, 0.05);
    }

    // The coordinates: 16 columns per ring, u from 0 to 10 around, v 0 and 9 along.
    TexCoordSet& coords = *mesh.getTexCoordSet(0);
    ASSERT_EQ(coords.getCount(), 32);
    EXPECT_FLOAT_EQ(coords.coords[15].u, 10);
    EXPECT_FLOAT_EQ(coords.coords[15].v, 0);
    // Column 3 of the second ring: u = 3 / 15 * 10 = 2. The offset is 16 here, not the 15 used for
    // vertices, because each ring of coordinates has the extra seam column.
    EXPECT_FLOAT_EQ(coords.coords[16 + 3].u, 2);
    EXPECT_FLOAT_EQ(coords.coords[16 + 3].v, 9);

    struct Case {
        int face;
        int vertices[3];
        int coords[3];
    };
    // Side s owns faces 2s and 2s + 1. The second ring starts at vertex 15 but at coordinate 16,
    // so vertex 16 goes with coordinate 17. On side 14, vertex 0 takes coordinate 15 with u = 10;
    // with coordinate 0 the texture would run backwards from u = 9.33 to 0 across that one side.
    const Case cases[] = {
        {0, {0, 1, 16}, {0, 1, 17}},
        {1, {16, 15, 0}, {17, 16, 0}},
        // The last side closes the ring over vertex 0 but reads the seam column.
        {28, {14, 0, 15}, {14, 15, 31}},
        {29, {15, 29, 14}, {31, 30, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(mesh.faces[c.face].vertexIndices[k], c.vertices[k]);
            EXPECT_EQ(mesh.faces[c.face].normalIndices[k], c.vertices[k]);
            EXPECT_EQ(mesh.faces[c.face].colorIndices[k], 0);
            EXPECT_EQ(mesh.getTexFaceSet(0)->texFaces[c.face].indices[k], c.coords[k]);
        }
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(TunnelTube, ScrollShiftsAlongWorldZByTheTravelFraction)
{
    Effect10 tube(gfx.renderer.get());
    tube.init();
    // The clock has to advance before setTravel, which multiplies the factor by the current time;
    // at time 0 every case would give a travel of 0.
    tube.advanceTime(2.0);
    Matrix turned;
    // A quarter turn about x lays the tube's own axis along world y, so a shift along that axis
    // would show up in m42 instead of m43.
    turned.setRotationX(1.5707964f);
    turned.setTranslation(10, 20, 30);
    struct Case {
        const char* name;
        float factor;  // travel = 2 s x factor
        Matrix placement;
        float shift;
    };
    // Only the fraction of the travel counts, taken upwards for negative values: 2 * 1.625 = 3.25
    // leaves 0.25, and 2 * -0.125 = -0.25 becomes 0.75.
    const Case cases[] = {
        {"still", 0, Matrix(), 0},
        {"a quarter period", 0.125f, Matrix(), 0.25f * period},
        // A whole number further gives the same shift.
        {"a quarter period and three", 1.625f, Matrix(), 0.25f * period},
        {"backwards", -0.125f, Matrix(), 0.75f * period},
        // A turned placement still moves along world z, not along its own axis.
        {"turned", 0.25f, turned, 0.5f * period},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tube.setTransform(c.placement);
        tube.setTravel(c.factor);
        EXPECT_FLOAT_EQ(tube.getTravel(), 2 * c.factor);
        std::vector<DrawRecord> draws = drawsOf(tube, passNormal);
        ASSERT_EQ(draws.size(), 1u);
        const Matrix& world = draws[0].state.world;
        Matrix expected = c.placement;
        expected.m43 += c.shift;
        for (int r = 0; r < 4; r++)
            for (int k = 0; k < 4; k++) EXPECT_NEAR(world.get(r, k), expected.get(r, k), 0.05f) << r << "," << k;
    }
}

TEST_F(TunnelTube, BuildsItsDisplayAtTheFirstRenderAndDrawsAdditivelyInItsPasses)
{
    Effect10 tube(gfx.renderer.get());
    size_t mark = gfx.device()->mark();
    // Counts from a mark that stays fixed, so the total after the pass loop covers init and every
    // render together.
    auto buffersMade = [&] {
        int made = 0;
        for (const GfxCall& call : gfx.device()->callsSince(mark)) made += call.name == "createVertexBuffer";
        return made;
    };
    tube.init();
    EXPECT_TRUE(tube.isDisplayDirty());
    EXPECT_TRUE(tube.getMesh()->getDisplay() == nullptr);
    EXPECT_EQ(buffersMade(), 0);

    for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
        SCOPED_TRACE(pass);
        std::vector<DrawRecord> draws = drawsOf(tube, pass);
        bool drawn = pass == passNormal || pass == passReflection || pass == passGlow;
        if (!drawn) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        EXPECT_FALSE(tube.isDisplayDirty());
        ASSERT_EQ(draws.size(), 1u);
        const DrawRecord& d = draws[0];
        // One triangle for each mesh face. With both blend factors at One the tube's colour is
        // added to what is already there, and the coordinates reaching 10 and 9 need wrapping to
        // repeat the texture.
        EXPECT_EQ(d.primitiveCount, 30u);
        EXPECT_EQ(d.renderState(RenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(d.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
        EXPECT_EQ(d.renderState(RenderState::DestBlend), gfxValue(Blend::One));
        EXPECT_EQ(d.renderState(RenderState::ZWriteEnable), 0u);
        EXPECT_EQ(d.renderState(RenderState::Lighting), 0u);
        EXPECT_EQ(d.renderState(RenderState::CullMode), gfxValue(Cull::None));
        EXPECT_EQ(d.stageState(0, StageState::AddressU), gfxValue(Address::Wrap));
        EXPECT_EQ(d.stageState(0, StageState::AddressV), gfxValue(Address::Wrap));
        EXPECT_TRUE(d.textures[0] != nullptr);
        // Nothing is left waiting in the deferred list, and depth writes, blending and deferred
        // drawing are back at the values that later drawing expects.
        EXPECT_EQ(gfx.renderer->getDeferredTriangleCount(), 0);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
        EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    }
    // Built once, not again at every render.
    EXPECT_EQ(buffersMade(), 1);

    // The 5 seconds passed while disabled are dropped, not saved up: after enabling, the clock
    // goes from 0 to 0.5.
    tube.setEnabled(false);
    tube.advanceTime(5.0);
    EXPECT_DOUBLE_EQ(tube.getTime(), 0);
    for (int pass : {passNormal, passReflection, passGlow}) EXPECT_TRUE(drawsOf(tube, pass).empty());
    tube.setEnabled(true);
    tube.advanceTime(0.5);
    EXPECT_DOUBLE_EQ(tube.getTime(), 0.5);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(TunnelTube, RenderBeforeInitDrawsNothing)
{
    Effect10 tube(gfx.renderer.get());
    tube.setTravel(3);
    // Without a mesh the render must also leave deferred drawing switched on, as a completed draw
    // does.
    EXPECT_TRUE(drawsOf(tube, passNormal).empty());
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    EXPECT_FALSE(log.quit()) << log.joined();
}
