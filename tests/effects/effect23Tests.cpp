// The spike tunnel: the tunnel built along the flight's own path, the 1 ms flight steps with
// their restart, and the lights and passes of its render.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect23.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/RenderLight.h"

namespace {

class SpikeTunnel : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        seedRandom(23);
        picture("spikes", 8, 8, 0xFFC0C0C0);
        picture("spiketunnel_envi", 8, 8, 0xFF404040);
    }
    // Advances the effect until its clock reads total seconds.
    static void advanceTo(Effect23& effect, double total) { effect.advanceTime(total - effect.getTime()); }
};

constexpr int pointsPerLevel = 20;
constexpr int levelsPerSpike = 3;

int firstVertexOf(int ring, int side, int level)
{
    return pointsPerLevel * (level + levelsPerSpike * (side + 15 * ring));
}

bool isIdentity(const Matrix& m)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            if (m.get(r, c) != (r == c ? 1.0f : 0.0f)) return false;
    return true;
}

} // namespace

// The viewer flies along the same curve the tunnel was built on: after 200 k steps its frame is
// the frame of ring k's entrance, so each spike's base corner is the tube's corner in that frame.
TEST_F(SpikeTunnel, ViewerStaysOnTheTunnelAxis)
{
    Effect23 tunnel(gfx.renderer.get());
    tunnel.init();
    Mesh* mesh = tunnel.getSpikeMesh();
    ASSERT_EQ(mesh->getNumVertices(), 100 * 15 * 3 * 20);
    ASSERT_EQ(mesh->getNumFaces(), 100 * 15 * 2 * 20 * 2);
    for (int ring : {1, 13, 60, 99}) {
        SCOPED_TRACE(ring);
        advanceTo(tunnel, 0.2 * ring + 0.0005);
        ASSERT_NEAR(tunnel.getPathTime(), 0.2 * ring, 1e-9);
        const Matrix& frame = tunnel.getViewerFrame();
        for (int side : {0, 4, 14}) {
            float alpha = float(side) / 15 * 6.2831855f;
            Vector3 corner(450 * fastSin(alpha), 450 * fastCos(alpha), 0);
            corner.transformCoord(frame);
            Vector3 base = mesh->vertices[firstVertexOf(ring, side, 0)];
            EXPECT_NEAR((base - corner).length(), 0, 0.05f) << side;
        }
    }
}

TEST_F(SpikeTunnel, SpikesNarrowToOneTipPointingInwards)
{
    Effect23 tunnel(gfx.renderer.get());
    tunnel.init();
    Mesh* mesh = tunnel.getSpikeMesh();
    float shortest = 1e9f, longest = 0;
    for (int ring = 0; ring < 100; ring++) {
        for (int side = 0; side < 15; side++) {
            int tip = firstVertexOf(ring, side, 2);
            for (int i = 1; i < pointsPerLevel; i++)
                ASSERT_NEAR((mesh->vertices[tip + i] - mesh->vertices[tip]).length(), 0, 1e-2f) << ring << "," << side;
            // The base tile's centre: the mean of its 20 points.
            Vector3 centre;
            int base = firstVertexOf(ring, side, 0);
            for (int i = 0; i < pointsPerLevel; i++) centre += mesh->vertices[base + i] * (1.0f / pointsPerLevel);
            float height = (mesh->vertices[tip] - centre).length();
            shortest = std::fmin(shortest, height);
            longest = std::fmax(longest, height);
        }
    }
    // Length factor 1.1 x random + 0.1 times two thirds of 350.
    EXPECT_GE(shortest, 0.1f * 350 * 2 / 3 - 1);
    EXPECT_LE(longest, 1.2f * 350 * 2 / 3 + 1);
    EXPECT_GT(longest - shortest, 100);

    // The wall, built but not drawn, runs through the tips.
    Mesh* wall = tunnel.getWallMesh();
    ASSERT_EQ(wall->getNumVertices(), 1500);
    EXPECT_EQ(wall->getNumFaces(), 2 * 15 * 99);
    EXPECT_NEAR((wall->vertices[3 + 15 * 40] - mesh->vertices[firstVertexOf(40, 3, 2)]).length(), 0, 1e-4f);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SpikeTunnel, FlightStepsEveryWholeMillisecondAndRestartsAfterTwentySeconds)
{
    Effect23 tunnel(gfx.renderer.get());
    tunnel.init();

    // Shorter than 1 ms: no step; the remainder is kept for the next frame.
    tunnel.advanceTime(0.0009);
    EXPECT_EQ(tunnel.getPathTime(), 0);
    EXPECT_TRUE(isIdentity(tunnel.getViewerFrame()));
    tunnel.advanceTime(0.0002);
    EXPECT_NEAR(tunnel.getPathTime(), 0.001, 1e-12);
    // The first step goes straight ahead.
    EXPECT_NEAR(tunnel.getViewerFrame().m43, 2, 1e-6);

    // Up to path time 20 no restart; the step at 20.001 restarts, and the steps left in the
    // same frame run on from the entrance.
    advanceTo(tunnel, 20.0015);
    EXPECT_NEAR(tunnel.getPathTime(), 20.001, 1e-9);
    EXPECT_GT(tunnel.getViewerFrame().getTranslation().length(), 1000);
    tunnel.advanceTime(0.002);
    EXPECT_EQ(tunnel.getTime(), 0);
    EXPECT_NEAR(tunnel.getPathTime(), 0.002, 1e-12);
    Vector3 afterRestart = tunnel.getViewerFrame().getTranslation();
    EXPECT_NEAR(afterRestart.length(), 2, 1e-4);

    // The path is now ahead of the clock: no step until the clock catches up.
    tunnel.advanceTime(0.0015);
    EXPECT_NEAR(tunnel.getPathTime(), 0.002, 1e-12);
    tunnel.advanceTime(0.0015);
    EXPECT_NEAR(tunnel.getPathTime(), 0.003, 1e-12);

    // Switched off, the flight freezes, and goes on from there when switched on again.
    Matrix frozen = tunnel.getViewerFrame();
    tunnel.setEnabled(false);
    tunnel.advanceTime(1);
    EXPECT_EQ(tunnel.getTime(), 0.003);
    EXPECT_TRUE(tunnel.getViewerFrame().equals(frozen));
    tunnel.setEnabled(true);
    tunnel.advanceTime(0.001);
    EXPECT_NEAR(tunnel.getPathTime(), 0.004, 1e-12);
}

