// The box cloud: where its boxes lie and how big they are, and the base and pulse draws.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect24.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

// Checks the box cloud through what it leaves behind: the mesh its init builds, and the draw
// records and render states its render leaves. The fixture starts the maths tables, fixes the
// random seed and supplies the pictures of two cube maps first, because an effect's init comes
// after that in the tests. A test then sets the clock or the pulse, collects draws for one pass
// with drawsOf and compares them with values worked out by hand. The geometry test reads the mesh
// directly and needs no draw.
class BoxCloud : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        // The spread checked at the end of the geometry test depends on the random sequence, so a
        // fixed seed keeps its result the same from run to run.
        seedRandom(24);
        // Both cube maps need six faces under the same suffixes. The two sets get different
        // colours, and the draw tests tell them apart by texture object.
        for (const char* suffix : {"_LF", "_RT", "_TP", "_BM", "_FR", "_BA"}) {
            picture(std::string("cubomat") + suffix, 8, 8, 0xFF206040);
            picture(std::string("cubomat2") + suffix, 8, 8, 0xFFA0C0E0);
        }
    }
    // Returns the bare texture pointer, so a draw's texture can be compared by identity with the
    // cube map of that name.
    static const void* cube(const char* name) { return rmTexture.getCubeTexture(name)->getGfxTexture().get(); }
};

} // namespace

