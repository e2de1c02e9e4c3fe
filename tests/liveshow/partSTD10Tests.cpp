// The cube-tunnel scene on the recording device: the cubes on the diamond's walls crowding
// towards each segment's start, the tunnel's start as it scrolls, the set-up key's release
// form and the jittering branches.

#include <cmath>

#include "effects/Effect18.h"
#include "effects/Effect32.h"
#include "effects/Effect34.h"
#include "liveshow/PartSTD10.h"
#include "render/RenderStates.h"
#include "scenePartCubes.h"
#include "scenePartTestSupport.h"

namespace {

// Builds a PartSTD10 for each test and checks its geometry and what its renders leave behind. The
// placement functions are compared with tables of worked positions, and the generated cubes are
// checked one by one and then as a distribution. Camera and branches are read back after renders.
// The key tests alternate a press or release with a render, because the part's reaction shows in
// the render that follows.
class CubeTunnel : public RecordingSceneTest {
protected:
    void SetUp() override
    {
        RecordingSceneTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the part would be built on a half-made fixture.
        if (HasFatalFailure()) return;
        part = std::make_unique<PartSTD10>(owner.get());
        part->init();
        ASSERT_FALSE(log.quit()) << log.joined();
    }
    void TearDown() override
    {
        part.reset();
        RecordingSceneTest::TearDown();
    }
    std::unique_ptr<PartSTD10> part;
};

} // namespace

TEST_F(CubeTunnel, CubesLieOnTheDiamondsEdgesAndCrowdTowardsEachSegmentsStart)
{
    // z is 400 * k + 400 * r2 cubed: r2 = 0.5 in segment 3 gives 1200 + 50 = 1250. r1 runs along
    // the edge, so 0.5 on side 2 is its middle, (-100, -100).
    struct Case {
        float r1, r2;
        int side, k;
        float x, y, z;
    } cases[] = {
        {0, 0, 0, 0, -200, 0, 0},    {1, 0, 0, 1, 0, 200, 400},   {0, 1, 1, 0, 0, 200, 400}, {1, 0.5f, 1, 3, 200, 0, 1250},
        {0.5f, 0, 2, 2, -100, -100, 800}, {0, 0, 3, 0, 200, 0, 0}, {1, 0, 3, 0, 0, -200, 0},
    };
    for (const Case& c : cases) {
        Vector3 p = part->cubeCentre(c.r1, c.r2, c.side, c.k);
        EXPECT_NEAR(p.x, c.x, 1e-3f) << c.side << " " << c.r1;
        EXPECT_NEAR(p.y, c.y, 1e-3f) << c.side << " " << c.r1;
        EXPECT_NEAR(p.z, c.z, 1e-3f) << c.side << " " << c.r2;
    }

    Effect34& cubes = *part->getCubes();
    ASSERT_EQ(cubes.getCubeCount(), 2000);
    int nearStart = 0, sides[4] = {};
    for (int i = 0; i < 2000; i++) {
        HeldCube cube = heldCube(cubes, i);
        // |x| + |y| = 200 describes the whole outline of the diamond, so one check serves all four
        // walls.
        EXPECT_NEAR(std::fabs(cube.centre.x) + std::fabs(cube.centre.y), 200, 0.01f) << i;
        EXPECT_NEAR(cube.halfSize, 10, 1e-4f);
        EXPECT_GE(cube.centre.z, 0);
        EXPECT_LT(cube.centre.z, 1600);
        // 400 * r2 cubed stays below 200 up to r2 = 0.794, so an even draw of r2 puts about 1587
        // of the 2000 cubes here; the bounds below allow for random spread.
        if (std::fmod(cube.centre.z, 400.0f) < 200) nearStart++;
        // The signs of x and y pick the wall. An even draw gives about 500 cubes per slot, against
        // the 400 demanded below.
        sides[(cube.centre.x < 0 ? 0 : 1) + (cube.centre.y < 0 ? 2 : 0)]++;
    }
    // r2 cubed: four in five cubes lie in the first half of their segment.
    EXPECT_GT(nearStart, 1500);
    EXPECT_LT(nearStart, 1660);
    for (int side : sides) EXPECT_GT(side, 400);
}

TEST_F(CubeTunnel, TheTunnelMovesOneLengthTowardsTheCameraEverySevenSeconds)
{
    // The start falls from 1300 to -300 within a period: at 1.75 s a quarter is gone, leaving 0.75
    // * 1600 - 300 = 900. At 0 and 7 s it is exactly at the low end.
    struct Case {
        double time;
        float z0;
    } cases[] = {{0, -300}, {1.75, 1600 * 0.75f - 300}, {3.5, 500}, {7, -300}, {10.5, 500}};
    for (const Case& c : cases) EXPECT_NEAR(part->tunnelStart(c.time), c.z0, 1e-2f) << c.time;

    part->update(3.5);
    part->render(nullptr, passNormal);
    // The last of the three copies stays in place.
    EXPECT_NEAR(part->getCubes()->getTransform().m43, 500 + 1600, 1e-2f);
    EXPECT_EQ(renderer().getRenderState(RS::cullMode), CullMode::ccw);
    EXPECT_EQ(renderer().getRenderState(RS::zFunc), Compare::lessEqual);
}

TEST_F(CubeTunnel, TheSetupMovesOnWhenTheKeyIsReleased)
{
    const Vector3 eyes[4] = {{0, -100, -300}, {-100, 0, -150}, {0, 100, -200}, {0, 100, -150}};
    for (int setup = 1; setup <= 4; setup++) {
        owner->press(ScenePart::setupKey);
        for (int i = 0; i < 3; i++) part->render(nullptr, passNormal);
        EXPECT_EQ(part->getCameraSetup(), setup - 1);
        owner->release(ScenePart::setupKey);
        part->render(nullptr, passNormal);
        // The render after the release both advances the set-up and already looks from the new
        // eye. The fourth round wraps to 0, so eyes[0] is checked last.
        EXPECT_EQ(part->getCameraSetup(), setup % 4);
        expectMatrixNear(renderer().getViewTransform(), ScenePart::lookAt(eyes[setup % 4], Vector3(0, 0, 0)), 1e-5f);
    }
}

TEST_F(CubeTunnel, BranchesJitterAtEveryRenderWhileKeySixteenIsHeld)
{
    Matrix still = part->getBranches()->getTransform();
    part->render(nullptr, passNormal);
    EXPECT_TRUE(part->getBranches()->getTransform().equals(still));
    owner->press(PartSTD10::branchesKey);
    Vector3 previous = still.getTranslation();
    int moved = 0;
    for (int i = 0; i < 5; i++) {
        part->render(nullptr, passNormal);
        Vector3 t = part->getBranches()->getTransform().getTranslation();
        for (float v : {t.x, t.y, t.z}) {
            EXPECT_GE(v, -50);
            EXPECT_LE(v, 50);
        }
        // No update runs between these renders, so a changed offset must come from the render
        // itself. The first comparison is with the resting position.
        if (!(t.x == previous.x && t.y == previous.y && t.z == previous.z)) moved++;
        previous = t;
    }
    EXPECT_EQ(moved, 5);
}
