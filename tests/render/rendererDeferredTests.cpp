/*
 * Checks how the Renderer holds back blended triangles and draws them later, either sorted by
 * depth or as whole calls in their original order. Helpers build small buffers whose depths,
 * vertex numbers and tags make the drawing order readable from the recording device. A typical
 * test turns blending on, draws, checks what was recorded and then flushes with endScene() or
 * drawDeferred(). The draw records keep indices and state, so the tests can tell both which
 * triangle came out and under which settings. Other tests cover bad input, device limits and the
 * capture and restore of state.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "render/IndexBuffer.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"
#include "renderTestSupport.h"
#include "support/captureLog.h"

namespace {

// Triangles whose three corners all lie at the depth given (with an identity camera the view
// depth is the world z); corner k of triangle t is vertex 3t + k.
struct Triangles {
    Ref<VertexBuffer> vb;
    Ref<IndexBuffer> ib;
};

// Every vertex carries the tag as its x, so that a draw record tells the buffers apart.
Triangles makeTriangles(Renderer* r, const std::vector<std::array<float, 3>>& depths, float tag = 0)
{
    Triangles t;
    int n = static_cast<int>(depths.size());
    t.vb = r->createVertexBuffer();
    // With normal, colour and coordinates off, a vertex is just its position, which is the stride
    // of 12 used below.
    VertexFormat format;
    format.setNormal(false);
    format.setDiffuse(false);
    format.setTexCoordCount(0);
    t.vb->init(3 * n, &format, 0);
    uint8_t* p = t.vb->lock(0, -1, false);
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < 3; k++) {
            uint8_t* v = p + 12 * (3 * i + k);
            // The corners differ by 0.25 in x, so corner 0 holds the exact tag; tags are spaced by
            // 10 so that they cannot be confused.
            putFloat(v, tag + 0.25f * float(k));
            putFloat(v + 4, float(i));
            putFloat(v + 8, depths[size_t(i)][size_t(k)]);
        }
    }
    t.vb->unLock();
    t.ib = r->createIndexBuffer();
    t.ib->init(3 * n, false);
    int32_t* idx = t.ib->lockInt(0, -1, true);
    // Indices equal vertex numbers, so a drawn triangle is known by its first index: triangle 2
    // shows up as 6.
    for (int i = 0; i < 3 * n; i++) idx[i] = i;
    t.ib->unLockInt(false);
    return t;
}

Triangles flatTriangles(Renderer* r, const std::vector<float>& depths, float tag = 0)
{
    std::vector<std::array<float, 3>> all;
    for (float d : depths) all.push_back({d, d, d});
    return makeTriangles(r, all, tag);
}

// The tag of the buffer a draw read, from its first vertex.
float tagOf(const DrawRecord& draw) { return draw.indices.empty() ? -1 : draw.vertexFloat(draw.indices[0], 0); }

void blend(Renderer* r)
{
    // Blending is what makes a draw eligible for deferral; without it the triangles go straight to
    // the device.
    r->setRenderState(RS::alphaBlendEnable, 1);
    r->setRenderState(RS::srcBlend, BlendFactor::srcAlpha);
    r->setRenderState(RS::destBlend, BlendFactor::invSrcAlpha);
}

// The first vertex number of each triangle drawn, in drawing order, over all draws since a mark.
std::vector<int> drawnTriangles(RecordingDevice* d, size_t firstDraw)
{
    std::vector<int> out;
    for (size_t i = firstDraw; i < d->draws().size(); i++) {
        const DrawRecord& draw = d->draws()[i];
        // The bound k + 2 stops before an incomplete triangle at the end of the indices.
        for (size_t k = 0; k + 2 < draw.indices.size(); k += 3) out.push_back(draw.indices[k]);
    }
    return out;
}

// Starts every test inside an open scene. r points to the Renderer that the harness owns and is
// valid as long as h is.
struct Deferred : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(h.start());
        r = h.renderer.get();
        r->beginScene();
    }
    RenderHarness h;
    Renderer* r = nullptr;
};

} // namespace

TEST_F(Deferred, TrianglesAreDrawnBackToFront)
{
    Triangles t = flatTriangles(r, {1, 5, 3});
    blend(r);
    size_t first = h.device()->draws().size();
    r->drawIndexedTriangles(t.vb, t.ib, 0, -1);
    // Nothing has reached the device yet; the three triangles are just recorded.
    EXPECT_EQ(h.device()->draws().size(), first);
    EXPECT_EQ(r->getDeferredTriangleCount(), 3);
    r->endScene();
    // The sorted triangles share buffer and state, so they go out as one draw. The depths 5, 3 and
    // 1 belong to triangles 1, 2 and 0, hence first indices 3, 6 and 0.
    ASSERT_EQ(h.device()->draws().size(), first + 1);
    EXPECT_EQ(drawnTriangles(h.device(), first), (std::vector<int>{3, 6, 0}));
    EXPECT_EQ(r->getDeferredTriangleCount(), 0);
}

TEST_F(Deferred, BatchesFollowTheSortedOrderAcrossCalls)
{
    Triangles a = flatTriangles(r, {1, 5}, 10);
    Triangles b = flatTriangles(r, {3}, 20);
    Triangles c = flatTriangles(r, {2}, 30);
    Triangles d = flatTriangles(r, {2}, 40);
    blend(r);
    size_t first = h.device()->draws().size();
    r->drawIndexedTriangles(a.vb, a.ib, 0, -1);
    r->drawIndexedTriangles(b.vb, b.ib, 0, -1);
    // Two triangles at the same depth: the one recorded later is drawn first.
    r->drawIndexedTriangles(c.vb, c.ib, 0, -1);
    r->drawIndexedTriangles(d.vb, d.ib, 0, -1);
    r->drawDeferred();
    const auto& draws = h.device()->draws();
    // Four calls become five draws: the triangles of a lie at 5 and 1 with the others between
    // them, so they cannot share a batch. The order is a at 5, b at 3, d and c at 2, then a at 1.
    ASSERT_EQ(draws.size(), first + 5);
    std::vector<float> buffers;
    for (size_t i = first; i < draws.size(); i++) buffers.push_back(tagOf(draws[i]));
    EXPECT_EQ(buffers, (std::vector<float>{10, 20, 40, 30, 10}));
    EXPECT_EQ(drawnTriangles(h.device(), first), (std::vector<int>{3, 0, 0, 0, 0}));
}

TEST_F(Deferred, TrianglesBehindTheCameraAreDroppedOrNearest)
{
    // Corners (0, 0, 2), all behind, and one whose third corner is behind while another is not.
    Triangles t = makeTriangles(r, {{2, 2, 2}, {-1, -2, -3}, {4, 4, -1}, {6, 6, 6}});
    blend(r);
    int before = trianglesDrawn;
    size_t first = h.device()->draws().size();
    r->drawIndexedTriangles(t.vb, t.ib, 0, -1);
    // Counted when recorded, the dropped one included.
    EXPECT_EQ(trianglesDrawn - before, 4);
    EXPECT_EQ(r->getDeferredTriangleCount(), 3);
    r->endScene();
    EXPECT_EQ(drawnTriangles(h.device(), first), (std::vector<int>{9, 0, 6}));
}

TEST_F(Deferred, OpaqueOrUndeferredDrawsGoOutAtOnce)
{
    Triangles t = flatTriangles(r, {1, 2});
    struct Case {
        bool blending;
        int mode;
    };
    // Mode 1 sorts triangles, 2 keeps whole calls and 0 defers nothing. Opaque draws ignore the
    // mode, and blended ones go out at once in mode 0.
    for (const Case& c : {Case{false, 1}, Case{false, 2}, Case{true, 0}}) {
        r->setRenderState(RS::alphaBlendEnable, c.blending ? 1 : 0);
        r->setDeferred(c.mode);
        size_t first = h.device()->draws().size();
        r->drawIndexedTriangles(t.vb, t.ib, 0, -1);
        EXPECT_EQ(h.device()->draws().size(), first + 1);
        EXPECT_EQ(r->getDeferredTriangleCount() + r->getDeferredDrawCount(), 0);
    }
    // Nothing recorded: drawing the deferred geometry touches nothing.
    size_t mark = h.device()->mark();
    r->setRenderState(RS::zFunc, Compare::always);
    r->drawDeferred();
    EXPECT_TRUE(h.device()->callsSince(mark).empty());
    EXPECT_EQ(r->getRenderState(RS::zFunc), Compare::always);
}

TEST_F(Deferred, RecordedTrianglesKeepTheirStateAndThePassItsOwn)
{
    Ref<Texture> texture = r->createTexture();
    texture->create(4, 4, false, TextureFormat());
    Triangles t = flatTriangles(r, {2});
    // The three matrices differ in direction, so a mix-up of recorded world, later world and
    // camera shows in the comparison.
    Matrix recordedWorld(Vector3(0, 0, 1));
    Matrix later(Vector3(5, 0, 0));
    Matrix camera(Vector3(0, 0, -3));

    // First set of state, in force when the triangle is recorded; the flush has to bring all of
    // this back.
    blend(r);
    r->setRenderState(RS::zFunc, Compare::always);
    r->setTexture(0, texture.get());
    r->setTextureState(0, TSS::addressU, TextureAddress::clamp);
    r->setObjectTransform(recordedWorld, 0);
    r->setViewTransform(camera);
    RenderMaterial glowing;
    glowing.emissive = Color(0.9f, 0.5f, 0.2f, 1);
    r->setMaterial(&glowing);
    r->drawIndexedTriangles(t.vb, t.ib, 0, -1);

    // Second set, differing from the first in each of these values. It must neither leak into the
    // deferred draw nor be lost by it.
    RenderMaterial dark;
    r->setMaterial(&dark);
    r->setRenderState(RS::zFunc, Compare::less);
    r->setTexture(0, nullptr);
    r->setTextureState(0, TSS::addressU, TextureAddress::wrap);
    r->setObjectTransform(later, 0);
    r->setViewTransform(Matrix());

    size_t first = h.device()->draws().size();
    r->drawDeferred();
    ASSERT_EQ(h.device()->draws().size(), first + 1);
    // This refers into the device's draw list, so it is read before the later flush adds another
    // draw.
    const GfxState& s = h.device()->draws()[first].state;
    EXPECT_EQ(s.render[gfxValue(RenderState::ZFunc)], gfxValue(Cmp::Always));
    EXPECT_EQ(s.stage[0][gfxValue(StageState::AddressU)], gfxValue(Address::Clamp));
    EXPECT_EQ(h.device()->draws()[first].textures[0], texture->getD3DTexture().get());
    EXPECT_TRUE(s.world.equals(recordedWorld));
    // setViewTransform takes the camera's place in the world, while the device gets the inverse: a
    // camera at z -3 becomes a shift by +3.
    Matrix view = camera;
    view.invert();
    EXPECT_TRUE(s.view.equals(view));
    // The triangle is drawn with the material of its own call, not the one sent last.
    EXPECT_FLOAT_EQ(s.material.emissive.r, 0.9f);
    EXPECT_FLOAT_EQ(s.material.emissive.g, 0.5f);

    // Afterwards the pass goes on with what it had set.
    EXPECT_EQ(r->getRenderState(RS::zFunc), Compare::less);
    EXPECT_EQ(r->getTextureState(0, TSS::addressU), TextureAddress::wrap);
    EXPECT_EQ(boundTextures[0], nullptr);
    EXPECT_TRUE(r->getObjectTransform(0).equals(later));
    EXPECT_TRUE(r->getViewTransform().equals(Matrix()));
    EXPECT_EQ(r->getMaterial().emissive.r, 0.0f);

    // With an object pre-transform in force, world 0 comes back with it applied once.
    Matrix pre(Vector3(0, 10, 0));
    // The flush must put back the product without multiplying again: the shift is (5, 10, 0), and
    // a second pre-transform would make it (5, 20, 0).
    r->setObjectPreTransform(pre);
    r->setObjectTransform(later, 0);
    r->drawIndexedTriangles(t.vb, t.ib, 0, -1);
    r->drawDeferred();
    EXPECT_TRUE(r->getObjectTransform(0).equals(later * pre));
}

TEST_F(Deferred, WholeCallsAreReplayedInOrder)
{
    Triangles a = flatTriangles(r, {1, 9}, 10);
    Triangles b = flatTriangles(r, {5}, 20);
    blend(r);
    // Mode 2 records calls rather than triangles, so there is no sorting and no splitting: the
    // last call keeps its two triangles together although their depths are 1 and 9.
    r->setDeferred(2);
    r->drawIndexedTriangles(a.vb, a.ib, 1, 1);
    // Changed between two recorded calls, so that the replay has to switch state: the first call
    // still uses the default less-or-equal.
    r->setRenderState(RS::zFunc, Compare::greaterEqual);
    r->drawIndexedTriangles(b.vb, b.ib, 0, -1);
    r->drawIndexedTriangles(a.vb, a.ib, 0, 2);
    EXPECT_EQ(r->getDeferredDrawCount(), 3);
    size_t first = h.device()->draws().size();
    r->endScene();
    const auto& draws = h.device()->draws();
    ASSERT_EQ(draws.size(), first + 3);
    // Triangle 1 of the buffer begins at index 3; the recorded range is replayed as given.
    EXPECT_EQ(draws[first].startIndex, 3u);
    EXPECT_EQ(draws[first].primitiveCount, 1u);
    EXPECT_EQ(tagOf(draws[first]), 10);
    EXPECT_EQ(draws[first].indices, (std::vector<uint16_t>{3, 4, 5}));
    EXPECT_EQ(draws[first].state.render[gfxValue(RenderState::ZFunc)], gfxValue(Cmp::LessEqual));
    EXPECT_EQ(tagOf(draws[first + 1]), 20);
    EXPECT_EQ(draws[first + 1].state.render[gfxValue(RenderState::ZFunc)], gfxValue(Cmp::GreaterEqual));
    EXPECT_EQ(draws[first + 2].primitiveCount, 2u);
}

TEST_F(Deferred, AdditiveBlendingFogsToBlack)
{
    Triangles t = flatTriangles(r, {1});
    // With factors one and one the source is added to the picture. Fog in its own colour would
    // brighten what lies behind, whereas black fades the triangle to nothing.
    r->setRenderState(RS::alphaBlendEnable, 1);
    r->setRenderState(RS::srcBlend, BlendFactor::one);
    r->setRenderState(RS::destBlend, BlendFactor::one);
    r->setRenderState(RS::fogColor, int(0xFF00FF00u));
    r->drawIndexedTriangles(t.vb, t.ib, 0, -1);
    // The device gets black already when the triangle is recorded, while the Renderer goes on
    // reporting the colour that was set.
    EXPECT_EQ(h.device()->renderState(RenderState::FogColor), 0xFF000000u);
    EXPECT_EQ(uint32_t(r->getRenderState(RS::fogColor)), 0xFF00FF00u);
    size_t first = h.device()->draws().size();
    r->endScene();
    ASSERT_EQ(h.device()->draws().size(), first + 1);
    EXPECT_EQ(h.device()->draws()[first].state.render[gfxValue(RenderState::FogColor)], 0xFF000000u);
}

TEST_F(Deferred, BadInputNeverReadsOutsideTheBuffers)
{
    CaptureLog log;
    blend(r);
    Triangles t = flatTriangles(r, {1, 2});

    // Empty and negative ranges draw and record nothing.
    int before = trianglesDrawn;
    r->drawIndexedTriangles(t.vb, t.ib, 0, 0);
    // The start lies past the two triangles, so "to the end" leaves a negative count.
    r->drawIndexedTriangles(t.vb, t.ib, 5, -1);
    EXPECT_EQ(trianglesDrawn, before);
    EXPECT_EQ(r->getDeferredTriangleCount(), 0);

    // Indices past the vertices: those triangles are dropped, with one report.
    uint16_t* raw = t.ib->lock(0, -1, false);
    // Index 1 belongs to triangle 0, and 600 is far past the six vertices. The 16-bit lock writes
    // it directly, without the staging array.
    raw[1] = 600;
    t.ib->unLock();
    r->drawIndexedTriangles(t.vb, t.ib, 0, -1);
    r->drawIndexedTriangles(t.vb, t.ib, 0, -1);
    // Both calls lose triangle 0 and keep triangle 1, which leaves two; the second call does not
    // repeat the report.
    EXPECT_EQ(r->getDeferredTriangleCount(), 2);
    EXPECT_EQ(log.count("vertex index out of range"), 1);

    // A depth that is not a number sorts nearest instead of outside the buckets.
    Triangles odd = makeTriangles(r, {{1, 1, std::numeric_limits<float>::quiet_NaN()},
                                      {1, 1, std::numeric_limits<float>::infinity()}, {3, 3, 3}});
    r->drawIndexedTriangles(odd.vb, odd.ib, 0, -1);
    size_t first = h.device()->draws().size();
    r->endScene();
    // The two triangles kept earlier and all three odd ones come out: neither NaN nor infinity may
    // lose a triangle or index past the sorting buckets.
    EXPECT_EQ(drawnTriangles(h.device(), first).size(), 5u);
    EXPECT_FALSE(log.contains("couldn't draw"));

    // A pre-transformed layout has no depth to sort by: drawn at once.
    r->beginScene();
    // Blending is set in the new scene as well, so that the missing depth alone is the reason for
    // drawing at once.
    blend(r);
    Ref<VertexBuffer> screen = r->createVertexBuffer();
    VertexFormat format;
    format.setPosition(false);
    format.setTransformed(true);
    format.setNormal(false);
    format.setTexCoordCount(0);
    screen->init(3, &format, 0);
    size_t mark = h.device()->mark();
    // The first triangle of the borrowed index buffer uses vertices 0 to 2, which fit the three
    // screen vertices.
    r->drawIndexedTriangles(screen, odd.ib, 0, 1);
    EXPECT_EQ(callsSince(h.device(), mark, "drawIndexedPrimitive").size(), 1u);
    EXPECT_EQ(r->getDeferredTriangleCount(), 0);
}

// Uses its own harness because the limits must be in config before start(), and the fixture has
// started by the time a test body runs.
TEST(DeferredLimits, SortedIndicesAboveTheDeviceLimitAreReported)
{
    CaptureLog log;
    RenderHarness h;
    h.config.caps.maxVertexIndex = 2;
    h.config.caps.maxPrimitiveCount = 1;
    ASSERT_TRUE(h.start());
    Renderer* r = h.renderer.get();
    r->beginScene();
    Triangles t = flatTriangles(r, {1, 2});
    blend(r);
    // Filling the index buffer already reported indices 3, 4 and 5 against the limit of 2;
    // clearing leaves the reports of the flush to be counted.
    log.clear();
    r->drawIndexedTriangles(t.vb, t.ib, 0, -1);
    EXPECT_TRUE(log.contains("Renderer::drawIndexedTriangles - triangleCount is bigger than allowed"));
    r->endScene();
    // The sorted indices pass through the same staging check as ordinary ones, so 3, 4 and 5 are
    // reported again.
    EXPECT_EQ(log.count("IndexBuffer::unLockInt - 16Bit out of bounds"), 3);
}

TEST_F(Deferred, CapturedStateComesBackIntoUnlockedStates)
{
    r->setRenderState(RS::zFunc, Compare::greaterEqual);
    r->setRenderState(RS::cullMode, CullMode::cw);
    r->setRenderState(RS::lighting, 1);
    r->setTextureState(2, TSS::colorOp, TextureOp::modulate4x);
    int slot = r->captureState();
    // These values all differ from the captured ones, so a state that the restore skips is
    // noticed.
    r->setRenderState(RS::zFunc, Compare::never);
    r->setRenderState(RS::cullMode, CullMode::ccw);
    r->setRenderState(RS::lighting, 0);
    r->setTextureState(2, TSS::colorOp, TextureOp::disable);
    // From here lighting refuses changes and stays 0, even though the capture holds 1.
    r->setRenderStateEnabled(RS::lighting, false);
    r->setMirror(true);
    r->restoreState(slot);
    EXPECT_EQ(r->getRenderState(RS::zFunc), Compare::greaterEqual);
    EXPECT_EQ(r->getRenderState(RS::cullMode), CullMode::ccw);  // swapped while mirrored
    EXPECT_EQ(r->getRenderState(RS::lighting), 0);  // locked
    EXPECT_EQ(r->getTextureState(2, TSS::colorOp), TextureOp::modulate4x);
    r->setMirror(false);
}
