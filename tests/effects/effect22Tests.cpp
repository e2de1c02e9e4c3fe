// The rising bubbles: the pool of 700, births and deaths in fixed physics steps, the wobble
// added when drawn, the pass protocol and the states left behind.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect22.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/Particles.h"

namespace {

// Runs Effect22 on a recording renderer, with a fixed pool of bubbles and a particle list of the
// same length. A birth takes the first dead slot, advanceTime() cuts elapsed time into 0.01 s
// steps that age, move, kill and bear bubbles, and render() copies each slot to the particle of
// the same index, adding the wobble. Tests write straight into the pool to reach states that would
// take seconds to arise. The fixture has init() done before each test, since no birth succeeds
// without it.
class RisingBubbles : public QuietDataFolderTest {
protected:
    void SetUp() override
    {
        QuietDataFolderTest::SetUp();
        picture("bubble", 8, 8, 0xFFFFFFFF);
        initMath();
        // Sizes, speeds and births are random; a fixed seed set before any of them makes each run
        // repeat the same bubbles.
        seedRandom(22);
        effect = std::make_unique<Effect22>(gfx.renderer.get());
        effect->init();
    }
    void TearDown() override
    {
        // The effect was given a raw pointer to the renderer, so it goes before the base class
        // takes its setup down.
        effect.reset();
        QuietDataFolderTest::TearDown();
    }
    // A reference into the pool, so that tests can change a bubble in place.
    BubbleParticle& bubble(int i) { return effect->getBubbles()[i]; }
    int alive()
    {
        int n = 0;
        for (const BubbleParticle& b : effect->getBubbles()) n += !b.dead;
        return n;
    }
    void fillPool()
    {
        // Ends only because birth() returns -1 once no slot is free; the pool must not grow.
        while (effect->birth(Vector3(0, 0, 0)) >= 0) {}
    }

    std::unique_ptr<Effect22> effect;
};

} // namespace

TEST_F(RisingBubbles, InitLeavesEveryBubbleDeadAndDrawnWithSizeZero)
{
    ASSERT_EQ(effect->getBubbles().getCount(), 700);
    ASSERT_EQ(effect->getParticles()->getNumParticles(), 700);
    EXPECT_EQ(alive(), 0);
    const Material* m = effect->getParticles()->getMaterial(0);
    ASSERT_EQ(m->textureNames.getCount(), 1);
    EXPECT_EQ(m->textureNames[0], String("Bubble"));
    EXPECT_FALSE(m->lit);
    EXPECT_FALSE(m->twoSided);
    // These are the material's own blend numbers: 1 here arrives at the device as 2, ONE.
    EXPECT_EQ(m->srcBlend, 1);
    EXPECT_EQ(m->destBlend, 1);
    EXPECT_EQ(m->blendOp, 1);

    effect->render(nullptr, passNormal);
    // Dead bubbles stay in the particle list and are hidden by size 0, so the list keeps its
    // length.
    for (int i = 0; i < 700; i++) ASSERT_EQ(effect->getParticles()->getParticle(i)->size, 0) << i;
}

TEST_F(RisingBubbles, BornInTheFirstFreeSlotAndStillInItsFirstStep)
{
    EXPECT_EQ(effect->birth(Vector3(1, 2, 3)), 0);
    EXPECT_EQ(effect->birth(Vector3(0, 0, 0)), 1);
    // A copy, not a reference: it keeps the values at birth for comparison after the steps have
    // changed the slot.
    const BubbleParticle b = bubble(0);
    EXPECT_FALSE(b.dead);
    EXPECT_EQ(b.age, 0);
    EXPECT_GE(b.size, 0.1f);
    EXPECT_LE(b.size, 8.1f);
    EXPECT_EQ(b.velocity.x, 0);
    EXPECT_GE(b.velocity.y, 0.01f);
    EXPECT_LE(b.velocity.y, 0.11f);
    EXPECT_GE(b.acceleration.y, 0.006666f);
    EXPECT_LE(b.acceleration.y, 0.0316667f);
    EXPECT_EQ(b.color.r, 1);
    EXPECT_EQ(b.color.a, 1);

    // A freed slot is the first one reused.
    bubble(0).dead = true;
    // Slot 2 is free as well, so getting 0 shows that the search starts from the front.
    EXPECT_EQ(effect->birth(Vector3(0, 0, 0)), 0);
    // Puts the first bubble back, because the checks below count from its height of 2.
    bubble(0) = b;

    effect->advanceTime(0.01);
    // The first step only adds to the age; position and speed wait for the second.
    EXPECT_EQ(bubble(0).position.y, 2);
    EXPECT_NEAR(bubble(0).age, 0.01, 1e-12);
    effect->advanceTime(0.01);
    // The move uses the old speed, and only then does the acceleration add to it. Both count per
    // step, not per second: a speed of 0.01 is one unit per second.
    EXPECT_FLOAT_EQ(bubble(0).position.y, 2 + b.velocity.y);
    EXPECT_FLOAT_EQ(bubble(0).velocity.y, b.velocity.y + b.acceleration.y);
}

TEST_F(RisingBubbles, AboutTwentyBirthsASecondInFixedSteps)
{
    // Shorter than a step: no step and no birth.
    effect->advanceTime(0.009);
    EXPECT_EQ(effect->getPhysicsTime(), 0);
    EXPECT_EQ(alive(), 0);
    // The remainder carries: 0.009 + 0.016 makes two steps.
    effect->advanceTime(0.016);
    EXPECT_NEAR(effect->getPhysicsTime(), 0.02, 1e-12);

    // With the 0.005 s left over this makes 498 more steps, 500 in all. The same 0.005 stays
    // behind and keeps rounding from costing a step.
    effect->advanceTime(4.98);
    EXPECT_NEAR(effect->getPhysicsTime(), 5.0, 1e-9);
    // 500 steps with a birth in about every fifth give 100. Nobody has reached seven seconds, so
    // the living are all the births.
    EXPECT_NEAR(alive(), 100, 30);
}

