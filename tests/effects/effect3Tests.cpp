// The torus-knot tube: its closed mesh, the shape it takes from the clock, and which texture
// it is drawn with in each pass.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect3.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/Texture.h"

namespace {

constexpr float twoPi = 6.2831855f;

class TorusKnotTube : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        picture("torus", 8, 8, 0xFF806040);
        picture("torus_spec", 8, 8, 0xFFFFFFFF);
    }
};

Matrix tumbleAt(float t)
{
    Matrix x, y, z;
    x.setRotationX(t * -0.4516129f);
    y.setRotationY(t * -0.63870966f);
    z.setRotationZ(t * -0.7935484f);
    return x * y * z;
}

// Each ring is centred on its curve point, lies across the curve, and its vertex k sits at
// 60 plus the four-lobed side wave plus the pulse (odd rings, odd sides) from the centre.
void expectRingsAround(Effect3& tube, float pulse)
{
    Mesh& mesh = *tube.getMesh();
    for (int j : {0, 1, 2, 37, 98, 99}) {
        SCOPED_TRACE(j);
        const Vector3 centre = tube.curvePoint(float(j));
        Vector3 along = tube.curvePoint(float(j + 1)) - centre;
        along.normalize();
        Vector3 mean;
        for (int k = 0; k < 10; k++) {
            const Vector3 offset = mesh.vertices[10 * j + k] - centre;
            mean = mean + mesh.vertices[10 * j + k] * 0.1f;
            float expected = 60 + 10 * std::sin(4 * float(k) / 10 * twoPi);
            if (j % 2 == 1 && k % 2 == 1) expected += pulse;
            EXPECT_NEAR(offset.length(), expected, 0.05f) << k;
            EXPECT_NEAR(offset.dot(along), 0, 0.05f) << k;
        }
        if (pulse == 0 || j % 2 == 0) {
            EXPECT_NEAR((mean - centre).length(), 0, 0.05f);
        }
    }
}

} // namespace

TEST_F(TorusKnotTube, ClosedTubeOfHundredRingsAlongTheKnot)
{
    Effect3 tube(gfx.renderer.get());
    tube.init();
    Mesh& mesh = *tube.getMesh();
    ASSERT_EQ(mesh.getNumVertices(), 1000);
    ASSERT_EQ(mesh.getNumNormals(), 1000);
    ASSERT_EQ(mesh.getNumFaces(), 2000);
    ASSERT_EQ(mesh.getNumColors(), 1);
    EXPECT_EQ(mesh.colors[0].toARGB(), 0xFFFFFFFFu);
    EXPECT_TRUE(mesh.getMaterial(0)->lit);
    ASSERT_EQ(mesh.getTexCoordSet(0)->getCount(), 1111);
    ASSERT_EQ(mesh.getTexFaceSet(0)->getCount(), 2000);

    // Faces of ring j join it to ring j + 1; the last ring closes onto ring 0 and side 9 onto
    // side 0, while the texture grid runs on to its own last row and column.
    struct Case {
        int ring, side;
        int vertices[6];
        int coords[6];
    };
    const Case cases[] = {
        {0, 0, {0, 1, 11, 11, 10, 0}, {0, 1, 12, 12, 11, 0}},
        {0, 9, {9, 0, 10, 10, 19, 9}, {9, 10, 21, 21, 20, 9}},
        {99, 9, {999, 990, 0, 0, 9, 999}, {1098, 1099, 1110, 1110, 1109, 1098}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ring * 10 + c.side);
        const int f = 2 * (10 * c.ring + c.side);
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(mesh.faces[f].vertexIndices[k], c.vertices[k]);
            EXPECT_EQ(mesh.faces[f + 1].vertexIndices[k], c.vertices[3 + k]);
            EXPECT_EQ(mesh.faces[f].normalIndices[k], c.vertices[k]);
            EXPECT_EQ(mesh.getTexFaceSet(0)->texFaces[f].indices[k], c.coords[k]);
            EXPECT_EQ(mesh.getTexFaceSet(0)->texFaces[f + 1].indices[k], c.coords[3 + k]);
        }
    }
    const TexCoord& last = mesh.getTexCoordSet(0)->coords[1110];
    EXPECT_FLOAT_EQ(last.u, 2);
    EXPECT_FLOAT_EQ(last.v, 20);
    const TexCoord& middle = mesh.getTexCoordSet(0)->coords[11 * 50 + 5];
    EXPECT_FLOAT_EQ(middle.u, 1);
    EXPECT_FLOAT_EQ(middle.v, 10);

    // At time 0 every weight is 1: radius 150 + 312 sin 3a, height 288 sin 2a.
    for (float t : {0.0f, 10.0f, 25.0f, 50.0f, 100.0f}) {
        const float a = t / 100 * twoPi;
        const Vector3 p = tube.curvePoint(t);
        const float r = 150 + 312 * std::sin(3 * a);
        EXPECT_NEAR(p.x, std::sin(a) * r, 0.5f) << t;
        EXPECT_NEAR(p.y, 288 * std::sin(2 * a), 0.5f) << t;
        EXPECT_NEAR(p.z, std::cos(a) * r, 0.5f) << t;
    }
    expectRingsAround(tube, 0);
    EXPECT_TRUE(mesh.getDisplay() != nullptr);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(TorusKnotTube, ClockDrivesTumbleWeightsAndPulse)
{
    Effect3 tube(gfx.renderer.get());
    tube.init();
    struct Case {
        double time;
        float pulse;
    };
    // The pulse swells only in the second second of every two.
    const Case cases[] = {{0.5, 0}, {1.0, 0}, {1.25, 35.355339f}, {1.5, 50}, {2.0, 0}, {2.9, 0}, {3.5, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        tube.advanceTime(c.time - tube.getTime());
        EXPECT_NEAR(tube.getPulse(), c.pulse, 0.05f);
        const float t = float(c.time);
        EXPECT_NEAR(tube.getWeight(0), std::sin(t * 0.60707104f), 2e-3f);
        EXPECT_NEAR(tube.getWeight(1), std::sin(t * 0.8950407f), 2e-3f);
        EXPECT_NEAR(tube.getWeight(2), std::sin(t * 0.45929718f), 2e-3f);
        expectMatrixNear(tube.getTransform(), tumbleAt(t), 1e-4f);
        // The normal pass reshapes the tube for the new values.
        drawsOf(tube, passNormal);
        expectRingsAround(tube, c.pulse);
    }

    // Disabled: the clock, the shape and the picture all stand still.
    tube.setEnabled(false);
    const Matrix stopped = tube.getTransform();
    tube.advanceTime(0.7);
    EXPECT_DOUBLE_EQ(tube.getTime(), 3.5);
    expectMatrixNear(tube.getTransform(), stopped, 0);
    for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector})
        EXPECT_TRUE(drawsOf(tube, pass).empty()) << pass;
    tube.setEnabled(true);
    tube.advanceTime(0.25);
    EXPECT_DOUBLE_EQ(tube.getTime(), 3.75);
    EXPECT_NEAR(tube.getPulse(), 50 * std::sin(0.75f * 3.1415927f), 0.05f);
}

