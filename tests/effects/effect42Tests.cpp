// The swarm of template copies on the recording device: the random anchors, their circling
// with the effect's clock, the class's own material flag and the loading-screen steps.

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

// The file-open hook is a plain function pointer and can't carry state, so the count lives at
// namespace scope. Whoever installs countOpen sets it to 0 before each stretch to be measured.
int opens = 0;
void countOpen() { opens++; }

class SwarmCopies : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        std::string scenes = (folder / "misc").string() + "/";
        demoConfig.setString("vrmlPath", String(scenes.c_str()));
        demoConfig.setString("objectPath", String(scenes.c_str()));
        rmObject.setRenderer(gfx.renderer.get());
        picture("skin", 16, 16, 0xFF88CCFF);
        // The pending flags belong to the classes, not to their objects, so they outlive a test.
        // They are set again here and in TearDown so that the result of a test doesn't depend on
        // which ones ran before it.
        Effect41::rearmMaterialCopy();
        Effect42::rearmMaterialCopy();
        // One triangle is enough as a template: 300 copies of it make 900 vertices and 300 faces.
        // The texture name and the diffuse blue of 0.6 are what the first test looks for in the
        // swarm's material.
        miscFile("fish.wrl", "#VRML V2.0 utf8\n"
                             "DEF Fish Transform { children [ Shape { appearance Appearance { "
                             "material Material { diffuseColor 0.2 0.4 0.6 } texture ImageTexture { url \"skin.jpg\" } } "
                             "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 10 0 -100, -10 0 -100 ] } "
                             "coordIndex [ 0 1 2 -1 ] texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1 ] } "
                             "texCoordIndex [ 0 1 2 -1 ] } } ] }\n");
    }
    void TearDown() override
    {
        // The object manager is shared between tests while the renderer belongs to this fixture,
        // so it is detached before the base class tears down.
        rmObject.setRenderer(nullptr);
        Effect41::rearmMaterialCopy();
        Effect42::rearmMaterialCopy();
        DataFolderTest::TearDown();
    }
};

} // namespace

