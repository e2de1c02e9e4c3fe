#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "render/Mesh.h"
#include "sampleTestSupport.h"
#include "scene/MeshContainer.h"
#include "scene/VrmlImport.h"

// The packed scene files the converter writes into the sample show: one per VRML scene, each
// reading back as the scene its VRML file imports to, with shadow data, and the same bytes from
// every conversion.
namespace {

namespace fs = std::filesystem;

std::vector<std::string> stems(const fs::path& folder, const std::string& extension)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == extension) names.insert(entry.path().stem().string());
    return {names.begin(), names.end()};
}

std::map<std::string, std::string> filesOf(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

Ref<MeshContainer> readPacked(const std::string& name)
{
    String path;
    if (!makeDataPath(path, name.c_str(), "qln", "qln")) return {};
    Ref<MeshContainer> scene(new MeshContainer(nullptr));
    wFile file(path, false);
    bool read = scene->importFile(file, name.c_str());
    file.close();
    if (!read) return {};
    scene->prepare();
    return scene;
}

Ref<MeshContainer> importVrml(const std::string& name)
{
    Ref<VrmlImport> importer(new VrmlImport(nullptr));
    importer->loadVrml(name.c_str());
    Ref<MeshContainer> scene(importer->createMeshContainer());
    scene->prepare();
    return scene;
}

// What a scene holds, by name and count, for comparing its two forms.
struct Content {
    std::vector<std::string> nodes, parents, lights, cameras;
    std::vector<int> faces, vertices;
    int interpolators = 0, sensors = 0, routes = 0;
};

Content contentOf(const MeshContainer& scene)
{
    Content c;
    for (int i = 0; i < scene.getOneMeshCount(); ++i) {
        c.nodes.push_back(scene.getNodeName(i).getText());
        c.parents.push_back(scene.getNodeParentName(i).getText());
        Ref<Mesh> mesh = scene.getMesh(i);
        c.faces.push_back(mesh ? mesh->getNumFaces() : -1);
        c.vertices.push_back(mesh ? mesh->getNumVertices() : -1);
    }
    for (int i = 0; i < scene.getOneLightCount(); ++i) c.lights.push_back(scene.getLightName(i).getText());
    for (int i = 0; i < scene.getOneCameraCount(); ++i) c.cameras.push_back(scene.getCameraName(i).getText());
    c.interpolators = scene.getPositionInterpolatorCount() + scene.getOrientationInterpolatorCount() +
                      scene.getCoordinateInterpolatorCount();
    c.sensors = scene.getTimeSensorCount();
    c.routes = scene.getRouteCount();
    return c;
}

bool holds(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

class SamplePackedScenes : public SampleShowReads {};

// Every VRML scene has its packed file, nothing else is in the folder, and each file reads back
// as the scene its VRML file gives: the same nodes, parents, lights, cameras, geometry and
// animation, with the shadow data of every mesh that has faces.
TEST_F(SamplePackedScenes, everySceneReadsBackAsItsVrmlImport)
{
    std::vector<std::string> scenes = stems(samplePath("data/vrml"), ".wrl");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(stems(samplePath("data/qln"), ".qln"), scenes);
    for (const std::string& name : scenes) {
        SCOPED_TRACE(name);
        Ref<MeshContainer> packed = readPacked(name);
        ASSERT_TRUE(packed);
        Content read = contentOf(*packed), imported = contentOf(*importVrml(name));
        EXPECT_EQ(read.nodes, imported.nodes);
        EXPECT_EQ(read.parents, imported.parents);
        EXPECT_EQ(read.lights, imported.lights);
        EXPECT_EQ(read.cameras, imported.cameras);
        EXPECT_EQ(read.faces, imported.faces);
        EXPECT_EQ(read.vertices, imported.vertices);
        EXPECT_EQ(read.interpolators, imported.interpolators);
        EXPECT_EQ(read.sensors, imported.sensors);
        EXPECT_EQ(read.routes, imported.routes);
        for (int i = 0; i < packed->getOneMeshCount(); ++i) {
            Ref<Mesh> mesh = packed->getMesh(i);
            if (mesh && mesh->getNumFaces() > 0) {
                EXPECT_FALSE(mesh->wingedEdgesToCompute) << read.nodes[i];
            }
        }
    }
}

// The names the program, the scripts and the text objects look up, found in the packed files.
TEST_F(SamplePackedScenes, namesTheProgramLooksUp)
{
    struct Names {
        const char* scene;
        const char* firstCamera;
        std::vector<std::string> nodes, lights, cameras;
    };
    const Names table[] = {
        {"viewerobject", "ViewCam", {"Body"}, {}, {}},
        {"shadowobject", "ShadowCam", {}, {}, {}},
        {"showroom", "RoomCam", {"Pivot"}, {"RoomSun", "RoomLamp"}, {}},
        {"showobject", "ObjectCam", {}, {}, {}},
        {"showcams",
         "WideCam",
         {"CamArm", "CamEye"},
         {},
         {"MidCam", "CloseCam", "TopCam", "LatticeCam", "KnotCam", "BlobCam", "BannerCam", "FlagCam", "PlantCam",
          "SpiralCam", "SwarmCam"}},
        {"sceneviewer", "Camera01",
         {"Ground", "Box01", "Pillar01", "Pillar02", "Pillar03", "Sign01", "Sign02", "tree_billboard01", "glass_alpha01",
          "title_rotes"},
         {},
         {"Camera02"}},
        {"flag", nullptr, {"flag1point0", "flag1point1", "flag2point0", "flag2point1"}, {}, {}},
    };
    for (const Names& entry : table) {
        SCOPED_TRACE(entry.scene);
        Ref<MeshContainer> packed = readPacked(entry.scene);
        ASSERT_TRUE(packed);
        Content c = contentOf(*packed);
        if (entry.firstCamera) {
            ASSERT_FALSE(c.cameras.empty());
            EXPECT_EQ(c.cameras[0], entry.firstCamera);
        }
        for (const std::string& name : entry.nodes) EXPECT_TRUE(holds(c.nodes, name)) << name;
        for (const std::string& name : entry.lights) EXPECT_TRUE(holds(c.lights, name)) << name;
        for (const std::string& name : entry.cameras) EXPECT_TRUE(holds(c.cameras, name)) << name;
    }

    // The coordinate animation of the show object keeps the name its route targets.
    Ref<MeshContainer> showObject = readPacked("showobject");
    ASSERT_TRUE(showObject);
    bool coordFound = false;
    for (int i = 0; i < showObject->getOneMeshCount(); ++i)
        coordFound = coordFound || showObject->getNodeCoordName(i) == "ObjPts";
    EXPECT_TRUE(coordFound);

    // Exactly the three nodes of the bone scene, and exactly the 44 letters of the mesh font.
    Ref<MeshContainer> bones = readPacked("bonetest");
    ASSERT_TRUE(bones);
    EXPECT_EQ(contentOf(*bones).nodes, (std::vector<std::string>{"Arm", "Bone01", "Bone02"}));
    std::set<std::string> letters;
    for (char c = 'A'; c <= 'Z'; ++c) letters.insert(std::string(1, c));
    for (char c = '0'; c <= '9'; ++c) letters.insert(std::string("_") + c);
    for (const char* sign : {"_AUF", "_ZU", "_COMMA", "_POINT", "_FRAGEZEICHEN", "_AUSRUFEZEICHEN", "_PLUS", "_MINUS"})
        letters.insert(sign);
    Ref<MeshContainer> font = readPacked("berlinfont");
    ASSERT_TRUE(font);
    Content fontContent = contentOf(*font);
    EXPECT_EQ(fontContent.nodes.size(), 44u);
    EXPECT_EQ(std::set<std::string>(fontContent.nodes.begin(), fontContent.nodes.end()), letters);
    EXPECT_TRUE(fontContent.lights.empty());
    EXPECT_TRUE(fontContent.cameras.empty());
}

// A program folder of its own for the converter, with its configuration and an empty packed
// scene folder.
fs::path conversionFolder()
{
    char pattern[] = "/tmp/qlnConvertXXXXXX";
    fs::path folder = mkdtemp(pattern);
    fs::create_directories(folder / "configs");
    fs::create_directories(folder / "data" / "qln");
    fs::copy_file(samplePath("configs/qln-convert.cfg"), folder / "configs" / "qln-convert.cfg");
    return folder;
}

// Runs the converter on the folder; its exit status (-1 when it did not exit), with its output
// in log.
int convertFolder(const fs::path& folder, std::string& log)
{
    fs::path output = folder / "convert.log";
    std::string command = std::string("'") + SHOW_QLN_CONVERT + "' '" + folder.string() + "' > '" + output.string() + "' 2>&1";
    int status = std::system(command.c_str());
    std::ifstream in(output);
    log.assign(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The packed file a conversion wrote, read back; empty when it is missing or refused.
Ref<MeshContainer> readPackedFile(const fs::path& path, const char* name)
{
    if (!fs::is_regular_file(path)) return {};
    Ref<MeshContainer> scene(new MeshContainer(nullptr));
    CaptureLog reads;
    wFile file(path.c_str(), false);
    bool read = scene->importFile(file, name);
    file.close();
    if (!read || reads.quit()) return {};
    scene->prepare();
    return scene;
}

// What the converter said under the name of a scene it did not convert: the lines after its
// heading up to its next report; nullopt when it did not name the scene.
std::optional<std::string> failureOf(const std::string& log, const std::string& name)
{
    std::size_t start = log.find("qlnConvert: " + name + " was not converted");
    if (start == std::string::npos) return std::nullopt;
    start = log.find('\n', start);
    if (start == std::string::npos) return std::string();
    std::size_t end = log.find("qlnConvert: ", ++start);
    return log.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const char* const oneTriangle = "#VRML V2.0 utf8\n"
                                "DEF Tri Transform { children [ Shape { geometry IndexedFaceSet {\n"
                                "  coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } } ] }\n";

// A conversion of a copy of the scenes writes exactly the build's files, byte for byte, and
// leaves a packed file without a VRML file as it was: it is the only copy of its scene.
TEST(SampleQlnConverter, aSecondConversionWritesTheSameBytes)
{
    fs::path folder = conversionFolder();
    fs::copy(samplePath("data/vrml"), folder / "data" / "vrml");
    fs::copy(samplePath("data/textures"), folder / "data" / "textures");
    std::ofstream(folder / "data" / "qln" / "packedonly.qln") << "old";

    std::string log;
    EXPECT_EQ(convertFolder(folder, log), 0) << log;

    std::map<std::string, std::string> again = filesOf(folder / "data" / "qln");
    std::map<std::string, std::string> built = filesOf(samplePath("data/qln"));
    EXPECT_EQ(again["packedonly.qln"], "old");
    EXPECT_EQ(again.size(), built.size() + 1);
    for (const auto& [name, bytes] : built) {
        ASSERT_TRUE(again.count(name)) << name;
        EXPECT_TRUE(again[name] == bytes) << name << " differs from the build's conversion";
    }
    fs::remove_all(folder);
}

// A face set of triangles, quads and a pentagon, the last quad without its -1, as exporters
// write them: the packed file holds every polygon as its fan of triangles, each polygon's
// triangles in its own colour, with shadow data.
TEST(SampleQlnConverter, polygonsConvertToTheirTriangles)
{
    fs::path folder = conversionFolder();
    fs::create_directories(folder / "data" / "vrml");
    std::ofstream(folder / "data" / "vrml" / "tiles.wrl")
        << "#VRML V2.0 utf8\n"
           "DEF Tiles Transform { children [ Shape {\n"
           "  appearance Appearance { material Material { diffuseColor 1 1 1 } }\n"
           "  geometry DEF TileFaces IndexedFaceSet { colorPerVertex FALSE\n"
           "    coord Coordinate { point [ 0 0 0, 10 0 0, 20 0 0, 0 10 0, 10 10 0, 20 10 0, 15 20 0, 5 20 0 ] }\n"
           "    coordIndex [ 0 1 4 -1 0 4 3 -1 1 2 5 4 -1 3 4 5 6 7 -1 7 6 5 4 ]\n"
           "    color Color { color [ 1 0 0, 0 1 0, 0 0 1, 1 1 0, 0 1 1 ] }\n"
           "    colorIndex [ 0 1 2 3 4 ] } } ] }\n";

    std::string log;
    ASSERT_EQ(convertFolder(folder, log), 0) << log;
    Ref<MeshContainer> scene = readPackedFile(folder / "data" / "qln" / "tiles.qln", "tiles");
    ASSERT_TRUE(scene);
    ASSERT_EQ(scene->getOneMeshCount(), 1);
    Ref<Mesh> mesh = scene->getMesh(0);
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->getNumFaces(), 1 + 1 + 2 + 3 + 2);
    EXPECT_FALSE(mesh->wingedEdgesToCompute);
    const int polygonOf[] = {0, 1, 2, 2, 3, 3, 3, 4, 4};
    for (int f = 0; f < mesh->getNumFaces(); ++f) {
        SCOPED_TRACE(f);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh->faces[f].colorIndices[k], polygonOf[f]);
    }
    fs::remove_all(folder);
}

// A scene that fails to import (a coordIndex without its brackets) before, between or after two
// good ones: the run ends with status 1 and names it with its import's fatal report; both good
// scenes have their packed files, the one already there written again; the failed one has
// none, not even its old one; and a packed file without a VRML file, the only copy of its scene,
// stays.
TEST(SampleQlnConverter, aFailedSceneIsNamedAndLosesNoOtherScene)
{
    const std::string broken = "#VRML V2.0 utf8\n"
                               "DEF Bad Transform { children [ Shape { geometry IndexedFaceSet {\n"
                               "  coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex 0 } } ] }\n";
    for (const std::string bad : {"a", "b", "c"}) {
        SCOPED_TRACE("failing scene " + bad);
        fs::path folder = conversionFolder();
        fs::path vrml = folder / "data" / "vrml", qln = folder / "data" / "qln";
        fs::create_directories(vrml);
        for (const char* name : {"a", "b", "c"}) {
            writeFile(vrml / (std::string(name) + ".wrl"), name == bad ? broken : oneTriangle);
            writeFile(qln / (std::string(name) + ".qln"), "old");
        }
        writeFile(qln / "gone.qln", "old");

        std::string log;
        EXPECT_EQ(convertFolder(folder, log), 1) << log;
        std::optional<std::string> failure = failureOf(log, bad);
        ASSERT_TRUE(failure) << log;
        EXPECT_NE(failure->find("VrmlImport::readArrayCoordIndex - couldn't read array"), std::string::npos) << log;
        EXPECT_NE(log.find("2 of 3 scenes converted"), std::string::npos) << log;
        for (const char* name : {"a", "b", "c"}) {
            SCOPED_TRACE(name);
            fs::path packed = qln / (std::string(name) + ".qln");
            if (name == bad) {
                EXPECT_FALSE(fs::exists(packed));
                continue;
            }
            EXPECT_FALSE(failureOf(log, name)) << log;
            Ref<MeshContainer> scene = readPackedFile(packed, name);
            ASSERT_TRUE(scene);
            ASSERT_EQ(scene->getOneMeshCount(), 1);
            EXPECT_EQ(scene->getMesh(0)->getNumFaces(), 1);
        }
        EXPECT_EQ(filesOf(qln)["gone.qln"], "old");
        fs::remove_all(folder);
    }
}

// Every fatal report is counted against the scene whose import gave it: two scenes that use the
// same missing picture both fail with the loader's report, a scene with its own fault fails with
// its own, and the good scene after them is converted.
TEST(SampleQlnConverter, eachSceneAnswersForItsOwnReports)
{
    fs::path folder = conversionFolder();
    fs::path vrml = folder / "data" / "vrml", qln = folder / "data" / "qln";
    fs::create_directories(vrml);
    const std::string pictured = "#VRML V2.0 utf8\n"
                                 "DEF Pic Transform { children [ Shape {\n"
                                 "  appearance Appearance { texture ImageTexture { url \"missing.jpg\" } }\n"
                                 "  geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                                 "    coordIndex [ 0 1 2 -1 ] texCoord TextureCoordinate { point [ 0 0, 1 0, 0 1 ] } } } ] }\n";
    writeFile(vrml / "pic1.wrl", pictured);
    writeFile(vrml / "pic2.wrl", pictured);
    writeFile(vrml / "route.wrl", std::string(oneTriangle) + "ROUTE Tri.translation Tri.translation\n");
    writeFile(vrml / "tri.wrl", oneTriangle);

    std::string log;
    EXPECT_EQ(convertFolder(folder, log), 1) << log;
    for (const char* name : {"pic1", "pic2"}) {
        SCOPED_TRACE(name);
        std::optional<std::string> failure = failureOf(log, name);
        ASSERT_TRUE(failure) << log;
        EXPECT_NE(failure->find("Image::loadJPG - file not found:"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(qln / (std::string(name) + ".qln")));
    }
    std::optional<std::string> routeFailure = failureOf(log, "route");
    ASSERT_TRUE(routeFailure) << log;
    EXPECT_NE(routeFailure->find("VrmlImport::readRoute - buggin (no to in the middle)"), std::string::npos) << log;
    EXPECT_EQ(routeFailure->find("Image::loadJPG"), std::string::npos) << log;
    EXPECT_FALSE(failureOf(log, "tri")) << log;
    EXPECT_TRUE(readPackedFile(qln / "tri.qln", "tri"));
    EXPECT_NE(log.find("1 of 4 scenes converted"), std::string::npos) << log;
    fs::remove_all(folder);
}

} // namespace
