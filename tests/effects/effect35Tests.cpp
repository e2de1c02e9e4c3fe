// The vertex trails on the recording device: the trail sets an object gets, their buffers and
// the clamps to the device's limits, how a chain follows its vertex, and in which pass the
// trails move and draw. The scene is a small VRML file written by each test.

#include <cstring>
#include <string>
#include <vector>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect35.h"
#include "effectsTestSupport.h"
#include "render/IndexBuffer.h"
#include "render/Mesh.h"
#include "render/RenderCaps.h"
#include "render/VertexBuffer.h"
#include "scene/MeshContainer.h"
#include "scene/OneMesh.h"
#include "scene/RM_Object.h"

namespace {

// A triangle of three vertices and a quad of four (two triangles) in two transforms, and a
// node without geometry.
const char* twoShapeScene = R"(#VRML V2.0 utf8
DEF Tri Transform { translation 10 0 0 children [ Shape { appearance Appearance { material Material { } }
  geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 20 0 0, 0 30 0 ] } coordIndex [ 0 1 2 -1 ] } } ] }
DEF Empty Transform { translation 0 5 0 }
DEF Quad Transform { translation 0 0 40 children [ Shape { appearance Appearance { material Material { } }
  geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 10 0 0, 10 10 0, 0 10 0 ] } coordIndex [ 0 1 2 -1 2 3 0 -1 ] } } ] }
)";

class VertexTrails : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        std::string scenes = (folder / "misc").string() + "/";
        demoConfig.setString("vrmlPath", String(scenes.c_str()));
        demoConfig.setString("objectPath", String(scenes.c_str()));
        rmObject.setRenderer(gfx.renderer.get());
        miscFile("trails.wrl", twoShapeScene);
    }
    void TearDown() override
    {
        rmObject.setRenderer(nullptr);
        DataFolderTest::TearDown();
    }
    std::vector<DrawRecord> drawsOf(Effect& effect, int pass)
    {
        size_t first = gfx.device()->draws().size();
        effect.render(nullptr, pass);
        const std::vector<DrawRecord>& all = gfx.device()->draws();
        return std::vector<DrawRecord>(all.begin() + long(first), all.end());
    }
    static int linesIn(const std::vector<DrawRecord>& draws)
    {
        int n = 0;
        for (const DrawRecord& d : draws) n += d.type == PrimitiveType::LineList;
        return n;
    }
    static int trianglesIn(const std::vector<DrawRecord>& draws)
    {
        int n = 0;
        for (const DrawRecord& d : draws) n += d.type == PrimitiveType::TriangleList;
        return n;
    }
    // The device limits the Renderer read when it was made (each test's own Renderer).
    RenderCaps& caps() { return const_cast<RenderCaps&>(*gfx.renderer->getCaps()); }

    // Vertex v of the node's mesh at its world matrix x placement.
    static Vector3 placed(OneMesh& node, int v, const Matrix& placement)
    {
        Vector3 p = node.getMesh()->vertices[v];
        return p.transformCoord(node.getWorldMatrix() * placement);
    }
};

std::vector<int32_t> indicesOf(IndexBuffer& buffer)
{
    int32_t* staged = buffer.lockInt(0, -1, false);
    std::vector<int32_t> copy(staged, staged + buffer.getIndexCount());
    buffer.unLockInt(true);
    return copy;
}

struct TrailVertex {
    Vector3 position;
    uint32_t diffuse;
};

std::vector<TrailVertex> verticesOf(VertexBuffer& buffer)
{
    const VertexFormat* format = buffer.getFormat();
    const uint8_t* bytes = buffer.lock(0, -1, true);
    std::vector<TrailVertex> copy(size_t(buffer.getVertexCount()));
    for (size_t i = 0; i < copy.size(); i++) {
        const uint8_t* v = bytes + i * size_t(format->getStride());
        float xyz[3];
        std::memcpy(xyz, v + format->getPositionOffset(), sizeof(xyz));
        copy[i].position.set(xyz[0], xyz[1], xyz[2]);
        std::memcpy(&copy[i].diffuse, v + format->getDiffuseOffset(), 4);
    }
    buffer.unLock();
    return copy;
}

} // namespace

