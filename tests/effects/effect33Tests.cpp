// The spiral tubes: one tube's mesh along its curve, the report of a tube built before its
// parameters were set, the forty tubes of the effect and how they spin and scroll.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect33.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/SphereMapTexture.h"

namespace {

constexpr float twoPi = 6.2831855f;

class SpiralTubes : public DataFolderTest {
protected:
    // Writes the pictures before any effect is made. The cube map takes one file per face, so all
    // six suffixes are needed for getCubeMap() to give a texture in the forty-tube test.
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        for (const char* face : {"LF", "RT", "BM", "TP", "FR", "BA"})
            picture(std::string("spirals_cube_") + face + "", 8, 8, 0xFF8090A0);
        picture("spirals_envi", 8, 8, 0xFF404040);
    }
};

// The curve worked out independently: two frequency-modulated sines per axis.
Vector3 curveAt(float t, float amplitude, float length, const float x[4], const float z[4])
{
    // The parameter is shifted by one, so the curve does not start at phase zero. With the x
    // values of the first test and amplitude 40, t = 0 gives (sin(1.5 + sin 0.5) + sin(2.25 + sin
    // 3)) * 20, about 32.
    const float s = t + 1;
    // Two sines add up to at most 2 in size, so halving the amplitude keeps x and z each within
    // plus or minus amplitude. Only y grows steadily with t.
    return Vector3((std::sin(s * x[0] + std::sin(s * x[2])) + std::sin(s * x[1] + std::sin(s * x[3]))) * amplitude / 2,
                   t * length,
                   (std::cos(s * z[0] + std::sin(s * z[2])) + std::cos(s * z[1] + std::sin(s * z[3]))) * amplitude / 2);
}

} // namespace

TEST_F(SpiralTubes, TubeRingsFollowTheCurveAndCloseToConesAtBothEnds)
{
    const float x[4] = {1.5f, 2.25f, 0.5f, 3.0f};
    const float z[4] = {0.75f, 1.25f, 2.0f, 0.25f};
    SpiralTube tube;
    // Radius 5, three segments, four sides, length 100 and amplitude 40, as the checks below read
    // them back.
    tube.setShape(5, 3, 4, 100, 40);
    tube.setXWave(x[0], x[1], x[2], x[3]);
    tube.setZWave(z[0], z[1], z[2], z[3]);
    tube.setSpin(0.5f);
    tube.build(gfx.renderer.get());
    EXPECT_FALSE(log.quit()) << log.joined();

    Mesh& mesh = *tube.getMesh();
    // Three segments need four rings of four vertices, so 16. Each of the 3 * 4 side quads is two
    // triangles, so 24 faces.
    ASSERT_EQ(mesh.getNumVertices(), 16);
    ASSERT_EQ(mesh.getNumNormals(), 16);
    ASSERT_EQ(mesh.getNumFaces(), 24);
    EXPECT_FALSE(mesh.getMaterial(0)->twoSided);
    EXPECT_EQ(mesh.colors[0].toARGB(), 0xFFFFFFFFu);
    // Sides wrap (side 3 meets side 0), rings do not.
    const int lastFaces[2][3] = {{11, 8, 12}, {12, 15, 11}};
    // Faces 22 and 23 form the last quad: vertex 11 is side 3 of ring 2, and its neighbour is 8,
    // side 0 of the same ring, not 12.
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(mesh.faces[22].vertexIndices[k], lastFaces[0][k]);
        EXPECT_EQ(mesh.faces[23].vertexIndices[k], lastFaces[1][k]);
        EXPECT_EQ(mesh.faces[23].normalIndices[k], lastFaces[1][k]);
    }

    for (int ring = 0; ring <= 3; ring++) {
        SCOPED_TRACE(ring);
        // The last ring sits at t = 3 / 4, not at 1.
        const Vector3 centre = curveAt(float(ring) / 4, 40, 100, x, z);
        // With radius zero all four vertices of an end ring fall on the curve, which closes the
        // tube without cap faces.
        const float radius = (ring == 0 || ring == 3) ? 0.0f : 5.0f;
        for (int k = 0; k < 4; k++) {
            const Vector3& v = mesh.vertices[ring * 4 + k];
            // Side 0 points along +z and side 1, a quarter turn on, along +x.
            const float angle = float(k) / 4 * twoPi;
            EXPECT_NEAR(v.x, centre.x + std::sin(angle) * radius, 0.02f) << k;
            EXPECT_NEAR(v.y, centre.y, 1e-3f) << k;
            EXPECT_NEAR(v.z, centre.z + std::cos(angle) * radius, 0.02f) << k;
        }
    }
    EXPECT_TRUE(mesh.getDisplay() != nullptr);
}

