// The wave-wall scene on the recording device: the wall created by the first render and moved
// in place by every later one, for each of two scenes, the walls' placement and the keys.

#include <cmath>

#include "effects/Effect12.h"
#include "effects/Effect20.h"
#include "effects/Effect34.h"
#include "effects/Effect36.h"
#include "liveshow/PartSTD11.h"
#include "render/CubeTexture.h"
#include "render/RenderStates.h"
#include "scenePartCubes.h"
#include "scenePartTestSupport.h"

namespace {

class WaveWall : public RecordingSceneTest {
protected:
    void SetUp() override
    {
        RecordingSceneTest::SetUp();
        if (HasFatalFailure()) return;
        part = std::make_unique<PartSTD11>(owner.get());
        part->init();
        ASSERT_FALSE(log.quit()) << log.joined();
    }
    void TearDown() override
    {
        part.reset();
        RecordingSceneTest::TearDown();
    }
    static void expectWallAt(Effect34& cubes, float t)
    {
        for (int index : {0, 1, 25, 300, 575}) {
            HeldCube cube = heldCube(cubes, index);
            Vector3 expected = PartSTD11::wallCubeCentre(index / 24, index % 24, t);
            EXPECT_NEAR(cube.centre.x, expected.x, 1e-3f) << index;
            EXPECT_NEAR(cube.centre.y, expected.y, 1e-3f) << index;
            EXPECT_NEAR(cube.centre.z, expected.z, 1e-3f) << index;
            EXPECT_NEAR(cube.halfSize, 80, 1e-3f);
        }
    }
    std::unique_ptr<PartSTD11> part;
};

} // namespace

TEST_F(WaveWall, FirstRenderCreatesTheWallLaterRendersMoveItForEachOfTwoScenes)
{
    EXPECT_EQ(part->getCubes()->getCubeCount(), 0);
    EXPECT_TRUE(part->isWallPending());
    part->update(0.5);
    part->render(nullptr, passNormal);
    EXPECT_FALSE(part->isWallPending());
    ASSERT_EQ(part->getCubes()->getCubeCount(), 576);
    expectWallAt(*part->getCubes(), 0.5f);
    part->update(1.25);
    part->render(nullptr, passScreenFilter);
    EXPECT_EQ(part->getCubes()->getCubeCount(), 576);
    expectWallAt(*part->getCubes(), 1.75f);

    // A second scene builds its own wall at its first render instead of moving cubes it
    // does not have.
    PartSTD11 second(owner.get());
    second.init();
    EXPECT_TRUE(second.isWallPending());
    second.update(3);
    second.render(nullptr, passNormal);
    ASSERT_EQ(second.getCubes()->getCubeCount(), 576);
    expectWallAt(*second.getCubes(), 3);
    second.render(nullptr, passNormal);
    EXPECT_EQ(second.getCubes()->getCubeCount(), 576);
    EXPECT_EQ(log.count("updateCube"), 0) << log.joined();
    EXPECT_EQ(part->getCubes()->getCubeCount(), 576);
}

TEST_F(WaveWall, WaveAndWallPlacement)
{
    // Row i, column j: 160 apart around the middle, waves of 240 along z.
    Vector3 c = PartSTD11::wallCubeCentre(3, 7, 2);
    EXPECT_FLOAT_EQ(c.x, (7 - 12) * 160.0f);
    EXPECT_FLOAT_EQ(c.y, (3 - 12) * 160.0f);
    EXPECT_NEAR(c.z, 240 * std::sin(2 + 15.0f / 12 + 35.0f / 12 + std::sin(6.2f + 0.875f * 3 + 0.5416667f * 7)), 0.2f);

    // Every wall stands 1920 from the centre: wall 0 on +z, wall 2 on -z, walls 4 and 5 on
    // the y axis, with at most the small wobble.
    const float t = 0.8f;
    struct Case {
        int wall;
        float x, y, z;
    } cases[] = {{0, 0, 0, 1920}, {1, 1920, 0, 0}, {2, 0, 0, -1920}, {3, -1920, 0, 0}, {4, 0, -1920, 0}, {5, 0, 1920, 0}};
    for (const Case& k : cases) {
        Vector3 centre = PartSTD11::wallTransform(k.wall, t).getTranslation();
        EXPECT_NEAR(centre.length(), 1920, 0.5f) << k.wall;
        Vector3 wanted(k.x, k.y, k.z);
        float dot = (centre.x * wanted.x + centre.y * wanted.y + centre.z * wanted.z) / (1920.0f * 1920.0f);
        EXPECT_GT(dot, 0.9f) << k.wall;
    }
}

TEST_F(WaveWall, FogAroundTheWallsAndTheKeysForKaleidoscopeAndStreaks)
{
    size_t mark = device().mark();
    part->render(nullptr, passNormal);
    std::vector<Clear> clears = clearsSince(mark);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].colour, part->getFog()->getFogColor().toARGB());
    EXPECT_FLOAT_EQ(part->getFog()->getFogStart(), 1920);
    EXPECT_FLOAT_EQ(part->getFog()->getFogEnd(), 3600);
    EXPECT_FALSE(part->getFog()->isEnabled());
    EXPECT_EQ(renderer().getRenderState(RS::fogEnable), 0);

    // Key slot 16 held: the second kaleidoscope instead of the first; key slot 14 held: no
    // streaks. Each only while held.
    part->update(0.5);
    const GfxBaseTexture* cubeA = part->getKaleidoscopeA()->getCube()->getD3DTexture().get();
    const GfxBaseTexture* cubeB = part->getKaleidoscopeB()->getCube()->getD3DTexture().get();
    struct Case {
        bool key14, key16;
        bool a, b, streaks;
    } cases[] = {{false, false, true, false, true}, {false, true, false, true, true}, {true, false, true, false, false},
                 {true, true, false, true, false},  {false, false, true, false, true}};
    for (const Case& c : cases) {
        owner->keys[14] = c.key14 ? 100 : 0;
        owner->keys[16] = c.key16 ? 100 : 0;
        size_t first = device().draws().size();
        part->render(nullptr, passNormal);
        renderer().drawDeferred();
        bool a = false, b = false, streaks = false;
        for (size_t i = first; i < device().draws().size(); i++) {
            const DrawRecord& draw = device().draws()[i];
            a = a || draw.textures[0] == cubeA;
            b = b || draw.textures[0] == cubeB;
            streaks = streaks || (draw.textures[0] == nullptr && draw.renderState(RenderState::SrcBlend) == gfxValue(Blend::One) &&
                                  draw.renderState(RenderState::DestBlend) == gfxValue(Blend::InvSrcColor));
        }
        EXPECT_EQ(a, c.a) << c.key14 << c.key16;
        EXPECT_EQ(b, c.b) << c.key14 << c.key16;
        EXPECT_EQ(streaks, c.streaks) << c.key14 << c.key16;
    }
}
