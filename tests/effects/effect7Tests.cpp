// The pictures homing on the eye: the fixed-step flight with its carried remainder, births,
// steering, deaths and slot reuse, and the additive draws.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect7.h"
#include "effectsTestSupport.h"
#include "render/Texture.h"

namespace {

class HomingPictures : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        seedRandom(7);
        picture("ateam", 8, 8, 0xFFC04020);
        picture("vanteko", 8, 8, 0xFF20C040);
        picture("knight", 8, 8, 0xFF2040C0);
    }
    // Moves the clock half a step off the step grid, so that later advances by whole numbers
    // of steps run exactly that many, whatever the rounding of the sums.
    void start(Effect7& effect)
    {
        effect.init();
        effect.advanceTime(Effect7::stepSeconds / 2);
        ASSERT_EQ(effect.getStepCount(), 0);
    }
    static void run(Effect7& effect, int steps) { effect.advanceTime(steps * Effect7::stepSeconds); }
    static int alive(const Effect7& effect)
    {
        int n = 0;
        for (const Ref<FaceSprite>& s : effect.getSprites()) n += !s.isEmpty();
        return n;
    }
    std::vector<DrawRecord> drawsOf(Effect7& effect, int pass)
    {
        size_t first = gfx.device()->draws().size();
        effect.render(nullptr, pass);
        const std::vector<DrawRecord>& all = gfx.device()->draws();
        return std::vector<DrawRecord>(all.begin() + long(first), all.end());
    }
    void eyeAt(const Vector3& eye) { gfx.renderer->setViewTransform(Matrix(eye)); }
};

} // namespace

TEST_F(HomingPictures, RunsWholeStepsOfASixtiethAndCarriesTheRemainder)
{
    Effect7 effect(gfx.renderer.get());
    effect.init();
    struct Case {
        double seconds;
        int steps;  // counted from the start
    };
    // 0.05 s is three steps; 0.01 s runs none and leaves its time for the next frame.
    for (const Case& c : {Case{0.05, 3}, Case{0.01, 3}, Case{0.01, 4}, Case{0.0, 4}, Case{0.5, 34}}) {
        effect.advanceTime(c.seconds);
        EXPECT_EQ(effect.getStepCount(), c.steps) << effect.getTime();
        EXPECT_NEAR(effect.getConsumed(), c.steps / 60.0, 1e-12);
    }
    effect.setEnabled(false);
    effect.advanceTime(1.0);
    EXPECT_EQ(effect.getStepCount(), 34);
    EXPECT_NEAR(effect.getTime(), 0.57, 1e-12);
    effect.setEnabled(true);
    effect.advanceTime(0.01);
    EXPECT_EQ(effect.getStepCount(), 34);
    effect.advanceTime(0.01);
    EXPECT_EQ(effect.getStepCount(), 35);
}

