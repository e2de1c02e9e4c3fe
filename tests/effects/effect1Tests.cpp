// The lattice flight: its planes, its flight and turn, and how it draws in each pass.

#include <algorithm>
#include <cmath>
#include <string>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect1.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

// Runs Effect1 on a recording renderer and reads back its mesh, flight state and draw records.
// Calling init() builds the mesh, advanceTime() moves clock, turn and position while the effect is
// enabled, and render() draws the one mesh three times under different world matrices. The fixture
// sets up the math and the texture picture first, because init() is where a missing picture gets
// logged. Each test makes its own effect, so some can look at it before init().
class LatticeFlight : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        picture("pattern_alpha", 8, 8, 0xFF808080);
    }
};

} // namespace

TEST_F(LatticeFlight, TwentyPlanesSpanTheLatticeCells)
{
    Effect1 lattice(gfx.renderer.get());
    lattice.init();
    Mesh& mesh = *lattice.getMesh();
    // Twenty planes of four corners and two triangles: 20 * 4 = 80 vertices and 20 * 2 = 40 faces.
    ASSERT_EQ(mesh.getNumVertices(), 80);
    ASSERT_EQ(mesh.getNumFaces(), 40);
    ASSERT_EQ(mesh.getNumColors(), 1);
    // One dim colour serves every corner. The planes are added up, and twelve layers of 0.08 come
    // to 0.96, still below full white.
    EXPECT_EQ(mesh.colors[0].toARGB(), Color(0.08f, 0.08f, 0.08f, 1).toARGB());
    ASSERT_EQ(mesh.getTexCoordSet(0)->getCount(), 80);

    float low = 1e9f, high = -1e9f;
    for (int p = 0; p < 20; p++) {
        SCOPED_TRACE(p);
        // Planes lie 100 apart: p = 0 gives -1000, p = 10 gives 0 and p = 19 gives 900.
        const float z = float(p - 10) * 100;
        const float corners[4][2] = {{-1000, 1000}, {1000, 1000}, {1000, -1000}, {-1000, -1000}};
        // 50 repeats over 2000 units make one repeat every 40, so a shift of 200 covers five whole
        // repeats and two plane distances.
        const float uv[4][2] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
        for (int k = 0; k < 4; k++) {
            const Vector3& v = mesh.vertices[4 * p + k];
            EXPECT_EQ(v.x, corners[k][0]);
            EXPECT_EQ(v.y, corners[k][1]);
            EXPECT_EQ(v.z, z);
            const TexCoord& t = mesh.getTexCoordSet(0)->coords[4 * p + k];
            EXPECT_EQ(t.u, uv[k][0]);
            EXPECT_EQ(t.v, uv[k][1]);
            low = std::min(low, v.z);
            high = std::max(high, v.z);
        }
        // Both triangles share the diagonal from corner 0 to corner 2. Texture indices equal
        // vertex indices because each corner has its own coordinate, while the colour index stays
        // 0.
        const int faces[2][3] = {{0, 1, 2}, {2, 3, 0}};
        for (int f = 0; f < 2; f++) {
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(mesh.faces[2 * p + f].vertexIndices[k], 4 * p + faces[f][k]);
                EXPECT_EQ(mesh.getTexFaceSet(0)->texFaces[2 * p + f].indices[k], 4 * p + faces[f][k]);
                EXPECT_EQ(mesh.faces[2 * p + f].colorIndices[k], 0);
            }
        }
    }
    EXPECT_EQ(low, -1000);
    EXPECT_EQ(high, 900);
    EXPECT_TRUE(mesh.getDisplay() != nullptr);
    EXPECT_TRUE(lattice.getTexture() != nullptr);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(LatticeFlight, FliesAgainstTheWanderingAxisAndStopsWhileDisabled)
{
    Effect1 lattice(gfx.renderer.get());
    // The rotation holds an axis in x, y, z and an angle in w. It starts with x = 1, and init()
    // clears that until the first advance.
    EXPECT_EQ(lattice.getRotation().x, 1);
    lattice.init();
    EXPECT_EQ(lattice.getRotation().x, 0);
    EXPECT_EQ(lattice.getRotation().w, 0);

    Vector3 travelled;
    double now = 0;
    // Uneven steps show that a step is flown whole along the axis of its end time: the 9 second
    // one goes 2700 units in a straight line.
    for (double step : {0.02, 0.5, 1.25, 9.0}) {
        SCOPED_TRACE(step);
        now += step;
        Vector3 before = lattice.getPosition();
        lattice.advanceTime(step);
        EXPECT_DOUBLE_EQ(lattice.getTime(), now);
        Vector3 axis(std::sin(float(now)), std::cos(float(now) * 0.7692308f), std::sin(float(now) * 0.5882353f));
        axis.normalize();
        const Vector4& turn = lattice.getRotation();
        EXPECT_NEAR(turn.x, axis.x, 2e-3);
        EXPECT_NEAR(turn.y, axis.y, 2e-3);
        EXPECT_NEAR(turn.z, axis.z, 2e-3);
        // The last step ends at 10.77 s with an angle of about 4.68; a full turn takes about 14.45
        // s.
        EXPECT_NEAR(turn.w, std::fmod(float(now) * 0.4347826f, 6.2831855f), 1e-4);
        // 300 units per second, backwards along the new axis.
        Vector3 moved = lattice.getPosition() - before;
        // The tolerance grows with the distance, since float rounding does too: 0.007 for the 6
        // unit move, 2.7 for the 2700 unit one.
        EXPECT_NEAR(moved.length(), 300 * step, 1e-3 * (1 + 300 * step));
        // Together with the length above, this proves the direction: a dot product of minus the
        // full length leaves no sideways part.
        EXPECT_NEAR(moved.dot(turn.getXYZ()), -300 * step, 1e-3 * (1 + 300 * step));
    }

    Vector3 stopped = lattice.getPosition();
    Vector4 turned = lattice.getRotation();
    lattice.setEnabled(false);
    // Time that passes while disabled is dropped, not saved up for later.
    lattice.advanceTime(3.0);
    EXPECT_DOUBLE_EQ(lattice.getTime(), now);
    EXPECT_EQ(lattice.getPosition().x, stopped.x);
    EXPECT_EQ(lattice.getPosition().z, stopped.z);
    EXPECT_EQ(lattice.getRotation().w, turned.w);
    // Resumes from the same place.
    lattice.setEnabled(true);
    // 0.1 s gives 30 units; had the 3 disabled seconds been kept, it would be far more.
    lattice.advanceTime(0.1);
    EXPECT_NEAR((lattice.getPosition() - stopped).length(), 30, 1e-2);
}

