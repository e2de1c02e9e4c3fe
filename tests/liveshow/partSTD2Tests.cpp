// The spiral-sky scene on the recording device: fog and bump picture on key slots 14 and 16,
// its orbit set-ups and the glow.

#include "effects/Effect2.h"
#include "effects/Effect20.h"
#include "effects/Effect33.h"
#include "liveshow/PartSTD2.h"
#include "render/RenderStates.h"
#include "scenePartTestSupport.h"

namespace {

// Checks the spiral scene's switches, its five camera set-ups and its use of the glow filter. The
// effects are switched in render from the key slots, so a test writes the keys, renders, and then
// reads the enabled flags. Those flags also decide whether an effect's clock moves in a later
// update, which makes the order of render and update matter in the orbit test.
class SpiralSky : public RecordingSceneTest {
protected:
    void SetUp() override
    {
        RecordingSceneTest::SetUp();
        if (HasFatalFailure()) return;
        part = std::make_unique<PartSTD2>(owner.get());
        part->init();
        ASSERT_FALSE(log.quit()) << log.joined();
    }
    void TearDown() override
    {
        part.reset();
        RecordingSceneTest::TearDown();
    }
    std::unique_ptr<PartSTD2> part;
};

} // namespace

TEST_F(SpiralSky, KeysFourteenAndSixteenSwitchFogAndBumpPictureWhileHeld)
{
    // Before the first render only the sky box is on; the effects' clocks run all the same.
    EXPECT_FALSE(part->getFog()->isEnabled());
    // Neither has been switched on by init; the loop below shows the first render turning the
    // spirals on.
    EXPECT_FALSE(part->getBumpPicture()->isEnabled());
    EXPECT_FALSE(part->getSpirals()->isEnabled());

    // The fog key works in reverse: holding it turns the fog off. The last row repeats the first,
    // to show that both effects return to their resting state once the keys are up.
    struct Case {
        bool fogKey, bumpKey;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}, {false, false}};
    for (const Case& c : cases) {
        // Both slots are written in every round, so no case inherits a key from the one before.
        owner->keys[PartSTD2::noFogKey] = c.fogKey ? 90 : 0;
        owner->keys[PartSTD2::bumpKey] = c.bumpKey ? 90 : 0;
        part->render(nullptr, passNormal);
        EXPECT_EQ(part->getFog()->isEnabled(), !c.fogKey);
        // Here the device's fog state is still on after the render when the fog is enabled, so it
        // can be read back directly.
        EXPECT_EQ(renderer().getRenderState(RS::fogEnable), c.fogKey ? 0 : 1);
        EXPECT_EQ(part->getBumpPicture()->isEnabled(), c.bumpKey);
        EXPECT_TRUE(part->getSpirals()->isEnabled());
    }
}

TEST_F(SpiralSky, OrbitSetupsWithOneAndFourAlike)
{
    // Several values of u are tried because two different orbits could meet at a single one;
    // set-up 2 must keep its y and z at all of them.
    for (float u : {0.0f, 1.7f, 12.3f}) {
        Vector3 one = PartSTD2::setupEye(1, u), four = PartSTD2::setupEye(4, u);
        EXPECT_FLOAT_EQ(one.x, four.x);
        EXPECT_FLOAT_EQ(one.y, four.y);
        EXPECT_FLOAT_EQ(one.z, four.z);
        Vector3 fixed = PartSTD2::setupEye(2, u);
        EXPECT_FLOAT_EQ(fixed.y, -1000);
        EXPECT_FLOAT_EQ(fixed.z, -2000);
    }
    // The first render switches the spirals on; from then on their clock runs with the part's.
    part->render(nullptr, passNormal);
    part->update(2);
    // The 2 passed here is the part's time after update(2), so this scene's orbit parameter runs
    // in plain seconds. Rows 1 and 4 are identical, as the loop above demands.
    expectSetupEyes(*part,
                    {orbitRow(-2000, 1500, 500, -2000),
                     orbitRow(-2000, -1500, -500, -2000),
                     fixedEye(-400, -1000, -2000),
                     orbitRow(2000, -1500, -500, -2000),
                     orbitRow(-2000, -1500, -500, -2000)},
                    2, Vector3(0, 0, 0));
    EXPECT_NEAR(part->getSpirals()->getTime(), 2, 1e-9);
    // That render ran without the bump key, so the picture was still off during update(2) and its
    // clock stayed at 0.
    EXPECT_EQ(part->getBumpPicture()->getTime(), 0);
}

TEST_F(SpiralSky, GlowLastInTheNormalAndGlowPassesOnly)
{
    Ref<NotingGlow> glow(new NotingGlow(gfx.renderer.get()));
    part->setGlowFilter(glow);
    for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector})
        part->render(nullptr, pass);
    // The vector comparison checks the order and the number of calls too: one entry for each of
    // the two passes, none for the other four.
    EXPECT_EQ(glow->passes, (std::vector<int>{passNormal, passGlow}));
}
