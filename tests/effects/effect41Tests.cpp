// The template copies at the anchor points of a scene, on the recording device: which nodes
// give anchors and copies, the copied material (only for the first effect of the class), the
// placement towards the centre with its fade and stretch, and the passes it draws in. The
// scenes are small VRML files written by each test.

#include <cmath>
#include <string>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "core/wFile.h"
#include "effects/Effect41.h"
#include "effects/Effect42.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "scene/MeshContainer.h"
#include "scene/RM_Object.h"

namespace {

// The file hook is a plain function pointer and cannot capture anything, so its counter has to
// live outside the fixture. loadingStepsOf resets it before each count.
int opens = 0;
void countOpen() { opens++; }

// Fixture that writes an anchor scene and a template scene small enough to work out by hand. Each
// scene also holds a node without faces, which must add neither anchors nor template vertices.
class TemplateCopies : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        std::string scenes = (folder / "misc").string() + "/";
        demoConfig.setString("vrmlPath", String(scenes.c_str()));
        demoConfig.setString("objectPath", String(scenes.c_str()));
        rmObject.setRenderer(gfx.renderer.get());
        picture("ray", 16, 16, 0xFFFFCC88);
        // Whether the material is still to be copied is remembered per class, not per effect, so
        // it outlives a test. Resetting it here and in TearDown keeps the tests independent of
        // their order.
        Effect41::rearmMaterialCopy();
        Effect42::rearmMaterialCopy();
        // Anchors: the three corners of the triangle node, moved by its translation; the node
        // without faces gives none.
        miscFile("intro_raypoints.wrl",
                 "#VRML V2.0 utf8\n"
                 "DEF Points Transform { translation 10 0 0 children [ Shape { geometry IndexedFaceSet { "
                 "coord Coordinate { point [ 0 0 100, 0 100 0, 100 0 0 ] } coordIndex [ 0 1 2 -1 ] } } ] }\n"
                 "DEF Loose Transform { children [ Shape { geometry IndexedFaceSet { "
                 "coord Coordinate { point [ 5 5 5, 6 6 6 ] } coordIndex [ ] } } ] }\n");
        // The template: a node without faces first, then a two-faced textured ray along -z.
        miscFile("tmpl.wrl",
                 "#VRML V2.0 utf8\n"
                 "DEF Empty Transform { children [ Shape { geometry IndexedFaceSet { "
                 "coord Coordinate { point [ 1 2 3 ] } coordIndex [ ] } } ] }\n"
                 "DEF Ray Transform { translation 0 0 -50 children [ Shape { appearance Appearance { "
                 "material Material { emissiveColor 0.8 0.7 0.4 transparency 0.5 } "
                 "texture ImageTexture { url \"ray.jpg\" } } geometry IndexedFaceSet { "
                 "coord Coordinate { point [ 0 0 0, 10 0 -100, -10 0 -100, 0 10 -100 ] } "
                 "coordIndex [ 0 1 2 -1 0 2 3 -1 ] "
                 "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1 ] } texCoordIndex [ 0 1 2 -1 0 2 1 -1 ] } } ] }\n");
    }
    void TearDown() override
    {
        // loadingStepsOf puts the hook back itself; this makes sure that no counter stays
        // installed after the test. Where that helper was not used, keptOpen is null and the hook
        // ends up empty.
        fileServices().onOpen = keptOpen;
        rmObject.setRenderer(nullptr);
        Effect41::rearmMaterialCopy();
        Effect42::rearmMaterialCopy();
        DataFolderTest::TearDown();
    }
    // The loading-screen steps of an init, without the file opens of its scenes.
    template <class E>
    int loadingStepsOf(E& effect, const char* anchorScene)
    {
        // Loads the texture before counting starts, so that its file does not show up in just one
        // of the two counts.
        rmTexture.getTexture("ray");
        keptOpen = fileServices().onOpen;
        fileServices().onOpen = countOpen;
        opens = 0;
        // Trial load of the scenes init will need, to learn how many opens they cause by
        // themselves. A null anchorScene stands for an effect without an anchor scene.
        if (anchorScene) rmObject.getObject(anchorScene);
        rmObject.getObject("tmpl");
        const int sceneOpens = opens;
        opens = 0;
        effect.init("tmpl");
        fileServices().onOpen = keptOpen;
        // What remains are the hook calls init makes beyond loading its scenes. This relies on the
        // scenes costing init as many opens as the trial load did.
        return opens - sceneOpens;
    }
    size_t deviceDraws() const { return gfx.device()->draws().size(); }

    void (*keptOpen)() = nullptr;
};

void expectVector(const Vector3& v, float x, float y, float z, float tolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// The first three values of a matrix row. Rows 0 to 2 are the local axes with their scale, so the
// length of a row is the scale along that axis.
Vector3 row(const Matrix& m, int r) { return Vector3(m.get(r, 0), m.get(r, 1), m.get(r, 2)); }

} // namespace