TEST_F(LatticeFlight, DrawsThreeTurnedSetsAdditivelyInItsPasses)
{
    Effect1 lattice(gfx.renderer.get());
    lattice.init();
    // This long step carries the lattice 2190 units off, negative in x and y and positive in z, so
    // the wrapping is tried for both signs.
    lattice.advanceTime(7.3);
    const Vector3 offset = lattice.getDrawOffset();
    const Vector3 position = lattice.getPosition();
    for (float Vector3::*axis : {&Vector3::x, &Vector3::y, &Vector3::z}) {
        // Negative positions wrap upwards: x is near -1263, which plus seven periods of 200 gives
        // an offset of about 137.
        float o = offset.*axis;
        EXPECT_GE(o, 0);
        EXPECT_LT(o, 200);
        // A whole number of 200-unit periods from the flight position.
        float periods = (position.*axis - o) / 200;
        EXPECT_NEAR(periods, std::round(periods), 1e-4);
    }
    // S x T x R: each set's own turn first, then the offset, then the lattice rotation.
    Matrix sets[3];
    // The first set keeps the identity and lies across z. A quarter turn about x lays the second
    // across y, and one about y lays the third across x.
    sets[1].setRotationX(1.5707964f);
    sets[2].setRotationY(1.5707964f);
    Matrix turn = lattice.getRotation().getRotationMatrix();

    for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
        SCOPED_TRACE(pass);
        // Set beforehand so that the check after the draws can tell whether render() put depth
        // writing back.
        gfx.renderer->setRenderState(RS::zWriteEnable, 1);
        std::vector<DrawRecord> draws = drawsOf(lattice, pass);
        bool drawn = pass == passNormal || pass == passScreenFilter || pass == passGlow;
        if (!drawn) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 3u);
        for (int k = 0; k < 3; k++) {
            const DrawRecord& d = draws[k];
            // Every set is the same whole mesh of 40 faces; only the world matrix differs.
            EXPECT_EQ(d.primitiveCount, 40u);
            // The offset comes before the lattice turn so that it runs along the lattice's own
            // axes. Only there does a jump of 200 land on the same pattern.
            Matrix expected = sets[k] * Matrix(offset) * turn;
            expectMatrixNear(d.state.world, expected, 1e-3f);
            EXPECT_EQ(d.renderState(RenderState::AlphaBlendEnable), 1u);
            EXPECT_EQ(d.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
            EXPECT_EQ(d.renderState(RenderState::DestBlend), gfxValue(Blend::One));
            EXPECT_EQ(d.renderState(RenderState::ZWriteEnable), 0u);
            EXPECT_EQ(d.renderState(RenderState::Lighting), 0u);
            // Coordinates run up to 50, so without wrapping the picture would not repeat across a
            // plane.
            EXPECT_EQ(d.stageState(0, StageState::AddressU), gfxValue(Address::Wrap));
            EXPECT_EQ(d.stageState(0, StageState::AddressV), gfxValue(Address::Wrap));
            EXPECT_TRUE(d.textures[0] != nullptr);
        }
        // Drawn at once, never collected, and the frame's conventions afterwards.
        EXPECT_EQ(gfx.renderer->getDeferredTriangleCount(), 0);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
        EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    }

    lattice.setEnabled(false);
    for (int pass : {passNormal, passScreenFilter, passGlow}) EXPECT_TRUE(drawsOf(lattice, pass).empty());
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(LatticeFlight, WithoutInitOrTextureNothingBreaks)
{
    // Before init there is no mesh to draw: the render does nothing.
    Effect1 early(gfx.renderer.get());
    early.advanceTime(1.0);
    EXPECT_TRUE(drawsOf(early, passNormal).empty());
    // Leaving early must not leave the renderer in the draw-at-once mode.
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);

    // A missing picture is reported by the loader; the lattice still draws with what it gave.
    std::filesystem::remove(folder / "textures" / "pattern_alpha.jpg");
    Effect1 bare(gfx.renderer.get());
    bare.init();
    // The log asks to quit, yet init() returns normally and the mesh is built, so the three sets
    // are still drawn.
    EXPECT_TRUE(log.quit());
    EXPECT_TRUE(log.contains("pattern_alpha")) << log.joined();
    std::vector<DrawRecord> draws = drawsOf(bare, passNormal);
    EXPECT_EQ(draws.size(), 3u);
}
