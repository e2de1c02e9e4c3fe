// Stencil shadows on the recording device: volume sizes for closed and open casters, point and
// directional lights, registration matrices, bad faces, and the state sequence of the passes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "meshDisplayTestMeshes.h"
#include "render/MeshDisplay.h"
#include "render/StencilShadow.h"
#include "render/Texture.h"
#include "renderTestSupport.h"
#include "support/captureLog.h"

using namespace testmeshes;

namespace {

struct StencilShadowTest : ::testing::Test {
    void SetUp() override
    {
        // If start fails, the assertion leaves SetUp with r and shadow still null; the framework
        // then skips the test body but still runs TearDown.
        RenderOptions options;
        options.stencil = true;
        ASSERT_TRUE(h.start(options));
        r = h.renderer.get();
        // The scene stays open for the whole test, so shadows are registered and rendered inside
        // it.
        r->beginScene();
        shadow = new StencilShadow(r);
    }

    // Releases the shadow while the Renderer it was built on is still alive in h.
    void TearDown() override { shadow = nullptr; }

    // Takes a plain function so that a table of cases can name its shape. The display is made
    // last, from the finished mesh.
    Ref<Mesh> caster(void (*make)(Mesh&))
    {
        Ref<Mesh> mesh(new Mesh);
        make(*mesh);
        mesh->createMeshDisplay(r, false);
        return mesh;
    }

    RenderHarness h;
    // Borrowed from h, which owns it.
    Renderer* r = nullptr;
    Ref<StencilShadow> shadow;
};

// The 1 is half the edge: corners lie at -1 and 1 on each axis.
void cube(Mesh& mesh) { makeCube(mesh, 1, Vector3(), false); }
// Here the vertices themselves lie around x = 100, unlike a cube moved there by its world matrix.
void farCube(Mesh& mesh) { makeCube(mesh, 1, Vector3(100, 0, 0), false); }
void floorSquare(Mesh& mesh) { makeFloor(mesh, 1, 0); }
void triangle(Mesh& mesh)
{
    // One face over the floor's vertices: no neighbour shares its edges, so all three are open.
    makeFloor(mesh, 1, 0);
    mesh.setNumberOfFaces(1);
    mesh.faces[0].setVertexIndices(0, 1, 2);
}

// With no caster registered the darkening quad is left out as well, not just the volumes.
TEST_F(StencilShadowTest, WithoutCastersNothingIsDrawn)
{
    size_t mark = h.device()->mark();
    shadow->render();
    EXPECT_EQ(shadow->getTriangleCount(), 0);
    EXPECT_TRUE(callsSince(h.device(), mark, "drawIndexedPrimitive").empty());
}

// Each outline edge is stretched into a quad of two triangles without caps, and each outline
// vertex is stored once near and once far. A closed outline of n edges therefore gives 2n
// triangles and 2n vertices: 8 and 8 for a square, 12 and 12 for a hexagon.
TEST_F(StencilShadowTest, SilhouetteEdgesGiveTwoTrianglesEach)
{
    struct Case {
        const char* what;
        void (*make)(Mesh&);
        // A position for a point light; for a directional one, the direction towards the light, so
        // {0, 1, 0} shines straight down.
        Vector3 light;
        bool directional;
        int triangles;
        int vertices;
        Vector3 placed{}; // the caster's world translation
    };
    // An edge between two faces counts when just one of them faces the light. From (10, 10, 10)
    // three cube faces are lit and three are not, and six edges part them. An open edge counts
    // only when its face is turned away, hence 8 or 0 for the square; its diagonal lies between
    // two faces turned the same way and never counts.
    const Case cases[] = {
        {"closed cube, point light above: the top's four edges", cube, {0, 10, 0}, false, 8, 8},
        {"closed cube, light from above: the bottom's four edges", cube, {0, 1, 0}, true, 8, 8},
        {"closed cube, point light off a corner: a hexagon", cube, {10, 10, 10}, false, 12, 12},
        {"a directional light ignores where the caster is", farCube, {0, 1, 0}, true, 8, 8},
        {"a directional light ignores where the caster is placed", cube, {0, 1, 0}, true, 8, 8, {100, 0, 0}},
        {"open square turned away: its four open edges", floorSquare, {0, -10, 0}, false, 8, 8},
        {"open square facing the light", floorSquare, {0, 10, 0}, false, 0, 0},
        {"a single triangle turned away", triangle, {0, -10, 0}, false, 6, 6},
    };
    CaptureLog log; // winged-edge reports
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case, so no caster or volume is carried over from the one before.
        shadow = new StencilShadow(r);
        shadow->selfShadow = true;
        shadow->directional = c.directional;
        Ref<Mesh> mesh = caster(c.make);
        // Twice: the edge marks of one frame must not hide edges in the next.
        Matrix world;
        world.setTranslation(c.placed.x, c.placed.y, c.placed.z);
        for (int frame = 0; frame < 2; frame++) {
            r->setObjectTransform(world, 0);
            shadow->addCaster(mesh, c.light, 5);
            // Identity is back before render, so the caster's place can only come from the matrix
            // that was current at addCaster.
            r->setObjectTransform(Matrix(), 0);
            shadow->render();
            EXPECT_EQ(shadow->getTriangleCount(), c.triangles);
            EXPECT_EQ(shadow->volumeMesh->getNumVertices(), c.vertices) << "one near and far pair per vertex";
            // render empties the list of casters, so a caster has to be registered again for each
            // frame.
            EXPECT_EQ(shadow->getCasterCount(), 0);
        }
        // Under a point light each vertex is pushed along its own ray, so only directional cases
        // have one push to compare with, here (0, -5, 0).
        if (!c.directional) continue;
        const Mesh& volume = *shadow->volumeMesh;
        // Vertices come in pairs: the near one at an even index, its far partner right after it.
        for (int i = 0; i < volume.getNumVertices(); i += 2) {
            Vector3 push = volume.vertices[i + 1] - volume.vertices[i];
            EXPECT_NEAR(push.x, 0, 1e-5f);
            EXPECT_NEAR(push.y, -5, 1e-5f) << "every vertex pushed away from the light the same way";
            EXPECT_NEAR(push.z, 0, 1e-5f);
        }
    }
}

