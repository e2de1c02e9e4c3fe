// The fur shells on the recording device: the eight shells built from a small VRML scene
// written by each test, their texture placement, and the passes and states of drawing them.

#include <cmath>
#include <string>
#include <vector>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect30.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "scene/MeshContainer.h"
#include "scene/OneMesh.h"
#include "scene/RM_Object.h"

namespace {

// Two triangles of a 30 x 40 rectangle; with per-vertex normals when normals is given.
std::string patch(const std::string& name, const std::string& translation, const std::string& normals)
{
    // The two triangles share the diagonal from point 1 to point 2, which is 50 long, so every
    // edge length is a round number: 30, 40 or 50.
    std::string shape = "Shape { appearance Appearance { material Material { } } geometry IndexedFaceSet { "
                        "coord Coordinate { point [ 0 0 0, 30 0 0, 0 40 0, 30 40 0 ] } coordIndex [ 0 1 2 -1 1 3 2 -1 ] ";
    // The normal indices repeat the coordinate indices, so normal n belongs to point n and exactly
    // four normals are needed.
    if (!normals.empty())
        shape += "normalPerVertex TRUE normal Normal { vector [ " + normals + " ] } normalIndex [ 0 1 2 -1 1 3 2 -1 ] ";
    shape += "} }";
    return "DEF " + name + " Transform { translation " + translation + " children [ " + shape + " ] }\n";
}

// Lets each test write a VRML scene, load it through Effect30 and compare the shells with the
// source meshes in its container. scene() has to run before init, which reads the file. rmObject
// gets the renderer only for the length of a test.
class FurShells : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        std::string scenes = (folder / "misc").string() + "/";
        demoConfig.setString("vrmlPath", String(scenes.c_str()));
        demoConfig.setString("objectPath", String(scenes.c_str()));
        rmObject.setRenderer(gfx.renderer.get());
        picture("fur_alpha", 16, 16, 0xFF909090);
    }
    void TearDown() override
    {
        // Taken away before the base class tears down, so that rmObject does not keep a pointer to
        // this test's renderer.
        rmObject.setRenderer(nullptr);
        DataFolderTest::TearDown();
    }
    void scene(const std::string& text) { miscFile("furtest.wrl", "#VRML V2.0 utf8\n" + text); }
    // Returns copies of the draws that this one render call added. It does not flush deferred
    // draws, so only what the effect draws at once is counted.
    std::vector<DrawRecord> drawsOf(Effect30& effect, int pass)
    {
        size_t first = gfx.device()->draws().size();
        effect.render(nullptr, pass);
        const std::vector<DrawRecord>& all = gfx.device()->draws();
        return std::vector<DrawRecord>(all.begin() + long(first), all.end());
    }
};

float distance(const Vector3& a, const Vector3& b) { return (a - b).length(); }

} // namespace

