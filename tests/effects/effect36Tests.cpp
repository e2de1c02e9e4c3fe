// The orbit streaks on the recording device: the heads' paths on the sphere, the field's
// buffers and colours, the chains' constants, the clock at two thirds of real time and the
// passes in which the streaks move and draw.

#include <cmath>
#include <cstring>
#include <vector>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect36.h"
#include "effectsTestSupport.h"
#include "render/IndexBuffer.h"
#include "render/VertexBuffer.h"

namespace {

// Checks the streak effect in two ways: by moving a bare TrailField with setTime and update, and
// by driving a whole Effect36 with advanceTime and render and then reading what the recording
// device kept. expectedHead works out a head's position apart from the field, so orbitPoint is
// first measured against it and then serves as the reference for the chains. Time, movement and
// drawing are separate steps: the effect's clock runs first, a pass hands its time to the field,
// and the normal pass moves the chains before drawing them.
class OrbitStreaks : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
    }
    // The device's list grows across renders, so the count is noted first and just the draws added
    // by this render are copied out. A pass that draws nothing gives an empty vector.
    std::vector<DrawRecord> drawsOf(Effect& effect, int pass)
    {
        size_t first = gfx.device()->draws().size();
        effect.render(nullptr, pass);
        const std::vector<DrawRecord>& all = gfx.device()->draws();
        return std::vector<DrawRecord>(all.begin() + long(first), all.end());
    }
};

// The head's path written out: (0, 0, 1) turned about x, then about y, at radius 500. The
// arguments are summed in float as the program sums them; only the sines differ (exact here).
Vector3 expectedHead(int i, float fieldTime)
{
    const double pi = 3.14159265358979;
    // The factor is 1/15: a field time of 15 gives ft = 1 and, for streak 0, a = 1.33.
    const float fi = float(i), ft = fieldTime * 0.06666667f;
    const float a = fi * 1.11f + ft * 1.33f;
    const double s1 = std::sin(float(std::sin(a)) + fi * 2.11f + ft * 1.07f);
    const double c1 = std::cos(float(std::cos(a)) + fi * 1.07f + ft * 2.11f);
    const double s2 = std::sin(float(std::cos(a)) + fi * 1.07f + ft * 2.11f);
    const double c2 = std::cos(float(std::sin(a)) + fi * 2.11f + ft * 1.07f);
    // For streak 0 at time 0 this gives ax = 0.793 and ay = 2.640, which puts the head near (169,
    // -356, -308).
    const double ax = (s1 + 0.3 * s2) * pi, ay = (c1 + 0.3 * c2) * pi;
    // The squares of the three parts sum to 500 squared whatever the angles, so the head cannot
    // leave the sphere.
    return Vector3(float(500 * std::cos(ax) * std::sin(ay)), float(-500 * std::sin(ax)),
                   float(500 * std::cos(ax) * std::cos(ay)));
}

uint32_t diffuseOf(TrailField& field, int vertex)
{
    VertexBuffer& buffer = *field.getVertexBuffer();
    const uint8_t* bytes = buffer.lock(vertex, 1, true);
    uint32_t diffuse;
    // Copied bytewise, since the offset comes from the buffer's format and a cast pointer would
    // depend on alignment.
    std::memcpy(&diffuse, bytes + buffer.getFormat()->getDiffuseOffset(), 4);
    buffer.unLock();
    return diffuse;
}

// Shift 24 gives alpha, 16 red, 8 green and 0 blue.
int channelOf(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }

} // namespace

