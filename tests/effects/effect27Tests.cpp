// The flags scene on the recording device: which nodes carry banners, where the banners are
// pinned, the flight placement and the passes it draws in. The scene is a small VRML file
// written by each test.

#include <cmath>
#include <string>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect27.h"
#include "effectsTestSupport.h"
#include "scene/MeshContainer.h"
#include "scene/OneMesh.h"
#include "scene/RM_Object.h"

namespace {

// A node at a place, either a sphere marker or a small triangle.
std::string node(const std::string& name, const std::string& translation, bool sphere)
{
    std::string shape = sphere ? "Shape { geometry Sphere { radius 1 } }"
                               : "Shape { appearance Appearance { material Material { } } geometry IndexedFaceSet { "
                                 "coord Coordinate { point [ 0 0 0, 20 0 0, 0 30 0 ] } coordIndex [ 0 1 2 -1 ] } }";
    return "DEF " + name + " Transform { translation " + translation + " children [ " + shape + " ] }\n";
}

class FlagsScene : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        std::string scenes = (folder / "misc").string() + "/";
        demoConfig.setString("vrmlPath", String(scenes.c_str()));
        demoConfig.setString("objectPath", String(scenes.c_str()));
        rmObject.setRenderer(gfx.renderer.get());
        picture("bflag", 16, 16, 0xFFCC3333);
        Effect27::forgetPathPoint();
    }
    void TearDown() override
    {
        rmObject.setRenderer(nullptr);
        Effect27::forgetPathPoint();
        DataFolderTest::TearDown();
    }
    void scene(const std::string& text) { miscFile("flag.wrl", "#VRML V2.0 utf8\n" + text); }

    // A craft with two banners' markers, in mixed letter case.
    void twoBannerScene()
    {
        scene("DEF Craft Transform { children [\n" + node("Hull", "0 0 0", false) +
              node("FLAG1Point0", "0 100 -50", true) + node("flag1POINT1", "0 100 50", true) +
              node("Flag2point0", "10 60 -40", true) + node("flag2point1", "10 60 40", true) + "] }\n");
    }

    size_t draws() const { return gfx.device()->draws().size(); }
};

Vector3 transformed(Vector3 p, const Matrix& m) { return p.transformCoord(m); }

float distance(const Vector3& a, const Vector3& b) { return (a - b).length(); }

} // namespace

TEST_F(FlagsScene, SphereNodesNamedWithThePrefixInAnyCaseCarryTheBanners)
{
    // Five flag nodes (the last one spare), a flag-named node without the sphere flag and a
    // sphere without the prefix.
    scene(node("flagPole", "0 0 0", false) + node("FLAG1Point0", "0 100 -50", true) + node("other", "0 0 0", true) +
          node("flag1POINT1", "0 100 50", true) + node("Flag2point0", "10 60 -40", true) +
          node("flag2point1", "10 60 40", true) + node("flag3point0", "0 0 0", true));
    Effect27 flags(gfx.renderer.get());
    flags.init();
    ASSERT_FALSE(log.quit()) << log.joined();
    ASSERT_EQ(flags.getFlagNodeCount(), 5);
    EXPECT_EQ(flags.getFlagNode(0)->getName(), "FLAG1Point0");
    EXPECT_EQ(flags.getFlagNode(4)->getName(), "flag3point0");
    ASSERT_EQ(flags.getBannerCount(), 2);
    for (int b = 0; b < 2; b++) {
        EXPECT_TRUE(flags.getBanner(b)->isEnabled());
        EXPECT_EQ(flags.getBanner(b)->getColumnCount(), 5);
        EXPECT_EQ(flags.getBanner(b)->getRows(), 40);
    }
    struct Case {
        int banner, marker;
        const char* name;
    } cases[] = {{1, 0, "FLAG1Point0"}, {1, 1, "flag1POINT1"}, {2, 0, "Flag2point0"}, {2, 1, "flag2point1"}};
    for (const Case& c : cases) {
        OneMesh* marker = flags.findMarker(c.banner, c.marker);
        ASSERT_TRUE(marker != nullptr) << c.name;
        EXPECT_EQ(marker->getName(), c.name);
    }
}