TEST_F(SpikeTunnel, DrawsLitInItsFrameAndLeavesEveryLightOff)
{
    Effect23 tunnel(gfx.renderer.get());
    tunnel.init();
    tunnel.advanceTime(0.3);
    tunnel.setTime(1.2);
    PointRenderLight other(gfx.renderer.get());

    for (int pass : {passNormal, passGlow}) {
        SCOPED_TRACE(pass);
        other.setEnabled(true);
        std::vector<DrawRecord> draws = drawsOf(tunnel, pass);
        ASSERT_FALSE(draws.empty());
        Matrix inverse = tunnel.getViewerFrame();
        inverse.invert();
        uint32_t triangles = 0;
        for (const DrawRecord& d : draws) {
            triangles += d.primitiveCount;
            EXPECT_EQ(d.renderState(RenderState::Lighting), 1u);
            EXPECT_TRUE(d.textures[0] != nullptr);
            for (int r = 0; r < 4; r++)
                for (int c = 0; c < 4; c++) EXPECT_NEAR(d.state.world.get(r, c), inverse.get(r, c), 1e-3f);
            // Only the tunnel's own light shines, ahead of the viewer on its swing.
            int lit = 0;
            for (uint32_t slot = 0; slot < gfxLightCount; slot++) {
                if (!d.state.lightEnabled[slot]) continue;
                lit++;
                EXPECT_NEAR(d.state.lights[slot].position.z, (fastSin(0.6f) + 1) * 1000, 1e-2f);
                EXPECT_FLOAT_EQ(d.state.lights[slot].attenuation1, 0.005f);
                // White at intensity 4.
                EXPECT_FLOAT_EQ(d.state.lights[slot].diffuse.r, 4);
                EXPECT_FLOAT_EQ(d.state.lights[slot].diffuse.b, 4);
            }
            EXPECT_EQ(lit, 1);
        }
        EXPECT_EQ(triangles, 120000u);
        EXPECT_FALSE(other.isEnabled());
        EXPECT_FALSE(tunnel.getLight()->isEnabled());
        EXPECT_EQ(gfx.renderer->getRenderState(RS::lighting), 0);
        EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    }

    // Other passes, and any pass while disabled: nothing drawn, but every light off.
    for (bool enabled : {true, false}) {
        tunnel.setEnabled(enabled);
        for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
            if (enabled && (pass == passNormal || pass == passGlow)) continue;
            SCOPED_TRACE(pass);
            other.setEnabled(true);
            EXPECT_TRUE(drawsOf(tunnel, pass).empty());
            EXPECT_FALSE(other.isEnabled());
        }
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SpikeTunnel, RenderBeforeInitDrawsNothing)
{
    Effect23 tunnel(gfx.renderer.get());
    PointRenderLight other(gfx.renderer.get());
    other.setEnabled(true);
    tunnel.advanceTime(0.01);
    EXPECT_TRUE(drawsOf(tunnel, passNormal).empty());
    EXPECT_FALSE(other.isEnabled());
    EXPECT_FALSE(log.quit()) << log.joined();
}
