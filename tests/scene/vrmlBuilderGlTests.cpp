// VRML scenes built and drawn on the GL device: a lit, textured text scene whose culling
// follows ccw, and the sample show's importer scene seen through its own camera.

#include <algorithm>
#include <cstdlib>

#include "../tools/sampleTestSupport.h"
#include "scene/RM_Object.h"
#include "sceneGraphGlSupport.h"

using namespace scenetest;

namespace {

// Two textured triangles lit by a light that travels away from the viewer: the left one winds
// counter-clockwise as seen from the viewer at +z, the right one clockwise.
std::string twoTriangles(const char* ccw)
{
    return std::string("DEF Sun DirectionalLight { on TRUE direction 0 0 -1 } "
                       "DEF Pair Transform { children [ Shape { appearance Appearance { "
                       "material Material { diffuseColor 1 1 1 } texture ImageTexture { url \"checker.jpg\" } } "
                       "geometry DEF Tris IndexedFaceSet { ") +
           ccw +
           " normalPerVertex TRUE "
           "coord Coordinate { point [ -25 -10 0, -5 -10 0, -15 10 0, 5 -10 0, 15 10 0, 25 -10 0 ] } "
           "coordIndex [ 0 1 2 -1 3 4 5 -1 ] "
           "texCoord TextureCoordinate { point [ 0 0, 1 0, 0.5 1 ] } texCoordIndex [ 0 1 2 -1 0 2 1 -1 ] "
           "normal Normal { vector [ 0 0 1 ] } normalIndex [ 0 0 0 -1 0 0 0 -1 ] } } ] }";
}

class VrmlSceneGl : public SceneGlTest {
protected:
    void SetUp() override
    {
        useSampleShowAsProgramFolder();
        SceneGlTest::SetUp();
    }

    // Distinct colours in a square around a pixel, none of them background.
    int litColours(const Ref<Image>& p, int x, int y, int half)
    {
        std::vector<uint32_t> seen;
        for (int j = y - half; j <= y + half; ++j) {
            for (int i = x - half; i <= x + half; ++i) {
                uint32_t c = at(p, i, j);
                if (isBackground(c) || red(c) + green(c) + blue(c) < 30) return 0;
                bool known = false;
                for (uint32_t s : seen) known = known || (s == c);
                if (!known) seen.push_back(c);
            }
        }
        return int(seen.size());
    }
};

} // namespace

