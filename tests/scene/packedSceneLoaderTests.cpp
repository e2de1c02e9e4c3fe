// The scene loader: which file it reads, when it writes and checks the packed scene file, and
// that every call gives a scene of its own. Works in a folder of its own, never in the sample.

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "scene/RM_Object.h"
#include "sceneGraphTestSupport.h"

using namespace scenetest;

namespace {

const char* shipText =
    "DEF Lamp PointLight { on TRUE } "
    "DEF Hull Transform { children [ Shape { appearance Appearance { material Material { } } "
    "geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 10 0 0, 0 10 0, 0 0 10 ] } "
    "coordIndex [ 0 1 2 -1 0 2 3 -1 0 3 1 -1 1 3 2 -1 ] } } ] }";

class SceneLoader : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int run = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("sceneLoaderTests-" + std::to_string(getpid()) + "-" + std::to_string(run++));
        std::filesystem::create_directories(folder / "vrml");
        std::filesystem::create_directories(folder / "qln");
        containerInUse = false;
        recordOpenedFiles = false;
        keys("");
    }
    void TearDown() override
    {
        demoConfig.clear();
        std::filesystem::remove_all(folder);
    }

    // The flags given, the other loader keys false (the first entry of a name wins).
    void keys(const std::string& flags)
    {
        configure(flags + " vrmlPath \"" + (folder / "vrml").string() + "/\" objectPath \"" +
                  (folder / "qln").string() +
                  "/\" vrmlEveryTime false generateQLN false ConvQLNWithShadowInformation false checkQLN false");
    }
    void writeVrml(const std::string& name, const std::string& text)
    {
        std::ofstream(folder / "vrml" / (name + ".wrl"), std::ios::binary) << text;
    }
    std::filesystem::path qln(const std::string& name) { return folder / "qln" / (name + ".qln"); }

    std::filesystem::path folder;
    CaptureLog log;
};

std::string firstNodeName(const Ref<MeshContainer>& scene)
{
    return scene && scene->getOneMeshCount() > 0 ? scene->getOneMesh(0)->getName().getText() : "";
}

} // namespace