TEST_F(VertexTrails, NodesWithFacesGetJitteredTrailsAndOneLineBufferEach)
{
    Effect35 effect(gfx.renderer.get());
    effect.init("Trails");
    ASSERT_FALSE(log.quit()) << log.joined();
    ASSERT_EQ(effect.getTrailSetCount(), 2);

    const int vertexCounts[] = {3, 4};
    for (int s = 0; s < 2; s++) {
        SCOPED_TRACE(s);
        TrailSet& set = *effect.getTrailSet(s);
        const int V = vertexCounts[s];
        ASSERT_EQ(set.getTrails().getCount(), V);
        EXPECT_EQ(set.getBufferVertexCount(), 16 * V);
        EXPECT_EQ(set.getLineCount(), 15 * V);
        ASSERT_EQ(set.getVertexBuffer()->getVertexCount(), 16 * V);
        EXPECT_NE(set.getVertexBuffer()->getFlags() & VertexBuffer::dynamicFlag, 0);
        EXPECT_LT(set.getVertexBuffer()->getFormat()->getNormalOffset(), 0);
        EXPECT_EQ(set.getVertexBuffer()->getFormat()->getTexCoordCount(), 0);

        // Every point lies 0 to 50 units above its vertex's world position on each axis.
        for (int v = 0; v < V; v++) {
            const Vector3 vertex = placed(*set.getNode(), v, Matrix());
            const Array<Vector3>& trail = set.getTrails()[v];
            ASSERT_EQ(trail.getCount(), 16);
            for (const Vector3& p : trail) {
                const Vector3 d = p - vertex;
                for (float c : {d.x, d.y, d.z}) {
                    EXPECT_GE(c, 0);
                    EXPECT_LE(c, 50);
                }
            }
        }

        // One line per link, trail after trail.
        const std::vector<int32_t> indices = indicesOf(*set.getIndexBuffer());
        ASSERT_EQ(indices.size(), size_t(30 * V));
        for (int t = 0; t < V; t++)
            for (int j = 0; j < 15; j++) {
                EXPECT_EQ(indices[size_t(2 * (15 * t + j))], 16 * t + j);
                EXPECT_EQ(indices[size_t(2 * (15 * t + j) + 1)], 16 * t + j + 1);
            }

        // The points as they are, orange at the head, fading towards black at the tail.
        const std::vector<TrailVertex> vertices = verticesOf(*set.getVertexBuffer());
        for (int t = 0; t < V; t++)
            for (int j = 0; j < 16; j++) {
                const Vector3& p = set.getTrails()[t][j];
                const Vector3& q = vertices[size_t(16 * t + j)].position;
                EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z);
            }
        EXPECT_EQ(vertices[0].diffuse, 0xFFFF994Cu);
        EXPECT_EQ(vertices[15].diffuse, 0xFF0F0904u);
    }
    EXPECT_EQ(effect.getTrailSet(0)->getNode()->getName(), "Tri");
    EXPECT_EQ(effect.getTrailSet(1)->getNode()->getName(), "Quad");
}