TEST_F(TorusKnotTube, CubeMapInNormalAndMirrorPassesPlainTextureInFilterAndGlow)
{
    Effect3 tube(gfx.renderer.get());
    tube.init();
    tube.advanceTime(1.5);
    const GfxBaseTexture* cube = tube.getCubeMap()->getD3DTexture().get();
    const GfxBaseTexture* plain = tube.getTexture()->getD3DTexture().get();
    ASSERT_TRUE(cube != nullptr);
    ASSERT_TRUE(plain != nullptr);

    // The filter pass draws the tube as last built (time 0): the pulse of 1.5 s is not in it.
    const Vector3 built = tube.getMesh()->vertices[11];
    struct Case {
        int pass;
        const GfxBaseTexture* texture;
    };
    for (const Case& c : {Case{passScreenFilter, plain}, Case{passGlow, plain}, Case{passNormal, cube},
                          Case{passMirror, cube}, Case{passReflection, nullptr}, Case{passProjector, nullptr}}) {
        SCOPED_TRACE(c.pass);
        std::vector<DrawRecord> draws = drawsOf(tube, c.pass);
        if (!c.texture) {
            EXPECT_TRUE(draws.empty());
            continue;
        }
        ASSERT_EQ(draws.size(), 1u);
        const DrawRecord& d = draws[0];
        EXPECT_EQ(d.primitiveCount, 2000u);
        EXPECT_EQ(d.textures[0], c.texture);
        EXPECT_EQ(d.renderState(RenderState::Lighting), 1u);
        EXPECT_EQ(d.stageState(0, StageState::AddressU), gfxValue(Address::Wrap));
        EXPECT_EQ(d.stageState(0, StageState::AddressV), gfxValue(Address::Wrap));
        expectMatrixNear(d.state.world, tumbleAt(1.5f), 1e-4f);
        if (c.pass == passScreenFilter || c.pass == passGlow) {
            EXPECT_EQ(tube.getMesh()->vertices[11].x, built.x);
            // Lighting is unlocked and off again.
            EXPECT_TRUE(gfx.renderer->isRenderStateEnabled(RS::lighting));
            EXPECT_EQ(gfx.renderer->getRenderState(RS::lighting), 0);
        } else {
            EXPECT_GT((tube.getMesh()->vertices[11] - tube.curvePoint(1)).length(), 60 + 50 + 5);
        }
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
        EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(TorusKnotTube, WithoutInitOrPicturesNothingBreaks)
{
    Effect3 early(gfx.renderer.get());
    early.advanceTime(1.0);
    EXPECT_TRUE(drawsOf(early, passNormal).empty());
    EXPECT_TRUE(drawsOf(early, passGlow).empty());

    std::filesystem::remove(folder / "textures" / "torus.jpg");
    std::filesystem::remove(folder / "textures" / "torus_spec.jpg");
    Effect3 bare(gfx.renderer.get());
    bare.init();
    EXPECT_TRUE(log.quit());
    EXPECT_TRUE(log.contains("torus")) << log.joined();
    EXPECT_EQ(drawsOf(bare, passNormal).size(), 1u);
    EXPECT_EQ(drawsOf(bare, passGlow).size(), 1u);
}