TEST_F(SceneLoader, EveryCallLoadsANewSceneUnderTheLowerCasedName)
{
    writeVrml("ship", shipText);
    Ref<MeshContainer> first = rmObject.getObject("Ship");
    Ref<MeshContainer> second = rmObject.getObject("ship");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->getName(), "ship");
    first->setLightsOn(false);
    EXPECT_FALSE(first->getOneLight(0)->isOn());
    EXPECT_TRUE(second->getOneLight(0)->isOn());
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SceneLoader, ThePackedFileIsPreferredUnlessVrmlEveryTime)
{
    writeVrml("other", std::string(shipText).replace(std::string(shipText).find("Hull"), 4, "Keel"));
    keys("generateQLN true");
    ASSERT_TRUE(rmObject.getObject("other"));
    std::filesystem::rename(qln("other"), qln("ship"));
    writeVrml("ship", shipText);

    keys("");
    EXPECT_EQ(firstNodeName(rmObject.getObject("ship")), "Keel");
    keys("vrmlEveryTime true");
    EXPECT_EQ(firstNodeName(rmObject.getObject("ship")), "Hull");
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SceneLoader, AConvertedSceneIsReadFromItsPackedFileNextTime)
{
    writeVrml("ship", shipText);
    keys("generateQLN true ConvQLNWithShadowInformation true checkQLN true");
    Ref<MeshContainer> converted = rmObject.getObject("ship");
    ASSERT_TRUE(std::filesystem::exists(qln("ship")));
    // Read back into the same scene: still the whole scene.
    ASSERT_EQ(converted->getOneMeshCount(), 1);
    EXPECT_EQ(converted->getMesh(0)->getNumFaces(), 4);

    std::filesystem::remove(folder / "vrml" / "ship.wrl");
    keys("");
    Ref<MeshContainer> read = rmObject.getObject("ship");
    ASSERT_EQ(firstNodeName(read), "Hull");
    EXPECT_EQ(read->getMesh(0)->getNumFaces(), 4);
    // The shadow data came with the file.
    EXPECT_FALSE(read->getMesh(0)->wingedEdgesToCompute);
    EXPECT_EQ(read->getOneLightCount(), 1);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SceneLoader, MissingScenesAndRefusedFiles)
{
    {
        Ref<MeshContainer> scene = rmObject.getObject("Ghost");
        EXPECT_TRUE(scene.isEmpty());
        EXPECT_TRUE(log.contains("RM_Object::loadObjectIntern - Object not found:ghost")) << log.joined();
        EXPECT_TRUE(log.quit());
        log.clear();
        clearQuit();
    }
    {
        // A name that would reach outside the data folder is no scene, and nothing is written.
        keys("generateQLN true");
        EXPECT_TRUE(rmObject.getObject("../ship").isEmpty());
        EXPECT_TRUE(log.contains("Object not found:../ship"));
        EXPECT_FALSE(std::filesystem::exists(folder / "ship.qln"));
        log.clear();
        clearQuit();
    }
    {
        // Only the packed file, but the VRML file asked for: empty, without a report.
        writeVrml("ship", shipText);
        keys("generateQLN true");
        rmObject.getObject("ship");
        std::filesystem::remove(folder / "vrml" / "ship.wrl");
        keys("vrmlEveryTime true");
        EXPECT_TRUE(rmObject.getObject("ship").isEmpty());
        EXPECT_FALSE(log.quit()) << log.joined();
    }
    {
        // A corrupt packed file gives an empty scene that can still be used.
        wFile out(String(qln("broken").string().c_str()), true);
        const char garbage[] = "\x01\x00\x00\x00x\x00\xff\xff\xff\x7f";
        out.write(garbage, sizeof(garbage) - 1);
        out.close();
        keys("");
        Ref<MeshContainer> scene = rmObject.getObject("broken");
        ASSERT_TRUE(scene);
        EXPECT_EQ(scene->getOneMeshCount(), 0);
        EXPECT_TRUE(log.contains("MeshContainer::import - corrupt file:broken")) << log.joined();
        scene->setTime(1);
        scene->render(Matrix());
    }
}

// With generateQLN only an import without a fatal report is packed. A quit posted meanwhile, as
// a stop signal during the loading posts it, leaves the import whole, and its file is written; a
// damaged scene, or one imported after the run met a fatal report, gets no packed file, and the
// one of an earlier import goes too, so that the next run imports the VRML file again.
TEST_F(SceneLoader, OnlyAWholeImportIsPacked)
{
    std::string broken = shipText;
    size_t list = broken.find("coordIndex [");
    broken.replace(list, broken.find(']', list) + 1 - list, "coordIndex 0");
    struct Case {
        const char* what;
        std::string vrml;
        std::function<void()> before;
        bool packed;
    };
    const Case cases[] = {
        {"a whole import", shipText, [] {}, true},
        {"a quit posted by a stop signal", shipText, [] { postQuitFromSignal(SIGINT); }, true},
        {"a list without brackets", broken, [] {}, false},
        {"a fatal report earlier in the run", shipText, [] { fatalError("earlier"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearQuit();
        log.clear();
        writeVrml("ship", c.vrml);
        std::ofstream(qln("ship"), std::ios::binary) << "older";
        keys("vrmlEveryTime true generateQLN true");
        c.before();
        ASSERT_TRUE(rmObject.getObject("ship"));
        if (!c.packed) {
            EXPECT_FALSE(std::filesystem::exists(qln("ship")));
            EXPECT_TRUE(log.contains("RM_Object::loadObjectIntern - after a fatal report no packed scene is written:ship"))
                << log.joined();
            continue;
        }
        std::filesystem::remove(folder / "vrml" / "ship.wrl");
        keys("");
        Ref<MeshContainer> read = rmObject.getObject("ship");
        ASSERT_EQ(firstNodeName(read), "Hull") << log.joined();
        EXPECT_EQ(read->getMesh(0)->getNumFaces(), 4);
    }
    clearQuit();
}