TEST_F(BoxCloud, BoxesLieAlongTheAxesAndGrowWithTheirDistance)
{
    Effect24 cloud(gfx.renderer.get());
    cloud.init();
    Mesh* mesh = cloud.getMesh();
    // A box shares its 8 corners and 4 texture coordinates among 12 triangles, two for each side.
    // The index arithmetic below relies on these counts, so a mismatch ends the test here.
    ASSERT_EQ(mesh->getNumVertices(), 8 * Effect24::boxCount);
    ASSERT_EQ(mesh->getNumFaces(), 12 * Effect24::boxCount);
    ASSERT_EQ(mesh->getTexFaceSet(0)->getCount(), 12 * Effect24::boxCount);
    ASSERT_EQ(mesh->getTexCoordSet(0)->getCount(), 4 * Effect24::boxCount);

    float nearest = 1e9f, farthest = 0;
    // Box b owns vertices 8b to 8b + 7; box 2, for example, has 16 to 23. The centre is the mean
    // of the eight corners, and low and high grow from the first corner to the bounds of the box.
    for (int box = 0; box < Effect24::boxCount; box++) {
        Vector3 low = mesh->vertices[8 * box], high = low, centre;
        for (int i = 0; i < 8; i++) {
            const Vector3& v = mesh->vertices[8 * box + i];
            centre += v * 0.125f;
            low.set(std::fmin(low.x, v.x), std::fmin(low.y, v.y), std::fmin(low.z, v.z));
            high.set(std::fmax(high.x, v.x), std::fmax(high.y, v.y), std::fmax(high.z, v.z));
        }
        // Corner normals are unit vectors pointing away from the box centre.
        for (int i = 0; i < 8; i++) {
            const Vector3& n = mesh->normals[8 * box + i];
            ASSERT_NEAR(n.length(), 1, 1e-4f);
            // A positive dot product only shows that the normal leans outwards, which is enough to
            // catch one that is flipped.
            ASSERT_GT(n.dot(mesh->vertices[8 * box + i] - centre), 0);
        }
        float c[3] = {centre.x, centre.y, centre.z};
        float half[3] = {(high.x - low.x) / 2, (high.y - low.y) / 2, (high.z - low.z) / 2};
        for (int axis = 0; axis < 3; axis++) {
            float distance = std::fabs(c[axis]);
            nearest = std::fmin(nearest, distance);
            farthest = std::fmax(farthest, distance);
            // The limits hold on every axis separately, so no coordinate of a centre comes closer
            // to zero than 3. The factor on 3000 leaves 0.3 units for float rounding.
            ASSERT_GE(distance, 3 - 1e-3f) << box;
            ASSERT_LE(distance, 3000 * 1.0001f) << box;
            // Half the edge is a tenth of the distance on that axis, but at least 3: a distance of
            // 20 gives 3, a distance of 1000 gives 100. The tolerance grows with the distance,
            // since float error does too. A box can therefore be long on one axis and thin on
            // another.
            ASSERT_NEAR(half[axis], std::fmax(3.0f, 0.1f * distance), 1e-3f * std::fmax(1.0f, distance)) << box;
        }
        // Every face and texture face of a box uses its own corners and coordinates.
        for (int f = 12 * box; f < 12 * box + 12; f++) {
            for (int k = 0; k < 3; k++) {
                ASSERT_GE(mesh->faces[f].vertexIndices[k], 8 * box);
                ASSERT_LT(mesh->faces[f].vertexIndices[k], 8 * box + 8);
                ASSERT_EQ(mesh->faces[f].normalIndices[k], mesh->faces[f].vertexIndices[k]);
                int t = mesh->getTexFaceSet(0)->texFaces[f].indices[k];
                // Texture coordinates run in blocks of four, so box 2 may only use 8 to 11.
                ASSERT_GE(t, 4 * box);
                ASSERT_LT(t, 4 * box + 4);
            }
        }
    }
    // The formula spreads the boxes over most of its range.
    EXPECT_LT(nearest, 10);
    EXPECT_GT(farthest, 1000);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(BoxCloud, PulseOffDrawsTheCloudOnceAndLeavesTheBlendStates)
{
    Effect24 cloud(gfx.renderer.get());
    cloud.init();
    // These three values differ from the One, One and Add of the pulse copy, so any blend state
    // set while the pulse is off would show after the pass.
    gfx.renderer->setRenderState(RS::srcBlend, BlendFactor::srcAlpha);
    gfx.renderer->setRenderState(RS::destBlend, BlendFactor::invSrcAlpha);
    gfx.renderer->setRenderState(RS::blendOp, BlendOperation::revSubtract);
    for (int pass : {passNormal, passGlow}) {
        SCOPED_TRACE(pass);
        // A leftover object transform is put in place before each pass; the cloud has to replace
        // it with the identity to pass the world matrix check.
        gfx.renderer->setObjectTransform(Matrix(Vector3(5, 6, 7)), 0);
        std::vector<DrawRecord> draws = drawsOf(cloud, pass);
        ASSERT_FALSE(draws.empty());
        uint32_t triangles = 0;
        for (const DrawRecord& d : draws) {
            triangles += d.primitiveCount;
            EXPECT_EQ(d.textures[0], cube("cubomat"));
            EXPECT_EQ(d.renderState(RenderState::Lighting), 0u);
            EXPECT_TRUE(d.state.world.equals(Matrix()));
        }
        EXPECT_EQ(triangles, 12u * Effect24::boxCount);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::srcBlend), BlendFactor::srcAlpha);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::destBlend), BlendFactor::invSrcAlpha);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::blendOp), BlendOperation::revSubtract);
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(BoxCloud, PulseCopySwellsAdditivelyOncePerSecond)
{
    Effect24 cloud(gfx.renderer.get());
    cloud.init();
    cloud.setPulse(true);
    struct Case {
        double time;
        float scale;
    };
    // The expected scale is 1 + 5 x the fraction of the current second: 2.5 gives 1 + 5 x 0.5 =
    // 3.5. Negative time wraps upwards, so -0.25 counts as 0.75 and gives 4.75.
    for (const Case& c : {Case{0, 1}, Case{2.5, 3.5f}, Case{-0.25, 4.75f}, Case{7.9, 5.5f}}) {
        SCOPED_TRACE(c.time);
        cloud.setTime(c.time);
        std::vector<DrawRecord> draws = drawsOf(cloud, passNormal);
        // The base cloud and its copy come from the same mesh and split into equally many draws,
        // with the base in the first half.
        ASSERT_EQ(draws.size() % 2, 0u);
        size_t half = draws.size() / 2;
        ASSERT_GT(half, 0u);
        for (size_t i = 0; i < half; i++) EXPECT_EQ(draws[i].textures[0], cube("cubomat"));
        for (size_t i = half; i < draws.size(); i++) {
            const DrawRecord& d = draws[i];
            EXPECT_EQ(d.textures[0], cube("cubomat2"));
            EXPECT_EQ(d.renderState(RenderState::AlphaBlendEnable), 1u);
            EXPECT_EQ(d.renderState(RenderState::SrcBlend), uint32_t(Blend::One));
            EXPECT_EQ(d.renderState(RenderState::DestBlend), uint32_t(Blend::One));
            EXPECT_EQ(d.renderState(RenderState::BlendOp), uint32_t(BlendOp::Add));
            // The copy must not write depth, and its matrix scales about the origin without moving
            // it.
            EXPECT_EQ(d.renderState(RenderState::ZWriteEnable), 0u);
            for (int r = 0; r < 4; r++)
                for (int k = 0; k < 4; k++)
                    EXPECT_NEAR(d.state.world.get(r, k), r == k ? (r < 3 ? c.scale : 1.0f) : 0.0f, 1e-4f);
        }
        // The additive states must not leak into whatever is drawn next.
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::cullMode), CullMode::ccw);
        EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(BoxCloud, OtherPassesAndDisabledDrawNothing)
{
    Effect24 cloud(gfx.renderer.get());
    cloud.init();
    // With the pulse on, a stray copy in one of these passes would be caught as well as a stray
    // base draw.
    cloud.setPulse(true);
    cloud.advanceTime(0.5);
    for (int pass : {passReflection, passScreenFilter, passMirror, passProjector})
        EXPECT_TRUE(drawsOf(cloud, pass).empty()) << pass;
    cloud.setEnabled(false);
    cloud.advanceTime(0.25);
    // Disabled, the clock stands still. Quarters and halves are exact in binary, so the times can
    // be compared with EXPECT_EQ.
    EXPECT_EQ(cloud.getTime(), 0.5);
    for (int pass : {passNormal, passGlow}) EXPECT_TRUE(drawsOf(cloud, pass).empty()) << pass;
    cloud.setEnabled(true);
    cloud.advanceTime(0.25);
    EXPECT_EQ(cloud.getTime(), 0.75);

    // Before its init there is nothing to draw.
    Effect24 bare(gfx.renderer.get());
    EXPECT_TRUE(drawsOf(bare, passNormal).empty());
}
