// The marching-cubes tables and the surface-following polygoniser of the metaball surface: the
// tables' edges and winding, closed outward-facing surfaces that reach every crossed cell,
// shared vertices, the walk and the flood, and surfaces built again from the vertex caches.

#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "core/mathHelpers.h"
#include "effects/Effect9.h"
#include "effects/Effect9Tables.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

constexpr int cells = 30;

// Edge e's two corners as positions in the unit cube, this grid's corner layout written out.
const float unitCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
const int edgeCorners[12][2] = {{0, 1}, {1, 2}, {3, 2}, {0, 3}, {4, 5}, {5, 6}, {7, 6}, {4, 7}, {0, 4}, {1, 5}, {3, 7}, {2, 6}};

Vector3 edgeMiddle(int e)
{
    const float* a = unitCorner[edgeCorners[e][0]];
    const float* b = unitCorner[edgeCorners[e][1]];
    return Vector3((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2);
}

Vector3 cross(const Vector3& u, const Vector3& v)
{
    return Vector3(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
}

class Polygoniser : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        seedRandom(7);
        picture("metaballs_bump", 16, 16, 0xFF808080);
    }

    // Every ball at one of the given places (box coordinates), in turn, with the strength.
    static void place(Effect9& effect, const std::vector<Vector3>& places, float strength = 1.0f)
    {
        for (int i = 0; i < effect.getBallCount(); i++) {
            Metaball& ball = *effect.getBall(i);
            ball.position = places[size_t(i) % places.size()];
            ball.fieldPosition = ball.position * (4.0f / 800.0f);
            ball.strength = strength;
        }
    }

    // The cube index of every cell worked out from the field, the outer corner layer outside.
    static std::vector<int> cubeIndices(const Effect9& effect)
    {
        auto value = [&](int a, int b, int c) {
            if (a == 0 || b == 0 || c == 0 || a == cells || b == cells || c == cells) return 0.0f;
            return effect.fieldAt(Vector3(4.0f * a / cells, 4.0f * b / cells, 4.0f * c / cells));
        };
        std::vector<float> values(size_t(31 * 31 * 31));
        for (int c = 0; c <= cells; c++)
            for (int b = 0; b <= cells; b++)
                for (int a = 0; a <= cells; a++) values[size_t(a + (b + c * 31) * 31)] = value(a, b, c);
        std::vector<int> result(size_t(cells * cells * cells));
        for (int c = 0; c < cells; c++)
            for (int b = 0; b < cells; b++)
                for (int a = 0; a < cells; a++) {
                    int cube = 0;
                    for (int k = 0; k < 8; k++) {
                        const int ca = a + int(unitCorner[k][0]), cb = b + int(unitCorner[k][1]), cc = c + int(unitCorner[k][2]);
                        if (values[size_t(ca + (cb + cc * 31) * 31)] > effect.getThreshold()) cube |= 1 << k;
                    }
                    result[size_t(a + (b + c * cells) * cells)] = cube;
                }
        return result;
    }

    // Every polygonised cell is crossed by the surface or lies wholly inside (a walk), and
    // every crossed cell is polygonised when the surface is one the flood reaches.
    static void expectVisitedExactlyTheCrossedCells(const Effect9& effect)
    {
        const std::vector<int> cubes = cubeIndices(effect);
        int crossed = 0;
        for (int c = 0; c < cells; c++)
            for (int b = 0; b < cells; b++)
                for (int a = 0; a < cells; a++) {
                    const int cube = cubes[size_t(a + (b + c * cells) * cells)];
                    const bool mixed = cube != 0 && cube != 255;
                    crossed += mixed;
                    const int state = effect.getCellState(a, b, c);
                    if (mixed) {
                        EXPECT_EQ(state, 1) << a << " " << b << " " << c;
                    }
                    if (!mixed && state == 1) {
                        EXPECT_EQ(cube, 255) << a << " " << b << " " << c;
                    }
                    EXPECT_NE(state, 2);
                }
        EXPECT_GT(crossed, 0);
    }

    // Each directed edge of the faces is used once and its reverse once (a closed, consistently
    // wound surface), and each face's winding points along its vertices' normals, outward.
    static void expectClosedAndOutward(Mesh& mesh)
    {
        std::map<std::pair<int, int>, int> edges;
        for (const Face& face : mesh.faces) {
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(face.normalIndices[k], face.vertexIndices[k]);
                EXPECT_EQ(face.colorIndices[k], face.vertexIndices[k]);
                edges[{face.vertexIndices[k], face.vertexIndices[(k + 1) % 3]}]++;
            }
            const Vector3& p = mesh.vertices[face.vertexIndices[0]];
            const Vector3 winding = cross(mesh.vertices[face.vertexIndices[1]] - p, mesh.vertices[face.vertexIndices[2]] - p);
            const Vector3 normal = mesh.normals[face.vertexIndices[0]] + mesh.normals[face.vertexIndices[1]] +
                                   mesh.normals[face.vertexIndices[2]];
            EXPECT_GE(winding.dot(normal), 0.0f);
        }
        int open = 0;
        for (const auto& [edge, count] : edges) open += count != 1 || edges.count({edge.second, edge.first}) != 1;
        EXPECT_EQ(open, 0);
    }
};

} // namespace