TEST_F(FurShells, EightShellsArePushedOutAlongTheNormals)
{
    // The tilted third normal, also of length 1, makes one corner move sideways as it rises, and
    // the translation makes the world matrix matter.
    scene(patch("Patch", "10 5 0", "0 0 1, 0 0 1, 0.6 0 0.8, 0 0 1") + "DEF Empty Transform { translation 1 2 3 }\n");
    Effect30 fur(gfx.renderer.get());
    fur.init("furtest");
    ASSERT_FALSE(log.quit()) << log.joined();
    MeshContainer& object = *fur.getObject();
    // Every node has a slot, with or without a mesh, so that shell i always belongs to node i.
    ASSERT_EQ(fur.getShellSlotCount(), object.getOneMeshCount());

    int built = 0;
    for (int i = 0; i < object.getOneMeshCount(); i++) {
        Ref<Mesh> source = object.getMesh(i);
        if (source.isEmpty()) {
            EXPECT_TRUE(fur.getShell(i) == nullptr) << i;
            continue;
        }
        SCOPED_TRACE(i);
        if (source->getNumVertices() == 0) {
            // The empty group: a shell without faces and without a display.
            ASSERT_TRUE(fur.getShell(i) != nullptr);
            EXPECT_EQ(fur.getShell(i)->getNumFaces(), 0);
            EXPECT_TRUE(fur.getShell(i)->getDisplay() == nullptr);
            continue;
        }
        built++;
        Mesh& shell = *fur.getShell(i);
        const int F = source->getNumFaces(), V = source->getNumVertices();
        ASSERT_EQ(F, 2);
        ASSERT_EQ(shell.getNumFaces(), 8 * F);
        ASSERT_EQ(shell.getNumVertices(), 8 * V);
        ASSERT_EQ(shell.getNumNormals(), V);
        ASSERT_EQ(shell.getNumColors(), 8);
        EXPECT_FALSE(shell.getMaterial(0)->twoSided);
        EXPECT_TRUE(shell.getDisplay() != nullptr);
        // Shell vertices are stored in world space but their normals in the object's own space, so
        // a normal has to go through W before it can be compared.
        const Matrix W = object.getOneMesh(i)->getWorldMatrix();
        // Shell k lies k/16 of the normal out: shell 0 is on the surface itself and shell 7 at
        // 0.4375.
        for (int k = 0; k < 8; k++) {
            for (int v = 0; v < V; v++) {
                Vector3 base = source->vertices[v];
                base.transformCoord(W);
                Vector3 out = shell.normals[v];
                out.transformNormal(W);
                EXPECT_LT(distance(shell.vertices[v + k * V], base + out * (float(k) / 16)), 1e-3) << k << "/" << v;
            }
            for (int f = 0; f < F; f++) {
                // Faces are stored shell after shell. With F = 2, face 1 of shell 3 is entry 1 + 3
                // * 2 = 7, and its vertex indices are moved on by 3 * V.
                const Face& face = shell.faces[f + k * F];
                for (int c = 0; c < 3; c++) {
                    EXPECT_EQ(face.vertexIndices[c], source->faces[f].vertexIndices[c] + k * V);
                    // Normals are not repeated for each shell, so these indices get no offset.
                    // They follow the source's vertex indices, which gives one normal per vertex.
                    EXPECT_EQ(face.normalIndices[c], source->faces[f].vertexIndices[c]);
                    // One colour per shell, so a whole layer can have its own shade or opacity.
                    EXPECT_EQ(face.colorIndices[c], k);
                }
            }
        }
        // Shell 7 lies 7/16 of a normal length out.
        EXPECT_NEAR(distance(shell.vertices[7 * V], shell.vertices[0]), 7.0f / 16 * shell.normals[0].length(), 1e-3);

        // Each triangle lies flat in texture space in its true shape at 1/120: face 0 starts at
        // (0, 0), face 1 at (0.002, 0.002), and every shell of a face has the same placement.
        TexCoordSet& coords = *shell.getTexCoordSet(0);
        // No coordinate is shared between faces, since each triangle is laid out by itself: 3
        // corners x 8 shells x 2 faces = 48.
        ASSERT_EQ(coords.getCount(), 3 * 8 * F);
        const float origins[2][2] = {{0, 0}, {0.002f, 0.002f}};
        for (int f = 0; f < F; f++) {
            Vector3 p[3];
            for (int c = 0; c < 3; c++) {
                p[c] = source->vertices[source->faces[f].vertexIndices[c]];
                p[c].transformCoord(W);
            }
            for (int k = 0; k < 8; k++) {
                const TexCoord* t = &coords.coords[3 * (f + k * F)];
                EXPECT_EQ(shell.getTexFaceSet(0)->texFaces[f + k * F].indices[0], 3 * (f + k * F));
                EXPECT_NEAR(t[0].u, origins[f][0], 1e-6);
                EXPECT_NEAR(t[0].v, origins[f][1], 1e-6);
                // At 1/120 a world edge of 30 becomes 0.25 long in the texture and one of 40
                // becomes 0.3333.
                for (int c = 1; c < 3; c++) {
                    const float du = t[c].u - t[0].u, dv = t[c].v - t[0].v;
                    EXPECT_NEAR(std::sqrt(du * du + dv * dv) * 120, distance(p[c], p[0]), 1e-2);
                }
                // The first edge runs along u. With the three lengths checked as well, the
                // triangle's shape is settled except for a mirror image.
                EXPECT_EQ(t[1].v, t[0].v);
                const float du = t[2].u - t[1].u, dv = t[2].v - t[1].v;
                EXPECT_NEAR(std::sqrt(du * du + dv * dv) * 120, distance(p[2], p[1]), 2e-2);
            }
        }
    }
    // Exactly one node has geometry; without this count the test would pass even if the loop
    // skipped everything.
    EXPECT_EQ(built, 1);
}

