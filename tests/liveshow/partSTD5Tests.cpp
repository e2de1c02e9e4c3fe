// The box-cloud scene on the recording device: its clears by pass with and without key slot
// 14, the pulse layer that follows the key, and the glow it takes but never draws.

#include "effects/Effect24.h"
#include "liveshow/PartSTD5.h"
#include "render/RenderStates.h"
#include "scenePartTestSupport.h"

namespace {

// The scene is built on the owner and renderer of the base fixture, so it is made after the base
// set-up and destroyed before the base tear-down.
class BoxCloudScene : public RecordingSceneTest {
protected:
    void SetUp() override
    {
        RecordingSceneTest::SetUp();
        // A failed ASSERT in the base set-up returns from that function alone, so without this
        // check the code would go on, perhaps with no owner to build on.
        if (HasFatalFailure()) return;
        part = std::make_unique<PartSTD5>(owner.get());
        part->init();
        ASSERT_FALSE(log.quit()) << log.joined();
    }
    void TearDown() override
    {
        part.reset();
        RecordingSceneTest::TearDown();
    }
    std::unique_ptr<PartSTD5> part;
};

} // namespace

TEST_F(BoxCloudScene, ClearsEveryPassWhilePulsingElseOnlyForItsOwnPicturesAndTheScreenFilter)
{
    struct Case {
        bool key;
        int pass;
        int clears;
    } cases[] = {
        {false, passNormal, 1}, {false, passGlow, 1},       {false, passScreenFilter, 1},
        {false, passReflection, 0}, {false, passMirror, 0}, {false, passProjector, 0},
        {true, passNormal, 1},  {true, passGlow, 1},        {true, passScreenFilter, 1},
        {true, passReflection, 1},  {true, passMirror, 1},  {true, passProjector, 1},
    };
    for (const Case& c : cases) {
        owner->keys[PartSTD5::pulseKey] = c.key ? 127 : 0;
        size_t mark = device().mark();
        part->render(nullptr, c.pass);
        std::vector<Clear> clears = clearsSince(mark);
        // This must be an ASSERT: clears[0] is read below and does not exist when the list is
        // empty.
        ASSERT_EQ(int(clears.size()), c.clears) << c.key << " " << c.pass;
        if (c.clears) {
            EXPECT_EQ(clears[0].colour, 0xFF000000u);
            EXPECT_EQ(clears[0].flags & 7u, 7u);
        }
        // Checked in the rows without a clear too, so the pulse has to follow the key in all six
        // passes.
        EXPECT_EQ(part->getBoxCloud()->getPulse(), c.key);
        EXPECT_EQ(renderer().getRenderState(RS::lighting), 0);
    }
}

TEST_F(BoxCloudScene, ReleasingTheKeySwitchesThePulseOffAtTheNextRender)
{
    owner->press(PartSTD5::pulseKey);
    part->render(nullptr, passNormal);
    EXPECT_TRUE(part->getBoxCloud()->getPulse());
    owner->release(PartSTD5::pulseKey);
    // Releasing just zeroes the slot; the scene takes it up in render, so the pulse holds until
    // then.
    EXPECT_TRUE(part->getBoxCloud()->getPulse());
    part->render(nullptr, passNormal);
    EXPECT_FALSE(part->getBoxCloud()->getPulse());
}

TEST_F(BoxCloudScene, SharedOrbitSetupsAndAGlowNeverDrawn)
{
    Ref<NotingGlow> glow(new NotingGlow(gfx.renderer.get()));
    part->setGlowFilter(glow);
    part->update(4);
    expectSetupEyes(*part, sharedOrbitSetups, 4, Vector3(0, 0, 0));
    // Five set-ups with one normal and two mirror renders each make 15 renders, and none of them
    // may have reached the glow.
    EXPECT_TRUE(glow->passes.empty());
    EXPECT_NEAR(part->getBoxCloud()->getTime(), 4, 1e-9);
}