TEST_F(FlagsScene, BannersArePinnedToTheirMarkersInThePlacedScene)
{
    twoBannerScene();
    Effect27 flags(gfx.renderer.get());
    flags.init();
    ASSERT_EQ(flags.getBannerCount(), 2);
    flags.advanceTime(0.3);
    flags.advanceTime(0.3);
    const Matrix placement = flags.getPlacement();
    flags.render(nullptr, passNormal);

    // The markers in scene units: the importer reads VRML units as tenths with z reversed.
    struct Case {
        int banner;
        Vector3 first, second;
    } cases[] = {{0, {0, 10, 5}, {0, 10, -5}}, {1, {1, 6, 4}, {1, 6, -4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.banner);
        Effect26& banner = *flags.getBanner(c.banner);
        EXPECT_LT(distance(banner.getFirstEnd(), transformed(c.first, placement)), 1e-2);
        EXPECT_LT(distance(banner.getSecondEnd(), transformed(c.second, placement)), 1e-2);
    }
    // The next advance pins the columns on that line, one frame late.
    Effect26& banner = *flags.getBanner(0);
    const Vector3 first = banner.getFirstEnd(), second = banner.getSecondEnd();
    flags.advanceTime(0.3);
    EXPECT_LE(distance(banner.getPoint(0, 0), first), 0.3f * std::sqrt(51.0f) + 1e-2f);
    EXPECT_LE(distance(banner.getPoint(4, 0), second), 0.3f * std::sqrt(51.0f) + 1e-2f);
}

TEST_F(FlagsScene, MissingMarkerPinsAtThePlacementsOrigin)
{
    scene(node("flag1point0", "0 100 -50", true) + node("flagLonely", "0 100 50", true));
    Effect27 flags(gfx.renderer.get());
    flags.init();
    ASSERT_EQ(flags.getBannerCount(), 1);
    EXPECT_TRUE(flags.findMarker(1, 1) == nullptr);
    flags.advanceTime(0.4);
    flags.advanceTime(0.4);
    flags.render(nullptr, passNormal);
    EXPECT_LT(distance(flags.getBanner(0)->getSecondEnd(), flags.getPlacement().getTranslation()), 1e-3);
    EXPECT_LT(distance(flags.getBanner(0)->getFirstEnd(), transformed(Vector3(0, 10, 5), flags.getPlacement())), 1e-2);
}

TEST_F(FlagsScene, FliesFromThePreviousPathPointTowardsTheNewOne)
{
    twoBannerScene();
    Effect27 flags(gfx.renderer.get());
    flags.init();
    // The first advance has no direction yet: the placement stays as it was.
    flags.advanceTime(0.5);
    EXPECT_TRUE(flags.getPlacement().equals(Matrix()));
    flags.advanceTime(0.5);
    const Vector3 from = Effect27::pathPoint(0.5), to = Effect27::pathPoint(1.0);
    const Matrix& m = flags.getPlacement();
    EXPECT_LT(distance(m.getTranslation(), from), 1e-3);
    Vector3 z(m.m31, m.m32, m.m33);
    EXPECT_LT(distance(z, (to - from).getNormalized()), 1e-4);
    // Up stays as up as the path allows: the x axis is level.
    EXPECT_NEAR(m.m12, 0, 1e-5);

    // The path point is shared: another instance continues from where this one left.
    Effect27 other(gfx.renderer.get());
    other.init();
    other.advanceTime(2.0);
    EXPECT_LT(distance(other.getPlacement().getTranslation(), to), 1e-3);

    // The path keeps within 800 units (700 in z).
    for (double t = 0; t < 60; t += 0.37) {
        Vector3 p = Effect27::pathPoint(t);
        EXPECT_TRUE(std::fabs(p.x) <= 800 && std::fabs(p.y) <= 800 && std::fabs(p.z) <= 700) << t;
    }
}

TEST_F(FlagsScene, DrawsSceneAndBannersInPassesOneAndSixteenOnly)
{
    twoBannerScene();
    Effect27 flags(gfx.renderer.get());
    flags.init();
    flags.advanceTime(0.1);
    for (int pass : {1, 2, 4, 8, 16, 32}) {
        SCOPED_TRACE(pass);
        size_t first = draws();
        flags.render(nullptr, pass);
        if (pass != passNormal && pass != passGlow) {
            EXPECT_EQ(draws(), first);
            continue;
        }
        // The hull lit, then the two banners unlit.
        const auto& all = gfx.device()->draws();
        ASSERT_EQ(all.size(), first + 3);
        EXPECT_EQ(all[first].renderState(RenderState::Lighting), 1u);
        EXPECT_EQ(all[first + 1].renderState(RenderState::Lighting), 0u);
        EXPECT_EQ(all[first + 2].renderState(RenderState::Lighting), 0u);
    }

    // Disabled: no drawing, and neither its clock nor the banners' move.
    flags.setEnabled(false);
    const double time = flags.getTime();
    flags.advanceTime(1);
    EXPECT_EQ(flags.getTime(), time);
    EXPECT_EQ(flags.getBanner(0)->getTime(), time);
    size_t first = draws();
    flags.render(nullptr, passNormal);
    flags.render(nullptr, passGlow);
    EXPECT_EQ(draws(), first);
    flags.setEnabled(true);
    flags.advanceTime(0.25);
    EXPECT_DOUBLE_EQ(flags.getTime(), time + 0.25);
    EXPECT_DOUBLE_EQ(flags.getBanner(1)->getTime(), time + 0.25);
}

TEST_F(FlagsScene, MissingSceneIsReportedAndDrawsNothing)
{
    Effect27 flags(gfx.renderer.get());
    flags.init();
    EXPECT_TRUE(log.quit());
    EXPECT_TRUE(log.contains("Object not found")) << log.joined();
    EXPECT_EQ(flags.getBannerCount(), 0);
    flags.advanceTime(0.1);
    size_t first = draws();
    flags.render(nullptr, passNormal);
    EXPECT_EQ(draws(), first);
}