TEST_F(VrmlSceneGl, ALitTexturedSceneIsCulledByItsWinding)
{
    struct Case {
        const char* ccw;
        bool rightDrawn;
    } cases[] = {{"ccw TRUE", false}, {"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ccw);
        Ref<MeshContainer> scene = buildVrml(twoTriangles(c.ccw), renderer.get());
        scene->prepare();
        beginFrame(5);
        scene->setLightsOn(true);
        scene->render(Matrix());
        Ref<Image> picture = endFrame(std::string("vrmlTriangles") + (*c.ccw ? "Culled" : "TwoSided"));
        // The left triangle shows the checker lit; the right one only when drawn two-sided.
        EXPECT_GE(litColours(picture, 40, 70, 4), 2);
        EXPECT_EQ(isBackground(at(picture, 120, 70)), !c.rightDrawn) << std::hex << at(picture, 120, 70);
        EXPECT_TRUE(isBackground(at(picture, 80, 20)));
    }
}

// A flat 40 x 30 panel tiled by quads, two triangles, a pentagon and the triangle its cut corner
// leaves, the last quad without its -1, each face in its own colour, culled by its winding: seen
// head-on it covers its rectangle without a hole, from the packed record as from VRML.
TEST_F(VrmlSceneGl, APanelOfPolygonsIsDrawnWhole)
{
    // Grid point (c, r) is r * 5 + c at x = -20 + 10c, y = -15 + 10r; point 20 is (0, 10).
    std::string points;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c) points += std::to_string(-20 + 10 * c) + " " + std::to_string(-15 + 10 * r) + " 0, ";
    }
    points += "0 10 0";
    auto quad = [](int c, int r) {
        int p = r * 5 + c;
        return std::to_string(p) + " " + std::to_string(p + 1) + " " + std::to_string(p + 6) + " " +
               std::to_string(p + 5);
    };
    std::string faces = quad(0, 0) + " -1 " + quad(1, 0) + " -1 " + quad(2, 0) + " -1 " + quad(3, 0) + " -1 " +
                        quad(0, 1) + " -1 6 7 12 -1 6 12 11 -1 " + quad(2, 1) + " -1 " + quad(3, 1) + " -1 " +
                        "10 12 20 16 15 -1 20 17 16 -1 " + quad(2, 2) + " -1 " + quad(3, 2);
    const int polygons = 13;
    const int triangles = 24;
    std::string colours, colourIndex, normalIndex;
    for (int i = 0; i < polygons; ++i) {
        normalIndex += "0 ";
        float r = float(i % 3) / 2, g = float(i % 5) / 4, b = float(i % 2);
        colours += std::to_string(0.4f + 0.6f * r) + " " + std::to_string(0.4f + 0.6f * g) + " " +
                   std::to_string(0.4f + 0.6f * b) + ", ";
        colourIndex += std::to_string(i) + " ";
    }
    const std::string text = "DEF Sun DirectionalLight { on TRUE direction 0 0 -1 } "
                             "DEF Panel Transform { children [ Shape { appearance Appearance { material Material { "
                             "diffuseColor 1 1 1 } } geometry DEF Tiles IndexedFaceSet { ccw TRUE colorPerVertex FALSE "
                             "coord Coordinate { point [ " + points + " ] } coordIndex [ " + faces +
                             " ] color Color { color [ " + colours + " ] } colorIndex [ " + colourIndex +
                             " ] normal Normal { vector [ 0 0 1 ] } normalIndex [ " + normalIndex + " ] } } ] }";
    Ref<MeshContainer> scene = buildVrml(text, renderer.get());
    scene->prepare();
    ASSERT_TRUE(scene->getMesh(0));
    EXPECT_EQ(scene->getMesh(0)->getNumFaces(), triangles);
    std::vector<uint8_t> bytes = recordOf(*scene);
    Ref<MeshContainer> back(new MeshContainer(renderer.get()));
    wFile in;
    in.openMemory(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(back->importFile(in, "panel"));
    back->prepare();
    ASSERT_TRUE(back->getMesh(0));
    EXPECT_EQ(back->getMesh(0)->getNumFaces(), triangles);

    // The panel spans x 26.7 to 133.3 and y 20 to 100 in the picture; pixels within a pixel of
    // its edges may go either way.
    struct Drawn {
        const char* name;
        MeshContainer* scene;
    } drawn[] = {{"vrmlPolygonPanel", scene.get()}, {"vrmlPolygonPanelFromRecord", back.get()}};
    for (const Drawn& d : drawn) {
        SCOPED_TRACE(d.name);
        beginFrame(5);
        scene->setLightsOn(false);
        back->setLightsOn(false);
        d.scene->setLightsOn(true);
        d.scene->render(Matrix());
        Ref<Image> picture = endFrame(d.name);
        int holes = 0, outside = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                bool in = x >= 28 && x <= 132 && y >= 21 && y <= 98;
                bool out = x <= 25 || x >= 135 || y <= 18 || y >= 101;
                uint32_t p = at(picture, x, y);
                if (in && isBackground(p)) ++holes;
                if (out && !isBackground(p)) ++outside;
            }
        }
        EXPECT_EQ(holes, 0);
        EXPECT_EQ(outside, 0);
        // A point inside each polygon, in file order, shows that polygon's own colour.
        const float inner[polygons][2] = {{-15, -10}, {-5, -10}, {5, -10}, {15, -10}, {-15, 0},
                                          {-3.3f, -1.7f}, {-6.7f, 1.7f}, {5, 0}, {15, 0}, {-12, 9},
                                          {-3.3f, 13.3f}, {5, 10}, {15, 10}};
        std::vector<uint32_t> seen;
        for (const auto& q : inner) {
            uint32_t p = at(picture, int(80 + q[0] * 8 / 3), int(60 - q[1] * 8 / 3));
            EXPECT_TRUE(std::find(seen.begin(), seen.end(), p) == seen.end()) << q[0] << " " << q[1] << std::hex << " " << p;
            seen.push_back(p);
        }
    }
}