TEST_F(VertexTrails, BuffersAreClampedToTheDeviceAndLinesBeyondTheVerticesAreDegenerate)
{
    struct Case {
        const char* name;
        int vertexCount, maxVertexIndex, maxPrimitiveCount;
        int bufferVertices, lines;
    };
    const Case cases[] = {
        {"no limit reached", 4, 65535, 1000000, 64, 60},
        {"vertex limit", 4, 40, 1000000, 40, 60},
        {"line limit", 4, 65535, 20, 64, 20},
        {"5000 vertices exceed 16-bit indices", 5000, 1000000, 1000000, 65535, 75000},
        {"nothing allowed", 4, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        caps().MaxVertexIndex = c.maxVertexIndex;
        caps().MaxPrimitiveCount = c.maxPrimitiveCount;
        Ref<Mesh> mesh = new Mesh;
        mesh->setNumberOfVertices(c.vertexCount);
        for (int v = 0; v < c.vertexCount; v++) mesh->vertices[v].set(float(v), 0, 0);
        mesh->setNumberOfFaces(1);
        mesh->getFace(0)->setVertexIndices(0, 1, 2);
        Ref<OneMesh> node = new OneMesh(mesh, "points");

        TrailSet set(gfx.renderer.get(), node, 15);
        EXPECT_EQ(set.getBufferVertexCount(), c.bufferVertices);
        EXPECT_EQ(set.getLineCount(), c.lines);
        EXPECT_EQ(set.getTrails().getCount(), c.vertexCount);
        if (c.lines == 0) {
            EXPECT_EQ(set.getVertexBuffer(), nullptr);
            // Nothing to draw, and nothing fails.
            set.update(Matrix());
            set.fillVertices();
            set.render(nullptr, passNormal);
            continue;
        }
        ASSERT_EQ(set.getVertexBuffer()->getVertexCount(), c.bufferVertices);
        const std::vector<int32_t> indices = indicesOf(*set.getIndexBuffer());
        ASSERT_EQ(indices.size(), size_t(2 * c.lines));
        int degenerate = 0;
        for (int line = 0; line < c.lines; line++) {
            const int t = line / 15, j = line % 15;
            const bool inside = 16 * t + j + 1 < c.bufferVertices;
            degenerate += !inside;
            ASSERT_EQ(indices[size_t(2 * line)], inside ? 16 * t + j : 0) << line;
            ASSERT_EQ(indices[size_t(2 * line + 1)], inside ? 16 * t + j + 1 : 0) << line;
        }
        if (c.bufferVertices < 16 * c.vertexCount) {
            EXPECT_GT(degenerate, 0);
        }
        // Filling stops at the buffer's end.
        set.update(Matrix());
        set.fillVertices();
        const std::vector<TrailVertex> vertices = verticesOf(*set.getVertexBuffer());
        const Vector3& last = set.getTrails()[(c.bufferVertices - 1) / 16][(c.bufferVertices - 1) % 16];
        EXPECT_EQ(vertices.back().position.x, last.x);
        EXPECT_EQ(vertices.back().position.y, last.y);
        EXPECT_EQ(vertices.back().position.z, last.z);
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(VertexTrails, ChainFollowsWithLinksOfTwentyFiveTurnedMostlyTowardsTheOldPoints)
{
    // A hand-worked chain: all points on the head, then the head moves along x.
    const Vector3 head(100, 0, 0);
    Array<Vector3> trail;
    trail.setSize(5);
    for (Vector3& p : trail) p.set(0, 0, 0);
    followTrail(trail, head, 0.95f, 25);
    // Points 0 and 1 sit on the head; point 2's old place is the head's old place, (-1, 0, 0)
    // from the head, mixed 95 % into the first direction (0, 1, 0).
    Vector3 d2 = (Vector3(0, 1, 0) + (Vector3(-1, 0, 0) - Vector3(0, 1, 0)) * 0.95f).getNormalized();
    Vector3 p2 = head + d2 * 25;
    Vector3 c3 = (Vector3(0, 0, 0) - p2).getNormalized();
    Vector3 p3 = p2 + (d2 + (c3 - d2) * 0.95f).getNormalized() * 25;
    EXPECT_EQ(trail[0].x, 100);
    EXPECT_EQ(trail[1].x, 100);
    EXPECT_NEAR((trail[2] - p2).length(), 0, 1e-4f);
    EXPECT_NEAR((trail[3] - p3).length(), 0, 1e-4f);
    for (int k = 2; k < 5; k++) EXPECT_NEAR((trail[k] - trail[k - 1]).length(), 25, 1e-3f);

    // An old point on the new place of the point before it has no direction of its own: the
    // normalising rule's (0, 1, 0), so a chain lying on its head straightens upwards and back.
    Array<Vector3> onHead;
    onHead.setSize(4);
    for (Vector3& p : onHead) p = head;
    followTrail(onHead, head, 0.95f, 25);
    EXPECT_NEAR((onHead[2] - (head + Vector3(0, 25, 0))).length(), 0, 1e-4f);
    EXPECT_NEAR((onHead[3] - head).length(), 0, 1e-4f);
}

TEST_F(VertexTrails, UpdateHangsEveryTrailOnItsPlacedVertex)
{
    Effect35 effect(gfx.renderer.get());
    effect.init("Trails");
    TrailSet& set = *effect.getTrailSet(1);
    Matrix placement;
    placement.setRotationY(0.5f);
    placement.setTranslation(5, -7, 300);
    for (int frame = 0; frame < 3; frame++) set.update(placement);
    std::vector<std::vector<Vector3>> before;
    for (int v = 0; v < 4; v++) before.emplace_back(set.getTrails()[v].begin(), set.getTrails()[v].end());
    placement.setTranslation(15, -7, 300);
    set.update(placement);
    for (int v = 0; v < 4; v++) {
        SCOPED_TRACE(v);
        const Array<Vector3>& trail = set.getTrails()[v];
        const Vector3 vertex = placed(*set.getNode(), v, placement);
        EXPECT_NEAR((trail[0] - vertex).length(), 0, 1e-3f);
        EXPECT_NEAR((trail[1] - vertex).length(), 0, 1e-3f);
        // Each link turns 95 % of the way from the link before towards its end's old place.
        Vector3 previous(0, 1, 0);
        for (int k = 2; k < 16; k++) {
            const Vector3 towardsOld = (before[size_t(v)][size_t(k)] - trail[k - 1]).getNormalized();
            const Vector3 expected = (previous * 0.05f + towardsOld * 0.95f).getNormalized();
            EXPECT_NEAR((trail[k] - trail[k - 1] - expected * 25).length(), 0, 1e-3f) << k;
            previous = expected;
        }
    }
}

TEST_F(VertexTrails, ObjectInThreePassesTrailsMoveInTheNormalPassAndDrawInNormalAndGlow)
{
    Effect35 effect(gfx.renderer.get());
    effect.init("Trails");
    Matrix placement(Vector3(0, 0, 500));
    effect.setTransform(placement);
    const Vector3 quadVertex = placed(*effect.getTrailSet(1)->getNode(), 0, placement);
    auto head = [&] { return effect.getTrailSet(1)->getTrails()[0][0]; };
    ASSERT_GT((head() - quadVertex).length(), 0);

    // The screen-filter pass draws the object only; the trails stay where they were.
    const Vector3 before = head();
    std::vector<DrawRecord> filter = drawsOf(effect, passScreenFilter);
    EXPECT_EQ(trianglesIn(filter), 2);
    EXPECT_EQ(linesIn(filter), 0);
    EXPECT_EQ((head() - before).length(), 0);

    // The glow pass draws both but moves nothing.
    std::vector<DrawRecord> glow = drawsOf(effect, passGlow);
    EXPECT_EQ(trianglesIn(glow), 2);
    EXPECT_EQ(linesIn(glow), 2);
    EXPECT_EQ((head() - before).length(), 0);

    // The normal pass moves the heads onto the placed vertices and draws what it moved.
    std::vector<DrawRecord> normal = drawsOf(effect, passNormal);
    EXPECT_EQ(trianglesIn(normal), 2);
    ASSERT_EQ(linesIn(normal), 2);
    EXPECT_NEAR((head() - quadVertex).length(), 0, 1e-3f);
    const DrawRecord& lines = normal.back();
    ASSERT_EQ(lines.type, PrimitiveType::LineList);
    EXPECT_EQ(lines.primitiveCount, 60u);
    EXPECT_NEAR(lines.vertexFloat(0, 0), quadVertex.x, 1e-3f);
    EXPECT_NEAR(lines.vertexFloat(0, 8), quadVertex.z, 1e-3f);
    // Added onto the picture, unlit, untextured, without depth writes, at world positions.
    EXPECT_EQ(lines.renderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(lines.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
    EXPECT_EQ(lines.renderState(RenderState::DestBlend), gfxValue(Blend::InvSrcColor));
    EXPECT_EQ(lines.renderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(lines.renderState(RenderState::Lighting), 0u);
    EXPECT_EQ(lines.textures[0], nullptr);
    EXPECT_EQ(lines.state.world.m43, 0);

    // Afterwards the world matrix is the placement again and the states are the usual ones.
    EXPECT_EQ(gfx.renderer->getObjectTransform(0).m43, 500);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(VertexTrails, OtherPassesAndTheDisabledEffectDrawNothingAndKeepTheTime)
{
    Effect35 effect(gfx.renderer.get());
    effect.init("Trails");
    effect.advanceTime(0.5);
    EXPECT_EQ(effect.getTime(), 0.5);
    for (int pass : {passReflection, passMirror, passProjector}) EXPECT_TRUE(drawsOf(effect, pass).empty()) << pass;

    effect.setEnabled(false);
    effect.advanceTime(2);
    EXPECT_EQ(effect.getTime(), 0.5);
    const Vector3 before = effect.getTrailSet(0)->getTrails()[0][0];
    for (int pass : {passNormal, passScreenFilter, passGlow}) EXPECT_TRUE(drawsOf(effect, pass).empty()) << pass;
    EXPECT_EQ((effect.getTrailSet(0)->getTrails()[0][0] - before).length(), 0);
    effect.setEnabled(true);
    effect.advanceTime(0.25);
    EXPECT_EQ(effect.getTime(), 0.75);
}

TEST_F(VertexTrails, MissingObjectIsReportedAndTheEffectDrawsNothingOfIt)
{
    Effect35 effect(gfx.renderer.get());
    effect.init("NoSuchObject");
    EXPECT_TRUE(log.quit());
    EXPECT_EQ(effect.getTrailSetCount(), 0);
    EXPECT_TRUE(drawsOf(effect, passNormal).empty());
    EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
}