TEST(MarchingCubesTables, RowsUseExactlyTheCrossedEdgesWoundOutward)
{
    const std::vector<std::pair<int, std::vector<int>>> rows = {
        {0, {}}, {1, {3, 0, 8}}, {2, {9, 0, 1}}, {3, {3, 1, 8, 1, 9, 8}}, {4, {11, 1, 2}},
        {8, {2, 3, 10}}, {254, {8, 0, 3}}, {255, {}},
    };
    for (const auto& [i, expected] : rows) {
        std::vector<int> row;
        for (int j = 0; j < 16 && cubeTriangles[i][j] >= 0; j++) row.push_back(cubeTriangles[i][j]);
        EXPECT_EQ(row, expected) << i;
    }

    int triangles = 0;
    for (int i = 0; i < 256; i++) {
        SCOPED_TRACE(i);
        std::set<int> crossed, used;
        for (int e = 0; e < 12; e++)
            if (((i >> edgeCorners[e][0]) & 1) != ((i >> edgeCorners[e][1]) & 1)) crossed.insert(e);
        int j = 0;
        for (; j < 16 && cubeTriangles[i][j] >= 0; j += 3) {
            const int p = cubeTriangles[i][j], q = cubeTriangles[i][j + 1], r = cubeTriangles[i][j + 2];
            used.insert({p, q, r});
            triangles++;
            // Outward: against the gradient of the trilinear blend of the inside corners.
            const Vector3 a = edgeMiddle(p), centre = (a + edgeMiddle(q) + edgeMiddle(r)) * (1.0f / 3);
            Vector3 gradient(0, 0, 0);
            for (int k = 0; k < 8; k++) {
                if (!((i >> k) & 1)) continue;
                const float* at = unitCorner[k];
                const float w[3] = {at[0] ? centre.x : 1 - centre.x, at[1] ? centre.y : 1 - centre.y, at[2] ? centre.z : 1 - centre.z};
                gradient += Vector3((at[0] ? 1 : -1) * w[1] * w[2], (at[1] ? 1 : -1) * w[0] * w[2], (at[2] ? 1 : -1) * w[0] * w[1]);
            }
            EXPECT_LT(cross(edgeMiddle(q) - a, edgeMiddle(r) - a).dot(gradient), 0.0f) << p << " " << q << " " << r;
        }
        EXPECT_EQ(j % 3, 0);
        EXPECT_LE(j, 15);
        EXPECT_EQ(used, crossed);
    }
    EXPECT_EQ(triangles, 820);
}