// A cube of quads turned to show three sides, lit by a directional light: without a Normal
// node, as exporters often write it, each side is lit flat and as brightly as with its normals,
// whether its quads wind counter-clockwise seen from outside or clockwise under ccw FALSE.
TEST_F(VrmlSceneGl, ACubeWithoutNormalsIsLitAsWithThem)
{
    const std::string counterClockwise = "0 3 2 1 -1 4 5 6 7 -1 0 1 5 4 -1 3 7 6 2 -1 0 4 7 3 -1 1 2 6 5";
    const std::string clockwise = "0 1 2 3 -1 4 7 6 5 -1 0 4 5 1 -1 3 2 6 7 -1 0 3 7 4 -1 1 5 6 2";
    const std::string normals = "normalPerVertex FALSE normal Normal { vector [ 0 0 -1, 0 0 1, 0 -1 0, 0 1 0, "
                                "-1 0 0, 1 0 0 ] } normalIndex [ 0 1 2 3 4 5 ] ";
    struct Cube {
        const char* name;
        const char* ccw;
        const std::string& faces;
        std::string fields;
    } cubes[] = {{"vrmlCubeWithNormals", "ccw TRUE", counterClockwise, normals},
                 {"vrmlCubeWithoutNormals", "ccw TRUE", counterClockwise, ""},
                 {"vrmlCubeWithoutCcw", "", counterClockwise, ""},
                 {"vrmlCubeClockwiseWithoutNormals", "ccw FALSE", clockwise, ""}};
    auto draw = [this](const Cube& c) {
        Ref<MeshContainer> scene = buildVrml(
            std::string("DEF Sun DirectionalLight { on TRUE direction -0.3 -0.5 -1 } "
                        "DEF Box Transform { rotation 1 1 0 0.7 children [ Shape { appearance Appearance { material "
                        "Material { diffuseColor 1 1 1 } } geometry DEF Sides IndexedFaceSet { ") +
                c.ccw +
                " coord Coordinate { point [ -10 -10 -10, 10 -10 -10, 10 10 -10, -10 10 -10, -10 -10 10, "
                "10 -10 10, 10 10 10, -10 10 10 ] } coordIndex [ " + c.faces + " ] " + c.fields + " } } ] }",
            renderer.get());
        scene->prepare();
        beginFrame(5);
        scene->setLightsOn(true);
        scene->render(Matrix());
        return endFrame(c.name);
    };
    Ref<Image> lit = draw(cubes[0]);
    for (const Cube& c : {cubes[1], cubes[2], cubes[3]}) {
        SCOPED_TRACE(c.name);
        Ref<Image> flat = draw(c);
        int cubePixels = 0, differing = 0;
        long long grey = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint32_t l = at(lit, x, y), f = at(flat, x, y);
                if (isBackground(l)) continue;
                ++cubePixels;
                grey += red(l) + green(l) + blue(l);
                int most = std::max({std::abs(red(l) - red(f)), std::abs(green(l) - green(f)),
                                     std::abs(blue(l) - blue(f))});
                if (most > 2) ++differing;
            }
        }
        ASSERT_GT(cubePixels, 1000);
        EXPECT_GT(grey / (3 * cubePixels), 60);
        EXPECT_EQ(differing, 0) << "of " << cubePixels;
    }
}

