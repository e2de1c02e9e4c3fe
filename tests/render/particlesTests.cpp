// Particle sets on the recording device: the quads, when they are rebuilt or rewritten in
// place, the empty set, the unimplemented kind and the sorted draw.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "meshDisplayTestMeshes.h"
#include "render/MeshDisplay.h"
#include "render/Particles.h"
#include "render/VertexBuffer.h"
#include "renderTestSupport.h"
#include "support/captureLog.h"

using namespace testmeshes;

namespace {

struct ParticlesTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(h.start());
        r = h.renderer.get();
        // The scene stays open for the whole test, since render() is called without opening one.
        r->beginScene();
        set = new Particles(r);
    }

    // Releases the set while the harness and its renderer still exist.
    void TearDown() override { set = nullptr; }

    int buffersMadeSince(size_t mark) { return int(callsSince(h.device(), mark, "createVertexBuffer").size()); }

    // The position of device vertex j of the set's first part.
    Vector3 devicePosition(int j)
    {
        // Needs a display, so a build must have come first. The position is the first 12 bytes of
        // a vertex, and it is copied out before the buffer is unlocked.
        VertexBuffer& vb = *set->getMesh()->getDisplay()->getPart(0)->vertexBuffer;
        const uint8_t* p = vb.lock(j, 1, true);
        Vector3 v(floatAt(p), floatAt(p + 4), floatAt(p + 8));
        vb.unLock();
        return v;
    }

    // Declared before the set, so it is destroyed after it.
    RenderHarness h;
    Renderer* r = nullptr;
    Ref<Particles> set;
};

