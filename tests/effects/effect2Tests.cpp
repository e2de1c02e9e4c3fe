// The wobbling screen picture: its grid, the wobble of its coordinates, the dark tint that
// hides it, and how it draws over the whole picture.

#include <cmath>
#include <cstring>
#include <string>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect2.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/MeshDisplay.h"
#include "render/VertexBuffer.h"
#include "render/VertexFormat.h"

namespace {

// Writes a small mid-grey picture under the name that the tests pass to init, so that each test
// builds its own Effect2 on the recording device. The tests move the clock with advanceTime, read
// the grid through coordAt and look at the recorded draws.
class WobblingPicture : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        picture("farbverl1", 8, 8, 0xFF808080);
    }
    // The points are stored row by row, 61 to a row although there are only 60 cells: row 3,
    // column 7 is entry 7 + 61 * 3 = 190.
    static const TexCoord& coordAt(Effect2& effect, int row, int column)
    {
        return effect.getMesh()->getTexCoordSet(0)->coords[column + 61 * row];
    }
};

// The wobble of one grid point written out in double precision: row i, column j, time s.
void expectedWobble(int i, int j, double s, double& u, double& v)
{
    // For row 3, column 7 at time 1 this gives c = 0.2, b = 0.15 and e = 0.35. The row must go
    // into b and the column into e, as the two have different factors in the sums below.
    double c = s * 0.2, b = i * 0.05, e = j * 0.05, a = std::sin(s);
    double f = std::sin(4 * e + 9 * c + 7 * b);
    double m = std::sin(f + 2 * c + 3 * e + 5 * b);
    double t = std::sin(8 * c + 7 * e + 5 * b);
    double w = std::sin(t + 3 * c + 2 * b + 7 * e);
    double A = std::cos(std::cos(9 * (e + c) + 3 * b) + 3 * c + 2 * b + 7 * e);
    double B = std::cos(std::cos(6 * c + 7 * e + 5 * b) + 2 * c + 3 * e + 5 * b);
    // The plain coordinate plus two waves, each between -1 and 1, scaled by the sine of the time.
    // The shift is therefore at most 2 either way and vanishes at times 0 and pi.
    u = j / 60.0 * 0.3 + (w + m) * a;
    v = i / 60.0 * 0.3 + (A + B) * a;
}

} // namespace