TEST_F(RisingBubbles, DieAfterSevenSecondsAndThePoolNeverGrows)
{
    fillPool();
    EXPECT_EQ(alive(), 700);
    EXPECT_EQ(effect->birth(Vector3(0, 0, 0)), -1);
    EXPECT_EQ(effect->getBubbles().getCount(), 700);

    // The age is tested before it is raised: this step sees 6.995 and leaves 7.005, which the next
    // step finds too old.
    bubble(5).age = 6.995;
    effect->advanceTime(0.01);
    EXPECT_FALSE(bubble(5).dead);
    // The step that finds the age above 7 kills it; a birth in the same step may take the slot
    // again at once, as a new bubble at the origin.
    effect->advanceTime(0.01);
    EXPECT_TRUE(bubble(5).dead || (bubble(5).age == 0 && bubble(5).position.y == 0));
    // Only bubble 5 was old, so at most one place can be empty.
    EXPECT_GE(alive(), 699);
    EXPECT_EQ(effect->getBubbles().getCount(), 700);
}

TEST_F(RisingBubbles, DrawnWobblingAroundTheirPlace)
{
    effect->birth(Vector3(0, 0, 0));
    effect->birth(Vector3(0, 0, 0));
    bubble(1).position.set(10, 20, 30);
    bubble(1).age = 0.5;
    bubble(2).dead = true;
    // A leftover size on a dead slot: drawing must go by the dead flag, not by the stored size.
    bubble(2).size = 5;
    effect->render(nullptr, passNormal);

    const Particle& young = *effect->getParticles()->getParticle(0);
    // At age 0 the two sines are 0 and the cosine is 1, so a newborn shows 6.3 above its stored
    // place.
    EXPECT_NEAR(young.position.x, 0, 1e-3);
    EXPECT_NEAR(young.position.y, 6.3f, 1e-3);
    EXPECT_NEAR(young.position.z, 0, 1e-3);
    EXPECT_EQ(young.size, bubble(0).size);
    EXPECT_EQ(young.color.g, 1);

    const Particle& older = *effect->getParticles()->getParticle(1);
    // The angles run at 12, 13 and 15 radians per second, so age 0.5 gives 6.0, 6.5 and 7.5. The
    // bubble is drawn near (8.24, 26.15, 35.91).
    EXPECT_NEAR(older.position.x, 10 + 6.3 * std::sin(6.0), 1e-3);
    EXPECT_NEAR(older.position.y, 20 + 6.3 * std::cos(6.5), 1e-3);
    EXPECT_NEAR(older.position.z, 30 + 6.3 * std::sin(7.5), 1e-3);
    EXPECT_EQ(effect->getParticles()->getParticle(2)->size, 0);
    EXPECT_TRUE(gfx.renderer->getObjectTransform(0).equals(Matrix()));
}

TEST_F(RisingBubbles, DrawsInPassesOneAndSixteenOnlyWhileEnabled)
{
    effect->birth(Vector3(0, 0, 0));
    for (bool enabled : {true, false}) {
        for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
            SCOPED_TRACE(std::to_string(pass) + (enabled ? " enabled" : " disabled"));
            effect->setEnabled(enabled);
            // Draws pile up in one list over the loop, so each pass looks only at those added
            // after this count.
            size_t draws = gfx.device()->draws().size();
            effect->render(nullptr, pass);
            bool drawn = gfx.device()->draws().size() > draws;
            EXPECT_EQ(drawn, enabled && (pass == passNormal || pass == passGlow));
            if (!drawn) continue;
            for (size_t i = draws; i < gfx.device()->draws().size(); i++) {
                const DrawRecord& d = gfx.device()->draws()[i];
                EXPECT_EQ(d.renderState(RenderState::AlphaBlendEnable), 1u);
                EXPECT_EQ(d.renderState(RenderState::BlendOp), 1u);
                EXPECT_EQ(d.renderState(RenderState::SrcBlend), 2u);  // ONE
                EXPECT_EQ(d.renderState(RenderState::DestBlend), 2u);
                EXPECT_TRUE(d.textures[0] != nullptr);
            }
            EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
            EXPECT_EQ(gfx.renderer->getDeferred(), 1);
        }
    }

    // Disabled, neither the clock nor the bubbles move; enabled again they go on.
    effect->setEnabled(true);
    effect->advanceTime(0.02);
    const BubbleParticle before = bubble(0);
    effect->setEnabled(false);
    effect->advanceTime(1);
    EXPECT_NEAR(effect->getTime(), 0.02, 1e-12);
    EXPECT_EQ(bubble(0).position.y, before.position.y);
    effect->setEnabled(true);
    // 0.015 s holds one whole step, enough to move a bubble that is past its first step.
    effect->advanceTime(0.015);
    EXPECT_GT(bubble(0).position.y, before.position.y);
}

// Stands outside the fixture, whose setup would already have called init().
TEST(RisingBubblesWithoutInit, NeitherDrawsNorCrashes)
{
    RecordingRenderer gfx;
    ASSERT_TRUE(gfx.start());
    Effect22 effect(gfx.renderer.get());
    effect.advanceTime(2);
    effect.render(nullptr, passNormal);
    // Before init() a birth fails with the same -1 as in a full pool.
    EXPECT_EQ(effect.birth(Vector3(0, 0, 0)), -1);
    EXPECT_TRUE(gfx.device()->draws().empty());
}
