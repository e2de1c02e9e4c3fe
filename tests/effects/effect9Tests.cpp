// The metaball surface on the recording device: the balls' start and motion, the circling light,
// the two draws of the surface in the passes it draws in, one polygonisation per advance, an
// empty surface, and the report of a ball count other than ten.

#include <cmath>
#include <vector>

#include "bases/PartSTDFunctions.h"
#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "effects/Effect9.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/NormalMapTexture.h"

namespace {

// Follows how advanceTime and render of the metaball effect share the work. Advancing moves the
// balls and the light and marks the surface as out of date; the next render that draws builds it
// anew and then draws it twice. The pending flag and the running vertex total make this visible
// from outside, since each build adds its vertex count to the total. Tests that draw call init
// first, which provides the ten balls and a first surface.
class MetaballSurface : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        // A fixed seed makes the random start places the same on every run.
        seedRandom(3);
        picture("metaballs_bump", 16, 16, 0xFF808080);
    }
    // Returns only what this render adds to the device's list. No drawDeferred is needed here,
    // because the effect's draws are recorded before render returns.
    std::vector<DrawRecord> drawsOf(Effect9& effect, int pass)
    {
        size_t first = gfx.device()->draws().size();
        effect.render(nullptr, pass);
        const std::vector<DrawRecord>& all = gfx.device()->draws();
        return std::vector<DrawRecord>(all.begin() + long(first), all.end());
    }
    static std::vector<Vector3> positions(const Effect9& effect)
    {
        std::vector<Vector3> out;
        for (int i = 0; i < effect.getBallCount(); i++) out.push_back(effect.getBall(i)->position);
        return out;
    }
    // Compares exactly, without tolerance. When a difference is expected, one deviating coordinate
    // is enough. The size check leaves the helper early, so the loop cannot index past the shorter
    // list.
    static void expectSame(const std::vector<Vector3>& a, const std::vector<Vector3>& b, bool same)
    {
        ASSERT_EQ(a.size(), b.size());
        bool equal = true;
        for (size_t i = 0; i < a.size(); i++) equal = equal && a[i].x == b[i].x && a[i].y == b[i].y && a[i].z == b[i].z;
        EXPECT_EQ(equal, same);
    }
};

} // namespace

TEST_F(MetaballSurface, BallsStartAtRandomNearTheMiddleThenFollowOnlyTimeAndIndex)
{
    Effect9 first(gfx.renderer.get());
    first.init();
    // The second effect draws its start places from another seed, so agreement after the advances
    // cannot come from equal beginnings.
    seedRandom(11);
    Effect9 second(gfx.renderer.get());
    second.init();
    EXPECT_FALSE(log.quit()) << log.joined();

    ASSERT_EQ(first.getBallCount(), 10);
    for (int i = 0; i < 10; i++) {
        const Metaball& ball = *first.getBall(i);
        for (float v : {ball.position.x, ball.position.y, ball.position.z}) {
            EXPECT_GE(v, 400.0f);
            EXPECT_LE(v, 600.0f);
        }
        // The box of 800 units spans 4 field units, so a position of 500 becomes 2.5.
        EXPECT_FLOAT_EQ(ball.fieldPosition.y, ball.position.y / 200);
        EXPECT_FLOAT_EQ(ball.strength, 1.0f);
        EXPECT_EQ(ball.color.toARGB(), 0xFFFFFFFFu);
    }
    // The first surface, from the start positions, is built already.
    EXPECT_EQ(first.getTime(), 0.0);
    EXPECT_GT(first.getSurfaceVertexCount(), 0);
    // Total and count agree only if init built the surface exactly once.
    EXPECT_EQ(first.getVertexTotal(), first.getSurfaceVertexCount());
    // The flag is still set although a surface exists, so the first render that draws builds again
    // even without an advance.
    EXPECT_TRUE(first.isRepolygonizePending());
    EXPECT_FALSE(first.getSurface()->getMaterial(0)->twoSided);
    EXPECT_TRUE(first.getSphereMap() != nullptr);
    EXPECT_TRUE(first.getNormalMap() != nullptr);
    expectSame(positions(first), positions(second), false);

    // After an advance the places depend on the time alone, and stay within 0.5 +- 0.37 of
    // the box on every axis.
    first.advanceTime(2.5);
    // 1.0, 1.5 and their sum 2.5 are exact in binary, so both effects reach the very same time and
    // the places can be compared bit for bit.
    second.advanceTime(1.0);
    second.advanceTime(1.5);
    expectSame(positions(first), positions(second), true);
    for (double t : {0.1, 7.0, 93.25, 1000.0}) {
        first.setTime(t);
        // A step of zero has the places worked out for the time just set.
        first.advanceTime(0);
        for (const Vector3& p : positions(first))
            for (float v : {p.x, p.y, p.z}) {
                // 0.13 * 800 = 104 and 0.87 * 800 = 696, with 0.3 units left for rounding.
                EXPECT_GE(v, 103.7f) << t;
                EXPECT_LE(v, 696.3f) << t;
            }
    }
}

