// The hair ball: its 60 Hz steps on the clock all instances share, the strands' shape, and the
// camera-facing ribbons it draws.

#include <cmath>
#include <cstring>
#include <vector>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect25.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

// Checks the hair ball's physics against hand-driven steps and recomputed formulas, and its
// ribbons against the points they are built from. Time flows from advanceTime into a step clock
// shared by all instances; whole sixtieths become physics steps that move the strand points and
// mark the ribbons dirty. The next pass that draws rebuilds the mesh for the current camera and
// clears the mark. Because the clock outlives an instance, the fixture resets it before and after
// each test.
class HairBall : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        Effect25::resetLastStepTime();
        picture("fuzzyobj_envi", 8, 8, 0xFFE0A060);
    }
    void TearDown() override
    {
        Effect25::resetLastStepTime();
        DataFolderTest::TearDown();
    }
    // Compares without tolerance: two balls given the same steps at the same times do the same
    // arithmetic, so even a last-bit difference means the steps differed.
    static bool samePoints(const Effect25& a, const Effect25& b)
    {
        for (int s = 0; s < a.getStrandCount(); s++)
            for (int k = 0; k < 20; k++) {
                const Vector3 &p = a.getPoints(s)[k], &q = b.getPoints(s)[k];
                if (p.x != q.x || p.y != q.y || p.z != q.z) return false;
            }
        return true;
    }
};

} // namespace

TEST_F(HairBall, StepsAtSixtyHertzAndDropsTheRemainder)
{
    Effect25 ball(gfx.renderer.get());
    ball.init();
    // The reference never goes through advanceTime. It gets its time and its steps by hand, so it
    // shows what the right number of steps looks like.
    Effect25 reference(gfx.renderer.get());
    reference.init();

    // The first advance of any instance starts the shared clock at that instance's time, even
    // while it is disabled.
    ball.setTime(3);
    ball.setEnabled(false);
    // The disabled ball keeps its time at 3, so the clock starts at 3 and not at 4.
    ball.advanceTime(1);
    ASSERT_TRUE(Effect25::hasLastStepTime());
    EXPECT_EQ(Effect25::getLastStepTime(), 3);
    EXPECT_EQ(ball.getTime(), 3);
    ball.setEnabled(true);

    struct Case {
        const char* name;
        double step;
        int physicsSteps;
    };
    // Traced from 3: 0.016 s is 0.96 of a step, so none is made. With 0.034 more it is 0.05 s,
    // which rounding leaves just under three steps, so two are made. Then 0.0167 s is 1.002 steps
    // and makes one; 0.0166 s is 0.996 and makes none, until 0.0005 more brings it to 1.026.
    const Case cases[] = {
        {"under one step", 0.016, 0},
        {"together three steps' worth, truncated to two", 0.034, 2},
        {"just over one step", 0.0167, 1},
        {"a little under one step", 0.0166, 0},
        {"the kept time makes it enough", 0.0005, 1},
    };
    double lastStep = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ball.advanceTime(c.step);
        // The time is set before stepping, so when a frame makes two steps both use the frame's
        // final time.
        reference.setTime(ball.getTime());
        for (int i = 0; i < c.physicsSteps; i++) reference.physicsStep();
        // After a step the clock jumps to the ball's present time instead of moving on by whole
        // sixtieths, which is how the remainder gets lost. Without a step it stays, so short
        // frames add up.
        if (c.physicsSteps > 0) lastStep = ball.getTime();
        EXPECT_EQ(Effect25::getLastStepTime(), lastStep);
        EXPECT_TRUE(samePoints(ball, reference));
    }
    EXPECT_TRUE(ball.isDirty());
}