TEST(MarchingCubesTables, FaceTableAndOffsets)
{
    buildCubeFaceTable();
    struct Case {
        int cube;
        int faces;
    };
    // Corner 0 alone touches the faces dx = 0, dy = 0 and dz = 0; the lower half (dy = 0) is
    // crossed on the four side faces only.
    for (const Case& c : {Case{0, 0}, Case{255, 0}, Case{1, 2 | 8 | 32}, Case{0x0F, 1 | 2 | 16 | 32}, Case{0x66, 4 | 8 | 16 | 32}})
        EXPECT_EQ(cubeFaces[c.cube], c.faces) << c.cube;

    buildCubeOffsets(31, 31);
    const int corners[8] = {0, 1, 1 + 961, 961, 31, 32, 32 + 961, 31 + 961};
    for (int k = 0; k < 8; k++) EXPECT_EQ(cubeCornerOffsets[k], corners[k]) << k;
    const int edges[12] = {0, 1, 961, 0, 31, 32, 31 + 961, 31, 0, 1, 961, 962};
    for (int e = 0; e < 12; e++) EXPECT_EQ(cubeEdgeOffsets[e], edges[e]) << e;
}

TEST_F(Polygoniser, OneBlobIsAClosedSphereOfSharedVerticesOnTheThreshold)
{
    Effect9 metaballs(gfx.renderer.get());
    metaballs.init();
    const Vector3 centre(410, 390, 405);
    place(metaballs, {centre});
    metaballs.polygonize();
    EXPECT_FALSE(log.quit()) << log.joined();

    Mesh& mesh = *metaballs.getSurface();
    const int n = metaballs.getSurfaceVertexCount();
    ASSERT_GT(n, 100);
    EXPECT_EQ(mesh.getNumVertices(), n);
    EXPECT_EQ(mesh.getNumNormals(), n);
    EXPECT_EQ(mesh.getNumColors(), n);
    expectClosedAndOutward(mesh);
    expectVisitedExactlyTheCrossedCells(metaballs);

    // Ten unit balls at one point: the threshold is met at sqrt(10 / T) field units.
    const float radius = std::sqrt(10 / metaballs.getThreshold()) * 200;
    std::set<std::tuple<float, float, float>> distinct;
    for (int v = 0; v < n; v++) {
        const Vector3& p = mesh.vertices[v];
        distinct.insert({p.x, p.y, p.z});
        const Vector3 out = p + Vector3(400, 400, 400) - centre;
        EXPECT_NEAR(out.length(), radius, radius * 0.02f) << v;
        const Vector3& normal = mesh.normals[v];
        EXPECT_NEAR(normal.length(), 1.0f, 1e-4f);
        EXPECT_GT(normal.dot(out) / out.length(), 0.99f) << v;
        // White balls tint the corners grey.
        const Color& colour = mesh.colors[v];
        EXPECT_FLOAT_EQ(colour.g, colour.r);
        EXPECT_FLOAT_EQ(colour.b, colour.r);
        EXPECT_GT(colour.r, 0.2f);
        EXPECT_LE(colour.r, 1.0f);
        EXPECT_FLOAT_EQ(colour.a, 1.0f);
    }
    // No edge's vertex is made twice.
    EXPECT_EQ(int(distinct.size()), n);
}