TEST_F(MetaballSurface, LightCirclesTheCentreAtDistanceHundred)
{
    Effect9 metaballs(gfx.renderer.get());
    metaballs.init();
    for (double t : {0.5, 1.0, 4.0}) {
        // Stepping by the difference lands on t itself, whatever time the previous round reached.
        metaballs.advanceTime(t - metaballs.getTime());
        // (0, 0, 100) turned about x by -0.865 t, then about y by -1.286 t.
        const double a = -0.8651685 * t, b = -1.2857143 * t;
        // At t = 1 the expected place is about (-62.2, 76.1, 18.2), which is 100 units from the
        // origin.
        const Vector3& light = metaballs.getLight();
        EXPECT_NEAR(light.x, 100 * std::cos(a) * std::sin(b), 0.05) << t;
        EXPECT_NEAR(light.y, -100 * std::sin(a), 0.05) << t;
        EXPECT_NEAR(light.z, 100 * std::cos(a) * std::cos(b), 0.05) << t;
    }
}

TEST_F(MetaballSurface, DrawsTwiceInItsPassesAndPolygonisesOncePerAdvance)
{
    Effect9 metaballs(gfx.renderer.get());
    metaballs.init();
    // An identity view puts the camera at the origin, which the expected light directions below
    // rely on.
    gfx.renderer->setViewTransform(Matrix());
    const GfxBaseTexture* sphere = metaballs.getSphereMap()->getD3DTexture().get();
    const GfxBaseTexture* normal = metaballs.getNormalMap()->getD3DTexture().get();
    ASSERT_TRUE(sphere != nullptr && normal != nullptr);

    metaballs.advanceTime(0.75);
    const int64_t totalBefore = metaballs.getVertexTotal();
    const Vector3 light = metaballs.getLight();
    struct Case {
        int pass;
        float towardsLight;
    };
    // Only the screen filter pass expects the direction with its sign turned. It runs second, so
    // the passes after it also show that the turn does not stick.
    for (const Case& c : {Case{passNormal, -1}, Case{passScreenFilter, 1}, Case{passReflection, -1}, Case{passMirror, -1},
                          Case{passGlow, -1}}) {
        SCOPED_TRACE(c.pass);
        std::vector<DrawRecord> draws = drawsOf(metaballs, c.pass);
        ASSERT_EQ(draws.size(), 2u);
        // Read after the render, because the first pass replaces the surface and with it the face
        // count.
        const int faces = metaballs.getSurface()->getNumFaces();
        for (const DrawRecord& d : draws) {
            EXPECT_EQ(int(d.primitiveCount), faces);
            EXPECT_EQ(d.renderState(RenderState::Lighting), 0u);
            EXPECT_EQ(d.renderState(RenderState::CullMode), gfxValue(Cull::Ccw));
        }
        // The first draw lays down the sphere map opaquely and fills the depth buffer. The second
        // multiplies the normal map onto it: with these factors the result is source * dest + dest
        // * source, so a source of 0.5 keeps the colour and 0.75 makes it 1.5 times as bright.
        // Depth is already in place, so the second draw does not write it.
        EXPECT_EQ(draws[0].textures[0], sphere);
        EXPECT_EQ(draws[0].renderState(RenderState::AlphaBlendEnable), 0u);
        EXPECT_EQ(draws[0].renderState(RenderState::ZWriteEnable), 1u);
        EXPECT_EQ(draws[1].textures[0], normal);
        EXPECT_EQ(draws[1].renderState(RenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(draws[1].renderState(RenderState::SrcBlend), gfxValue(Blend::DestColor));
        EXPECT_EQ(draws[1].renderState(RenderState::DestBlend), gfxValue(Blend::SrcColor));
        EXPECT_EQ(draws[1].renderState(RenderState::ZWriteEnable), 0u);

        // With the camera at the origin: from the light towards the surface's centre, the
        // other way round for the screen filter's picture.
        const Vector3 direction = metaballs.getNormalMap()->getLightDirection();
        // The light is 100 units from the origin, so dividing by 100 gives a direction of length
        // 1.
        EXPECT_NEAR(direction.x, c.towardsLight * light.x / 100, 1e-4f);
        EXPECT_NEAR(direction.y, c.towardsLight * light.y / 100, 1e-4f);
        EXPECT_NEAR(direction.z, c.towardsLight * light.z / 100, 1e-4f);

        // Blending, depth writes and deferral must be back at these values after each pass, or
        // whatever is drawn next would inherit the second draw's settings.
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::blendOp), BlendOperation::add);
        EXPECT_EQ(gfx.renderer->getDeferred(), 1);
        // Five passes after one advance: one new surface.
        EXPECT_FALSE(metaballs.isRepolygonizePending());
        EXPECT_EQ(metaballs.getVertexTotal(), totalBefore + metaballs.getSurfaceVertexCount());
    }

    EXPECT_TRUE(drawsOf(metaballs, passProjector).empty());
    metaballs.advanceTime(0.1);
    EXPECT_TRUE(drawsOf(metaballs, passProjector).empty());
    // The projector pass draws nothing and must not use up the flag either; the new surface waits
    // for a pass that draws.
    EXPECT_TRUE(metaballs.isRepolygonizePending());

    // Switched off: no draw, no motion, no new surface.
    metaballs.setEnabled(false);
    const std::vector<Vector3> before = [&] {
        std::vector<Vector3> out;
        for (int i = 0; i < 10; i++) out.push_back(metaballs.getBall(i)->position);
        return out;
    }();
    metaballs.advanceTime(1.0);
    // 0.75 + 0.1 from before the switch-off; the step of 1.0 is not counted.
    EXPECT_DOUBLE_EQ(metaballs.getTime(), 0.85);
    for (int i = 0; i < 10; i++) EXPECT_EQ(metaballs.getBall(i)->position.x, before[size_t(i)].x);
    for (int pass : {1, 2, 4, 8, 16}) EXPECT_TRUE(drawsOf(metaballs, pass).empty()) << pass;
    EXPECT_TRUE(metaballs.isRepolygonizePending());
    metaballs.setEnabled(true);
    // The surface still pending from the 0.1 step is built now, without another advance.
    EXPECT_EQ(drawsOf(metaballs, passNormal).size(), 2u);
}