TEST_F(HairBall, StrandsKeepTheirSegmentLengthAndTurnMostOfTheWayToTheirDraggedEnd)
{
    Effect25 ball(gfx.renderer.get());
    ball.init();
    ASSERT_EQ(ball.getStrandCount(), 140);
    // Until the first step all strand points lie at the origin.
    for (int s = 0; s < 140; s++)
        for (int k = 0; k < 20; k++) ASSERT_EQ(ball.getPoints(s)[k].lengthSquared(), 0);

    for (int frame = 0; frame < 90; frame++) ball.advanceTime(0.02);
    // The points are copied because the step overwrites them, and the check below needs the
    // positions from before it.
    std::vector<std::vector<Vector3>> before;
    for (int s = 0; s < 140; s++) before.emplace_back(ball.getPoints(s).begin(), ball.getPoints(s).end());
    ball.physicsStep();

    float t = float(ball.getTime());
    // The centre's path, recomputed from the clock. Each coordinate stays within 80 of the origin;
    // the steady part of x and y turns once in 20 seconds, that of z once in 7, and the inner
    // sines make the motion uneven.
    Vector3 centre(80 * fastSin(fastSin(t / 7) + 0.31415927f * t), 80 * fastCos(fastSin(0.2f * t) + 0.31415927f * t),
                   80 * fastSin(fastSin(t / 3) + 0.8975979f * t));
    Vector3 rootSum;
    for (int s = 0; s < 140; s++) {
        const Array<Vector3>& p = ball.getPoints(s);
        ASSERT_NEAR((p[0] - centre).length(), 0, 1e-3f);
        rootSum += p[1] - p[0];
        for (int k = 1; k < 20; k++) ASSERT_NEAR((p[k] - p[k - 1]).length(), 9, 1e-3f) << s << "," << k;
        // Each segment turns 70 % of the way from the direction of the segment before it
        // towards where its end was dragged to.
        for (int k = 2; k < 20; k++) {
            // The first segment has no predecessor to turn from, so the check starts at the
            // second. The dragged direction runs from the new position of the previous point to
            // the old position of this one, so points have to be updated from the root outwards.
            Vector3 previous = (p[k - 1] - p[k - 2]).getNormalized();
            Vector3 dragged = (before[size_t(s)][size_t(k)] - p[k - 1]).getNormalized();
            Vector3 expected = (previous * 0.3f + dragged * 0.7f).getNormalized();
            ASSERT_NEAR(((p[k] - p[k - 1]) * (1.0f / 9) - expected).length(), 0, 1e-3f) << s << "," << k;
        }
    }
    // The roots point all around the ball.
    EXPECT_LT(rootSum.length(), 9 * 140 * 0.2f);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(HairBall, InstancesShareTheStepClock)
{
    Effect25 first(gfx.renderer.get()), second(gfx.renderer.get());
    first.init();
    second.init();
    first.advanceTime(10);
    EXPECT_EQ(Effect25::getLastStepTime(), 10);
    // The second ball's own time is behind the shared clock: it does not step until it passes it.
    second.advanceTime(1);
    EXPECT_EQ(Effect25::getLastStepTime(), 10);
    EXPECT_EQ(second.getPoints(5)[19].lengthSquared(), 0);
    // This brings the second ball to 10.05, past the clock at 10 by 0.05 s, so it steps and takes
    // the clock over.
    second.advanceTime(9.05);
    EXPECT_EQ(Effect25::getLastStepTime(), second.getTime());
    EXPECT_NEAR((second.getPoints(5)[1] - second.getPoints(5)[0]).length(), 9, 1e-3f);
}

TEST_F(HairBall, RibbonsFaceTheCameraOfTheFirstPassAfterAStep)
{
    Effect25 ball(gfx.renderer.get());
    ball.init();
    Matrix placement(Vector3(10, 20, 30));
    ball.setTransform(placement);
    ball.advanceTime(0.5);

    Matrix camera;
    // A quarter turn about y swings the x part of the ribbon's width into z, so ribbons built
    // without regard to the camera would fail.
    camera.setRotationY(1.5707964f);
    gfx.renderer->setViewTransform(camera);
    std::vector<DrawRecord> first = drawsOf(ball, passNormal);
    ASSERT_FALSE(first.empty());
    EXPECT_FALSE(ball.isDirty());
    Vector3 width(1.3f, 1.3f, 0);
    width.transformNormal(camera);
    Mesh* mesh = ball.getMesh();
    // Each point gives two vertices, offset by the width to either side. Strand 77, point 19 has 2
    // x (19 + 20 x 77) = 3118 and 3119. The samples include the first and last strand and both
    // strand ends.
    for (int s : {0, 77, 139})
        for (int k : {0, 1, 19}) {
            const Vector3& p = ball.getPoints(s)[k];
            EXPECT_NEAR((mesh->vertices[2 * (k + 20 * s)] - (p - width)).length(), 0, 1e-4f);
            EXPECT_NEAR((mesh->vertices[2 * (k + 20 * s) + 1] - (p + width)).length(), 0, 1e-4f);
        }
    uint32_t triangles = 0;
    for (const DrawRecord& d : first) {
        triangles += d.primitiveCount;
        // The mesh stays in the ball's own space; the placement reaches the draw only as the world
        // matrix.
        EXPECT_TRUE(d.state.world.equals(placement));
        EXPECT_TRUE(d.textures[0] != nullptr);
        EXPECT_EQ(d.renderState(RenderState::Lighting), 0u);
        EXPECT_EQ(d.renderState(RenderState::CullMode), uint32_t(Cull::None));
    }
    // 140 strands x 19 segments x 2 triangles.
    EXPECT_EQ(triangles, 5320u);

    // Without a step the next pass draws the same ribbons, even for another camera; a step
    // rebuilds them for the camera of the pass that follows it.
    gfx.renderer->setViewTransform(Matrix());
    std::vector<DrawRecord> again = drawsOf(ball, passScreenFilter);
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(again[0].vertices, first[0].vertices);
    // 0.02 s is 1.2 steps, so one step is made and the ribbons become dirty.
    ball.advanceTime(0.02);
    std::vector<DrawRecord> moved = drawsOf(ball, passGlow);
    ASSERT_EQ(moved.size(), first.size());
    EXPECT_NE(moved[0].vertices, first[0].vertices);
    // The view is now the default matrix, so the width is not rotated and the two vertices of a
    // point lie twice 1.3 apart in x and y.
    EXPECT_NEAR((mesh->vertices[1] - mesh->vertices[0] - Vector3(2.6f, 2.6f, 0)).length(), 0, 1e-4f);

    // Culling, blending, depth writing and deferred drawing must be back at these values for
    // whatever is drawn next.
    EXPECT_EQ(gfx.renderer->getRenderState(RS::cullMode), CullMode::ccw);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::blendOp), BlendOperation::add);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(HairBall, DrawsNothingInOtherPassesOrWhileDisabled)
{
    Effect25 ball(gfx.renderer.get());
    ball.init();
    ball.advanceTime(0.1);
    for (int pass : {passReflection, passMirror, passProjector}) EXPECT_TRUE(drawsOf(ball, pass).empty()) << pass;
    // A pass that draws nothing must leave the mark set, or the next drawing pass would show
    // outdated ribbons.
    EXPECT_TRUE(ball.isDirty());
    ball.setEnabled(false);
    double before = ball.getTime();
    ball.advanceTime(1);
    EXPECT_EQ(ball.getTime(), before);
    for (int pass : {passNormal, passScreenFilter, passGlow}) EXPECT_TRUE(drawsOf(ball, pass).empty()) << pass;

    Effect25 bare(gfx.renderer.get());
    // The shared clock stands at 0.1 here, so a ball without init has to take an advance far
    // beyond it and still draw nothing.
    bare.advanceTime(1);
    EXPECT_TRUE(drawsOf(bare, passNormal).empty());
}
