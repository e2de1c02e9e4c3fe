// The mass-spring cloth on the recording device: the flat start, the spring forces of one step,
// the pinned corners, the billowing under the constant push, long frame steps and the one pass
// it draws in.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect40.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/Texture.h"

namespace {

// Fixture for the cloth tests. The "tunnel" picture has to be on disk before a test calls init,
// because the tests expect init to finish without an error and to leave a texture behind.
class Cloth : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        picture("tunnel", 16, 16, 0xFF3366CC);
    }
    // Remembers how many draws the device had logged, renders, and returns just the records added
    // since. They are copies, so a later render cannot change a result a test still holds.
    std::vector<DrawRecord> drawsOf(Effect40& effect, int pass)
    {
        size_t first = gfx.device()->draws().size();
        effect.render(nullptr, pass);
        const std::vector<DrawRecord>& all = gfx.device()->draws();
        return std::vector<DrawRecord>(all.begin() + long(first), all.end());
    }
};

// With the default tolerance of 0 the components have to match exactly, which suits pinned or
// untouched nodes; pass a tolerance for computed values.
void expectVector(const Vector3& v, float x, float y, float z, float tolerance = 0)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Compares floats bit for bit in effect, so both cloths must have run the same steps with the same
// step length. A failing ASSERT leaves this helper but not the test that called it.
void expectSameNodes(const Effect40& a, const Effect40& b)
{
    ASSERT_EQ(a.getNodeCount(), b.getNodeCount());
    for (int n = 0; n < a.getNodeCount(); n++) {
        ASSERT_EQ(a.getNode(n).position.x, b.getNode(n).position.x) << n;
        ASSERT_EQ(a.getNode(n).position.z, b.getNode(n).position.z) << n;
        ASSERT_EQ(a.getNode(n).velocity.y, b.getNode(n).velocity.y) << n;
    }
}

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

TEST_F(Cloth, StartsAsAFlatTexturedGridOfNodes)
{
    Effect40 cloth(gfx.renderer.get());
    cloth.init();
    ASSERT_FALSE(log.quit()) << log.joined();
    // 20 x 20 nodes give 19 x 19 cells with two triangles each: 361 * 2 = 722 faces.
    ASSERT_EQ(cloth.getNodeCount(), 400);
    Mesh& mesh = *cloth.getCloth();
    ASSERT_EQ(mesh.getNumVertices(), 400);
    ASSERT_EQ(mesh.getNumFaces(), 722);
    EXPECT_EQ(mesh.getNumColors(), 400);
    EXPECT_EQ(mesh.getTexFaceSet(0)->getCount(), 722);
    EXPECT_EQ(mesh.getTexCoordSet(0)->getCount(), 400);
    EXPECT_TRUE(mesh.getMaterial(0)->twoSided);
    ASSERT_TRUE(cloth.getTexture() != nullptr);

    struct Case {
        int node;
        float x, y, u, v;
    };
    // Nodes are numbered row by row, 25 units apart from -250. Node 19 is column 19 of row 0: x =
    // -250 + 19 * 25 = 225 and u = 19 / 20 = 0.95, so the texture coordinates stop short of 1.
    // Node 21 is row 1, column 1.
    for (const Case& c : {Case{0, -250, -250, 0, 0}, Case{19, 225, -250, 0.95f, 0}, Case{21, -225, -225, 0.05f, 0.05f},
                          Case{399, 225, 225, 0.95f, 0.95f}}) {
        SCOPED_TRACE(c.node);
        expectVector(cloth.getNode(c.node).position, c.x, c.y, 0);
        expectVector(mesh.vertices[c.node], c.x, c.y, 0);
        EXPECT_FLOAT_EQ(mesh.getTexCoordSet(0)->coords[c.node].u, c.u);
        EXPECT_FLOAT_EQ(mesh.getTexCoordSet(0)->coords[c.node].v, c.v);
    }
    // Two triangles per cell, the second row's cell 18 ends the row.
    struct FaceCase {
        int face, a, b, c;
    };
    // Cell c of row r owns faces 2 * (19 * r + c) and the one after. Row 1, cell 18 gives face 74
    // with nodes 38, 39 and 59; face 721 is the second triangle of the last cell, whose first node
    // is 378.
    for (const FaceCase& f : {FaceCase{0, 0, 1, 21}, FaceCase{1, 21, 20, 0}, FaceCase{2 * (18 + 19), 38, 39, 59},
                              FaceCase{721, 399, 398, 378}}) {
        SCOPED_TRACE(f.face);
        const Face& face = mesh.faces[f.face];
        EXPECT_EQ(face.vertexIndices[0], f.a);
        EXPECT_EQ(face.vertexIndices[1], f.b);
        EXPECT_EQ(face.vertexIndices[2], f.c);
        EXPECT_EQ(face.colorIndices[2], f.c);
        EXPECT_EQ(mesh.getTexFaceSet(0)->texFaces[f.face].indices[1], f.b);
    }
}

TEST_F(Cloth, ZeroStepRecomputesForcesAndThePinsActFromTheNextStep)
{
    Effect40 cloth(gfx.renderer.get());
    cloth.init();
    // A step of zero length still computes the forces and then sets the pins, in that order. That
    // is why node 18, next to the right corner, shows no pull yet.
    cloth.advanceTime(0);
    // At rest every spring is at its length: only the push remains; nothing moved but the
    // right corner, pinned one spacing further out.
    for (int n : {1, 18, 21, 210, 399}) {
        SCOPED_TRACE(n);
        expectVector(cloth.getNode(n).force, 0, 0, -400, 1e-3f);
        expectVector(cloth.getNode(n).velocity, 0, 0, 0);
    }
    expectVector(cloth.getNode(19).position, 250, -250, 0);
    // The mesh vertices are filled before the pin moves the node, so the mesh still shows the
    // corner at 225 while the node is already at 250.
    expectVector(cloth.getCloth()->vertices[19], 225, -250, 0);
    expectVector(cloth.getNode(18).position, 200, -250, 0);

    // Now the top edge is stretched: node 18 is pulled towards the pinned corner by the spring
    // between them, applied once from each end.
    cloth.advanceTime(0);
    // Node 18 is at 200 and the pin at 250, so their spring is 50 long instead of 25. The stretch
    // of 25 times 500, counted from both ends, makes 25000.
    EXPECT_NEAR(cloth.getNode(18).force.x, 2 * 500 * 25, 1);
    expectVector(cloth.getNode(18).position, 200, -250, 0);
    EXPECT_EQ(cloth.getTime(), 0);
}