TEST_F(Polygoniser, SeparateBlobsAreEachFoundAndTheOuterLayerClosesTheSurface)
{
    struct Case {
        const char* name;
        std::vector<Vector3> places;
        float strength;
    };
    const Case cases[] = {
        {"two blobs", {Vector3(220, 400, 400), Vector3(600, 420, 380)}, 1.0f},
        // Far beyond the box's side: the grid's outer corners close the surface.
        {"against the side", {Vector3(60, 400, 400)}, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Effect9 metaballs(gfx.renderer.get());
        metaballs.init();
        place(metaballs, c.places, c.strength);
        metaballs.polygonize();
        ASSERT_GT(metaballs.getSurfaceVertexCount(), 0);
        expectClosedAndOutward(*metaballs.getSurface());
        expectVisitedExactlyTheCrossedCells(metaballs);
    }
}

TEST_F(Polygoniser, WalksDownThroughTheInsideAndFloodsNowhereFromAnEmptyCell)
{
    Effect9 metaballs(gfx.renderer.get());
    metaballs.init();
    place(metaballs, {Vector3(400, 400, 400)});
    metaballs.polygonize();
    // The ball's cell is cell 15 on each axis; the column below it is inside down to the
    // surface, and a single walk built the whole blob.
    const float radius = std::sqrt(10 / metaballs.getThreshold()) * 200;
    const int lowest = int((400 - radius) / (800.0f / cells));
    for (int c = lowest + 1; c <= 15; c++) EXPECT_EQ(metaballs.getCellState(15, 15, c), 1) << c;
    EXPECT_EQ(metaballs.getCellState(15, 16, 15), 0);

    // Balls too weak to reach the threshold even at their own corners: each start cell is
    // polygonised, finds cube index 0 and queues nothing.
    place(metaballs, {Vector3(400, 400, 400), Vector3(200, 600, 300)}, 0.0001f);
    metaballs.polygonize();
    EXPECT_EQ(metaballs.getSurfaceVertexCount(), 0);
    EXPECT_EQ(metaballs.getSurface()->getNumFaces(), 0);
    int visited = 0;
    for (int c = 0; c < cells; c++)
        for (int b = 0; b < cells; b++)
            for (int a = 0; a < cells; a++) visited += metaballs.getCellState(a, b, c) != 0;
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(metaballs.getCellState(15, 15, 15), 1);
    EXPECT_EQ(metaballs.getCellState(7, 22, 11), 1);
}

TEST_F(Polygoniser, SurfacesBuiltAgainMatchAFreshBuildAndNeverTakeOldCacheEntries)
{
    auto snapshot = [](Mesh& mesh) {
        std::vector<float> out;
        for (const Vector3& v : mesh.vertices) out.insert(out.end(), {v.x, v.y, v.z});
        for (const Face& f : mesh.faces) out.insert(out.end(), {float(f.vertexIndices[0]), float(f.vertexIndices[1]), float(f.vertexIndices[2])});
        return out;
    };
    const std::vector<Vector3> first = {Vector3(300, 400, 400), Vector3(480, 420, 400), Vector3(420, 300, 520)};
    const std::vector<Vector3> second = {Vector3(330, 380, 410), Vector3(500, 400, 420), Vector3(400, 520, 300)};

    Effect9 reused(gfx.renderer.get());
    reused.init();
    place(reused, first);
    reused.polygonize();
    const std::vector<float> firstSurface = snapshot(*reused.getSurface());
    const int64_t totalBefore = reused.getVertexTotal();
    reused.polygonize();
    // The same balls twice: the same surface, and the running total grows by it again.
    EXPECT_EQ(snapshot(*reused.getSurface()), firstSurface);
    EXPECT_EQ(reused.getVertexTotal(), totalBefore + reused.getSurfaceVertexCount());

    // Moved balls, against an effect whose caches hold only their init surface.
    place(reused, second);
    reused.polygonize();
    Effect9 fresh(gfx.renderer.get());
    fresh.init();
    place(fresh, second);
    fresh.polygonize();
    ASSERT_GT(fresh.getSurfaceVertexCount(), 0);
    EXPECT_EQ(reused.getSurfaceVertexCount(), fresh.getSurfaceVertexCount());
    EXPECT_EQ(snapshot(*reused.getSurface()), snapshot(*fresh.getSurface()));
    expectClosedAndOutward(*reused.getSurface());
    EXPECT_FALSE(log.quit()) << log.joined();
}
