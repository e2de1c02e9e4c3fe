// The logo-flight scene on the recording device: the letters' flight, the background's flash
// and its fade, the camera set-ups and their beat pulse, and what each pass draws.

#include <cmath>

#include "core/Vector3.h"
#include "effects/Effect10.h"
#include "effects/Effect2.h"
#include "effects/Effect5.h"
#include "liveshow/PartSTD1.h"
#include "render/RenderLight.h"
#include "render/Texture.h"
#include "scenePartTestSupport.h"

namespace {

class LogoFlight : public RecordingSceneTest {
protected:
    void SetUp() override
    {
        RecordingSceneTest::SetUp();
        if (HasFatalFailure()) return;
        part = std::make_unique<PartSTD1>(owner.get());
        part->init();
        ASSERT_FALSE(log.quit()) << log.joined();
    }
    void TearDown() override
    {
        part.reset();
        RecordingSceneTest::TearDown();
    }
    // The stage-0 textures of the draws one render in the pass makes: tube draws and others.
    void countDraws(int pass, int& tubeDraws, int& otherDraws)
    {
        size_t first = device().draws().size();
        part->render(nullptr, pass);
        renderer().drawDeferred();
        const GfxBaseTexture* tubeTexture = part->getTube(0)->getTexture()->getD3DTexture().get();
        tubeDraws = otherDraws = 0;
        for (size_t i = first; i < device().draws().size(); i++)
            (device().draws()[i].textures[0] == tubeTexture ? tubeDraws : otherDraws)++;
    }
    std::unique_ptr<PartSTD1> part;
};

} // namespace

TEST_F(LogoFlight, LettersStart500ApartAndFlyTowardsTheCameraAt200PerSecond)
{
    ASSERT_EQ(part->getLetterCount(), 9);
    ASSERT_EQ(part->getTubeCount(), 10);
    EXPECT_EQ(part->getLetter(0)->getPicture()->width, 32);
    part->update(0);
    for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(part->getLetter(i)->getPosition().z, 500.0f * float(i + 1)) << i;
    part->update(1.5);
    part->update(1.0);
    for (int i = 0; i < 9; i++) {
        Vector3 p = part->getLetter(i)->getPosition();
        EXPECT_FLOAT_EQ(p.z, 500.0f * float(i + 1) - 500.0f) << i;
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
        EXPECT_NEAR(part->getLetter(i)->getTime(), 2.5, 1e-9);
    }
    EXPECT_NEAR(part->getTube(9)->getTime(), 2.5, 1e-9);
}

TEST_F(LogoFlight, KeyFourteenFlashesTheBackgroundWhichFadesBySevenTenthsPerUpdate)
{
    // The first update dims the background below visibility (flash 0.01).
    part->update(0.02);
    EXPECT_FALSE(part->getBackground()->isVisible());
    owner->press(PartSTD1::flashKey);
    part->update(0.02);
    EXPECT_FLOAT_EQ(part->getFlash(), 1);
    owner->release(PartSTD1::flashKey);
    // From then on one update per frame: full brightness first, then 0.7, 0.49 ... until the
    // tint falls below 0.02 after eleven visible frames.
    int visibleFrames = 0;
    float expected = 1;
    for (int frame = 0; frame < 20; frame++) {
        part->update(0.02);
        if (part->getBackground()->isVisible()) visibleFrames++;
        expected *= 0.7f;
        EXPECT_NEAR(part->getFlash(), expected, 1e-6f) << frame;
    }
    EXPECT_EQ(visibleFrames, 11);
}