TEST_F(TemplateCopies, OneCopyOfTheFacedTemplateNodesPerAnchor)
{
    Effect41 rays(gfx.renderer.get());
    EXPECT_EQ(loadingStepsOf(rays, "intro_raypoints"), 3);
    ASSERT_FALSE(log.quit()) << log.joined();

    // Scene space is a tenth of the file's, with z turned round.
    ASSERT_EQ(rays.getAnchorCount(), 3);
    // The file's point (0, 0, 100) plus the node's translation (10, 0, 0) is (10, 0, 100); a tenth
    // of it with z negated gives (1, 0, -10).
    expectVector(rays.getAnchor(0), 1, 0, -10);
    expectVector(rays.getAnchor(1), 1, 10, 0);
    expectVector(rays.getAnchor(2), 11, 0, 0);
    ASSERT_EQ(rays.getTemplateVertexCount(), 4);
    // The node's translation is included here as well: (0, 0, -50) becomes (0, 0, 5), and the last
    // point, (0, 10, -150), becomes (0, 1, 15).
    expectVector(rays.getTemplateVertex(0), 0, 0, 5);
    expectVector(rays.getTemplateVertex(3), 0, 1, 15);

    Mesh& copies = *rays.getCopies();
    ASSERT_EQ(copies.getNumVertices(), 12);
    ASSERT_EQ(copies.getNumFaces(), 6);
    ASSERT_EQ(copies.getNumMaterials(), 1);
    ASSERT_EQ(copies.getTexFaceSet(0)->getCount(), 6);
    ASSERT_EQ(copies.getTexCoordSet(0)->getCount(), 9);
    // Copy k is the template's ray with its indices moved past the k copies before it.
    Ref<MeshContainer> scene = rmObject.getObject("tmpl");
    // Mesh 0 is the node without faces, so the ray that gets copied is mesh 1.
    Mesh& ray = *scene->getMesh(1);
    ASSERT_EQ(ray.getNumFaces(), 2);
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        for (int f = 0; f < 2; f++) {
            const Face& face = copies.faces[2 * k + f];
            const TexFace& texFace = copies.getTexFaceSet(0)->texFaces[2 * k + f];
            for (int c = 0; c < 3; c++) {
                // Vertices, colours and texture coordinates each move by their own count per copy.
                // In copy 2, vertex index 3 becomes 3 + 4 * 2 = 11, while texture index 2 becomes
                // 2 + 3 * 2 = 8.
                EXPECT_EQ(face.vertexIndices[c], ray.faces[f].vertexIndices[c] + 4 * k);
                EXPECT_EQ(face.colorIndices[c], ray.faces[f].colorIndices[c] + ray.getNumColors() * k);
                EXPECT_EQ(texFace.indices[c], ray.getTexFaceSet(0)->texFaces[f].indices[c] + 3 * k);
            }
            EXPECT_EQ(face.material, 0);
        }
        EXPECT_FLOAT_EQ(copies.getTexCoordSet(0)->coords[3 * k + 1].u, 1);
        // init copies the vertices as they are in the template node; the first render is what
        // moves them to the anchors.
        EXPECT_EQ(copies.vertices[4 * k + 1].x, ray.vertices[1].x) << "the node's own coordinates until placed";
    }

    // The first init of the class takes the template's material.
    EXPECT_FALSE(Effect41::isMaterialPending());
    const Material& material = *copies.getMaterial(0);
    ASSERT_EQ(material.textureNames.getCount(), 1);
    EXPECT_EQ(material.textureNames[0], "ray");
    EXPECT_FLOAT_EQ(material.emissive.r, 0.8f);
    EXPECT_EQ(material.blendOp, 1);
    EXPECT_EQ(material.srcBlend, 1);
    EXPECT_EQ(material.destBlend, 1);
    // Effect42 keeps its own flag, so an Effect41 that takes the material does not use up the copy
    // of the other class.
    EXPECT_TRUE(Effect42::isMaterialPending());

    // A second effect of the class gets none.
    Effect41 more(gfx.renderer.get());
    more.init("tmpl");
    EXPECT_EQ(more.getCopies()->getNumFaces(), 6);
    // The later effect still has a material to index, but with its default values and no texture
    // name.
    EXPECT_EQ(more.getCopies()->getMaterial(0)->textureNames.getCount(), 0);
    EXPECT_EQ(more.getCopies()->getMaterial(0)->blendOp, 0);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(TemplateCopies, EachCopyFacesTheCentreAndShrinksWithItsDistance)
{
    struct Case {
        const char* what;
        Vector3 p;
        float fade, stretch, scale;
    };
    // The scale is 1 - distance / fade: 1 - 1000 / 100000 = 0.99. It stops at 0 beyond the fade
    // distance instead of turning negative, and a fade distance of 0 gives 0 as well. The stretch
    // multiplies the z axis alone, so the second case has a z row of length 1.98.
    const Case cases[] = {
        {"near", Vector3(0, 0, 1000), 100000, 1, 0.99f},
        {"stretched", Vector3(0, 0, 1000), 100000, 2, 0.99f},
        {"at the fade distance", Vector3(0, 0, 100000), 100000, 1, 0},
        {"beyond it", Vector3(0, 0, -300000), 100000, 1, 0},
        {"no fade distance", Vector3(0, 0, 1000), 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Matrix m = templateCopyFrame(c.p, Vector3(0, 0, 0), c.fade, c.stretch);
        // A scale of 0 or a fade distance of 0 must not leave NaN or infinity in the matrix, since
        // every vertex of the copy goes through it.
        for (int r = 0; r < 4; r++)
            for (int k = 0; k < 4; k++) ASSERT_TRUE(std::isfinite(m.get(r, k)));
        EXPECT_NEAR(row(m, 0).length(), c.scale, 1e-5f);
        EXPECT_NEAR(row(m, 1).length(), c.scale, 1e-5f);
        EXPECT_NEAR(row(m, 2).length(), c.scale * c.stretch, 1e-5f);
        expectVector(m.getTranslation(), c.p.x, c.p.y, c.p.z);
        // The local z axis points from the anchor at the centre.
        if (c.scale > 0) {
            // The centre is the origin here, so the direction to the anchor is its normalized
            // position, and an axis pointing back at the centre gives a dot product of -1. A copy
            // of scale 0 has no direction to check.
            EXPECT_NEAR(row(m, 2).getNormalized().dot(c.p.getNormalized()), -1, 1e-5f);
        }
    }

    Effect41 rays(gfx.renderer.get());
    rays.init("tmpl");
    // Repeats the placement from the kept template vertices and the public fields. The frame
    // itself is tested above; this checks that render applies it to each vertex, starting from the
    // template and not from the last placed position.
    auto expectPlaced = [&](float stretch) {
        Mesh& copies = *rays.getCopies();
        for (int k = 0; k < rays.getAnchorCount(); k++) {
            const Matrix frame = templateCopyFrame(rays.getAnchor(k), rays.centre, rays.fadeDistance, stretch);
            for (int m = 0; m < rays.getTemplateVertexCount(); m++) {
                Vector3 expected = rays.getTemplateVertex(m);
                expected.transformCoord(frame);
                expectVector(copies.vertices[k * 4 + m], expected.x, expected.y, expected.z);
            }
        }
    };
    rays.render(nullptr, passNormal);
    expectPlaced(1);
    // Vertex 5 is vertex 1 of copy 1, as each copy has four vertices.
    const Vector3 kept = rays.getCopies()->vertices[5];
    rays.advanceTime(3);
    rays.render(nullptr, passNormal);
    EXPECT_EQ(rays.getCopies()->vertices[5].x, kept.x) << "the anchors never move";

    // The owners' values take effect at the next render.
    rays.centre = Vector3(0, 50, 0);
    rays.fadeDistance = 40;
    rays.stretch = 3;
    rays.render(nullptr, passNormal);
    expectPlaced(3);
    EXPECT_NE(rays.getCopies()->vertices[5].x, kept.x);
}

TEST_F(TemplateCopies, RecordedWholeInPassesOneAndFourOnly)
{
    Effect41 rays(gfx.renderer.get());
    rays.init("tmpl");
    for (int pass : {passReflection, passMirror, passGlow, passProjector}) {
        rays.render(nullptr, pass);
        EXPECT_EQ(gfx.renderer->getDeferredDrawCount(), 0) << pass;
    }
    int recorded = 0;
    for (int pass : {passNormal, passScreenFilter}) {
        rays.render(nullptr, pass);
        // In deferred mode render adds an entry to the renderer's list instead of drawing, and the
        // entries of both passes add up until drawDeferred.
        EXPECT_EQ(gfx.renderer->getDeferredDrawCount(), ++recorded) << pass;
        EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    }
    const size_t before = deviceDraws();
    gfx.renderer->drawDeferred();
    // One draw per pass, each with all three copies: 3 * 2 = 6 faces.
    ASSERT_EQ(deviceDraws(), before + 2);
    EXPECT_EQ(gfx.device()->draws().back().primitiveCount, 6u);

    rays.setEnabled(false);
    rays.advanceTime(1);
    EXPECT_EQ(rays.getTime(), 0);
    rays.render(nullptr, passNormal);
    // The count is back at 0 because drawDeferred emptied the list and the disabled effect added
    // nothing to it.
    EXPECT_EQ(gfx.renderer->getDeferredDrawCount(), 0);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(TemplateCopies, AMissingTemplateIsReportedAndLeavesNothingToDraw)
{
    Effect41 rays(gfx.renderer.get());
    rays.init("nosuchscene");
    EXPECT_TRUE(log.quit());
    EXPECT_NE(log.joined().find("Object not found"), std::string::npos) << log.joined();
    // The anchors come from their own scene and load regardless of the template. The copies still
    // exist as a mesh without faces, so render can run and simply records nothing.
    EXPECT_EQ(rays.getAnchorCount(), 3);
    EXPECT_EQ(rays.getTemplateVertexCount(), 0);
    EXPECT_EQ(rays.getCopies()->getNumFaces(), 0);
    rays.render(nullptr, passNormal);
    EXPECT_EQ(gfx.renderer->getDeferredDrawCount(), 0);
}
