// The glow-particle bursts: fixed physics steps with their carried remainder, bursts and their
// kinds, the pass protocol and the states left behind.

#include <set>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect19.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/Particles.h"

namespace {

// Exact comparison without tolerance, meant for values that were copied or left untouched, not for
// computed ones.
bool same(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

class GlowBursts : public QuietDataFolderTest {
protected:
    void SetUp() override
    {
        QuietDataFolderTest::SetUp();
        picture("glowy", 8, 8, 0xFFFF8000);
        // Seeded before init(), which already draws the random numbers of the first burst; the
        // counts of the kinds are thus repeatable.
        seedRandom(19);
        effect = std::make_unique<Effect19>(gfx.renderer.get());
        effect->init();
    }
    void TearDown() override
    {
        effect.reset();
        QuietDataFolderTest::TearDown();
    }
    // A reference into the effect's live list. A test that wants an earlier state must store a
    // copy, otherwise it compares the particle with itself.
    const GlowParticle& particle(int i) { return effect->getGlowParticles()[i]; }

    std::unique_ptr<Effect19> effect;
};

} // namespace

TEST_F(GlowBursts, InitStartsABurstAtTheOriginInThreeKinds)
{
    EXPECT_EQ(effect->getTime(), 0);
    EXPECT_EQ(effect->getPhysicsTime(), 0);
    EXPECT_FALSE(effect->isAllSettled());
    ASSERT_EQ(effect->getParticles()->getNumParticles(), 700);
    ASSERT_EQ(effect->getGlowParticles().getCount(), 700);
    EXPECT_TRUE(same(effect->getBurstTransform().getTranslation(), Vector3(0, 0, 0)));

    // A particle's material field is an index into these two: 0 adds light to the picture, 1 takes
    // it away.
    const Material* add = effect->getParticles()->getMaterial(0);
    const Material* subtract = effect->getParticles()->getMaterial(1);
    for (const Material* m : {add, subtract}) {
        ASSERT_EQ(m->textureNames.getCount(), 1);
        EXPECT_EQ(m->textureNames[0], String("Glowy"));
        EXPECT_FALSE(m->lit);
        EXPECT_FALSE(m->twoSided);
        EXPECT_EQ(m->srcBlend, 1);
        EXPECT_EQ(m->destBlend, 1);
    }
    EXPECT_EQ(add->blendOp, 1);
    EXPECT_EQ(subtract->blendOp, 3);

    // Orange ones of size 10 (half) and 8 (a third), white subtracting ones of size 20 (a sixth).
    int orange = 0, small = 0, white = 0;
    // Every particle has to fit one of the three kinds; an unknown size fails at once and would
    // also be missing from the sum below.
    for (const GlowParticle& p : effect->getGlowParticles()) {
        EXPECT_EQ(p.age, 0);
        EXPECT_FALSE(p.settled);
        EXPECT_LE(std::abs(p.position.x), 0.5f);
        EXPECT_FLOAT_EQ(p.acceleration.y, -0.02f);
        EXPECT_GT(p.velocity.y, 0.09f);
        if (p.material == 1) {
            white++;
            EXPECT_EQ(p.size, 20);
            EXPECT_EQ(p.color.g, 1);
        } else {
            EXPECT_EQ(p.color.g, 0.5f);
            EXPECT_EQ(p.color.b, 0);
            if (p.size == 10) orange++;
            else if (p.size == 8) small++;
            else ADD_FAILURE() << "size " << p.size;
        }
    }
    EXPECT_EQ(orange + small + white, 700);
    // The kinds are drawn at random, so the counts scatter around 700/2, 700/3 and 700/6. The
    // margins are about four standard deviations or more, wide enough for another seed.
    EXPECT_NEAR(orange, 350, 60);
    EXPECT_NEAR(small, 233, 50);
    EXPECT_NEAR(white, 117, 40);
}

TEST_F(GlowBursts, FixedStepsCarryTheRemainder)
{
    // A copy of the starting state, from which the expected positions below are worked out.
    const GlowParticle first = particle(0);
    // 0.025 s: two steps; the first only ages the new particle, the second moves it.
    effect->advanceTime(0.025);
    EXPECT_NEAR(effect->getPhysicsTime(), 0.02, 1e-12);
    EXPECT_NEAR(particle(0).age, 0.02, 1e-12);
    // Velocity counts in units per step, not per second, so one moving step adds it whole. The
    // acceleration does not show yet: it changes the velocity only for the following step.
    EXPECT_FLOAT_EQ(particle(0).position.y, first.position.y + first.velocity.y);
    // One darkening step multiplies the colour by 0.98; like the movement, it is skipped in the
    // first step.
    EXPECT_FLOAT_EQ(particle(0).color.r, 0.98f);

    // 0.008 s more: 0.013 s have accumulated, one step runs.
    effect->advanceTime(0.008);
    EXPECT_NEAR(effect->getPhysicsTime(), 0.03, 1e-12);
    // 0.005 s was left over and 0.008 s came in. The extra step moves by velocity - 0.02, which
    // makes two velocities and one acceleration in total.
    EXPECT_FLOAT_EQ(particle(0).position.y, first.position.y + 2 * first.velocity.y - 0.02f);

    // 0.004 s more: 0.007 s left over, shorter than a step: nothing moves.
    const GlowParticle before = particle(0);
    effect->advanceTime(0.004);
    // The clock takes in the whole frame time while the physics time advances in steps of 0.01, so
    // the two differ by the remainder.
    EXPECT_NEAR(effect->getTime(), 0.037, 1e-12);
    EXPECT_NEAR(effect->getPhysicsTime(), 0.03, 1e-12);
    EXPECT_EQ(particle(0).position.y, before.position.y);
    EXPECT_EQ(particle(0).color.r, before.color.r);
    EXPECT_FALSE(effect->isAllSettled());

    // A long frame runs all its steps at once.
    effect->advanceTime(0.5);
    // 0.007 s + 0.5 s gives 50 more steps on top of the 3 already done. The tolerance is wider
    // because the rounding of many additions piles up.
    EXPECT_NEAR(effect->getPhysicsTime(), 0.53, 1e-9);
    EXPECT_NEAR(particle(0).age, 0.53, 1e-9);
}

TEST_F(GlowBursts, NextBurstOnlyAfterEveryParticleHasGoneDark)
{
    // The brightest channel is at most 0.02 after 194 darkening steps, the 195th step.
    for (int i = 0; i < 194; i++) effect->advanceTime(0.01 + 1e-9);
    // 194 steps contain 193 darkenings, and 0.98 to the power 193 is about 0.0203, just above the
    // limit of 0.02.
    EXPECT_FALSE(effect->isAllSettled());
    // Drawing while particles still glow must not restart the burst, so its centre stays at the
    // origin and the ages run on.
    effect->render(nullptr, passNormal);
    EXPECT_TRUE(same(effect->getBurstTransform().getTranslation(), Vector3(0, 0, 0)));
    EXPECT_GT(particle(0).age, 1.9);

    // The 194th darkening gives about 0.0199 and settles the particles. The extra 1e-9 per frame
    // keeps rounding from leaving a sum just short of a step, and is far too small to add up to
    // another one.
    effect->advanceTime(0.01 + 1e-9);
    EXPECT_TRUE(effect->isAllSettled());
    // A frame too short for a step keeps the flag.
    effect->advanceTime(0.001);
    EXPECT_TRUE(effect->isAllSettled());

    // The next drawing pass starts a new burst near the origin; a second pass of the same frame
    // does not start another one.
    effect->render(nullptr, passNormal);
    Vector3 centre = effect->getBurstTransform().getTranslation();
    EXPECT_FALSE(same(centre, Vector3(0, 0, 0)));
    for (float c : {centre.x, centre.y, centre.z}) EXPECT_LE(std::abs(c), 50);
    // Starting the burst clears the flag, which is why the glow pass below finds nothing to
    // restart.
    EXPECT_FALSE(effect->isAllSettled());
    EXPECT_EQ(particle(0).age, 0);
    const GlowParticle fresh = particle(0);
    effect->render(nullptr, passGlow);
    EXPECT_TRUE(same(effect->getBurstTransform().getTranslation(), centre));
    EXPECT_TRUE(same(particle(0).velocity, fresh.velocity));
    // The burst's centre reaches the picture through the object transform; the particle positions
    // stay relative to it.
    EXPECT_TRUE(same(gfx.renderer->getObjectTransform(0).getTranslation(), centre));
}

TEST_F(GlowBursts, DrawsInPassesOneAndSixteenOnlyWhileEnabled)
{
    for (bool enabled : {true, false}) {
        for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
            SCOPED_TRACE(std::to_string(pass) + (enabled ? " enabled" : " disabled"));
            effect->setEnabled(enabled);
            size_t draws = gfx.device()->draws().size();
            effect->render(nullptr, pass);
            bool drawn = gfx.device()->draws().size() > draws;
            EXPECT_EQ(drawn, enabled && (pass == passNormal || pass == passGlow));
            if (!drawn) continue;
            // Collects the operations of all draws in this pass. Finding both shows that both
            // materials were drawn, however many draw calls that took.
            std::set<uint32_t> blendOps;
            for (size_t i = draws; i < gfx.device()->draws().size(); i++) {
                const DrawRecord& d = gfx.device()->draws()[i];
                EXPECT_EQ(d.renderState(RenderState::AlphaBlendEnable), 1u);
                EXPECT_EQ(d.renderState(RenderState::ZWriteEnable), 0u);
                // The materials hold 1 for this factor while the device records 2; the blend
                // operations are 1 and 3 in both places.
                EXPECT_EQ(d.renderState(RenderState::SrcBlend), 2u);  // ONE
                EXPECT_EQ(d.renderState(RenderState::DestBlend), 2u);
                EXPECT_TRUE(d.textures[0] != nullptr);
                blendOps.insert(d.renderState(RenderState::BlendOp));
            }
            EXPECT_EQ(blendOps, std::set<uint32_t>({1u, 3u}));
            // Blending off, z-write on and deferred drawing on again afterwards.
            EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
            EXPECT_EQ(gfx.renderer->getDeferred(), 1);
        }
    }
}