TEST_F(OrbitStreaks, HeadsRunOnTheirPathsOverTheSphere)
{
    // Made with 8 streaks but asked for streak 999 below: the expected path follows from index and
    // time, not from a stored chain.
    TrailField field(gfx.renderer.get(), 8, 15);
    struct Case {
        int streak;
        float time;
    };
    // Streak 0 at time 0 has a = 0, so its angles are 0.3 sin(1) pi and (cos(1) + 0.3) pi.
    const Case cases[] = {{0, 0}, {1, 0}, {7, 0}, {0, 15}, {3, 42.5f}, {999, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.streak << " at " << c.time);
        field.setTime(c.time);
        const Vector3 head = field.orbitPoint(c.streak);
        // Length is held tightly, position loosely: a sine error of 1e-4 shifts an angle by up to
        // 1.3 pi times 1e-4, about 0.2 units at radius 500.
        EXPECT_NEAR(head.length(), 500, 0.01f);
        // The table sine is good to about 1e-4.
        EXPECT_NEAR((head - expectedHead(c.streak, c.time)).length(), 0, 0.5f);
    }
    // Going back from time 1000 must give the first position again, so the path may not build up
    // state.
    field.setTime(0);
    EXPECT_NEAR((field.orbitPoint(0) - expectedHead(0, 0)).length(), 0, 0.5f);
    EXPECT_GT((field.orbitPoint(0) - field.orbitPoint(1)).length(), 1);
}