TEST_F(StencilShadowTest, VolumesUseTheMatricesOfTheirRegistration)
{
    shadow->selfShadow = true;
    Ref<Mesh> mesh = caster(cube);
    Matrix world, camera;
    world.setTranslation(5, 0, 0);
    camera.setTranslation(0, 0, -10);
    r->setObjectTransform(world, 0);
    r->setViewTransform(camera);
    shadow->addCaster(mesh, Vector3(5, 10, 0), 5); // above the caster in world space
    // Both matrices are reset before render. If the volume were built from the current ones, it
    // would lie around the origin instead of at (5, 0, 10).
    r->setObjectTransform(Matrix(), 0);
    r->setViewTransform(Matrix());
    shadow->render();

    const Mesh& volume = *shadow->volumeMesh;
    ASSERT_EQ(volume.getNumVertices(), 8);
    // Starts inside out, so the first vertex replaces both corners.
    Vector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f);
    for (int i = 0; i < volume.getNumVertices(); i++) {
        const Vector3& p = volume.vertices[i];
        low.set(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high.set(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        if (i % 2) continue;
        // View space: the top of the caster, 5 to the right and 10 ahead.
        EXPECT_NEAR(std::fabs(p.x - 5), 1, 1e-5f);
        EXPECT_NEAR(p.y, 1, 1e-5f);
        EXPECT_NEAR(std::fabs(p.z - 10), 1, 1e-5f);
        Vector3 push = volume.vertices[i + 1] - p;
        // The light, too, is taken into view space: world (5, 10, 0) seen from a camera at z = -10
        // is (5, 10, 10). For the near vertex (6, 1, 11) the ray is (1, -9, 1) with length 9.11,
        // so the push is about (0.55, -4.94, 0.55).
        Vector3 fromLight = p - Vector3(5, 10, 10);
        fromLight.normalize();
        EXPECT_NEAR(push.x, 5 * fromLight.x, 1e-4f) << "pushed 5 away from the light";
        EXPECT_NEAR(push.y, 5 * fromLight.y, 1e-4f);
        EXPECT_NEAR(push.z, 5 * fromLight.z, 1e-4f);
    }
    // The box spans near and far vertices, in y from about -3.94 to 1. Its radius reaches from the
    // centre to a corner, so the sphere encloses the whole box.
    const BoundingBox& box = volume.boundingBox;
    EXPECT_NEAR(box.min.x, low.x, 1e-5f);
    EXPECT_NEAR(box.max.z, high.z, 1e-5f);
    EXPECT_NEAR(box.center.y, (low.y + high.y) / 2, 1e-5f);
    EXPECT_NEAR(box.radius, (low - box.center).length(), 1e-5f);
}

TEST_F(StencilShadowTest, FacesNamingMissingVerticesAreSkipped)
{
    CaptureLog log;
    shadow->selfShadow = true;
    // Filled by hand and given no display, so the bad indices meet only the shadow code.
    Ref<Mesh> mesh(new Mesh);
    triangle(*mesh);
    mesh->setNumberOfFaces(3);
    mesh->faces[0].setVertexIndices(0, 1, 2);
    mesh->faces[1].setVertexIndices(0, 1, 7);
    mesh->faces[2].setVertexIndices(-1, 0, 1);
    shadow->addCaster(mesh, Vector3(0, -10, 0), 5);
    shadow->render();
    // Three open edges at two triangles each. The bad faces also name the edge 0-1; had they been
    // taken as its neighbours, that edge might no longer count as open.
    EXPECT_EQ(shadow->getTriangleCount(), 6);
}

TEST_F(StencilShadowTest, PassesCountIntoTheStencilAndDarkenOnce)
{
    // The caster helper would make the display before the material is changed, so the steps are
    // done here in order.
    Ref<Mesh> mesh(new Mesh);
    cube(*mesh);
    // A blended, lit caster: its own part states must not reach colour or depth.
    Material* m = mesh->getMaterial(0);
    m->blendOp = 1;
    m->srcBlend = 4;
    m->destBlend = 5;
    m->lit = true;
    mesh->createMeshDisplay(r, false);

    // What a mode's drawing may leave behind.
    Ref<Texture> picture = r->createTexture();
    picture->create(2, 2, false, TextureFormat());
    r->setTexture(0, picture.get());
    r->setTextureState(1, TSS::colorOp, TextureOp::modulate);
    r->setRenderState(RS::lighting, 1);
    r->setRenderState(RS::fogEnable, 1);
    r->setRenderState(RS::colorWriteEnable, ColorWriteBits::red | ColorWriteBits::green | ColorWriteBits::blue);
    Projection projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false);
    r->setProjection(projection);

    shadow->addCaster(mesh, Vector3(0, 10, 0), 5);
    size_t first = h.device()->draws().size();
    shadow->render();
    const std::vector<DrawRecord>& draws = h.device()->draws();
    // Caster, volume twice, caster again, then the quad. Fatal on a mismatch, because the code
    // below indexes these draws.
    ASSERT_EQ(draws.size(), first + 5);

    struct Expected {
        const char* what;
        uint32_t stencilRef;
        StencilOp pass;
        Cull cull;
        uint32_t colourWrite;
    };
    // Where only the volume's front is visible, as on a floor inside the shadow, the count ends at
    // +1; where front and back both are, +1 and -1 cancel. The last pass overwrites whatever was
    // counted on the caster with 128.
    const Expected passes[4] = {
        {"caster marked 64", 64, StencilOp::Replace, Cull::None, 0},
        {"volume front faces", 1, StencilOp::Incr, Cull::Ccw, 15},
        {"volume back faces", 1, StencilOp::Decr, Cull::Cw, 15},
        {"caster marked 128", 128, StencilOp::Replace, Cull::None, 0},
    };
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(passes[i].what);
        const DrawRecord& d = draws[first + size_t(i)];
        EXPECT_EQ(d.renderState(RenderState::StencilEnable), 1u);
        EXPECT_EQ(d.renderState(RenderState::StencilRef), passes[i].stencilRef);
        EXPECT_EQ(d.renderState(RenderState::StencilPass), gfxValue(passes[i].pass));
        EXPECT_EQ(d.renderState(RenderState::StencilFunc), gfxValue(Cmp::Always));
        EXPECT_EQ(d.renderState(RenderState::ZWriteEnable), 0u);
        EXPECT_EQ(d.renderState(RenderState::ShadeMode), gfxValue(Shade::Flat));
        // Zero and One keep the picture as it is, 0 * source + 1 * target, so the volume needs no
        // colour mask and its colourWrite entry is not compared. Likewise cull is compared only
        // for the volume.
        if (i == 1 || i == 2) {
            EXPECT_EQ(d.renderState(RenderState::CullMode), gfxValue(passes[i].cull));
            EXPECT_EQ(d.renderState(RenderState::SrcBlend), gfxValue(Blend::Zero));
            EXPECT_EQ(d.renderState(RenderState::DestBlend), gfxValue(Blend::One));
            EXPECT_EQ(d.primitiveCount, 8u);
        } else {
            EXPECT_EQ(d.renderState(RenderState::ColorWriteEnable), passes[i].colourWrite);
            EXPECT_EQ(d.primitiveCount, 12u);
        }
    }

    // The reference stands on the left of the test: 129 <= stored value. Caster pixels, left at
    // 128, fail and stay undarkened. A single quad covers everything counted, so overlapping
    // volumes darken a pixel once.
    const DrawRecord& quad = draws[first + 4];
    EXPECT_EQ(quad.primitiveCount, 2u);
    EXPECT_EQ(quad.renderState(RenderState::StencilRef), 129u);
    EXPECT_EQ(quad.renderState(RenderState::StencilFunc), gfxValue(Cmp::LessEqual));
    EXPECT_EQ(quad.renderState(RenderState::StencilPass), gfxValue(StencilOp::Keep));
    EXPECT_EQ(quad.renderState(RenderState::ZFunc), gfxValue(Cmp::Always));
    EXPECT_EQ(quad.renderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(quad.renderState(RenderState::SrcBlend), gfxValue(Blend::Zero));
    // The target is multiplied by the quad's colour: white times 0.4 gives 102, or 0x66, per
    // channel. The texture, stage, lighting and fog left on above would change that colour, so
    // they have to be off.
    EXPECT_EQ(quad.renderState(RenderState::DestBlend), gfxValue(Blend::SrcColor));
    EXPECT_EQ(quad.renderState(RenderState::Lighting), 0u);
    EXPECT_EQ(quad.renderState(RenderState::FogEnable), 0u);
    EXPECT_EQ(quad.renderState(RenderState::ColorWriteEnable), 15u);
    EXPECT_EQ(quad.textures[0], nullptr);
    EXPECT_EQ(quad.stageState(1, StageState::ColorOp), gfxValue(TexOp::Disable));
    EXPECT_EQ(wordAt(quad.vertex(quad.indices[0]) + 12), 0xFF666666u) << "the 0.4 grey";
    EXPECT_NEAR(quad.state.projection.m11, 2.003f, 1e-5f) << "the overlay projection";

    EXPECT_EQ(r->getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(r->getRenderState(RS::zFunc), Compare::lessEqual);
    EXPECT_EQ(r->getRenderState(RS::stencilEnable), 0);
    EXPECT_EQ(r->getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(r->getDeferred(), 1);
    // The caller's projection is back after the overlay one.
    EXPECT_FLOAT_EQ(r->getProjection().farZ, 5500);
    // Only volume triangles are counted, not the caster's two draws or the quad.
    EXPECT_EQ(shadow->getTriangleCount(), 8);
}

} // namespace