TEST_F(HomingPictures, OneBirthEvery128StepsAtMostThreeAliveAndDeadSlotsReused)
{
    eyeAt(Vector3(0, 100, -5000));
    Effect7 effect(gfx.renderer.get());
    start(effect);
    run(effect, 1);
    ASSERT_EQ(effect.getSprites().getCount(), 1);
    const FaceSprite& first = *effect.getSprites()[0];
    EXPECT_EQ(first.age, 1);
    // Heading straight at the eye it keeps its course: three units along -z.
    EXPECT_NEAR(first.position.x, 0, 1e-5f);
    EXPECT_NEAR(first.position.y, 100, 1e-5f);
    EXPECT_NEAR(first.position.z, -3, 1e-5f);
    bool known = false;
    for (int i = 0; i < 3; i++) known = known || first.texture.get() == effect.getPicture(i);
    EXPECT_TRUE(known);

    run(effect, 127);
    EXPECT_EQ(alive(effect), 1);
    run(effect, 1);  // step 128
    EXPECT_EQ(alive(effect), 2);
    run(effect, 128);  // step 256
    EXPECT_EQ(alive(effect), 3);
    // Born at step 0, moved for the last time at step 300 and gone after it.
    run(effect, 300 - 257);
    EXPECT_EQ(effect.getStepCount(), 300);
    ASSERT_FALSE(effect.getSprites()[0].isEmpty());
    EXPECT_EQ(effect.getSprites()[0]->age, 300);
    run(effect, 1);
    EXPECT_TRUE(effect.getSprites()[0].isEmpty());
    EXPECT_EQ(alive(effect), 2);
    // The birth at step 384 takes the first empty slot.
    run(effect, 384 - 301 + 1);
    EXPECT_EQ(effect.getSprites().getCount(), 3);
    ASSERT_FALSE(effect.getSprites()[0].isEmpty());
    EXPECT_EQ(effect.getSprites()[0]->age, 1);

    for (int n = 0; n < 2000; n++) {
        run(effect, 1);
        ASSERT_LE(alive(effect), 3);
        ASSERT_LE(effect.getSprites().getCount(), 3);
        for (const Ref<FaceSprite>& s : effect.getSprites()) {
            if (!s.isEmpty()) {
                ASSERT_LE(s->velocity.length(), 1 + 1e-5f);
            }
        }
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(HomingPictures, SteersTowardsTheEyeAndFacesAlongItsFlight)
{
    struct Case {
        Vector3 eye;
        Vector3 velocity;  // after the first step
    };
    // At the eye itself the direction to it is (0, -1, 0): the sprite steers downwards.
    const Case cases[] = {
        {Vector3(0, 100, 0), Vector3(0, -0.03f, -0.97f)},
        {Vector3(1000, 100, 0), Vector3(0.03f, 0, -0.97f)},
        {Vector3(0, 100, -40), Vector3(0, 0, -1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eye.x << " " << c.eye.z);
        eyeAt(c.eye);
        Effect7 effect(gfx.renderer.get());
        start(effect);
        run(effect, 1);
        const FaceSprite& s = *effect.getSprites()[0];
        EXPECT_NEAR(s.velocity.x, c.velocity.x, 1e-5f);
        EXPECT_NEAR(s.velocity.y, c.velocity.y, 1e-5f);
        EXPECT_NEAR(s.velocity.z, c.velocity.z, 1e-5f);
        const Vector3 moved = Vector3(0, 100, 0) + c.velocity * 3;
        EXPECT_NEAR(s.position.x, moved.x, 1e-4f);
        EXPECT_NEAR(s.position.y, moved.y, 1e-4f);
        EXPECT_NEAR(s.position.z, moved.z, 1e-4f);
        // The quad's z axis points back along the flight, its origin where the sprite is.
        const Vector3 back = (c.velocity * -1).getNormalized();
        EXPECT_NEAR(s.placement.m31, back.x, 1e-5f);
        EXPECT_NEAR(s.placement.m32, back.y, 1e-5f);
        EXPECT_NEAR(s.placement.m33, back.z, 1e-5f);
        EXPECT_NEAR((s.placement.getTranslation() - s.position).length(), 0, 1e-4f);
    }

    // Over many steps a sprite closes in on an eye off its course.
    eyeAt(Vector3(300, -200, -600));
    Effect7 effect(gfx.renderer.get());
    start(effect);
    run(effect, 1);
    const float before = (effect.getSprites()[0]->position - Vector3(300, -200, -600)).length();
    run(effect, 100);
    EXPECT_LT((effect.getSprites()[0]->position - Vector3(300, -200, -600)).length(), before - 150);
}

TEST_F(HomingPictures, DrawsEachSpriteAdditivelyInItsPlaceInPassesOneFourEightSixteen)
{
    eyeAt(Vector3(0, 300, -2000));
    Effect7 effect(gfx.renderer.get());
    start(effect);
    run(effect, 200);
    ASSERT_EQ(alive(effect), 2);
    for (int pass : {passNormal, passScreenFilter, passMirror, passGlow}) {
        for (int ownerZWrite : {0, 1}) {
            SCOPED_TRACE(pass * 10 + ownerZWrite);
            gfx.renderer->setRenderState(RS::zWriteEnable, ownerZWrite);
            gfx.renderer->setRenderState(RS::lighting, 1);
            std::vector<DrawRecord> draws = drawsOf(effect, pass);
            ASSERT_EQ(draws.size(), 2u);
            for (int i = 0; i < 2; i++) {
                const FaceSprite& s = *effect.getSprites()[i];
                const DrawRecord& d = draws[size_t(i)];
                EXPECT_EQ(d.primitiveCount, 2u);
                EXPECT_EQ(d.textures[0], s.texture->getGfxTexture().get());
                EXPECT_TRUE(d.state.world.equals(s.placement));
                EXPECT_EQ(d.renderState(RenderState::Lighting), 0u);
                EXPECT_EQ(d.renderState(RenderState::AlphaBlendEnable), 1u);
                EXPECT_EQ(d.renderState(RenderState::SrcBlend), uint32_t(Blend::One));
                EXPECT_EQ(d.renderState(RenderState::DestBlend), uint32_t(Blend::One));
                EXPECT_EQ(d.renderState(RenderState::ZWriteEnable), uint32_t(ownerZWrite));
                EXPECT_EQ(d.renderState(RenderState::CullMode), uint32_t(Cull::None));
            }
            EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
            EXPECT_EQ(gfx.renderer->getDeferred(), 1);
        }
    }
    for (int pass : {passReflection, passProjector}) EXPECT_TRUE(drawsOf(effect, pass).empty()) << pass;
    effect.setEnabled(false);
    EXPECT_TRUE(drawsOf(effect, passNormal).empty());
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(HomingPictures, BeforeInitNothingFliesOrDraws)
{
    Effect7 bare(gfx.renderer.get());
    bare.advanceTime(1.0);
    EXPECT_EQ(bare.getStepCount(), 0);
    EXPECT_EQ(bare.getSprites().getCount(), 0);
    EXPECT_TRUE(drawsOf(bare, passNormal).empty());
    EXPECT_FALSE(log.quit()) << log.joined();
}
