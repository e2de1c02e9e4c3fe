// The sphere in a holed box on the recording device: its three meshes, the wandering centre
// and turning box, and the order of draws with their clip planes and depth-only caps.

#include <cmath>
#include <string>
#include <vector>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect32.h"
#include "effectsTestSupport.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"

namespace {

// One suffix per cube face; the fixture appends them to a shared base name to form six picture
// names.
const char* const faceSuffixes[] = {"_LF", "_RT", "_TP", "_BM", "_FR", "_BA"};

// Supplies the six face pictures and a way to isolate the draws of a single render call, so that
// the tests can check draw order and state by index.
class HoledBox : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        // The faces share one flat colour because these tests check which texture is bound, not
        // what it looks like.
        for (const char* suffix : faceSuffixes) picture(std::string("sv1_spheres") + suffix, 8, 8, 0xFF4060A0);
    }
    // The device's list keeps growing across calls, so the count taken before rendering marks
    // where this call's records begin. The tail is returned as a copy and stays valid when later
    // renders extend the list.
    std::vector<DrawRecord> drawsOf(Effect32& effect, int pass)
    {
        size_t first = gfx.device()->draws().size();
        effect.render(nullptr, pass);
        const std::vector<DrawRecord>& all = gfx.device()->draws();
        return std::vector<DrawRecord>(all.begin() + long(first), all.end());
    }
};

// Expected box rotation at time t. Rotations do not commute, so the x, y, z order of the product
// is part of what is checked.
Matrix turnAt(float t)
{
    Matrix x, y, z;
    x.setRotationX(t * 0.75f);
    y.setRotationY(t * 0.62f);
    z.setRotationZ(t * 0.57f);
    return x * y * z;
}

// Expected sphere centre in the box's unrotated frame. Each coordinate swings between -50 and 50,
// so the centre can touch a wall but not pass it. At t = 0 this gives (0, 0, 50), not the origin
// the effect reports before its first advance, so compare only after advancing.
Vector3 centreAt(float t)
{
    return Vector3(50 * std::sin(t * 1.83f), 50 * std::sin(t * 2.982f), 50 * std::cos(t * 4.056f));
}

float axisOf(const Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// Signed distance of p from the plane when its normal has unit length; clipping keeps the side
// where this is positive or zero. At the origin it reduces to plane[3].
float planeAt(const float plane[4], const Vector3& p) { return plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3]; }

// Takes p by value because transformCoord changes the vector it is called on.
Vector3 boxPoint(Vector3 p, const Matrix& turn) { return p.transformCoord(turn); }

} // namespace