TEST_F(VrmlSceneGl, TheImporterSampleSceneThroughItsCamera)
{
    rmObject.setRenderer(renderer.get());
    Ref<MeshContainer> scene = rmObject.getObject("importtest");
    ASSERT_TRUE(scene);
    Ref<OneCamera> camera = scene->getOneCamera(0);
    ASSERT_TRUE(camera);
    scene->startTimeSensors(0);
    for (double t : {0.0, 1.3}) {
        renderer->beginScene();
        renderer->clear(3, Color(0, 0, 0.25f, 1), 0, 1.0f);
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500.0f, false));
        scene->setTime(t);
        renderer->setViewTransform(camera->getViewMatrix());
        scene->setLightsOn(true);
        scene->render(Matrix());
        renderer->drawDeferred();
        Ref<Image> picture = endFrame("vrmlImporttest" + std::to_string(int(t * 10)));
        int drawn = 0;
        for (int y = 0; y < height; y += 4) {
            for (int x = 0; x < width; x += 4) drawn += isBackground(at(picture, x, y)) ? 0 : 1;
        }
        EXPECT_GT(drawn, 100);
    }
    rmObject.setRenderer(nullptr);
}

// A Transform that uses its own geometry twice, and one whose 'geometry USE' names a face set
// that is never built (it stands under a Switch): each draws its own faces from VRML, and must
// draw them after writing the scene to its packed record and reading it back.
TEST_F(VrmlSceneGl, ASceneDrawsTheSameAfterThePackedRecord)
{
    const std::string material = "appearance Appearance { material Material { diffuseColor 1 1 1 } } ";
    const std::string text =
        "DEF Sun DirectionalLight { on TRUE direction 0 0 -1 } "
        "DEF Self Transform { children [ Shape { " + material +
        "geometry DEF Left IndexedFaceSet { coord Coordinate { point [ -25 -10 0, -5 -10 0, -15 10 0 ] } "
        "coordIndex [ 0 1 2 -1 ] } } Shape { geometry USE Left } ] } "
        "DEF Hidden Switch { choice [ DEF Unbuilt Transform { children [ Shape { geometry DEF Nowhere "
        "IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } } ] } ] } "
        "DEF Lost Transform { children [ Shape { " + material +
        "geometry DEF Right IndexedFaceSet { coord Coordinate { point [ 5 -10 0, 25 -10 0, 15 10 0 ] } "
        "coordIndex [ 0 1 2 -1 ] } } Shape { geometry USE Nowhere } ] }";
    auto draw = [this](MeshContainer& scene, const std::string& name) {
        beginFrame(5);
        scene.setLightsOn(true);
        scene.render(Matrix());
        return endFrame(name);
    };
    Ref<MeshContainer> scene = buildVrml(text, renderer.get());
    scene->prepare();
    Ref<Image> before = draw(*scene, "vrmlSharedBeforeRecord");
    EXPECT_FALSE(isBackground(at(before, 40, 70)));
    EXPECT_FALSE(isBackground(at(before, 120, 70)));

    std::vector<uint8_t> bytes = recordOf(*scene);
    Ref<MeshContainer> back(new MeshContainer(renderer.get()));
    wFile in;
    in.openMemory(bytes.data(), int(bytes.size()));
    ASSERT_TRUE(back->importFile(in, "shared"));
    back->prepare();
    // Only the scene drawn has its light on.
    scene->setLightsOn(false);
    Ref<Image> after = draw(*back, "vrmlSharedAfterRecord");
    int differing = 0;
    for (int i = 0; i < width * height; ++i) differing += (before->pixels[i] & 0xFFFFFF) != (after->pixels[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
    ASSERT_TRUE(back->getOneMesh(0)->getMesh());
    EXPECT_EQ(back->getOneMesh(0)->getMesh()->getNumFaces(), 1);
}