TEST_F(LogoFlight, FiveFixedEyesOnTheSecondLetterAndABeatPulseOnlyWhileTheFloatValueIsAboveZero)
{
    Matrix camera = ScenePart::lookAt(Vector3(-400, 0, -200), Vector3(0, 0, 1000));
    struct Case {
        float value;
        int row;      // -1: no row scaled
        float factor;
    } cases[] = {
        {0, -1, 1},     {-3.5f, -1, 1},  {1.5f, -1, 1},   {0.5f, 1, 1.3f}, {2.25f, 1, 1.15f + 0.15f * std::sin(0.25f * 3.14159265f)},
        {11.5f, 1, 1.3f}, {4.5f, 0, 1.3f}, {12.75f, 0, 1.15f + 0.15f * std::sin(0.75f * 3.14159265f)},
        {16.5f, 1, 1.3f}, {20.5f, 0, 1.3f}, {7.5f, -1, 1},
    };
    for (const Case& c : cases) {
        Matrix m = PartSTD1::pulsed(camera, c.value);
        for (int row = 0; row < 4; row++) {
            float factor = row == c.row ? c.factor : 1;
            for (int column = 0; column < 4; column++)
                EXPECT_NEAR(m.get(row, column), camera.get(row, column) * factor, 2e-4f) << c.value << " " << row;
        }
    }

    // The owner's float value at 0 (the live mode never sets it): the camera of each set-up is
    // the plain look-at from its fixed eye at the second letter.
    part->update(1);
    const Vector3 secondLetter = part->getLetter(1)->getPosition();
    expectSetupEyes(*part,
                    {fixedEye(-400, 0, -200), fixedEye(-500, 0, -600), fixedEye(400, 0, -200), fixedEye(500, 0, -600),
                     fixedEye(500, 400, -600)},
                    0, secondLetter);
    owner->floatValue = 0.5f;
    part->render(nullptr, passNormal);
    expectMatrixNear(renderer().getViewTransform(),
                     PartSTD1::pulsed(ScenePart::lookAt(Vector3(-400, 0, -200), secondLetter), 0.5f), 1e-5f);
}

TEST_F(LogoFlight, LettersOnlyInTheirOwnPassesTubesAndBackgroundAsTheyDraw)
{
    part->update(0.5);
    int tubes = 0, others = 0;
    countDraws(passNormal, tubes, others);
    EXPECT_GE(tubes, 10);
    EXPECT_GE(others, 9);

    // A reflection keeps the view it was given and shows the tubes alone (the background is
    // dark and draws nothing).
    Matrix reflected = ScenePart::lookAt(Vector3(5, 5, 5), Vector3(0, 0, 0));
    renderer().setViewTransform(reflected);
    countDraws(passReflection, tubes, others);
    EXPECT_GE(tubes, 10);
    EXPECT_EQ(others, 0);
    EXPECT_TRUE(renderer().getViewTransform().equals(reflected));

    // The screen filter's pass: no letters, and the tubes do not draw in it.
    size_t mark = device().mark();
    countDraws(passScreenFilter, tubes, others);
    EXPECT_EQ(tubes + others, 0);
    ASSERT_EQ(clearsSince(mark).size(), 1u);
    EXPECT_EQ(clearsSince(mark)[0].colour & 0xFFFFFFu, 0u);

    // The light is white, three times as strong, along +x, and on.
    EXPECT_TRUE(part->getLight()->isEnabled());
    EXPECT_FLOAT_EQ(part->getLight()->getIntensity(), 3.0f);
    EXPECT_FLOAT_EQ(part->getLight()->direction.x, 1);
}

TEST_F(LogoFlight, TubesScaleAndTurnByTheirIndex)
{
    part->update(3);
    part->render(nullptr, passNormal);
    for (int i : {0, 4, 9}) {
        Effect10& tube = *part->getTube(i);
        float s = 0.5f + 0.09f * float(i);
        float angle = (float(i) / 10 + 1) * 3.0f / 3;
        EXPECT_TRUE(tube.isEnabled());
        EXPECT_NEAR(tube.getTravel(), float(3 * (0.2 * i + 1) * 0.4), 1e-4f) << i;
        Matrix placement = tube.getDrawTransform();
        EXPECT_NEAR(placement.m11, s * std::cos(angle), 1e-4f) << i;
        EXPECT_NEAR(placement.m12, s * std::sin(angle), 1e-4f) << i;
        EXPECT_NEAR(placement.m33, 1, 1e-6f);
    }
}