TEST_F(HoledBox, SphereBoxAndCapMeshes)
{
    Effect32 effect(gfx.renderer.get());
    effect.init();
    ASSERT_FALSE(log.quit()) << log.joined();
    ASSERT_TRUE(effect.getCubeMap() != nullptr);

    Mesh& sphere = *effect.getSphere();
    // 40 rings of 40 vertices give 1600; the 39 x 39 quads between them, at two triangles each,
    // give 3042 faces.
    ASSERT_EQ(sphere.getNumVertices(), 1600);
    ASSERT_EQ(sphere.getNumNormals(), 1600);
    ASSERT_EQ(sphere.getNumFaces(), 3042);
    EXPECT_FALSE(sphere.getMaterial(0)->twoSided);
    for (int j = 0; j < 40; j++) {
        EXPECT_NEAR(sphere.vertices[j].y, 50, 1e-3);            // the top pole ring
        EXPECT_NEAR(sphere.vertices[j + 40 * 39].y, -50, 1e-3); // the bottom one
    }
    // The seam: the first and last slice of a ring coincide.
    EXPECT_LT((sphere.vertices[40 * 20] - sphere.vertices[40 * 20 + 39]).length(), 1e-2);
    for (int v : {0, 417, 1213}) {
        EXPECT_NEAR(sphere.vertices[v].length(), 50, 1e-2);
        EXPECT_LT((sphere.normals[v] * 50 - sphere.vertices[v]).length(), 1e-2);
    }
    // Faces 82 and 83 form quad 41, which is row 1, column 2 at 39 quads per row. Its first corner
    // is vertex 1 x 40 + 2 = 42 and the one below is 82. Both triangles share the diagonal 42-83
    // and run the same way round.
    const Face& f82 = sphere.faces[82];
    const Face& f83 = sphere.faces[83];
    EXPECT_EQ(f82.vertexIndices[0], 42);
    EXPECT_EQ(f82.vertexIndices[1], 43);
    EXPECT_EQ(f82.vertexIndices[2], 83);
    EXPECT_EQ(f83.vertexIndices[0], 83);
    EXPECT_EQ(f83.vertexIndices[1], 82);
    EXPECT_EQ(f83.vertexIndices[2], 42);

    // Every box face winds so that its declared normal points out of the box.
    Mesh& box = *effect.getBox();
    ASSERT_EQ(box.getNumVertices(), 8);
    ASSERT_EQ(box.getNumFaces(), 12);
    EXPECT_EQ(box.vertices[3].x, 50);
    EXPECT_EQ(box.vertices[3].y, -50);
    EXPECT_EQ(box.vertices[3].z, -50);
    for (int f = 0; f < 12; f++) {
        const Face& face = box.faces[f];
        const Vector3 a = box.vertices[face.vertexIndices[0]], b = box.vertices[face.vertexIndices[1]],
                      c = box.vertices[face.vertexIndices[2]];
        Vector3 cross;
        cross.setCross(b - a, c - a);
        const Vector3 normal = box.normals[face.normalIndices[0]];
        EXPECT_NEAR(cross.getNormalized().dot(normal), 1, 1e-5) << f;
        // The winding check would also pass if winding and normal both pointed inwards. The box is
        // centred on the origin, so a positive dot product with the face's centroid settles the
        // direction.
        EXPECT_GT(((a + b + c) * (1.0f / 3)).dot(normal), 0) << f;
    }

    Mesh& cap = *effect.getCap();
    ASSERT_EQ(cap.getNumVertices(), 82);
    ASSERT_EQ(cap.getNumFaces(), 160);
    EXPECT_EQ(cap.getNumNormals(), 0);
    EXPECT_TRUE(cap.getMaterial(0)->twoSided);
    // The rim has radius 1 and lies at y = -1 or 1, so the world matrix's scale across the axis is
    // directly the hole's radius.
    for (int v = 2; v < 82; v++) {
        EXPECT_NEAR(std::hypot(cap.vertices[v].x, cap.vertices[v].z), 1, 1e-4) << v;
        EXPECT_EQ(std::fabs(cap.vertices[v].y), 1) << v;
    }
}

TEST_F(HoledBox, CentreWandersAndTheBoxTurnsWhileEnabled)
{
    Effect32 effect(gfx.renderer.get());
    effect.init();
    // Before the first advance: centre at the origin, box unrotated.
    EXPECT_EQ(effect.getSphereCenter().length(), 0);
    expectMatrixNear(effect.getBoxRotation(), Matrix(), 0);
    double now = 0;
    for (double step : {0.25, 1.0, 3.5}) {
        now += step;
        effect.advanceTime(step);
        SCOPED_TRACE(now);
        EXPECT_LT((effect.getSphereCenter() - centreAt(float(now))).length(), 1e-2);
        expectMatrixNear(effect.getBoxRotation(), turnAt(float(now)), 1e-5f);
        // The expected matrix is built from the centre alone: the placement leaves out the box's
        // turn.
        expectMatrixNear(effect.getSpherePlacement(), Matrix(centreAt(float(now))), 1e-2f);
    }
    effect.setEnabled(false);
    const Vector3 kept = effect.getSphereCenter();
    // A disabled effect ignores the step altogether, so neither its clock nor its centre may move.
    effect.advanceTime(1.0);
    EXPECT_DOUBLE_EQ(effect.getTime(), now);
    EXPECT_EQ((effect.getSphereCenter() - kept).length(), 0);
    EXPECT_TRUE(drawsOf(effect, passNormal).empty());
}