TEST_F(Cloth, PinnedCornersStayPutWhileTheClothBillowsTowardsNegativeZ)
{
    Effect40 cloth(gfx.renderer.get());
    cloth.init();
    for (int frame = 0; frame < 300; frame++) {
        cloth.advanceTime(1 / 60.0);
        if (frame == 0) {
            // The mesh keeps the integrated corner for this frame.
            EXPECT_NE(cloth.getCloth()->vertices[19].x, 250.0f);
        }
        // The exact comparison holds because the pins are set again in every step, after the
        // spring forces have acted on them; velocity and force are cleared too, so nothing builds
        // up.
        for (int pin : {0, 19}) {
            const ClothNode& node = cloth.getNode(pin);
            expectVector(node.position, pin ? 250.0f : -250.0f, -250, 0);
            expectVector(node.velocity, 0, 0, 0);
            expectVector(node.force, 0, 0, 0);
        }
    }
    EXPECT_NEAR(cloth.getTime(), 5, 1e-9);

    // Pushed out of its plane, held together by the springs.
    int stretched = 0;
    for (int n = 0; n < 400; n++) {
        ASSERT_TRUE(finite(cloth.getNode(n).position)) << n;
        // The last column has no right-hand neighbour: node n + 1 would be the first one of the
        // next row.
        if (n % 20 < 19) {
            float l = (cloth.getNode(n).position - cloth.getNode(n + 1).position).length();
            // The rest length is 25, so these bounds allow for real stretching but catch a cloth
            // that collapses or tears apart.
            stretched += l < 10 || l > 60;
        }
    }
    EXPECT_EQ(stretched, 0);
    EXPECT_LT(cloth.getNode(210).position.z, -20);
    EXPECT_LT(cloth.getNode(399).position.z, -20);
    EXPECT_EQ(cloth.getCloth()->vertices[210].z, cloth.getNode(210).position.z);
}

TEST_F(Cloth, LongStepsAreCutIntoShortOnesAndAStallSimulatesOneSecond)
{
    // 50 frames a second: three steps of 1/150 second.
    Effect40 once(gfx.renderer.get()), halves(gfx.renderer.get());
    once.init();
    halves.init();
    once.advanceTime(0.02);
    // Each of these calls is short enough to run as a single step, so three of them must repeat
    // exactly what the one long call did inside.
    for (int i = 0; i < 3; i++) halves.advanceTime(0.02 / 3);
    expectSameNodes(once, halves);

    Effect40 stalled(gfx.renderer.get()), second(gfx.renderer.get());
    stalled.init();
    second.init();
    stalled.advanceTime(30);
    second.advanceTime(1);
    expectSameNodes(stalled, second);
    // The clock takes the whole 30 seconds even though the nodes moved for one second only.
    EXPECT_EQ(stalled.getTime(), 30);

    // A slow frame rate keeps the cloth whole.
    for (int frame = 0; frame < 20; frame++) stalled.advanceTime(0.25);
    for (int n = 0; n < 400; n++) {
        ASSERT_TRUE(finite(stalled.getNode(n).position)) << n;
        // Finite values alone would not show a cloth that is flying apart, so the distance is
        // bounded as well; the flat cloth reaches about 354 from the origin.
        ASSERT_LT(stalled.getNode(n).position.length(), 2000) << n;
    }
}

TEST_F(Cloth, DrawsTheTexturedMeshInPassOneOnlyAndFreezesWhileDisabled)
{
    Effect40 cloth(gfx.renderer.get());
    cloth.init();
    cloth.advanceTime(0.5);
    for (int pass : {passReflection, passScreenFilter, passMirror, passGlow, passProjector})
        EXPECT_TRUE(drawsOf(cloth, pass).empty()) << pass;

    gfx.renderer->setRenderState(RS::lighting, 0);
    // Without deferred drawing the mesh reaches the device inside render, where drawsOf can count
    // it.
    gfx.renderer->setDeferred(0);
    std::vector<DrawRecord> draws = drawsOf(cloth, passNormal);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitiveCount, 722u);
    EXPECT_EQ(draws[0].textures[0], cloth.getTexture()->getD3DTexture().get());
    EXPECT_EQ(draws[0].renderState(RenderState::Lighting), 0u);
    // The nodes already hold world coordinates, so the mesh is drawn without an offset.
    EXPECT_EQ(draws[0].state.world.m41, 0);

    cloth.setEnabled(false);
    const Vector3 kept = cloth.getNode(210).position;
    cloth.advanceTime(1);
    EXPECT_EQ(cloth.getTime(), 0.5);
    EXPECT_EQ(cloth.getNode(210).position.z, kept.z);
    EXPECT_TRUE(drawsOf(cloth, passNormal).empty());
    // Disabling keeps the state of the nodes: after enabling, the next step goes on from where the
    // cloth stopped.
    cloth.setEnabled(true);
    cloth.advanceTime(0.01);
    EXPECT_NE(cloth.getNode(210).position.z, kept.z);
}
