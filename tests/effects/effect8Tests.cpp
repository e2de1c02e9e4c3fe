// The balls reflecting the sky: where the balls stand, how their surfaces bulge towards each
// other, the cube map of the sky picture and the lit draws.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect8.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

// Checks the sky balls against formulas written out in the tests, from the pull on a single vertex
// up to the recorded draw calls. The fixture provides a one-colour HIMMEL picture before an effect
// is initialised, so the cube map can be read back as a known colour. init builds the centres, the
// mesh and the cube map; render then only repeats the same triangles, which the tests show by
// comparing recorded vertices between passes and times.
class SkyBalls : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        // A flat colour needs no knowledge of how the picture is laid onto the cube: wherever a
        // texel is taken from, it must come out near 0x30, 0x70, 0xC0.
        picture("HIMMEL", 64, 32, 0xFF3070C0);
    }
    // The device's list keeps growing, so its length before the render marks where this call's
    // draws begin: with five recorded before and two added, the last two come back. The result is
    // a copy and stays valid when later renders extend the list.
    std::vector<DrawRecord> drawsOf(Effect8& effect, int pass)
    {
        size_t first = gfx.device()->draws().size();
        effect.render(nullptr, pass);
        const std::vector<DrawRecord>& all = gfx.device()->draws();
        return std::vector<DrawRecord>(all.begin() + long(first), all.end());
    }
    static Array<Vector3> centresOf(std::initializer_list<Vector3> points)
    {
        Array<Vector3> centres;
        for (const Vector3& p : points) *centres.append() = p;
        return centres;
    }
};

// The tolerance holds per axis, so the points themselves may lie up to 1.73 times as far apart.
void expectNear(const Vector3& a, const Vector3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

} // namespace