TEST_F(SwarmCopies, ThreeHundredRandomAnchorsAndTheClassesOwnMaterialFlag)
{
    // Effect41 taking its material leaves Effect42's flag alone.
    miscFile("intro_raypoints.wrl", "#VRML V2.0 utf8\nDEF P Transform { children [ Shape { geometry IndexedFaceSet { "
                                    "coord Coordinate { point [ 0 0 100, 0 100 0, 100 0 0 ] } coordIndex [ 0 1 2 -1 ] } } ] }\n");
    Effect41 rays(gfx.renderer.get());
    rays.init("fish");
    EXPECT_FALSE(Effect41::isMaterialPending());

    // Loaded before any counting, so that opening the picture doesn't end up in just one of the
    // two counts.
    rmTexture.getTexture("skin");
    void (*kept)() = fileServices().onOpen;
    fileServices().onOpen = countOpen;
    opens = 0;
    // Loading the scene alone gives the number of opens to subtract from those of init. What
    // remains are the loading-screen steps, 300 / 30 = 10.
    rmObject.getObject("fish");
    const int sceneOpens = opens;
    opens = 0;
    seedRandom(11);
    Effect42 swarm(gfx.renderer.get());
    swarm.init("fish");
    // Put back before the assertions, since a failing ASSERT leaves the test at once and would
    // leave countOpen installed.
    fileServices().onOpen = kept;
    EXPECT_EQ(opens - sceneOpens, 10) << "a loading-screen step every 30 copies";
    // The number that follows init is compared with the 901st from the same seed. One draw more or
    // fewer than 3 * 300 in init would shift the sequence.
    const float next = randomFloat();
    seedRandom(11);
    for (int i = 0; i < 900; i++) randomFloat();
    EXPECT_EQ(next, randomFloat()) << "three random numbers per anchor";

    ASSERT_EQ(swarm.getAnchorCount(), 300);
    for (int k = 0; k < 300; k++) {
        // An anchor isn't a point in space: x is the height, y the distance from the axis and z
        // the turning speed. The upper speed of 0.17453294 radians per second is 10 degrees, a
        // full circle in 36 seconds.
        const Vector3& a = swarm.getAnchor(k);
        ASSERT_TRUE(a.x >= -500 && a.x <= 500) << k;
        ASSERT_TRUE(a.y >= 500 && a.y <= 600) << k;
        ASSERT_TRUE(a.z >= 0 && a.z <= 0.17453294f) << k;
    }
    ASSERT_EQ(swarm.getTemplateVertexCount(), 3);
    EXPECT_EQ(swarm.getCopies()->getNumVertices(), 900);
    EXPECT_EQ(swarm.getCopies()->getNumFaces(), 300);
    EXPECT_FALSE(Effect42::isMaterialPending());
    // The skin and the colour must have come over from the template even though Effect41 took its
    // material first.
    ASSERT_EQ(swarm.getCopies()->getMaterial(0)->textureNames.getCount(), 1);
    EXPECT_EQ(swarm.getCopies()->getMaterial(0)->textureNames[0], "skin");
    EXPECT_FLOAT_EQ(swarm.getCopies()->getMaterial(0)->diffuse.b, 0.6f);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SwarmCopies, CopiesCircleTheVerticalAxisOnlyWhileTheClockRuns)
{
    Effect42 swarm(gfx.renderer.get());
    swarm.init("fish");
    Mesh& copies = *swarm.getCopies();

    // Works out independently where the first, a middle and the last copy belong, from the
    // anchor's current position and the template's vertices. It reads the mesh as it stands, so it
    // holds only after a pass that has rebuilt the copies for the current clock.
    auto expectPlaced = [&]() {
        for (int k : {0, 150, 299}) {
            const Vector3 p = swarm.anchorPosition(k);
            const Matrix frame = templateCopyFrame(p, swarm.centre, swarm.fadeDistance, swarm.stretch);
            for (int m = 0; m < 3; m++) {
                Vector3 expected = swarm.getTemplateVertex(m);
                expected.transformCoord(frame);
                EXPECT_NEAR((copies.vertices[k * 3 + m] - expected).length(), 0, 1e-3f) << k << " " << m;
            }
        }
    };

    swarm.render(nullptr, passNormal);
    expectPlaced();
    const Vector3 kept = copies.vertices[3 * 77];
    swarm.render(nullptr, passScreenFilter);
    EXPECT_EQ(copies.vertices[3 * 77].x, kept.x);
    swarm.setEnabled(false);
    // These five seconds must be lost: the next normal pass computes the same position again,
    // hence the exact comparison.
    swarm.advanceTime(5);
    swarm.setEnabled(true);
    swarm.render(nullptr, passNormal);
    EXPECT_EQ(copies.vertices[3 * 77].x, kept.x);

    // At height a, radius b, turning by c radians per second.
    const Vector3 a = swarm.getAnchor(77);
    const Vector3 before = swarm.anchorPosition(77);
    swarm.advanceTime(20);
    const Vector3 after = swarm.anchorPosition(77);
    EXPECT_FLOAT_EQ(after.y, a.x);
    EXPECT_NEAR(std::hypot(after.x, after.z), a.y, 0.5f);
    const float turned = std::atan2(after.x, after.z) - std::atan2(before.x, before.z);
    // In 20 seconds a copy turns by up to 3.49 radians, more than half a circle, where the
    // difference of two atan2 results may come out as -2.79 instead. The remainder by a full turn
    // makes both count as equal.
    EXPECT_NEAR(std::remainder(turned - a.z * 20, 6.2831855f), 0, 2e-3f);
    swarm.render(nullptr, passNormal);
    expectPlaced();
    // A random speed may be close to zero, and such a copy need not have moved noticeably.
    if (a.z > 1e-3f) {
        EXPECT_NE(copies.vertices[3 * 77].x, kept.x);
    }

    // An opaque template is drawn at once; nothing in the other passes.
    const size_t drawn = gfx.device()->draws().size();
    for (int pass : {passReflection, passMirror, passGlow, passProjector}) swarm.render(nullptr, pass);
    EXPECT_EQ(gfx.device()->draws().size(), drawn);
    EXPECT_EQ(gfx.renderer->getDeferredDrawCount(), 0);
    swarm.render(nullptr, passScreenFilter);
    // All copies share one mesh, so a single draw carries the 300 triangles.
    ASSERT_EQ(gfx.device()->draws().size(), drawn + 1);
    EXPECT_EQ(gfx.device()->draws().back().primitiveCount, 300u);
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    EXPECT_FALSE(log.quit()) << log.joined();
}
