// The ring-and-bubble scene on the recording device: 600 bubbles on a sphere of radius 1400,
// the additive drawing of the bubbles and the states left behind, the orbit set-ups.

#include <cmath>

#include "effects/Effect31.h"
#include "effects/Effect34.h"
#include "liveshow/PartSTD7.h"
#include "render/RenderStates.h"
#include "render/Texture.h"
#include "scenePartCubes.h"
#include "scenePartTestSupport.h"

namespace {

// The base set-up seeds the random numbers with 1234 before the scene is built, so any scatter
// drawn from that generator repeats from run to run.
class RingScene : public RecordingSceneTest {
protected:
    void SetUp() override
    {
        RecordingSceneTest::SetUp();
        if (HasFatalFailure()) return;
        part = std::make_unique<PartSTD7>(owner.get());
        part->init();
        ASSERT_FALSE(log.quit()) << log.joined();
    }
    void TearDown() override
    {
        part.reset();
        RecordingSceneTest::TearDown();
    }
    std::unique_ptr<PartSTD7> part;
};

} // namespace

TEST_F(RingScene, SixHundredBubblesOfHalfSize110OnASphereOfRadius1400)
{
    Effect34& cubes = *part->getCubes();
    ASSERT_EQ(cubes.getCubeCount(), 600);
    float lowestZ = 1e9f, highestZ = -1e9f, lowestX = 1e9f, highestX = -1e9f;
    for (int i = 0; i < 600; i++) {
        // Cube i owns vertices 8i to 8i+7, and heldCube takes the centre and half size from the
        // first and last of them; cube 599 reads 4792 and 4799.
        HeldCube cube = heldCube(cubes, i);
        EXPECT_NEAR(cube.centre.length(), 1400, 0.5f) << i;
        EXPECT_NEAR(cube.halfSize, 110, 1e-3f) << i;
        lowestZ = std::min(lowestZ, cube.centre.z);
        highestZ = std::max(highestZ, cube.centre.z);
        lowestX = std::min(lowestX, cube.centre.x);
        highestX = std::max(highestX, cube.centre.x);
    }
    // Scattered over the whole sphere, not bunched on one side.
    EXPECT_LT(lowestZ, -1000);
    // The cap beyond 1000 is 400 / 2800, a seventh of the sphere's area, so an even scatter would
    // put about 86 of the 600 centres there.
    EXPECT_GT(highestZ, 1000);
    EXPECT_LT(lowestX, -1000);
    EXPECT_GT(highestX, 1000);
    EXPECT_EQ(rmTexture.getTexture("bubble").get(), cubes.getTexture());
}

TEST_F(RingScene, BubblesAddedAtOnceWithoutDepthWritesThenTheStatesBack)
{
    part->update(1);
    size_t first = device().draws().size();
    size_t mark = device().mark();
    part->render(nullptr, passNormal);
    const GfxBaseTexture* bubble = part->getCubes()->getTexture()->getD3DTexture().get();
    int bubbleDraws = 0;
    // Nothing flushes deferred draws before this loop, so bubbles queued for later would be
    // missing and the count below would stay 0.
    for (size_t i = first; i < device().draws().size(); i++) {
        const DrawRecord& draw = device().draws()[i];
        if (draw.textures[0] != bubble) continue;
        bubbleDraws++;
        EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(draw.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
        // The result is source + target * (1 - source): 0.6 on 0.5 gives 0.8 where plain addition
        // gives 1.1, so overlapping bubbles brighten without passing 1.
        EXPECT_EQ(draw.renderState(RenderState::DestBlend), gfxValue(Blend::InvSrcColor));
        // With depth writes on, a near bubble drawn first would hide those behind it.
        EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
    }
    EXPECT_GT(bubbleDraws, 0);
    // The records above hold the states at each draw; these are the states after render, which
    // later drawing inherits.
    EXPECT_EQ(renderer().getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(renderer().getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(renderer().getDeferred(), 1);
    std::vector<Clear> clears = clearsSince(mark);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].colour, Color(0.04f, 0.08f, 0.2f, 1).toARGB());
}

TEST_F(RingScene, FourOrbitSetups)
{
    const float rows[4][4] = {{-600, 750, 250, -600}, {-600, -750, -250, -600}, {-600, 750, -250, 600}, {600, -750, -250, -600}};
    part->update(2.5);
    for (int setup = 0; setup < 4; setup++) {
        part->render(nullptr, passGlow);
        const float* r = rows[setup];
        expectMatrixNear(renderer().getViewTransform(),
                         ScenePart::lookAt(ScenePart::orbit(r[0], r[1], r[2], r[3], 2.5f), Vector3(0, 0, 0)), 1e-4f);
        owner->press(ScenePart::setupKey);
        part->render(nullptr, passScreenFilter);
        owner->release(ScenePart::setupKey);
    }
    EXPECT_NEAR(part->getRings()->getTime(), 2.5, 1e-9);
}
