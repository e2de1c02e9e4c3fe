// The textured cubes on the recording device: the cube geometry the mesh gets, moving cubes,
// when the display is built and rewritten, and the passes it draws in.

#include <algorithm>
#include <vector>

#include "bases/PartSTDFunctions.h"
#include "effects/Effect34.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/Texture.h"

namespace {

class TexturedCubes : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        picture("tunnel", 16, 16, 0xFF3080C0);
    }
    // The device keeps one growing list of draws, so the count taken before rendering marks where
    // this pass begins. The tail is returned as a copy, which later draws cannot disturb.
    std::vector<DrawRecord> drawsOf(Effect& effect, int pass)
    {
        size_t first = gfx.device()->draws().size();
        effect.render(nullptr, pass);
        const std::vector<DrawRecord>& all = gfx.device()->draws();
        return std::vector<DrawRecord>(all.begin() + long(first), all.end());
    }
    // Sums over the draws, so a test can state the triangles of a whole pass without fixing how
    // many draw calls they are split into.
    static int trianglesOf(const std::vector<DrawRecord>& draws)
    {
        int n = 0;
        for (const DrawRecord& d : draws) n += int(d.primitiveCount);
        return n;
    }
};

// Compares exactly, which works because the tests use small whole numbers that floats hold without
// rounding.
void expectAt(const Vector3& v, float x, float y, float z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

} // namespace

TEST_F(TexturedCubes, CubesAppendEightCornersTwelveOutwardFacesAndTheWholePictureOnEachSide)
{
    Effect34 cubes(gfx.renderer.get());
    cubes.init("tunnel");
    ASSERT_FALSE(log.quit()) << log.joined();
    Mesh& mesh = *cubes.getMesh();
    ASSERT_EQ(mesh.getNumMaterials(), 1);
    EXPECT_FALSE(mesh.getMaterial(0)->twoSided);
    ASSERT_EQ(mesh.getMaterial(0)->textureNames.getCount(), 1);
    EXPECT_EQ(mesh.getMaterial(0)->textureNames[0], "tunnel");
    ASSERT_EQ(mesh.getNumColors(), 1);
    EXPECT_EQ(mesh.colors[0].r, 0.5f);
    EXPECT_EQ(cubes.getCubeCount(), 0);

    cubes.createCube(Vector3(0, 0, 0), 10);
    // An off-centre cube of another size shows whether the centre, the size and the index offsets
    // are applied per cube. Its first corner is (100 - 2, -20 + 2, 5 - 2) = (98, -18, 3).
    cubes.createCube(Vector3(100, -20, 5), 2);
    // Creating cubes changes only the mesh; the display waits for a draw.
    EXPECT_TRUE(cubes.isDisplayStale());
    ASSERT_EQ(cubes.getCubeCount(), 2);
    ASSERT_EQ(mesh.getNumVertices(), 16);
    ASSERT_EQ(mesh.getNumNormals(), 16);
    ASSERT_EQ(mesh.getNumFaces(), 24);
    // Four picture corners per cube serve all six sides, so there are 8 texture coordinates beside
    // 16 vertices, and faces need separate texture indices.
    ASSERT_EQ(mesh.getTexCoordSet(0)->getCount(), 8);
    ASSERT_EQ(mesh.getTexFaceSet(0)->getCount(), 24);

    // Corners at plus or minus the half size; bit 1 of the corner number means -y.
    expectAt(mesh.vertices[0], -10, 10, -10);
    expectAt(mesh.vertices[7], 10, -10, 10);
    expectAt(mesh.vertices[2], -10, -10, -10);
    expectAt(mesh.vertices[8], 98, -18, 3);
    expectAt(mesh.vertices[15], 102, -22, 7);

    const Vector3 centres[] = {Vector3(0, 0, 0), Vector3(100, -20, 5)};
    for (int n = 0; n < 2; n++) {
        SCOPED_TRACE(n);
        for (int k = 0; k < 8; k++) {
            // Normals run from the cube's centre through the corner, so the three sides meeting
            // there share one. Corner 0 gets about (-0.577, 0.577, -0.577) for any size.
            const Vector3 direction = (mesh.vertices[8 * n + k] - centres[n]).getNormalized();
            EXPECT_NEAR((mesh.normals[8 * n + k] - direction).length(), 0, 1e-6f) << k;
        }
        for (int f = 12 * n; f < 12 * n + 12; f++) {
            const Face& face = mesh.faces[f];
            for (int c = 0; c < 3; c++) {
                // Cube 1 may use only vertices 8 to 15. A missing offset would tie its faces to
                // cube 0.
                EXPECT_GE(face.vertexIndices[c], 8 * n);
                EXPECT_LT(face.vertexIndices[c], 8 * n + 8);
                EXPECT_EQ(face.normalIndices[c], face.vertexIndices[c]);
                EXPECT_EQ(face.colorIndices[c], 0);
            }
            EXPECT_EQ(face.material, 0);
            // Wound so that (b - a) x (c - a) points out of the cube: the side shown with
            // counter-clockwise faces culled.
            const Vector3 &a = mesh.vertices[face.vertexIndices[0]], &b = mesh.vertices[face.vertexIndices[1]],
                          &c = mesh.vertices[face.vertexIndices[2]];
            Vector3 normal;
            normal.setCross(b - a, c - a);
            // The vector from the cube's centre to the triangle's centroid points outwards, so a
            // positive dot product proves the winding.
            const Vector3 middle = (a + b + c) * (1.0f / 3) - centres[n];
            EXPECT_GT(normal.dot(middle), 0) << f;
            // The two triangles of a side together take the picture's four corners once.
            const int32_t* t = mesh.getTexFaceSet(0)->texFaces[f].indices;
            // An even face takes picture corners 0, 1, 2 and the odd one after it 2, 3, 0, the
            // modulo bringing 4 back to 0. For cube 1 these become 4, 5, 6 and 6, 7, 4.
            const int first = f % 2 == 0 ? 0 : 2;
            EXPECT_EQ(t[0], 4 * n + first);
            EXPECT_EQ(t[1], 4 * n + (first + 1) % 4);
            EXPECT_EQ(t[2], 4 * n + (first + 2) % 4);
        }
        const TexCoordSet& coords = *mesh.getTexCoordSet(0);
        const float expected[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(coords.coords[4 * n + i].u, expected[i][0]);
            EXPECT_EQ(coords.coords[4 * n + i].v, expected[i][1]);
        }
    }
}

