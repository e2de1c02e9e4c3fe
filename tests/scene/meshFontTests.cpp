// The mesh font on a recording device: which node each character draws, where, and what a
// character without a node or a font without a scene does.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "../render/renderTestSupport.h"
#include "scene/MeshFont.h"
#include "scene/RM_Object.h"
#include "sceneGraphTestSupport.h"

using namespace scenetest;

namespace {

// Gives the text of one named node holding a single triangle, so a character that finds its node
// makes exactly one draw. The fields come before the children, and an empty string leaves the
// transform at its defaults.
std::string letter(const char* name, const char* fields)
{
    return std::string("DEF ") + name + " Transform { " + fields +
           " children [ Shape { appearance Appearance { material Material { } } geometry IndexedFaceSet { "
           "coord Coordinate { point [ 0 0 0, 2 0 0, 0 3 0 ] } coordIndex [ 0 1 2 -1 ] } } ] } ";
}

class MeshFontOnDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.start());
        // The process number keeps test programs running at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("meshFontTests-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before a test loads it. The font knows three nodes: A, _7 and _ZU, the last
        // for ')'.
        std::ofstream(folder / "font.wrl") << letter("A", "translation 100 0 0") << letter("_7", "")
                                           << letter("_ZU", "scale 2 2 2");
        containerInUse = false;
        recordOpenedFiles = false;
        configure("vrmlPath \"" + folder.string() + "/\" objectPath \"" + folder.string() + "/\"");
        rmObject.setRenderer(harness.renderer.get());
    }
    void TearDown() override
    {
        // The object manager outlives the fixture, so it must let go of the renderer before the
        // harness destroys it.
        rmObject.setRenderer(nullptr);
        demoConfig.clear();
        std::filesystem::remove_all(folder);
    }

    // The world matrices of the draws made by one character.
    std::vector<Matrix> draw(MeshFont& font, char c)
    {
        // The device keeps recording over the whole test, so only draws past this count belong to
        // the character.
        size_t before = harness.device()->draws().size();
        font.renderChar(c);
        std::vector<Matrix> worlds;
        const auto& draws = harness.device()->draws();
        for (size_t i = before; i < draws.size(); ++i) worlds.push_back(draws[i].state.world);
        return worlds;
    }

    RenderHarness harness;
    std::filesystem::path folder;
    CaptureLog log;
};

} // namespace

TEST(MeshFont, CharactersNameTheirNodes)
{
    struct Case {
        char c;
        const char* name;
    } cases[] = {{'A', "A"}, {'Z', "Z"}, {'7', "_7"}, {'(', "_AUF"}, {')', "_ZU"}, {',', "_COMMA"},
                 {'.', "_POINT"}, {'?', "_FRAGEZEICHEN"}, {'!', "_AUSRUFEZEICHEN"}, {'+', "_PLUS"},
                 {'-', "_MINUS"}, {'a', ""}, {'#', ""}, {char(200), ""}};
    // The character is printed as a number because char(200) has no readable form.
    for (const Case& c : cases) EXPECT_EQ(MeshFont::getNodeName(c.c), c.name) << int(c.c);
}

TEST_F(MeshFontOnDevice, ALetterIsDrawnAtTheCallersPlaceWithItsOwnScale)
{
    MeshFont font(harness.renderer.get());
    font.load("Font");
    Renderer& r = *harness.renderer;
    Matrix place(Vector3(0, 0, 5));
    r.setObjectPreTransform(Matrix(Vector3(0, 1, 0)));
    r.setObjectTransform(place, 0);

    // The node's translation (10, 0, 0) in the font scene is not used.
    std::vector<Matrix> a = draw(font, 'A');
    ASSERT_EQ(a.size(), 1u);
    // The pre-transform gives y = 1 and the caller's place z = 5. The 100 of the node's own
    // translation field must not show up in x.
    EXPECT_TRUE(nearVector(a[0].getTranslation(), Vector3(0, 1, 5)));
    // Drawing must leave the caller's transform as it was set.
    EXPECT_TRUE(r.getCallerObjectTransform(0).equals(place));

    std::vector<Matrix> close = draw(font, ')');
    ASSERT_EQ(close.size(), 1u);
    EXPECT_FLOAT_EQ(close[0].m11, 2.0f);
    EXPECT_EQ(draw(font, '7').size(), 1u);
    EXPECT_TRUE(draw(font, ' ').empty());
    // This has to be checked before the lower-case letter below, whose failed lookup is fatal and
    // posts the quit.
    EXPECT_FALSE(log.quit()) << log.joined();

    // No node for a lower-case letter: the lookup is fatal, nothing is drawn.
    EXPECT_TRUE(draw(font, 'a').empty());
    EXPECT_TRUE(log.contains("MeshContainer::getMeshByName - mesh: not found")) << log.joined();
}

TEST_F(MeshFontOnDevice, AFontWithoutASceneDrawsNothing)
{
    MeshFont font(harness.renderer.get());
    font.load("nofont");
    EXPECT_TRUE(log.contains("RM_Object::loadObjectIntern - Object not found:nofont"));
    EXPECT_TRUE(font.getScene().isEmpty());
    // Even a letter that the folder's font.wrl does have draws nothing here, and the call must
    // cope with the empty scene.
    EXPECT_TRUE(draw(font, 'A').empty());
}