TEST_F(GlowBursts, DisabledTheClockAndTheParticlesStandStill)
{
    effect->advanceTime(0.05);
    const GlowParticle before = particle(3);
    effect->setEnabled(false);
    effect->advanceTime(1.0);
    EXPECT_NEAR(effect->getTime(), 0.05, 1e-12);
    EXPECT_EQ(particle(3).position.y, before.position.y);
    effect->setEnabled(true);
    effect->advanceTime(0.01);
    // 0.06, not 1.06: the second that passed while disabled is dropped and not caught up on later.
    EXPECT_NEAR(effect->getPhysicsTime(), 0.06, 1e-9);
}

TEST_F(GlowBursts, CopiedIntoTheParticleSetWhenDrawn)
{
    effect->advanceTime(0.1);
    effect->render(nullptr, passNormal);
    // The first two, a middle one and the last of the 700, so a copy that is shifted or stops
    // early is noticed.
    for (int i : {0, 1, 350, 699}) {
        SCOPED_TRACE(i);
        const GlowParticle& source = particle(i);
        const Particle& drawn = *effect->getParticles()->getParticle(i);
        EXPECT_EQ(drawn.material, source.material);
        // Exact equality is right here, since render() copies the values without computing on
        // them.
        EXPECT_TRUE(same(drawn.position, source.position));
        EXPECT_EQ(drawn.color.r, source.color.r);
        EXPECT_EQ(drawn.color.a, source.color.a);
        EXPECT_EQ(drawn.size, source.size);
        EXPECT_EQ(drawn.rotation, 0);
    }
}

// Drawing or advancing an effect whose init never ran finds no particle set: nothing happens.
TEST(GlowBurstsWithoutInit, NeitherDrawsNorCrashes)
{
    // No data folder or picture is needed, because only init() would load one.
    RecordingRenderer gfx;
    ASSERT_TRUE(gfx.start());
    Effect19 effect(gfx.renderer.get());
    effect.advanceTime(3);
    effect.render(nullptr, passNormal);
    effect.render(nullptr, passGlow);
    EXPECT_TRUE(gfx.device()->draws().empty());
    // An empty list must not pass for a burst that has gone dark and start a new one; the count
    // stays 0 through both passes.
    EXPECT_EQ(effect.getGlowParticles().getCount(), 0);
}
