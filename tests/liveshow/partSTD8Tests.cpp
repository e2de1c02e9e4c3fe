// The vertex-trail scene on the recording device: the tumbling, wandering placement of the
// trails, the 600 cubes around them, the grey background and the camera set-ups.

#include <cmath>

#include "effects/Effect34.h"
#include "effects/Effect35.h"
#include "liveshow/PartSTD8.h"
#include "scenePartCubes.h"
#include "scenePartTestSupport.h"

namespace {

// The fixture carries its own double-precision version of the trail placement, against which the
// scene's static function is compared.
class TrailScene : public RecordingSceneTest {
protected:
    void SetUp() override
    {
        RecordingSceneTest::SetUp();
        if (HasFatalFailure()) return;
        part = std::make_unique<PartSTD8>(owner.get());
        part->init();
        ASSERT_FALSE(log.quit()) << log.joined();
    }
    void TearDown() override
    {
        part.reset();
        RecordingSceneTest::TearDown();
    }
    // The placement written out: scale 5, then turns about x, y and z, then the wander, each
    // with periods of 15, 24.075, 25.515, 28, 27.4 and 24.6 seconds.
    static Matrix expectedPlacement(double t)
    {
        const double pi = 3.14159265358979, w = 2 * pi;
        // The x and y angles swing between -pi and pi while z turns on steadily; at t = 0 they are
        // 0, pi and 0, a half turn about y.
        double ax = pi * std::sin(w / 15 * t), ay = pi * std::cos(w / 24.075 * t), az = w / 25.515 * t;
        Matrix m;
        m.m11 = m.m22 = m.m33 = 5;
        Matrix r;
        r.setRotationX(float(ax));
        // Each turn is multiplied on the right because the offset sits in the fourth row: with row
        // vectors the leftmost factor acts first.
        m = m * r;
        r.setRotationY(float(ay));
        m = m * r;
        r.setRotationZ(float(az));
        m = m * r;
        // The offset is written last so that neither scale nor turns affect it. The inner sine,
        // with a period of 4 seconds, shifts the x phase by up to 1 radian; at t = 0 the offset is
        // (0, 100, 0).
        m.m41 = float(100 * std::sin(w / 28 * t + std::sin(pi / 2 * t)));
        m.m42 = float(100 * std::cos(w / 27.4 * t));
        m.m43 = float(100 * std::sin(w / 24.6 * t));
        return m;
    }
    std::unique_ptr<PartSTD8> part;
};

} // namespace

TEST_F(TrailScene, TrailsTumbleAndWanderByThePartClock)
{
    for (double t : {0.0, 1.25, 7.0, 19.3}) {
        Matrix m = PartSTD8::trailTransform(float(t));
        Matrix expected = expectedPlacement(t);
        for (int r = 0; r < 3; r++)
            for (int c = 0; c < 3; c++) EXPECT_NEAR(m.get(r, c), expected.get(r, c), 2e-3f) << t << " " << r << c;
        // Row 3 is the offset, up to 100 against 5 for the entries above, hence the wider
        // tolerance.
        for (int c = 0; c < 3; c++) EXPECT_NEAR(m.get(3, c), expected.get(3, c), 0.05f) << t << " " << c;
    }
    part->update(7);
    part->render(nullptr, passNormal);
    EXPECT_TRUE(part->getTrails()->getTransform().equals(PartSTD8::trailTransform(7)));
    EXPECT_NEAR(part->getTrails()->getTime(), 7, 1e-9);
}

TEST_F(TrailScene, SixHundredUfoCubesOnTheSphereOnGreyAndFourSetups)
{
    Effect34& cubes = *part->getCubes();
    ASSERT_EQ(cubes.getCubeCount(), 600);
    EXPECT_NEAR(heldCube(cubes, 0).centre.length(), 1400, 0.5f);
    EXPECT_NEAR(heldCube(cubes, 599).centre.length(), 1400, 0.5f);
    EXPECT_EQ(rmTexture.getTexture("ufonew").get(), cubes.getTexture());
    size_t mark = device().mark();
    // This runs before any update and in a re-render pass, which must still clear once to the
    // grey.
    part->render(nullptr, passReflection);
    std::vector<Clear> clears = clearsSince(mark);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].colour, Color(0.15f, 0.16f, 0.17f, 1).toARGB());
    // Three orbits and, at set-up 2, a fixed eye.
    part->update(1.5);
    // The walk starts at set-up 0, as no key has been pressed yet, and the clock it is given must
    // equal the update above; the fixed eye ignores it.
    expectSetupEyes(*part,
                    {orbitRow(-600, 750, 250, -600),
                     orbitRow(-600, -750, -250, -600),
                     fixedEye(-200, -500, -1000),
                     orbitRow(600, -750, -250, -600)},
                    1.5f, Vector3(0, 0, 0));
}