TEST_F(SpiralTubes, BuildingBeforeEveryParameterGroupIsSetIsReported)
{
    // Each round leaves out exactly one of the four setters, so a check that overlooks one group
    // fails in its own round.
    for (int missing = 0; missing < 4; missing++) {
        SCOPED_TRACE(missing);
        CaptureLog capture;
        SpiralTube tube;
        if (missing != 0) tube.setShape(1, 2, 3, 10, 1);
        if (missing != 1) tube.setXWave(1, 1, 1, 1);
        if (missing != 2) tube.setZWave(1, 1, 1, 1);
        if (missing != 3) tube.setSpin(1);
        tube.build(gfx.renderer.get());
        EXPECT_TRUE(capture.quit());
        EXPECT_TRUE(capture.contains("some params haven't been set")) << capture.joined();
        // It goes on with what it has, and drawing it later breaks nothing.
        ASSERT_TRUE(tube.getMesh() != nullptr);
        tube.render(3.0f);
        const Matrix& placed = tube.getTransform();
        // m42 holds the scroll offset along y. NaN or infinity here would mean that an unset value
        // had reached the placement.
        EXPECT_TRUE(std::isfinite(placed.m42));
        EXPECT_TRUE(std::isfinite(tube.curvePoint(0.5f).y));
        clearQuit();
    }
}

TEST_F(SpiralTubes, FortyTubesSpinAndScrollDownThroughOneLength)
{
    Effect33 spirals(gfx.renderer.get());
    spirals.init();
    EXPECT_FALSE(log.quit()) << log.joined();
    ASSERT_EQ(spirals.getTubeCount(), 40);
    // Only the two ends of the series are pinned: the widest tube is the slowest and the narrowest
    // the fastest.
    EXPECT_FLOAT_EQ(spirals.getTube(0)->getAmplitude(), 1200);
    EXPECT_NEAR(spirals.getTube(0)->getSpinRate(), 1.0f / 3, 1e-6f);
    EXPECT_FLOAT_EQ(spirals.getTube(39)->getAmplitude(), 225);
    EXPECT_NEAR(spirals.getTube(39)->getSpinRate(), 4.666667f, 1e-5f);
    EXPECT_EQ(spirals.getTube(17)->getMesh()->getNumFaces(), 3200);
    ASSERT_TRUE(spirals.getCubeMap() != nullptr);
    const GfxBaseTexture* cube = spirals.getCubeMap()->getD3DTexture().get();
    ASSERT_TRUE(cube != nullptr);

    struct Case {
        double time;
        float drop;
    };
    // 250 units a second, back at the start after 20000.
    for (const Case& c : {Case{0, 0}, Case{10, 2500}, Case{79.5, 19875}, Case{80, 0}, Case{81, 250}}) {
        SCOPED_TRACE(c.time);
        // advanceTime takes a step, not a point in time, so the case's time is reached by the
        // difference, such as 69.5 from 10 to 79.5.
        spirals.advanceTime(c.time - spirals.getTime());
        // The last entry has two pass bits set at once and must still give forty draws, not
        // eighty.
        for (int pass : {int(passNormal), int(passScreenFilter), int(passGlow), passScreenFilter | passNormal}) {
            SCOPED_TRACE(pass);
            std::vector<DrawRecord> draws = drawsOf(spirals, pass);
            ASSERT_EQ(draws.size(), 40u);
            for (int i : {0, 1, 39}) {
                const DrawRecord& d = draws[i];
                EXPECT_EQ(d.primitiveCount, 3200u);
                EXPECT_EQ(d.textures[0], cube);
                EXPECT_EQ(d.renderState(RenderState::CullMode), gfxValue(Cull::Ccw));
                Matrix expected;
                // The spin follows the total time and does not restart with the scroll: at 81
                // seconds tube 39 has turned 378 radians while its drop is back at 250.
                expected.setRotationY(float(c.time) * spirals.getTube(i)->getSpinRate());
                expected.setTranslation(0, -c.drop, 0);
                // Row 3 is the translation, with values up to 19875, where neighbouring floats lie
                // about 0.002 apart, hence its wider tolerance.
                for (int r = 0; r < 4; r++)
                    for (int k = 0; k < 4; k++)
                        EXPECT_NEAR(d.state.world.get(r, k), expected.get(r, k), r == 3 ? 0.05f : 1e-3f) << i;
            }
            // Whatever states the tubes draw with, these values must be in place after every pass,
            // since later drawing shares the renderer.
            EXPECT_EQ(gfx.renderer->getRenderState(RS::zFunc), Compare::lessEqual);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::srcBlend), BlendFactor::one);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::destBlend), BlendFactor::one);
            EXPECT_EQ(gfx.renderer->getDeferred(), 1);
        }
        for (int pass : {passReflection, passMirror, passProjector}) EXPECT_TRUE(drawsOf(spirals, pass).empty()) << pass;
    }

    spirals.setEnabled(false);
    spirals.advanceTime(5);
    // The five seconds passed while disabled are dropped, so the time stays 81 and does not become
    // 86.
    EXPECT_DOUBLE_EQ(spirals.getTime(), 81);
    for (int pass : {passNormal, passScreenFilter, passGlow}) EXPECT_TRUE(drawsOf(spirals, pass).empty());
    spirals.setEnabled(true);
    EXPECT_EQ(drawsOf(spirals, passNormal).size(), 40u);

    // Before init there are no tubes.
    Effect33 early(gfx.renderer.get());
    EXPECT_TRUE(drawsOf(early, passNormal).empty());
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
}
