// The growing pointer on the recording device: its lazily made path, the tapering tube of the
// current length, the restart after 30 seconds and what it draws in each pass.

#include <cmath>
#include <vector>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect4.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

class GrowingPointer : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        picture("pointers", 8, 8, 0xFF80C0FF);
    }
    std::vector<DrawRecord> drawsOf(Effect4& effect, int pass)
    {
        size_t first = gfx.device()->draws().size();
        effect.render(nullptr, pass);
        const std::vector<DrawRecord>& all = gfx.device()->draws();
        return std::vector<DrawRecord>(all.begin() + long(first), all.end());
    }
    // Advances in frame-sized steps, as an owner does.
    static void run(Effect4& effect, double seconds, double frame = 0.05)
    {
        for (double done = 0; done < seconds - 1e-9; done += frame) effect.advanceTime(frame);
    }
};

bool finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

TEST_F(GrowingPointer, TubeTapersFromItsRootToTheTipAlongThePath)
{
    Effect4 pointer(gfx.renderer.get());
    pointer.init(0.0f);
    // Right after init: length 0, two rings around the path start facing the same way.
    Mesh& tube = *pointer.getTube();
    ASSERT_EQ(tube.getNumVertices(), 8);
    EXPECT_EQ(tube.getNumFaces(), 8);
    for (int v = 0; v < 8; v++) {
        EXPECT_TRUE(finite(tube.vertices[v])) << v;
        EXPECT_NEAR((tube.normals[v] - tube.normals[v % 4]).length(), 0, 1e-4) << v;
        // Root ring 5 + (0 + 2) / 2, tip ring 5 + (0 + 1) / 2 from the path start.
        EXPECT_NEAR(tube.vertices[v].length(), v < 4 ? 6.0f : 5.5f, 1e-3) << v;
    }

    run(pointer, 10.0, 0.5);
    EXPECT_NEAR(pointer.getLength(), 30, 1e-3);
    ASSERT_EQ(tube.getNumFaces(), 31 * 8);
    ASSERT_EQ(tube.getNumVertices(), 32 * 4);
    ASSERT_EQ(tube.getTexCoordSet(0)->getCount(), 32 * 8);
    ASSERT_EQ(tube.getTexFaceSet(0)->getCount(), 31 * 8);
    struct Ring {
        int index;
        float distance;
        float radius;
    };
    // Root 5 + 32 / 2; the ring at 20 has (32 - 20) / 2 + 5; the tip ring 5 + 1 / 2.
    for (const Ring& ring : {Ring{0, 0, 21}, Ring{20, 20, 11}, Ring{31, 30, 5.5f}}) {
        SCOPED_TRACE(ring.index);
        const Vector3 centre = pointer.pathPoint(ring.distance);
        const Vector3 along = pointer.pathPoint(ring.distance + 1) - centre;
        for (int k = 0; k < 4; k++) {
            const Vector3 corner = tube.vertices[4 * ring.index + k] - centre;
            EXPECT_NEAR(corner.length(), ring.radius, 1e-3 * ring.radius);
            // The section stands across the path.
            EXPECT_NEAR(corner.dot(along.getNormalized()), 0, 1e-2 * ring.radius);
            EXPECT_NEAR((tube.normals[4 * ring.index + k] - corner.getNormalized()).length(), 0, 1e-4);
        }
        // A flat section: about 1.96 R wide and 0.42 R high.
        const Vector3* c = &tube.vertices[4 * ring.index];
        EXPECT_NEAR((c[1] - c[0]).length(), 1.956f * ring.radius, 1e-2 * ring.radius);
        EXPECT_NEAR((c[2] - c[1]).length(), 0.416f * ring.radius, 1e-2 * ring.radius);
    }
    // Side 1 of segment 3 and its texture coordinates: u across, one repeat per five rings.
    const Face& f = tube.faces[2 * (4 * 3 + 1)];
    EXPECT_EQ(f.vertexIndices[0], 13);
    EXPECT_EQ(f.vertexIndices[1], 14);
    EXPECT_EQ(f.vertexIndices[2], 18);
    const TexFace& t = tube.getTexFaceSet(0)->texFaces[2 * (4 * 3 + 1) + 1];
    EXPECT_EQ(t.indices[0], 24 + 2 + 9);
    const TexCoord& end = tube.getTexCoordSet(0)->coords[24 + 2 + 9];
    EXPECT_EQ(end.u, 1);
    EXPECT_FLOAT_EQ(end.v, 0.8f);
    // The head rides on the tip, looking along the path.
    Vector3 tip(0, 0, 0);
    tip.transformCoord(pointer.getHeadTransform());
    EXPECT_NEAR((tip - pointer.pathPoint(30)).length(), 0, 1e-3);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(GrowingPointer, RestartsAfterThirtySecondsOnTheSamePath)
{
    Effect4 pointer(gfx.renderer.get());
    pointer.init(0.5f);
    run(pointer, 29.75, 0.25);
    EXPECT_NEAR(pointer.getLength(), 89.25f, 1e-3);
    const int made = pointer.getPathPointCount();
    EXPECT_GE(made, 92);
    std::vector<Vector3> before;
    for (int k = 0; k < made; k++) before.push_back(pointer.getStoredPathPoint(k));

    pointer.advanceTime(0.25);
    EXPECT_EQ(pointer.getTime(), 0);
    EXPECT_EQ(pointer.getLength(), 0);
    EXPECT_EQ(pointer.getTube()->getNumVertices(), 8);
    run(pointer, 29.75, 0.25);
    EXPECT_EQ(pointer.getPathPointCount(), made);
    for (int k = 0; k < made; k++) EXPECT_EQ((pointer.getStoredPathPoint(k) - before[size_t(k)]).length(), 0) << k;

    // Disabled, neither time nor length moves; enabled again it goes on.
    const float length = pointer.getLength();
    pointer.setEnabled(false);
    pointer.advanceTime(1.0);
    EXPECT_EQ(pointer.getLength(), length);
    pointer.setEnabled(true);
    pointer.advanceTime(0.02);
    EXPECT_NEAR(pointer.getLength(), length + 0.06f, 1e-4);
}

TEST_F(GrowingPointer, PhasesChooseDifferentPathsFromTheSecondPointOn)
{
    Effect4 first(gfx.renderer.get()), second(gfx.renderer.get());
    first.init(0.0f);
    second.init(0.25f);
    run(first, 5.0);
    run(second, 5.0);
    for (Effect4* pointer : {&first, &second}) {
        EXPECT_EQ(pointer->getStoredPathPoint(0).length(), 0);
        EXPECT_NEAR((pointer->getStoredPathPoint(1) - Vector3(0, 0, -4)).length(), 0, 1e-6);
    }
    ASSERT_GE(first.getPathPointCount(), 16);
    for (int k = 2; k < 16; k++)
        EXPECT_GT((first.getStoredPathPoint(k) - second.getStoredPathPoint(k)).length(), 1e-3) << k;
    // Between two path points the result is interpolated; its height is scaled by the phase.
    const Vector3 a = first.getStoredPathPoint(3), b = first.getStoredPathPoint(4);
    const Vector3 mid = first.pathPoint(3.25f);
    EXPECT_NEAR(mid.x, a.x + (b.x - a.x) * 0.25f, 1e-3);
    EXPECT_NEAR(mid.z, a.z + (b.z - a.z) * 0.25f, 1e-3);
    const Vector3 other = second.pathPoint(3.0f);
    EXPECT_NEAR(other.y, second.getStoredPathPoint(3).y * (1 + 0.3f * std::sin(0.25f * 19.849556f)), 1e-2);
}

TEST_F(GrowingPointer, DrawsLitInFourPassesAndAnUnlitTubeForTheFilter)
{
    Effect4 pointer(gfx.renderer.get());
    pointer.init(0.75f);
    // A filter pass before any normal pass still finds a tube to draw.
    std::vector<DrawRecord> early = drawsOf(pointer, passScreenFilter);
    ASSERT_EQ(early.size(), 2u);
    EXPECT_EQ(early[0].primitiveCount, 8u);
    EXPECT_FALSE(log.quit()) << log.joined();

    pointer.advanceTime(2.0);
    for (int pass : {passNormal, passReflection, passMirror, passGlow}) {
        SCOPED_TRACE(pass);
        std::vector<DrawRecord> draws = drawsOf(pointer, pass);
        ASSERT_EQ(draws.size(), 2u);
        // The tube at length 6: 7 segments of 8 faces, rebuilt for this draw; then the head.
        EXPECT_EQ(draws[0].primitiveCount, 56u);
        EXPECT_EQ(draws[1].primitiveCount, 14u);
        for (const DrawRecord& d : draws) {
            EXPECT_EQ(d.renderState(RenderState::Lighting), 1u);
            EXPECT_EQ(d.stageState(0, StageState::AddressU), gfxValue(Address::Wrap));
            EXPECT_EQ(d.stageState(0, StageState::AddressV), gfxValue(Address::Wrap));
            EXPECT_EQ(d.textures[0], pointer.getTexture()->getD3DTexture().get());
        }
        EXPECT_EQ(draws[1].state.world.m41, pointer.getHeadTransform().m41);
        EXPECT_EQ(draws[1].state.world.m42, pointer.getHeadTransform().m42);
        EXPECT_FALSE(pointer.isDisplayStale());
    }

    // The filter pass draws the tube unlit as last built, without rebuilding it.
    pointer.advanceTime(1.0);
    std::vector<DrawRecord> filter = drawsOf(pointer, passScreenFilter);
    ASSERT_EQ(filter.size(), 2u);
    EXPECT_EQ(filter[0].primitiveCount, 56u);
    EXPECT_EQ(filter[0].renderState(RenderState::Lighting), 0u);
    EXPECT_EQ(filter[1].renderState(RenderState::Lighting), 1u);
    EXPECT_TRUE(pointer.isDisplayStale());
    EXPECT_TRUE(gfx.renderer->isRenderStateEnabled(RS::lighting));
    EXPECT_EQ(gfx.renderer->getRenderState(RS::lighting), 0);
    EXPECT_EQ(drawsOf(pointer, passNormal)[0].primitiveCount, 80u);

    EXPECT_TRUE(drawsOf(pointer, passProjector).empty());
    pointer.setEnabled(false);
    for (int pass : {passNormal, passScreenFilter, passGlow}) EXPECT_TRUE(drawsOf(pointer, pass).empty());
    EXPECT_FALSE(log.quit()) << log.joined();
}