TEST_F(HoledBox, CentredSphereTouchesEveryWallAndPunchesNoHole)
{
    Effect32 effect(gfx.renderer.get());
    effect.init();
    for (int pass : {passNormal, passGlow}) {
        SCOPED_TRACE(pass);
        std::vector<DrawRecord> draws = drawsOf(effect, pass);
        // Sphere, glowing core, box: q = 1 on every wall, so no cap.
        ASSERT_EQ(draws.size(), 3u);
        const DrawRecord& sphere = draws[0];
        EXPECT_EQ(sphere.primitiveCount, 3042u);
        EXPECT_EQ(sphere.renderState(RenderState::ClipPlaneEnable), 7u);
        // The sphere leaves no depth behind, so the box drawn later covers it except where a cap
        // has written nearer depth.
        EXPECT_EQ(sphere.renderState(RenderState::ZWriteEnable), 0u);
        EXPECT_EQ(sphere.textures[0], effect.getCubeMap()->getD3DTexture().get());
        // A centre coordinate of 0 puts each cut on the negative side: x >= -51 and so on.
        for (int axis = 0; axis < 3; axis++) {
            const float* plane = sphere.state.clipPlanes[axis];
            for (int k = 0; k < 3; k++) EXPECT_NEAR(plane[k], k == axis ? 1 : 0, 1e-6) << axis;
            EXPECT_NEAR(plane[3], 51, 1e-4) << axis;
        }
        const DrawRecord& core = draws[1];
        EXPECT_EQ(core.primitiveCount, 3042u);
        // The core is the sphere mesh at half size, radius 25, added on top of the sphere.
        expectMatrixNear(core.state.world, Matrix(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1), 1e-6f);
        EXPECT_EQ(core.renderState(RenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(core.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
        EXPECT_EQ(core.renderState(RenderState::DestBlend), gfxValue(Blend::One));
        EXPECT_EQ(core.renderState(RenderState::CullMode), gfxValue(Cull::Ccw));
        EXPECT_EQ(core.renderState(RenderState::ClipPlaneEnable), 0u);
        const DrawRecord& box = draws[2];
        EXPECT_EQ(box.primitiveCount, 12u);
        EXPECT_EQ(box.renderState(RenderState::ClipPlaneEnable), 0u);
        EXPECT_EQ(box.renderState(RenderState::ZFunc), gfxValue(Cmp::LessEqual));
        EXPECT_EQ(box.renderState(RenderState::AlphaBlendEnable), 0u);
        EXPECT_EQ(box.renderState(RenderState::ZWriteEnable), 1u);
        EXPECT_EQ(box.textures[0], effect.getCubeMap()->getD3DTexture().get());

        // State left over from the core or the caps would leak into whatever draws next, including
        // the second pass of this loop.
        EXPECT_EQ(gfx.renderer->getRenderState(RS::srcBlend), BlendFactor::zero);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zFunc), Compare::lessEqual);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::clipPlaneEnable), 0);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
        EXPECT_TRUE(gfx.renderer->isRenderStateEnabled(RS::cullMode));
        EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    }
    for (int pass : {passReflection, passScreenFilter, passMirror, passProjector})
        EXPECT_TRUE(drawsOf(effect, pass).empty()) << pass;
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(HoledBox, CapsPunchHolesWhereTheSphereCrossesAWall)
{
    Effect32 effect(gfx.renderer.get());
    effect.init();
    for (double t : {0.7, 2.1, 5.3}) {
        SCOPED_TRACE(t);
        // advanceTime takes a step, so the difference brings the clock to t itself.
        effect.advanceTime(t - effect.getTime());
        const Vector3 c = effect.getSphereCenter();
        const Matrix turn = effect.getBoxRotation();
        struct Hole {
            // The axis the wall is perpendicular to, the wall's coordinate on it, and the expected
            // hole radius.
            int axis;
            float wall, radius;
        };
        std::vector<Hole> holes;
        // The order y, x, z, with the negative wall first, must match the effect's own, since
        // holes are compared with cap draws by index.
        for (int axis : {1, 0, 2})
            for (float wall : {-50.0f, 50.0f}) {
                // q is the centre's distance from the wall in sphere radii. A centre at 40 is 10
                // from the wall at 50, so q = 0.2 and the hole's radius is 50 x cos(0.314) = 47.6;
                // at q = 1 it shrinks to nothing.
                const float q = std::fabs(wall - axisOf(c, axis)) / 50;
                if (q < 1) holes.push_back({axis, wall, 50 * std::cos(q * 1.5707964f)});
            }
        ASSERT_GE(holes.size(), 1u);
        // Opposite walls are 100 apart, so the centre can be nearer than 50 to only one of them
        // per axis.
        ASSERT_LE(holes.size(), 3u);

        std::vector<DrawRecord> draws = drawsOf(effect, passNormal);
        ASSERT_EQ(draws.size(), 3 + holes.size());
        // The sphere's cuts lie one unit beyond the walls on the centre's side, keeping the box.
        for (int axis = 0; axis < 3; axis++) {
            const float* plane = draws[0].state.clipPlanes[axis];
            Vector3 unit(axis == 0, axis == 1, axis == 2);
            const float side = axisOf(c, axis) <= 0 ? -51.0f : 51.0f;
            // Zero here puts the cut at the right place on the turned axis; the positive 51 at the
            // origin shows that the inner side is the one kept.
            EXPECT_NEAR(planeAt(plane, boxPoint(unit * side, turn)), 0, 1e-3) << axis;
            EXPECT_NEAR(planeAt(plane, Vector3(0, 0, 0)), 51, 1e-3) << axis;
        }
        for (size_t h = 0; h < holes.size(); h++) {
            SCOPED_TRACE(h);
            const DrawRecord& cap = draws[2 + h];
            EXPECT_EQ(cap.primitiveCount, 160u);
            // Zero and One leave the picture's colours untouched while depth is still written. The
            // box, drawn last, then fails its depth test over the cap, and the sphere already in
            // the picture shows through the hole.
            EXPECT_EQ(cap.renderState(RenderState::SrcBlend), gfxValue(Blend::Zero));
            EXPECT_EQ(cap.renderState(RenderState::DestBlend), gfxValue(Blend::One));
            EXPECT_EQ(cap.renderState(RenderState::AlphaBlendEnable), 1u);
            EXPECT_EQ(cap.renderState(RenderState::ZWriteEnable), 1u);
            EXPECT_EQ(cap.renderState(RenderState::CullMode), gfxValue(Cull::Ccw));
            // Four planes, two for each axis lying in the wall, stop a wide cap from reaching past
            // the box's edges.
            EXPECT_EQ(cap.renderState(RenderState::ClipPlaneEnable), 15u);
            EXPECT_TRUE(cap.textures[0] == nullptr);
            // The cap sits on the wall over the centre, as wide as the hole, its axis across
            // the wall.
            Vector3 centre = c;
            if (holes[h].axis == 0) centre.x = holes[h].wall;
            if (holes[h].axis == 1) centre.y = holes[h].wall;
            if (holes[h].axis == 2) centre.z = holes[h].wall;
            const Matrix& w = cap.state.world;
            EXPECT_LT((w.getTranslation() - boxPoint(centre, turn)).length(), 1e-2);
            // The matrix's first row is where the cap's unit x axis ends up, so its length is the
            // radius; the second row does the same for the cap's own axis.
            EXPECT_NEAR(Vector3(w.m11, w.m12, w.m13).length(), holes[h].radius, 1e-2);
            Vector3 axis(w.m21, w.m22, w.m23);
            Vector3 wallNormal(holes[h].axis == 0, holes[h].axis == 1, holes[h].axis == 2);
            wallNormal.transformNormal(turn);
            EXPECT_NEAR(std::fabs(axis.dot(wallNormal)), 1, 1e-4);
            // Its four planes keep the other two extents plus one unit.
            for (int p = 0; p < 4; p++) EXPECT_NEAR(planeAt(cap.state.clipPlanes[p], Vector3(0, 0, 0)), 51, 1e-3) << p;
        }
        // The box has to come after the caps, or their depth could not keep its walls out of the
        // holes.
        expectMatrixNear(draws.back().state.world, turn, 1e-6f);
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}