TEST_F(MetaballSurface, EmptySurfaceDrawsNothingAndIsBuiltAgainOnceTheBallsReachTheThreshold)
{
    Effect9 metaballs(gfx.renderer.get());
    metaballs.init();
    // So weak that the field stays below the threshold throughout the grid. Advancing moves the
    // balls but keeps their strength, so the value still holds when the surface is built.
    for (int i = 0; i < 10; i++) metaballs.getBall(i)->strength = 0.0001f;
    metaballs.advanceTime(0.5);
    for (int pass : {1, 2, 4, 8, 16}) EXPECT_TRUE(drawsOf(metaballs, pass).empty()) << pass;
    EXPECT_EQ(metaballs.getSurfaceVertexCount(), 0);
    EXPECT_EQ(metaballs.getSurface()->getNumFaces(), 0);

    for (int i = 0; i < 10; i++) metaballs.getBall(i)->strength = 1.0f;
    // Marks the surface as out of date, so that the next render builds from the restored
    // strengths.
    metaballs.advanceTime(0.5);
    EXPECT_EQ(drawsOf(metaballs, passNormal).size(), 2u);
    EXPECT_GT(metaballs.getSurfaceVertexCount(), 0);
}

TEST_F(MetaballSurface, AnyCountButTenIsReportedAndAddsNoBall)
{
    // None, too few and too many. The count is all or nothing: asking for 5 adds no ball, not
    // five.
    for (int count : {0, 5, 11}) {
        SCOPED_TRACE(count);
        CaptureLog capture;
        // init is left out, as it would add its own ten balls and the count below could not be 0.
        Effect9 metaballs(gfx.renderer.get());
        metaballs.addMetaBalls(count);
        EXPECT_TRUE(capture.quit());
        EXPECT_TRUE(capture.contains("Effect9::addMetaBalls - not ten metaballs")) << capture.joined();
        EXPECT_EQ(metaballs.getBallCount(), 0);
        // Clears the quit request that the report raised, so it does not carry over into the next
        // count or a later test.
        clearQuit();
    }
}