void expectPoint(const Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

TEST_F(ParticlesTest, NewParticlesStartAtZeroAndAnEmptySetDrawsNothing)
{
    CaptureLog log;
    Particle fresh;
    EXPECT_EQ(fresh.material, 0);
    EXPECT_EQ(fresh.rotation, 0.0f);
    EXPECT_EQ(fresh.size, 0.0f);
    EXPECT_EQ(fresh.color.a, 1.0f);

    set->addMaterials(1);
    set->addParticles(0);
    size_t mark = h.device()->mark();
    set->render();
    // The second call shows that an empty set does not build late on a repeated render either.
    set->render();
    EXPECT_EQ(set->getMesh()->getDisplay(), nullptr);
    EXPECT_TRUE(callsSince(h.device(), mark, "createVertexBuffer").empty());
    EXPECT_TRUE(callsSince(h.device(), mark, "drawIndexedPrimitive").empty());
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(ParticlesTest, EachParticleIsASquareInTheCameraPlane)
{
    struct Case {
        const char* what;
        float rotation;
        float size;
        Vector3 position;
        float cameraTurn;
        Vector3 corners[4];
    };
    // The nearest float to a quarter turn leaves a tiny cosine, which is why the corners are
    // compared with a tolerance.
    const float quarter = 1.5707964f;
    // Size is half the side: size 1 spans -1 to 1. Corners start at the upper left and go round by
    // way of the upper right. A quarter turn maps (x, y) to (-y, x), so (-2, 2) becomes (-2, -2);
    // the turned camera maps x to -z, so the first corner lands at z = 1.
    const Case cases[] = {
        {"unrotated", 0, 1, {0, 0, 0}, 0, {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}}},
        {"turned a quarter about the view axis", quarter, 2, {0, 0, 0}, 0,
         {{-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0}}},
        {"camera turned a quarter about y", 0, 1, {5, 0, 0}, quarter, {{5, 1, 1}, {5, 1, -1}, {5, -1, -1}, {5, -1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new set for each case, so that no mesh or display from the previous one is reused.
        set = new Particles(r);
        set->addMaterials(1);
        set->addParticles(1);
        Particle* p = set->getParticle(0);
        p->rotation = c.rotation;
        p->size = c.size;
        p->position = c.position;
        p->color.set(1, 0.5f, 0, 1);
        Matrix camera;
        camera.setRotationY(c.cameraTurn);
        camera.setTranslation(7, 8, 9); // the camera's position plays no part
        r->setViewTransform(camera);
        set->buildDisplayList();
        Mesh& mesh = *set->getMesh();
        ASSERT_EQ(mesh.getNumVertices(), 4);
        for (int k = 0; k < 4; k++) expectPoint(mesh.vertices[k], c.corners[k].x, c.corners[k].y, c.corners[k].z);
        ASSERT_EQ(mesh.getNumFaces(), 2);
        // The second triangle closes the square from corner 2 through 3 back to 0, and its texture
        // face uses the same corner numbers.
        EXPECT_EQ(mesh.faces[1].vertexIndices[0], 2);
        EXPECT_EQ(mesh.faces[1].vertexIndices[1], 3);
        EXPECT_EQ(mesh.faces[1].vertexIndices[2], 0);
        EXPECT_EQ(mesh.getTexCoordSet(0)->coords[2].u, 1.0f);
        EXPECT_EQ(mesh.getTexCoordSet(0)->coords[2].v, 1.0f);
        EXPECT_EQ(mesh.getTexFaceSet(0)->texFaces[1].indices[1], 3);
        ASSERT_NE(mesh.getDisplay(), nullptr);
        EXPECT_EQ(mesh.getDisplay()->getPart(0)->vertexBuffer->getVertexCount(), 4);
    }
}

TEST_F(ParticlesTest, QuadsAreRebuiltOnlyWhenSomethingChanged)
{
    set->addMaterials(1);
    set->addParticles(2);
    for (int i = 0; i < 2; i++) set->getParticle(i)->size = 1;
    size_t mark = h.device()->mark();
    set->buildDisplayList();
    EXPECT_EQ(buffersMadeSince(mark), 1) << "first build";

    // Moving a particle keeps the count: the buffers are rewritten in place.
    mark = h.device()->mark();
    set->getParticle(1)->position.set(0, 3, 0);
    set->buildDisplayList();
    EXPECT_EQ(buffersMadeSince(mark), 0);
    // Particle 1 owns vertices 4 to 7, and vertex 4 is its first corner: (-1, 1) moved up by 3
    // gives (-1, 4).
    expectPoint(devicePosition(4), -1, 4, 0);

    // A change made behind the set's back shows whether a build rebuilt anything.
    Particle& hidden = set->particles[1];
    // Writing through the array leaves the set unaware of the change, unlike getParticle. The new
    // height of 6 reaches the device only if something else causes a rebuild.
    hidden.position.set(0, 6, 0);
    Matrix moved;
    moved.setTranslation(0, 0, -10);
    r->setViewTransform(moved);
    set->buildDisplayList();
    expectPoint(devicePosition(4), -1, 4, 0);
    EXPECT_EQ(buffersMadeSince(mark), 0) << "moving the camera rebuilds nothing";

    Matrix turned;
    turned.setRotationZ(1.5707964f);
    r->setViewTransform(turned);
    set->buildDisplayList();
    // The camera's turn takes the corner (-1, 1) to (-1, -1), and the hidden height of 6 is now
    // picked up, giving (-1, 5). A rebuild with the old orientation would give 7.
    expectPoint(devicePosition(4), -1, 5, 0);
    EXPECT_EQ(buffersMadeSince(mark), 0) << "turning the camera rewrites the quads";

    set->addParticles(1);
    set->buildDisplayList();
    // The mark still dates from before the first move, so this one buffer is the only one made
    // since then.
    EXPECT_EQ(buffersMadeSince(mark), 1) << "a new count makes a new display";

    mark = h.device()->mark();
    // The particle count stays at three, so the new buffer can only be due to invalidate.
    set->invalidate();
    set->getParticle(0)->size = 2;
    set->buildDisplayList();
    EXPECT_EQ(buffersMadeSince(mark), 1) << "after invalidate the display is made anew";
}

TEST_F(ParticlesTest, TheUnimplementedKindLogsOncePerChangeAndDrawsNothing)
{
    CaptureLog log;
    set->addMaterials(1);
    set->addParticles(1);
    set->getParticle(0)->size = 1;
    set->render();
    // A display from the first kind now exists, so the absence of draws later means that it is not
    // drawn in its old state.
    ASSERT_NE(set->getMesh()->getDisplay(), nullptr);
    set->kind = Particles::PARTICLE3D;
    size_t mark = h.device()->mark();
    // The access through getParticle is what announces a change. The first render after it logs,
    // and the second finds nothing changed and stays silent.
    set->getParticle(0)->size = 2;
    set->render();
    set->render();
    EXPECT_EQ(log.count("Particles::buildDisplayList - PARTICLE3D not yet implemented"), 1);
    set->getParticle(0)->size = 3;
    set->render();
    EXPECT_EQ(log.count("Particles::buildDisplayList - PARTICLE3D not yet implemented"), 2);
    EXPECT_TRUE(callsSince(h.device(), mark, "drawIndexedPrimitive").empty());
}

TEST_F(ParticlesTest, BlendedParticlesAreDrawnBackToFront)
{
    int m = set->addMaterials(1);
    EXPECT_EQ(m, 0);
    Material* material = set->getMaterial(m);
    // A new material has blendOp 0; setting it is meant to switch the draws to blending, which the
    // AlphaBlendEnable check confirms.
    material->blendOp = 1;
    material->srcBlend = 4;
    material->destBlend = 5;
    set->addParticles(2);
    set->getParticle(0)->position.set(0, 0, 2);
    // The far particle is added last, so drawing in the order of adding would fail the test.
    set->getParticle(1)->position.set(0, 0, 20);
    for (int i = 0; i < 2; i++) set->getParticle(i)->size = 1;
    size_t first = h.device()->draws().size();
    set->render();
    std::vector<int> order;
    uint32_t triangles = 0;
    for (size_t i = first; i < h.device()->draws().size(); i++) {
        const DrawRecord& draw = h.device()->draws()[i];
        EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
        triangles += draw.primitiveCount;
        // The first index of a triangle is enough to identify its particle: 0 to 3 belong to the
        // near one, 4 to 7 to the far one. Collecting over all draws allows the triangles to be
        // split among several calls.
        for (size_t k = 0; k < draw.indices.size(); k += 3) order.push_back(draw.indices[k]);
    }
    // Two particles of two triangles each.
    EXPECT_EQ(triangles, 4u);
    ASSERT_EQ(order.size(), 4u);
    EXPECT_GE(order[0], 4) << "the far particle comes first";
    EXPECT_LT(order[3], 4);
}

} // namespace