TEST_F(FurShells, OriginsOfFurtherFacesStayInTheUnitSquare)
{
    struct Case {
        int face;
        float u, v;
    };
    // 2 x 2 x 3 = 12 and 4 x 5 = 20; face 1290's first product wraps past 2^31.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0.002f, 0.002f}, Case{2, 0.012f, 0.02f}, Case{1290, -1, -1}}) {
        float u, v;
        furFaceOrigin(c.face, u, v);
        // By the pattern of 2 x 2 x 3, face 1290 gives 1290 x 1290 x 1291 = 2148353100, just above
        // the largest 32-bit int, 2147483647. A wrapped, negative product must still end up from 0
        // up to but not including 1.
        EXPECT_GE(u, 0) << c.face;
        EXPECT_LT(u, 1) << c.face;
        EXPECT_GE(v, 0) << c.face;
        EXPECT_LT(v, 1) << c.face;
        // A negative expectation marks a face for which only the range is checked.
        if (c.u >= 0) {
            EXPECT_NEAR(u, c.u, 1e-6) << c.face;
            EXPECT_NEAR(v, c.v, 1e-6) << c.face;
        }
    }
}

TEST_F(FurShells, DrawsTheObjectThenBlendedShellsInNormalAndGlowPasses)
{
    scene(patch("Patch", "0 0 0", "0 0 1, 0 0 1, 0 0 1, 0 0 1") + "DEF Empty Transform { translation 1 2 3 }\n");
    Effect30 fur(gfx.renderer.get());
    fur.init("furtest");
    ASSERT_FALSE(log.quit()) << log.joined();
    for (int pass : {passNormal, passGlow}) {
        SCOPED_TRACE(pass);
        std::vector<DrawRecord> draws = drawsOf(fur, pass);
        // The empty node adds no draw of its own.
        ASSERT_EQ(draws.size(), 2u);
        // The object as it is, then its shells with the fur texture, blended, not depth-writing.
        EXPECT_EQ(draws[0].primitiveCount, 2u);
        // All eight shells of two triangles go out in one call. Blending depends on the order, and
        // the mesh lists the shells from the innermost outwards.
        EXPECT_EQ(draws[1].primitiveCount, 16u);
        const DrawRecord& shells = draws[1];
        EXPECT_EQ(shells.textures[0], fur.getFurTexture()->getD3DTexture().get());
        EXPECT_EQ(shells.renderState(RenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(shells.renderState(RenderState::SrcBlend), gfxValue(Blend::SrcAlpha));
        EXPECT_EQ(shells.renderState(RenderState::DestBlend), gfxValue(Blend::InvSrcAlpha));
        // The shells are translucent, so they must not write depth, or they could hide things
        // drawn later behind them.
        EXPECT_EQ(shells.renderState(RenderState::ZWriteEnable), 0u);
        EXPECT_EQ(shells.renderState(RenderState::CullMode), gfxValue(Cull::Ccw));
        EXPECT_EQ(shells.stageState(0, StageState::AddressU), gfxValue(Address::Wrap));
        EXPECT_EQ(shells.stageState(0, StageState::AddressV), gfxValue(Address::Wrap));
        EXPECT_EQ(gfx.renderer->getDeferredTriangleCount(), 0);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
        EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    }
    // In the other passes the object itself is left out too, not just its fur.
    for (int pass : {passReflection, passScreenFilter, passMirror, passProjector})
        EXPECT_TRUE(drawsOf(fur, pass).empty()) << pass;

    fur.advanceTime(0.5);
    fur.setEnabled(false);
    fur.advanceTime(2.0);
    EXPECT_DOUBLE_EQ(fur.getTime(), 0.5);
    EXPECT_TRUE(drawsOf(fur, passNormal).empty());
}

TEST_F(FurShells, FacelessAndNormallessNodesBuildWithoutHarm)
{
    // A point set has a mesh without faces; the bare patch may come without normals.
    scene(patch("Bare", "0 0 0", "") +
          "DEF Dots Transform { children [ Shape { geometry PointSet { coord Coordinate { point [ 0 0 0, 1 1 1 ] } } } ] }\n");
    Effect30 fur(gfx.renderer.get());
    fur.init("furtest");
    ASSERT_FALSE(log.quit()) << log.joined();
    MeshContainer& object = *fur.getObject();
    for (int i = 0; i < object.getOneMeshCount(); i++) {
        Ref<Mesh> source = object.getMesh(i);
        if (source.isEmpty()) continue;
        Mesh& shell = *fur.getShell(i);
        EXPECT_EQ(shell.getNumFaces(), 8 * source->getNumFaces());
        // Only finite values are asked for, as the patch's exact shell positions depend on whether
        // it was given normals on loading.
        for (int v = 0; v < shell.getNumVertices(); v++) EXPECT_TRUE(std::isfinite(shell.vertices[v].x)) << v;
        for (const TexCoord& t : shell.getTexCoordSet(0)->coords) EXPECT_TRUE(std::isfinite(t.u) && std::isfinite(t.v));
    }
    drawsOf(fur, passNormal);
    EXPECT_FALSE(log.quit()) << log.joined();

    // A mesh built by hand without normals: every shell stays on the surface.
    Ref<Mesh> bare = new Mesh;
    bare->setNumberOfMaterials(1);
    bare->setNumberOfVertices(6);
    bare->getVertex(4)->set(10, 0, 0);
    bare->getVertex(5)->set(0, 10, 0);
    // A sliver whose corner cosine comes out a little above 1 in float arithmetic.
    bare->getVertex(1)->set(0.1f * 331, 0.2f * 331, 0.3f * 331);
    // This point is 3.3 times the one before, so both lie in one direction from the origin. A
    // cosine above 1 would turn an arc cosine or the root of 1 - c * c into NaN, which would then
    // spread to the texture coordinates.
    bare->getVertex(2)->set(0.33f * 331, 0.66f * 331, 0.99f * 331);
    bare->setNumberOfFaces(2);
    // The faces name normals that the mesh does not have, so the indices must not be followed
    // blindly.
    bare->getFace(0)->setVertexIndices(3, 4, 5)->setNormalIndices(3, 4, 5)->setMaterial(0);
    bare->getFace(1)->setVertexIndices(0, 1, 2)->setNormalIndices(0, 1, 2)->setMaterial(0);
    // render draws the object before its shells, so the replacement mesh gets a display as well.
    bare->createMeshDisplay(gfx.renderer.get(), false);
    object.getOneMesh(0)->setMesh(bare);
    // The shells hold vertices of their own, so a new source mesh shows up in them only after they
    // are built again.
    fur.buildShells();
    Mesh& shell = *fur.getShell(0);
    ASSERT_EQ(shell.getNumVertices(), 48);
    const Matrix W = object.getOneMesh(0)->getWorldMatrix();
    Vector3 corner(10, 0, 0);
    corner.transformCoord(W);
    // Entry 46 is vertex 4 in the outermost shell, where any push along a normal would be largest.
    EXPECT_LT(distance(shell.vertices[7 * 6 + 4], corner), 1e-4);
    for (const TexCoord& t : shell.getTexCoordSet(0)->coords) EXPECT_TRUE(std::isfinite(t.u) && std::isfinite(t.v));
    drawsOf(fur, passNormal);
    EXPECT_FALSE(log.quit()) << log.joined();
}