TEST_F(WobblingPicture, GridCoversTheScreenWithPlainCoordinatesAtFirst)
{
    Effect2 effect(gfx.renderer.get());
    effect.init("farbverl1");
    Mesh& mesh = *effect.getMesh();
    // 61 points a side enclose 60 x 60 cells of two triangles each, hence 7200 faces.
    ASSERT_EQ(mesh.getNumVertices(), 61 * 61);
    ASSERT_EQ(mesh.getNumFaces(), 7200);
    // One colour entry serves the whole grid, so the tint is a single value and not one per
    // vertex.
    ASSERT_EQ(mesh.getNumColors(), 1);
    EXPECT_EQ(mesh.colors[0].toARGB(), Color(0.3f, 0.4f, 1.0f, 1.0f).toARGB());
    struct Case {
        int row, column;
        float x, y, u, v;
    };
    // Row 0 is the top edge: y falls with the row while v grows with it. Row 3, column 7 lies at x
    // = -0.3833, y = 0.45 and has u = 0.035, v = 0.015.
    const Case cases[] = {
        {0, 0, -0.5f, 0.5f, 0, 0},
        {0, 60, 0.5f, 0.5f, 0.3f, 0},
        {60, 0, -0.5f, -0.5f, 0, 0.3f},
        {3, 7, 7 / 60.0f - 0.5f, 0.5f - 3 / 60.0f, 7 / 60.0f * 0.3f, 3 / 60.0f * 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        const Vector3& p = mesh.vertices[c.column + 61 * c.row];
        EXPECT_NEAR(p.x, c.x, 1e-6);
        EXPECT_NEAR(p.y, c.y, 1e-6);
        EXPECT_EQ(p.z, 50);
        EXPECT_NEAR(coordAt(effect, c.row, c.column).u, c.u, 1e-6);
        EXPECT_NEAR(coordAt(effect, c.row, c.column).v, c.v, 1e-6);
    }
    // Cell (row 2, column 5): its top left corner, the one to its right, the two below.
    const int b = 5 + 61 * 2;
    // With b = 127 the triangles are 127, 128, 189 and 189, 188, 127. They share the diagonal and
    // run in the same direction, so both face the same way.
    const int faces[2][3] = {{b, b + 1, b + 62}, {b + 62, b + 61, b}};
    for (int f = 0; f < 2; f++)
        for (int k = 0; k < 3; k++) {
            // Faces are counted by cells, 60 to a row, unlike the points: this cell owns faces 250
            // and 251.
            EXPECT_EQ(mesh.faces[2 * (5 + 60 * 2) + f].vertexIndices[k], faces[f][k]);
            // Texture faces use the same indices as the vertices, so moving one coordinate moves
            // it for every triangle that meets at that point.
            EXPECT_EQ(mesh.getTexFaceSet(0)->texFaces[2 * (5 + 60 * 2) + f].indices[k], faces[f][k]);
        }
    EXPECT_TRUE(mesh.getDisplay() != nullptr);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(WobblingPicture, CoordinatesWobbleWithTheTimeAndSettleWhereItsSineIsZero)
{
    Effect2 effect(gfx.renderer.get());
    effect.init("farbverl1");
    effect.advanceTime(1.0);
    // The pairs 3,7 and 7,3 would expose swapped rows and columns. The others are the last corner
    // and a point on the top edge, where the row's terms are zero.
    for (auto [row, column] : {std::pair{3, 7}, std::pair{7, 3}, std::pair{60, 60}, std::pair{0, 41}}) {
        SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
        double u, v;
        expectedWobble(row, column, 1.0, u, v);
        // The reference is worked out in double precision and the effect stores floats, so the two
        // agree only within a tolerance.
        EXPECT_NEAR(coordAt(effect, row, column).u, u, 2e-3);
        EXPECT_NEAR(coordAt(effect, row, column).v, v, 2e-3);
    }
    // Moving the coordinates only marks the display as outdated; the drawing test below shows the
    // mark gone after a drawn pass.
    EXPECT_TRUE(effect.isDisplayDirty());

    // At time pi the amplitude is zero (to the table's resolution): the plain coordinates again.
    effect.advanceTime(3.14159265358979 - 1.0);
    // advanceTime adds to the clock, so the two steps together make pi.
    for (auto [row, column] : {std::pair{3, 7}, std::pair{60, 60}}) {
        EXPECT_NEAR(coordAt(effect, row, column).u, column / 60.0 * 0.3, 5e-4);
        EXPECT_NEAR(coordAt(effect, row, column).v, row / 60.0 * 0.3, 5e-4);
    }
}

TEST_F(WobblingPicture, DarkTintHidesItAndFreezesTheWobble)
{
    struct Case {
        const char* name;
        Color tint;
        bool visible;
    };
    // The picture is hidden only when red, green and blue are all below 0.02; exactly 0.02 in one
    // of them is enough to show it. Alpha has no say: opaque black is hidden, green with alpha 0
    // is visible.
    const Case cases[] = {
        {"all below 0.02", Color(0.01f, 0.01f, 0.01f, 1), false},
        {"black, opaque", Color(0, 0, 0, 1), false},
        {"blue just below", Color(0, 0, 0.019f, 1), false},
        {"red at 0.02", Color(0.02f, 0, 0, 1), true},
        {"green only", Color(0, 0.5f, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new effect for each row starts from plain coordinates, so a shift left by an earlier
        // row cannot be taken for movement.
        Effect2 effect(gfx.renderer.get());
        effect.init("farbverl1");
        effect.setColor(c.tint);
        effect.advanceTime(1.0);
        // The clock runs on under a dark tint, even though the coordinates stay where they are.
        EXPECT_DOUBLE_EQ(effect.getTime(), 1.0);
        bool moved = std::fabs(coordAt(effect, 3, 7).u - 7 / 60.0f * 0.3f) > 1e-3f;
        EXPECT_EQ(moved, c.visible);
        EXPECT_EQ(drawsOf(effect, passNormal).empty(), !c.visible);
    }
}

TEST_F(WobblingPicture, DrawsOverTheWholePictureInItsPassesAndPutsTheFrameBack)
{
    Effect2 effect(gfx.renderer.get());
    effect.init("farbverl1");
    Matrix camera;
    camera.setRotationY(0.5f);
    camera.setTranslation(3, 4, -5);
    gfx.renderer->setViewTransform(camera);
    const Projection frame(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false);
    gfx.renderer->setProjection(frame);
    effect.setColor(Color(1, 0, 0, 1));
    effect.advanceTime(1.0);

    for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
        SCOPED_TRACE(pass);
        // A value that the effect does not leave behind itself: a skipped pass must keep it, a
        // drawn pass ends with lessEqual.
        gfx.renderer->setRenderState(RS::zFunc, Compare::always);
        std::vector<DrawRecord> draws = drawsOf(effect, pass);
        bool drawn = pass == passNormal || pass == passGlow;
        if (!drawn) {
            EXPECT_TRUE(draws.empty());
            EXPECT_EQ(gfx.renderer->getRenderState(RS::zFunc), Compare::always);
            continue;
        }
        ASSERT_FALSE(draws.empty());
        // The grid may be split over several draws, so only the sum of their triangles is fixed.
        uint32_t triangles = 0;
        for (const DrawRecord& d : draws) {
            triangles += d.primitiveCount;
            // Camera space under the orthographic projection from -1 to 1.
            for (int r = 0; r < 4; r++)
                for (int k = 0; k < 4; k++) EXPECT_NEAR(d.state.world.get(r, k), camera.get(r, k), 1e-5);
            // The grid ends at 0.5, and 0.5 * 2.003 = 1.0015 lies just beyond the clip edge at 1,
            // so no border of the screen stays uncovered.
            EXPECT_NEAR(d.state.projection.m11, 2.003f, 1e-4);
            EXPECT_NEAR(d.state.projection.m22, 2.003f, 1e-4);
            EXPECT_EQ(d.state.projection.m44, 1.0f);
            EXPECT_EQ(d.renderState(RenderState::AlphaBlendEnable), 1u);
            EXPECT_EQ(d.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
            EXPECT_EQ(d.renderState(RenderState::DestBlend), gfxValue(Blend::One));
            EXPECT_EQ(d.renderState(RenderState::ZWriteEnable), 0u);
            EXPECT_EQ(d.stageState(0, StageState::AddressU), gfxValue(Address::Wrap));
            EXPECT_EQ(d.stageState(0, StageState::AddressV), gfxValue(Address::Wrap));
            EXPECT_TRUE(d.textures[0] != nullptr);
        }
        EXPECT_EQ(triangles, 7200u);
        Projection after = gfx.renderer->getProjection();
        EXPECT_EQ(after.left, frame.left);
        EXPECT_EQ(after.top, frame.top);
        EXPECT_EQ(after.farZ, frame.farZ);
        EXPECT_FALSE(after.orthographic);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zFunc), Compare::lessEqual);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
        // Deferred mode is on again but nothing is queued: the picture was drawn at once, within
        // render.
        EXPECT_EQ(gfx.renderer->getDeferred(), 1);
        EXPECT_EQ(gfx.renderer->getDeferredTriangleCount(), 0);
        EXPECT_FALSE(effect.isDisplayDirty());
    }

    // The tint and the wobbled coordinates reached the device vertices.
    const VertexFormat& format = *effect.getMesh()->getDisplay()->parts[0]->vertexBuffer->getFormat();
    std::vector<DrawRecord> draws = drawsOf(effect, passNormal);
    const DrawRecord& d = draws[0];
    const TexCoord& wobbled = coordAt(effect, 3, 7);
    bool found = false;
    // Device vertices need not be in grid order, so the point at row 3, column 7 is looked up by
    // its position, and found guards against the search matching nothing.
    for (uint32_t v = d.minIndex; v < d.minIndex + d.numVertices; v++) {
        uint32_t colour;
        std::memcpy(&colour, d.vertex(v) + format.getDiffuseOffset(), 4);
        ASSERT_EQ(colour, Color(1, 0, 0, 1).toARGB());
        if (std::fabs(d.vertexFloat(v, format.getPositionOffset()) - (7 / 60.0f - 0.5f)) < 1e-6f &&
            std::fabs(d.vertexFloat(v, format.getPositionOffset() + 4) - (0.5f - 3 / 60.0f)) < 1e-6f) {
            found = true;
            // Compared exactly, because the coordinates should be copied to the device and not
            // computed again.
            EXPECT_EQ(d.vertexFloat(v, format.getTexCoordOffset(0)), wobbled.u);
            EXPECT_EQ(d.vertexFloat(v, format.getTexCoordOffset(0) + 4), wobbled.v);
        }
    }
    EXPECT_TRUE(found);

    // Unlike a dark tint, disabling also stops the clock: it stays at 1.0.
    effect.setEnabled(false);
    effect.advanceTime(2.0);
    EXPECT_DOUBLE_EQ(effect.getTime(), 1.0);
    EXPECT_TRUE(drawsOf(effect, passNormal).empty());
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(WobblingPicture, UsedBeforeInitItDoesNothing)
{
    // Without init there is neither grid nor picture, so each of these calls has to cope with
    // their absence.
    Effect2 effect(gfx.renderer.get());
    effect.setColor(Color(1, 1, 1, 1));
    effect.advanceTime(1.0);
    EXPECT_TRUE(drawsOf(effect, passNormal).empty());
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    EXPECT_FALSE(log.quit()) << log.joined();
}