TEST_F(SkyBalls, AVertexBulgesTowardsTheBallsItFaces)
{
    const Vector3 p(10, 20, 30);
    const Vector3 up(0, 1, 0);
    // About 1.1785, compared with the length of the difference of two unit directions. That length
    // is 0 straight ahead, 1 at sixty degrees and 1.414 at a right angle, which is out of reach
    // and so pulls nothing.
    const float reach = std::sqrt(2.0f) * 0.8333333f;
    struct Case {
        const char* name;
        Vector3 other;
        Vector3 direction;
        float pull;  // share of (other - p) added to the plain sphere point
    };
    // (1 - 0.8485) cubed is about 0.0035, giving a share of 0.00018. Over the 500 units to the
    // other ball that moves the vertex by 0.09, still well above the tolerance of 0.001.
    const float atSixty = std::pow(1 - 1 / reach, 3.0f) * 0.73f / 14;
    const Case cases[] = {
        {"straight ahead", p + Vector3(0, 500, 0), up, 0.73f / 14},
        {"at sixty degrees", p + Vector3(0, 250, 433.0127f), up, atSixty},
        {"at a right angle", p + Vector3(300, 0, 0), up, 0},
        {"behind", p + Vector3(0, -300, 0), up, 0},
        // A coinciding centre counts as lying straight up, so the upward vertex faces it; still
        // the zero difference pulls nothing.
        {"coinciding", p, up, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ball's own centre p is in the list too, so each case also shows that it leaves the
        // vertex where it is.
        const Vector3 v = Effect8::pulledVertex(p, c.direction, 40, centresOf({p, c.other}));
        expectNear(v, p + c.direction * 40 + (c.other - p) * c.pull, 1e-3f);
    }
    // Pulls of several balls add up.
    const Vector3 a = p + Vector3(0, 500, 0), b = p + Vector3(0, 100, 0);
    // The offsets of 500 and 100 give 600 * 0.73 / 14 = 31.29, so the vertex ends at y = 20 + 40 +
    // 31.29. Here p comes last, so its place in the list must not matter.
    expectNear(Effect8::pulledVertex(p, up, 40, centresOf({a, b, p})),
               p + up * 40 + (a - p + b - p) * (0.73f / 14), 1e-3f);
}

TEST_F(SkyBalls, ThirtyBallsOnTheirOrbitsAtTimeZeroBulgingOutwards)
{
    Effect8 effect(gfx.renderer.get());
    effect.init();
    Mesh* mesh = effect.getMesh();
    // That is 506 vertices and 968 faces a ball, 15180 and 29040 in the whole mesh.
    const int s = 22, n = 30, perBall = 23 * 22;
    ASSERT_EQ(effect.getCentres().getCount(), n);
    ASSERT_EQ(mesh->getNumFaces(), 2 * s * s * n);
    ASSERT_EQ(mesh->getNumVertices(), perBall * n);
    ASSERT_EQ(mesh->getNumNormals(), perBall * n);
    EXPECT_FALSE(mesh->getMaterial(0)->twoSided);

    for (int u = 0; u < n; u++) {
        SCOPED_TRACE(u);
        const Vector3& centre = effect.getCentres()[u];
        const float k = 0.2f * float(u);
        // Ball 0 has every angle at zero and stands at (0, 400, 550). For ball 29 the x angle
        // reaches about 270 radians, where neighbouring floats are 0.00003 apart; times 550 that
        // is nearly 0.02 for one rounding step, hence the wide tolerance.
        expectNear(centre, Vector3(550 * std::sin(77.0f * float(u) * (6.2831855f + k) * 0.01f),
                                   200 * (std::cos(55.0f * float(u) * (6.2831855f + k) * 0.01f) + 1),
                                   550 * std::cos(33.0f * float(u) * (7.2831855f + k) * 0.01f)),
                   0.2f);
        EXPECT_GE(centre.x, -550);
        EXPECT_LE(centre.x, 550);
        EXPECT_GE(centre.z, -550);
        EXPECT_LE(centre.z, 550);
        EXPECT_GE(centre.y, 0);
        EXPECT_LE(centre.y, 400);
        // A pull always has a share along the vertex's own direction, so no vertex lies inside
        // the sphere.
        for (int v = perBall * u; v < perBall * (u + 1); v++) {
            const float distance = (mesh->vertices[v] - centre).length();
            ASSERT_GE(distance, 40 - 0.01f) << v;
            // Smooth normals: means of the face normals around the vertex, never degenerate.
            const float normal = mesh->normals[v].length();
            ASSERT_TRUE(std::isfinite(normal)) << v;
            // A mean is not scaled back to unit length: two unit normals at a right angle average
            // to 0.707. The lower bound catches faces that nearly cancel out.
            ASSERT_GT(normal, 0.2f) << v;
            ASSERT_LE(normal, 1 + 1e-4f) << v;
        }
        // Faces are stored ball by ball like the vertices, and no triangle may join two balls.
        for (int f = 2 * s * s * u; f < 2 * s * s * (u + 1); f++) {
            for (int c = 0; c < 3; c++) {
                ASSERT_GE(mesh->faces[f].vertexIndices[c], perBall * u);
                ASSERT_LT(mesh->faces[f].vertexIndices[c], perBall * (u + 1));
                ASSERT_EQ(mesh->faces[f].normalIndices[c], mesh->faces[f].vertexIndices[c]);
            }
        }
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SkyBalls, TheSkyPictureOnAllSixFacesOfTheCubeMap)
{
    Effect8 effect(gfx.renderer.get());
    effect.init();
    CubeTexture* cube = effect.getCube();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getEdge(), 256);
    for (int face = 0; face < 6; face++) {
        Ref<Image> image = cube->getImage(face);
        ASSERT_FALSE(image.isEmpty());
        // The first texel, the one at column 128 of row 128, and the last.
        for (int at : {0, 128 * 256 + 128, 256 * 256 - 1}) {
            const uint32_t p = image->pixels[at];
            EXPECT_NEAR(int((p >> 16) & 0xFF), 0x30, 6) << face;
            EXPECT_NEAR(int((p >> 8) & 0xFF), 0x70, 6) << face;
            EXPECT_NEAR(int(p & 0xFF), 0xC0, 6) << face;
        }
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SkyBalls, DrawsLitWithTheCubeMapInOneFourEightSixteenAndNeverMoves)
{
    Effect8 effect(gfx.renderer.get());
    effect.init();
    // Triangles go to the device within render instead of waiting for drawDeferred, otherwise
    // drawsOf would miss them.
    gfx.renderer->setDeferred(0);
    // A shifted transform is left behind on purpose: the identity found in each draw below must
    // then come from the effect itself.
    gfx.renderer->setObjectTransform(Matrix(Vector3(1, 2, 3)), 0);
    std::vector<DrawRecord> reference;
    for (int pass : {passNormal, passScreenFilter, passMirror, passGlow}) {
        SCOPED_TRACE(pass);
        // Switched off before each pass, so that the lighting seen in the draws cannot be left
        // over from the previous one.
        gfx.renderer->setRenderState(RS::lighting, 0);
        std::vector<DrawRecord> draws = drawsOf(effect, pass);
        ASSERT_FALSE(draws.empty());
        uint32_t triangles = 0;
        for (const DrawRecord& d : draws) {
            triangles += d.primitiveCount;
            EXPECT_EQ(d.textures[0], effect.getCube()->getGfxTexture().get());
            EXPECT_EQ(d.renderState(RenderState::Lighting), 1u);
            EXPECT_EQ(d.renderState(RenderState::CullMode), uint32_t(Cull::Ccw));
            EXPECT_TRUE(d.state.world.equals(Matrix()));
        }
        EXPECT_EQ(triangles, 2u * 22 * 22 * 30);
        // The normal pass comes first and becomes the reference for the other three.
        if (reference.empty()) reference = draws;
        ASSERT_EQ(draws.size(), reference.size());
        for (size_t i = 0; i < draws.size(); i++) EXPECT_EQ(draws[i].vertices, reference[i].vertices);
    }

    // Time moves, the balls do not.
    effect.advanceTime(7.5);
    EXPECT_EQ(effect.getTime(), 7.5);
    std::vector<DrawRecord> later = drawsOf(effect, passNormal);
    ASSERT_EQ(later.size(), reference.size());
    for (size_t i = 0; i < later.size(); i++) EXPECT_EQ(later[i].vertices, reference[i].vertices);

    for (int pass : {passReflection, passProjector}) EXPECT_TRUE(drawsOf(effect, pass).empty()) << pass;
    // A disabled effect ignores the step, so the time stays at 7.5 instead of reaching 8.5.
    effect.setEnabled(false);
    effect.advanceTime(1);
    EXPECT_EQ(effect.getTime(), 7.5);
    EXPECT_TRUE(drawsOf(effect, passNormal).empty());
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SkyBalls, BeforeInitNothingDraws)
{
    Effect8 bare(gfx.renderer.get());
    bare.advanceTime(1);
    EXPECT_TRUE(drawsOf(bare, passNormal).empty());
    EXPECT_FALSE(log.quit()) << log.joined();
}