TEST_F(OrbitStreaks, FieldOfThousandStreaksInOneLineBufferBrightestInTheMiddle)
{
    Effect36 effect(gfx.renderer.get());
    effect.init();
    ASSERT_EQ(effect.getFieldCount(), 1);
    TrailField& field = *effect.getField(0);
    ASSERT_EQ(field.getTrails().getCount(), 1000);
    EXPECT_EQ(field.getBufferVertexCount(), 16000);
    // Each chain has 16 points and 15 links, and each link takes two indices, so no line joins one
    // chain to the next.
    EXPECT_EQ(field.getLineCount(), 15000);
    ASSERT_EQ(field.getVertexBuffer()->getVertexCount(), 16000);
    EXPECT_EQ(field.getIndexBuffer()->getIndexCount(), 30000);

    // Every point lies 0 to 50 units above its head at time 0 on each axis.
    for (int i = 0; i < 1000; i += 111) {
        const Vector3 head = field.orbitPoint(i);
        for (const Vector3& p : field.getTrails()[i]) {
            const Vector3 d = p - head;
            for (float c : {d.x, d.y, d.z}) {
                EXPECT_GE(c, 0);
                EXPECT_LE(c, 50);
            }
        }
    }

    // 0.5 at the head, 1.0 in the middle, about 0.6 at the tail; green and blue at 0.6 and 0.3.
    struct Case {
        int point;
        float f;
    };
    // The three factors fit 0.5 + 0.5 sin(pi k / 16) for point k; at k = 15 the sine is 0.195.
    for (Case c : {Case{0, 0.5f}, Case{8, 1.0f}, Case{15, 0.59755f}}) {
        SCOPED_TRACE(c.point);
        // Chains lie one after another in the buffer, so chain 7 starts at vertex 112. The
        // tolerance of 1.01 admits both rounding and cutting off, as with 127.5 for red at the
        // head.
        const uint32_t argb = diffuseOf(field, 16 * 7 + c.point);
        EXPECT_EQ(channelOf(argb, 24), 255);
        EXPECT_NEAR(channelOf(argb, 16), 255 * c.f, 1.01);
        EXPECT_NEAR(channelOf(argb, 8), 255 * 0.6f * c.f, 1.01);
        EXPECT_NEAR(channelOf(argb, 0), 255 * 0.3f * c.f, 1.01);
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(OrbitStreaks, ChainsFollowWithLinksOfTwentyTurningThreeQuarters)
{
    TrailField field(gfx.renderer.get(), 4, 15);
    field.setTime(3);
    field.update();
    // A copy is needed because the next update overwrites the chain, and the old points steer the
    // new links.
    const std::vector<Vector3> before(field.getTrails()[2].begin(), field.getTrails()[2].end());
    field.setTime(3.5f);
    field.update();
    const Array<Vector3>& p = field.getTrails()[2];
    EXPECT_NEAR((p[0] - field.orbitPoint(2)).length(), 0, 1e-3f);
    // Points 0 and 1 both sit on the head, so the first link has no length and the links of 20
    // start at point 2.
    EXPECT_NEAR((p[1] - p[0]).length(), 0, 1e-3f);
    Vector3 previous(0, 1, 0);
    for (int k = 2; k < 16; k++) {
        // The link starts at the new point k - 1 but aims at the old point k, so the points must
        // be worked out from the head towards the tail.
        const Vector3 towardsOld = (before[size_t(k)] - p[k - 1]).getNormalized();
        // With previous (0, 1, 0) and towardsOld (1, 0, 0) the sum is (0.75, 0.25, 0), and the
        // link becomes about (19.0, 6.3, 0).
        const Vector3 expected = (previous * 0.25f + towardsOld * 0.75f).getNormalized();
        EXPECT_NEAR((p[k] - p[k - 1] - expected * 20).length(), 0, 1e-3f) << k;
        previous = expected;
    }
}

TEST_F(OrbitStreaks, ClockRunsAtTwoThirdsAndStopsWhileDisabled)
{
    Effect36 effect(gfx.renderer.get());
    effect.init();
    effect.advanceTime(3);
    EXPECT_NEAR(effect.getTime(), 2, 1e-12);
    effect.setEnabled(false);
    effect.advanceTime(3);
    EXPECT_NEAR(effect.getTime(), 2, 1e-12);
    for (int pass : {passNormal, passScreenFilter, passGlow}) EXPECT_TRUE(drawsOf(effect, pass).empty()) << pass;
    effect.setEnabled(true);
    effect.advanceTime(1.5);
    // The 3 seconds spent disabled are dropped, not caught up: 2 + 1.5 * 2/3 = 3.
    EXPECT_NEAR(effect.getTime(), 3, 1e-12);
}

TEST_F(OrbitStreaks, MoveInTheNormalPassDrawInNormalAndGlowOnlySetStatesInTheFilterPass)
{
    Effect36 effect(gfx.renderer.get());
    effect.init();
    TrailField& field = *effect.getField(0);
    effect.advanceTime(3);
    auto head = [&] { return field.getTrails()[5][0]; };
    const Vector3 atStart = head();

    for (int pass : {passReflection, passMirror, passProjector}) EXPECT_TRUE(drawsOf(effect, pass).empty()) << pass;

    // The screen-filter pass draws nothing, but the field takes the effect's time and the
    // states are set and reset.
    gfx.renderer->setRenderState(RS::zWriteEnable, 0);
    // Both states start at the opposite of the values expected below, so the check shows that the
    // pass itself wrote them.
    gfx.renderer->setDeferred(0);
    EXPECT_TRUE(drawsOf(effect, passScreenFilter).empty());
    EXPECT_EQ(field.getTime(), 2.0f);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);

    std::vector<DrawRecord> glow = drawsOf(effect, passGlow);
    ASSERT_EQ(glow.size(), 1u);
    EXPECT_EQ(glow[0].type, PrimitiveType::LineList);
    // The field's time is already 2, yet the glow pass draws the chain where it was.
    EXPECT_EQ((head() - atStart).length(), 0);

    std::vector<DrawRecord> normal = drawsOf(effect, passNormal);
    ASSERT_EQ(normal.size(), 1u);
    const DrawRecord& lines = normal[0];
    EXPECT_EQ(lines.primitiveCount, 15000u);
    EXPECT_NEAR((head() - field.orbitPoint(5)).length(), 0, 1e-3f);
    // The drawn vertex holds the new head, so the buffer must be refilled after the move and
    // before the draw.
    EXPECT_NEAR(lines.vertexFloat(16 * 5, 0), field.orbitPoint(5).x, 1e-3f);
    EXPECT_EQ(lines.renderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(lines.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
    // One with InvSrcColor gives s + d(1 - s): 0.5 over 0.5 becomes 0.75, so overlapping streaks
    // brighten without passing 1.
    EXPECT_EQ(lines.renderState(RenderState::DestBlend), gfxValue(Blend::InvSrcColor));
    EXPECT_EQ(lines.renderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(lines.renderState(RenderState::Lighting), 0u);
    EXPECT_EQ(lines.textures[0], nullptr);

    EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    EXPECT_FALSE(log.quit()) << log.joined();
}