TEST_F(TexturedCubes, DrawBuildsTheDisplayOnceAndMovedCubesOnlyRewritePositions)
{
    Effect34 cubes(gfx.renderer.get());
    cubes.init("tunnel");
    cubes.createCube(Vector3(0, 0, 0), 10);
    cubes.createCube(Vector3(50, 0, 0), 10);
    Matrix placement(Vector3(0, 0, 300));
    cubes.setTransform(placement);

    std::vector<DrawRecord> first = drawsOf(cubes, passNormal);
    EXPECT_FALSE(cubes.isDisplayStale());
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(trianglesOf(first), 24);
    // The placement goes into the world matrix, while the mesh keeps the cubes' own coordinates.
    EXPECT_EQ(first[0].state.world.m43, 300);
    EXPECT_NE(first[0].textures[0], nullptr);
    EXPECT_EQ(first[0].renderState(RenderState::CullMode), gfxValue(Cull::Ccw));
    // Kept to compare by address later: a rebuilt display would most likely show up as another
    // pointer.
    MeshDisplay* display = cubes.getMesh()->getDisplay();
    ASSERT_NE(display, nullptr);

    // Moving cube 1 rewrites its eight corners and nothing else; the display stays.
    const Vector3 normal13 = cubes.getMesh()->normals[13];
    // Moving or resizing leaves the directions from centre to corner alone, so the normals need no
    // rewrite. The new first corner is (-40 - 3, 5 + 3, 0 - 3) = (-43, 8, -3).
    cubes.updateCube(1, Vector3(-40, 5, 0), 3);
    EXPECT_TRUE(cubes.arePositionsChanged());
    EXPECT_FALSE(cubes.isDisplayStale());
    expectAt(cubes.getMesh()->vertices[8], -43, 8, -3);
    expectAt(cubes.getMesh()->vertices[0], -10, 10, -10);
    EXPECT_EQ((cubes.getMesh()->normals[13] - normal13).length(), 0);
    std::vector<DrawRecord> moved = drawsOf(cubes, passGlow);
    // The draw uses up the flag; the new positions are then in the existing display.
    EXPECT_FALSE(cubes.arePositionsChanged());
    EXPECT_EQ(cubes.getMesh()->getDisplay(), display);
    // Looks at the vertices the device was given, not at the mesh. Had the old positions still
    // been there, the smallest x would be -10, from cube 0.
    float leftmost = 1e9f;
    for (const DrawRecord& d : moved)
        for (uint32_t v = d.minIndex; v < d.minIndex + d.numVertices; v++) leftmost = std::min(leftmost, d.vertexFloat(v, 0));
    EXPECT_EQ(leftmost, -43);

    // A cube added later rebuilds the display at the next draw.
    cubes.createCube(Vector3(0, 90, 0), 1);
    // Three cubes of twelve triangles. The display built for two cubes has no room for the third,
    // so here a rebuild is needed and a rewrite of positions is not enough.
    EXPECT_EQ(trianglesOf(drawsOf(cubes, passScreenFilter)), 36);
    EXPECT_FALSE(cubes.isDisplayStale());
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(TexturedCubes, OtherPassesAndTheDisabledEffectDrawNothingAndKeepTheTime)
{
    Effect34 cubes(gfx.renderer.get());
    cubes.init("tunnel");
    cubes.createCube(Vector3(0, 0, 0), 10);
    for (int pass : {passReflection, passMirror, passProjector}) EXPECT_TRUE(drawsOf(cubes, pass).empty()) << pass;
    // A pass the effect does not take part in must return before building the display, so the cube
    // is still waiting for its first draw.
    EXPECT_TRUE(cubes.isDisplayStale());
    cubes.advanceTime(0.5);
    cubes.setEnabled(false);
    cubes.advanceTime(1);
    // Only the half second before disabling counts; the full second after it is ignored.
    EXPECT_EQ(cubes.getTime(), 0.5);
    for (int pass : {passNormal, passScreenFilter, passGlow}) EXPECT_TRUE(drawsOf(cubes, pass).empty()) << pass;
    cubes.setEnabled(true);
    EXPECT_EQ(trianglesOf(drawsOf(cubes, passNormal)), 12);
}

TEST_F(TexturedCubes, MisuseIsHarmless)
{
    // Cubes asked for before init, and a draw before init, do nothing.
    Effect34 early(gfx.renderer.get());
    // Without init there is no mesh to append to, so the call is logged and dropped.
    early.createCube(Vector3(0, 0, 0), 1);
    early.updateCube(0, Vector3(0, 0, 0), 1);
    EXPECT_TRUE(drawsOf(early, passNormal).empty());
    EXPECT_TRUE(log.contains("Effect34::createCube - not initialised"));

    // A set without cubes draws nothing instead of asking for a display it has not got.
    Effect34 cubes(gfx.renderer.get());
    cubes.init("tunnel");
    EXPECT_TRUE(drawsOf(cubes, passNormal).empty());
    EXPECT_FALSE(log.quit()) << log.joined();

    // Moving a cube that does not exist is logged and changes nothing.
    cubes.createCube(Vector3(0, 0, 0), 10);
    // With one cube the only valid index is 0, so these try below the range, just past its end and
    // far beyond it.
    for (int index : {-1, 1, 1000}) {
        cubes.updateCube(index, Vector3(5, 5, 5), 1);
        EXPECT_FALSE(cubes.arePositionsChanged()) << index;
    }
    EXPECT_TRUE(log.contains("Effect34::updateCube - no cube 1"));
    expectAt(cubes.getMesh()->vertices[0], -10, 10, -10);
    EXPECT_EQ(cubes.getMesh()->getNumVertices(), 8);
    // A bad index is reported without asking the program to quit.
    EXPECT_FALSE(log.quit()) << log.joined();
}
