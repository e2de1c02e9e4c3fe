/*
 * Checks the geometry a Mesh computes on the CPU: normals, bounding box, edge neighbours, skinning
 * and vertex animation. Small meshes are written out by hand through addTriangle and setVertices,
 * and the results are compared with values worked out in advance. Edge neighbours are also
 * compared with a plain reference implementation on random and nearly closed meshes. Several
 * results are cached behind flags such as `faceNormalsDirty` and `wingedEdgesToCompute`, so the
 * tests change the mesh, set or leave the flag, and look at whether the result was recomputed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "render/Mesh.h"
#include "render/meshWingedEdgeReference.h"
#include "support/captureLog.h"

namespace {

// The indices are not checked against the vertex list, which lets tests name missing vertices on
// purpose or build faces in a mesh without any vertices.
void addTriangle(Mesh& mesh, int a, int b, int c)
{
    mesh.addFaces(1, false);
    mesh.faces[mesh.getNumFaces() - 1].setVertexIndices(a, b, c);
}

void setVertices(Mesh& mesh, std::initializer_list<Vector3> points)
{
    mesh.setNumberOfVertices(int(points.size()));
    int i = 0;
    for (const Vector3& p : points) mesh.vertices[i++] = p;
}

// The tolerance is absolute, which suits the small coordinates used here and absorbs the rounding
// of normalisation and matrix products.
void expectNear(const Vector3& v, float x, float y, float z, const char* what = "")
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

// The normal points to the side from which the corners run counter-clockwise: (1, 0, 0) x (0, 1,
// 0) = (0, 0, 1) for face 0. A face without area gets (0, 1, 0) instead of a division by zero, and
// a face with a missing vertex gets the zero vector.
TEST(MeshGeometry, FaceNormalsFollowTheWindingAndTheDirtyFlag)
{
    Mesh mesh;
    setVertices(mesh, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}});
    addTriangle(mesh, 0, 1, 2); // counter-clockwise seen from +z
    addTriangle(mesh, 0, 3, 1); // degenerate: no area
    addTriangle(mesh, 0, 1, 9); // names a vertex outside the list
    mesh.generateFaceNormals();
    expectNear(mesh.faces[0].normal, 0, 0, 1);
    expectNear(mesh.faces[1].normal, 0, 1, 0);
    expectNear(mesh.faces[2].normal, 0, 0, 0);
    EXPECT_FALSE(mesh.faceNormalsDirty);

    // Clean normals are kept until positions are marked as changed.
    mesh.vertices[2].set(0, -1, 0);
    // Vertex 2 now lies on the other side of the x axis, which flips the winding. The stale normal
    // must survive this call, because writing to `vertices` directly does not raise the flag.
    mesh.generateFaceNormals();
    expectNear(mesh.faces[0].normal, 0, 0, 1);
    mesh.faceNormalsDirty = true;
    mesh.generateFaceNormals();
    expectNear(mesh.faces[0].normal, 0, 0, -1);
}

TEST(MeshGeometry, SmoothNormalsOfAFlatGridPointUp)
{
    // A 3 x 3 grid of vertices in the x-z plane, normals shared per vertex.
    Mesh mesh;
    mesh.setNumberOfVertices(9);
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x) mesh.vertices[z * 3 + x].set(float(x), 0, float(z));
    for (int z = 0; z < 2; ++z) {
        for (int x = 0; x < 2; ++x) {
            int a = z * 3 + x;
            addTriangle(mesh, a, a + 3, a + 1);
            addTriangle(mesh, a + 1, a + 3, a + 4);
        }
    }
    // Each corner's normal index becomes its vertex index, so faces meeting at a vertex contribute
    // to one normal.
    for (Face& f : mesh.faces) f.normalIndicesFromVertices();
    mesh.setNumberOfNormals(10); // normal 9 is named by no corner
    // The leftover values are deliberately not unit vectors: used normals must start again from
    // zero, and unused ones must come through unchanged.
    for (int n = 0; n < 10; ++n) mesh.normals[n].set(float(n), -3, 5);
    // Vertex 0 occurs in no other corner of the grid, so normal 0 is now named by nobody and has
    // to keep the value set on the next line.
    mesh.faces[0].normalIndices[0] = -1; // a corner naming no normal is skipped
    mesh.normals[0].set(4, 4, 4);

    // The second pass starts from finished normals and must give the same result as the first.
    for (int pass = 0; pass < 2; ++pass) {
        mesh.generateSmoothNormals();
        for (int n = 1; n < 9; ++n) expectNear(mesh.normals[n], 0, 1, 0, "grid normal");
        expectNear(mesh.normals[9], 9, -3, 5, "unused normal");
        expectNear(mesh.normals[0], 4, 4, 4, "corner-less normal");
    }
}

// The vertex at x = 100 belongs to no face and must not widen the box, which therefore runs from 0
// to 2 with its centre at 1 and radius 1.
TEST(MeshGeometry, BoundingBoxCoversTheVerticesFacesUse)
{
    CaptureLog log;
    Mesh mesh;
    setVertices(mesh, {{0, 0, 0}, {2, 0, 0}, {100, 0, 0}});
    addTriangle(mesh, 0, 1, 1);
    mesh.generateBoundingBox(Matrix());
    expectNear(mesh.boundingBox.center, 1, 0, 0);
    EXPECT_NEAR(mesh.boundingBox.radius, 1, 1e-6f);
    expectNear(mesh.boundingBox.min, 0, 0, 0);
    expectNear(mesh.boundingBox.max, 2, 0, 0);

    // Transformed by the matrix; a corner outside the list is skipped and logged.
    addTriangle(mesh, 0, 1, 5);
    mesh.generateBoundingBox(Matrix(Vector3(0, 3, 0)));
    expectNear(mesh.boundingBox.center, 1, 3, 0);
    expectNear(mesh.boundingBox.max, 2, 3, 0);
    EXPECT_EQ(log.count("Mesh::generateBoundingBox - probably wrong trianguliert"), 1);

    Mesh empty;
    empty.setNumberOfVertices(2);
    empty.generateBoundingBox(Matrix());
    expectNear(empty.boundingBox.center, 0, 0, 0);
    EXPECT_EQ(empty.boundingBox.radius, 0.0f);
    // Without faces, `min` and `max` keep the values the search starts from, so `min` is greater
    // than `max`. Centre and radius are zero all the same, and code reading the corners must allow
    // for the inverted box.
    expectNear(empty.boundingBox.min, 100000, 100000, 100000);
    expectNear(empty.boundingBox.max, -100000, -100000, -100000);
}

// Edge e of a face runs from corner e to the next corner. Its neighbour word holds the other
// face's index, plus the number of the matching edge there shifted left by 27. 0xFFFF marks an
// edge without a partner. Only vertex indices matter, so these meshes have no vertices.
TEST(MeshGeometry, WingedEdgesOfSmallMeshes)
{
    CaptureLog log;
    Mesh single;
    single.setName("one");
    addTriangle(single, 0, 1, 2);
    single.generateWingedEdgeArray();
    for (int e = 0; e < 3; ++e) EXPECT_EQ(single.faces[0].neighbors[e], 0xFFFF);
    EXPECT_TRUE(log.contains("ShadowMeshGeneration for Mesh:[one] start : triangleCount[1]"));
    EXPECT_TRUE(log.contains("Mesh::generateWingedEdgeArray - unconnected edges:(3)"));
    EXPECT_TRUE(log.contains("ShadowMeshGeneration for Mesh:[one] end"));
    EXPECT_FALSE(single.wingedEdgesToCompute);

    Mesh pair;
    addTriangle(pair, 0, 1, 2);
    addTriangle(pair, 2, 1, 3);
    pair.generateWingedEdgeArray();
    // Edge 1 of face 0 joins vertices 1 and 2, which is edge 0 of face 1. Each side therefore
    // names the other: face 1 with edge 0, and face 0 with edge 1.
    EXPECT_EQ(pair.faces[0].neighbors[1], 1 + (0 << 27));
    EXPECT_EQ(pair.faces[1].neighbors[0], 0 + (1 << 27));
    EXPECT_EQ(pair.faces[0].neighbors[0], 0xFFFF);
    EXPECT_EQ(pair.faces[1].neighbors[2], 0xFFFF);

    // Three faces on one edge: that edge is several-connected and its words stay as they were.
    log.clear();
    Mesh fan;
    addTriangle(fan, 0, 1, 2);
    addTriangle(fan, 1, 0, 3);
    addTriangle(fan, 0, 1, 4);
    // A value the computation would not produce, to show that a word on an edge with three faces
    // is left alone.
    fan.faces[2].neighbors[0] = 12345;
    fan.generateWingedEdgeArray();
    EXPECT_EQ(fan.faces[0].neighbors[0], 0xFFFF);
    EXPECT_EQ(fan.faces[2].neighbors[0], 12345);
    // Edges are counted once per face: the shared edge counts three times, and the other two edges
    // of each of the three faces give 6 unconnected ones.
    EXPECT_TRUE(log.contains("Mesh::generateWingedEdgeArray - several connected edges:(3)"));
    EXPECT_TRUE(log.contains("Mesh::generateWingedEdgeArray - unconnected edges:(6)"));

    // Computed once: a second call does nothing, even after the faces changed.
    fan.faces[0].neighbors[1] = 77;
    fan.generateWingedEdgeArray();
    EXPECT_EQ(fan.faces[0].neighbors[1], 77);

    // Face 65535 reads as the sentinel: a larger mesh says so once.
    log.clear();
    Mesh large;
    large.setNumberOfFaces(65536);
    // No two triangles share a vertex, so the mesh is plain apart from its size. The last index,
    // 65535, equals 0xFFFF when combined with edge 0.
    for (int f = 0; f < 65536; ++f) large.faces[f].setVertexIndices(3 * f, 3 * f + 1, 3 * f + 2);
    large.generateWingedEdgeArray();
    EXPECT_EQ(log.count("Mesh::generateWingedEdgeArray - more than 65535 faces"), 1);
}

// Random meshes over few vertices, so that shared, non-manifold and degenerate edges are
// common; some indices lie outside the vertex list or are -1.
void randomMesh(Mesh& mesh, std::mt19937& random, int faceCount, int vertexCount)
{
    // Both ends are included and both are invalid: -1, and `vertexCount`, which is one past the
    // last vertex.
    std::uniform_int_distribution<int> vertex(-1, vertexCount);
    std::uniform_int_distribution<int> word(0, 0x7FFFFFFF);
    mesh.setNumberOfFaces(faceCount);
    for (Face& f : mesh.faces) {
        f.setVertexIndices(vertex(random), vertex(random), vertex(random));
        // Random words are filled in beforehand so that the comparison also catches a word that
        // one version overwrites and the other leaves as it was.
        for (int e = 0; e < 3; ++e) f.neighbors[e] = word(random);
    }
}

TEST(MeshGeometry, WingedEdgesEqualTheFullComparisonOnRandomMeshes)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        int faceCount = int(random() % 120) + 1;
        int vertexCount = int(random() % 40) + 2;
        // Copied after the sizes are drawn and before the first mesh uses the generator, so both
        // meshes are built from the same sequence and start out identical, neighbour words
        // included.
        std::mt19937 copy = random;
        Mesh fast, full;
        randomMesh(fast, random, faceCount, vertexCount);
        randomMesh(full, copy, faceCount, vertexCount);

        CaptureLog log;
        fast.generateWingedEdgeArray();
        ReferenceEdgeCounts counts = referenceWingedEdges(full);
        for (int f = 0; f < faceCount; ++f)
            for (int e = 0; e < 3; ++e)
                ASSERT_EQ(fast.faces[f].neighbors[e], full.faces[f].neighbors[e])
                    << "seed " << seed << " face " << f << " edge " << e;
        // Each summary message is logged only when its count is above zero, hence an expected
        // count of 1 or 0.
        EXPECT_EQ(log.count("unconnected edges:(" + std::to_string(counts.unconnected) + ")"),
                  counts.unconnected > 0 ? 1 : 0) << seed;
        EXPECT_EQ(log.count("several connected edges:(" + std::to_string(counts.severalConnected) + ")"),
                  counts.severalConnected > 0 ? 1 : 0) << seed;
        // Unlike the summaries, this message comes once for each degenerate edge the reference
        // counts.
        EXPECT_EQ(log.count("Mesh::generateWingedEdgeArray - bugs"), counts.degenerate) << seed;
    }
}

TEST(MeshGeometry, WingedEdgesEqualTheFullComparisonOnAClosedSurface)
{
    // A closed grid torus with a few faces removed and one duplicated: mostly manifold edges.
    const int n = 12;
    Mesh fast, full;
    for (Mesh* mesh : {&fast, &full}) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                // Leaves out 9 of the 144 cells, the first being cell 5, so the surface has holes
                // with unconnected edges around them.
                if ((i * n + j) % 17 == 5) continue;
                // The remainders join the last row and column to the first, which closes the grid
                // into a torus.
                int a = i * n + j, b = i * n + (j + 1) % n, c = ((i + 1) % n) * n + j,
                    d = ((i + 1) % n) * n + (j + 1) % n;
                addTriangle(*mesh, a, b, c);
                addTriangle(*mesh, b, d, c);
            }
        }
        // Repeats the very first triangle (0, 1, 12), so each of its three edges now has three
        // faces.
        addTriangle(*mesh, 0, 1, n);
    }
    CaptureLog log;
    fast.generateWingedEdgeArray();
    referenceWingedEdges(full);
    for (int f = 0; f < fast.getNumFaces(); ++f)
        for (int e = 0; e < 3; ++e) ASSERT_EQ(fast.faces[f].neighbors[e], full.faces[f].neighbors[e]);
}

// Stands in for a scene node. Tests move a bone by writing `world`, and a node whose `mesh` stays
// null acts as a bone without geometry.
struct StubNode : SkinNode {
    Matrix world;
    Mesh* mesh = nullptr;
    Matrix getSkinWorldMatrix() override { return world; }
    Mesh* getSkinMesh() override { return mesh; }
};

// A small triangle around a point.
void boneMeshAt(Mesh& mesh, float x)
{
    setVertices(mesh, {{x - 0.1f, 0, 0}, {x + 0.1f, 0, 0}, {x, 0.1f, 0}});
    addTriangle(mesh, 0, 1, 2);
}

// Returns -1 when the bone has no influence, which keeps "not listed" apart from a listed weight
// of 0.
float weightOf(const SkinWeights& s, int bone)
{
    for (const SkinInfluence& i : s.influences)
        if (i.bone == bone) return i.weight;
    return -1;
}

// Bones sit at x = 0, 10, 20, 30 and 40. Weights fall with distance, at most four bones are kept
// per vertex, nearest first, and equal shares are used when no usable distance exists.
TEST(MeshGeometry, SkinWeightsTieVerticesToTheNearestBones)
{
    // Both vectors get their full size at once and are not resized later, because nodes and meshes
    // keep raw pointers to the elements.
    std::vector<Mesh> boneMeshes(5);
    std::vector<StubNode> nodes(5);
    for (int j = 0; j < 5; ++j) {
        boneMeshAt(boneMeshes[size_t(j)], float(j * 10));
        nodes[size_t(j)].mesh = &boneMeshes[size_t(j)];
    }
    StubNode skinned;
    skinned.world.setTranslation(0, 1, 0);

    // Two bones: two influences summing to 1, the nearer bone first.
    Mesh mesh;
    setVertices(mesh, {{0, -1, 0}, {10, -1, 0}});
    mesh.bones.append()[0] = &nodes[0];
    mesh.bones.append()[0] = &nodes[1];
    mesh.skinnedNode = &skinned;
    mesh.generateSkinWeights();
    EXPECT_FALSE(mesh.skinWeightsToCompute);
    ASSERT_EQ(mesh.skinWeights.getCount(), 2);
    // The bind position is in world space: (10, -1, 0) moved by the skinned node's (0, 1, 0).
    expectNear(mesh.bindPositions[1], 10, 0, 0);
    for (int v = 0; v < 2; ++v) {
        const SkinWeights& s = mesh.skinWeights[v];
        ASSERT_EQ(s.influences.getCount(), 2);
        EXPECT_NEAR(s.influences[0].weight + s.influences[1].weight, 1, 1e-6f);
        EXPECT_EQ(s.influences[0].bone, v);
        EXPECT_GT(s.influences[0].weight, s.influences[1].weight);
    }

    // Five bones: four influences, the farthest bone dropped.
    Mesh five;
    setVertices(five, {{0, 0, 0}});
    for (StubNode& n : nodes) five.bones.append()[0] = &n;
    five.skinnedNode = &skinned;
    five.generateSkinWeights();
    ASSERT_EQ(five.skinWeights[0].influences.getCount(), 4);
    EXPECT_EQ(weightOf(five.skinWeights[0], 4), -1.0f);
    EXPECT_EQ(five.skinWeights[0].influences[0].bone, 0);

    // Bones without faces (or without a mesh) share the vertex equally.
    StubNode bare[2];
    Mesh faceless;
    faceless.setNumberOfVertices(3);
    // The first bone has a mesh with vertices but no faces and the second has no mesh, so neither
    // offers a surface to measure to.
    bare[0].mesh = &faceless;
    Mesh loose;
    setVertices(loose, {{1, 2, 3}});
    loose.bones.append()[0] = &bare[0];
    loose.bones.append()[0] = &bare[1];
    loose.skinnedNode = &skinned;
    loose.generateSkinWeights();
    ASSERT_EQ(loose.skinWeights[0].influences.getCount(), 2);
    EXPECT_EQ(loose.skinWeights[0].influences[0].weight, 0.5f);
    EXPECT_EQ(loose.skinWeights[0].influences[1].weight, 0.5f);

    // A position that is not a number gives finite equal weights as well.
    Mesh broken;
    // Distances from this position are not numbers either, and dividing by their sum would spread
    // that into the weights and from there into every skinned frame.
    setVertices(broken, {{std::numeric_limits<float>::quiet_NaN(), 0, 0}});
    broken.bones.append()[0] = &nodes[0];
    broken.bones.append()[0] = &nodes[1];
    broken.skinnedNode = &skinned;
    broken.generateSkinWeights();
    EXPECT_EQ(broken.skinWeights[0].influences[0].weight, 0.5f);
}

// The bone's matrix at the time of generateSkinWeights is its bind pose, and later movement is
// measured from there. Vertex (1, 0, 0) is (1, 0, 2) in the world, moves with the bone to (2, 0,
// 2), and returns to the skinned node's space as (2, 0, 0).
TEST(MeshGeometry, SkinningFollowsTheBones)
{
    Mesh boneMesh;
    boneMeshAt(boneMesh, 0);
    StubNode bone, skinned;
    bone.mesh = &boneMesh;
    skinned.world.setTranslation(0, 0, 2);

    Mesh mesh;
    setVertices(mesh, {{1, 0, 0}, {0, 1, 0}});
    mesh.bones.append()[0] = &bone;
    mesh.skinnedNode = &skinned;
    mesh.generateSkinWeights();

    bone.world.setTranslation(1, 0, 0);
    mesh.faceNormalsDirty = false;
    mesh.updateSkin();
    expectNear(mesh.vertices[0], 2, 0, 0);
    expectNear(mesh.vertices[1], 1, 1, 0);
    EXPECT_TRUE(mesh.faceNormalsDirty);

    // Influences naming a bone outside the list are skipped; a vertex left with none goes
    // to the origin; vertices beyond the weight list keep their position.
    mesh.skinWeights[0].influences[0].bone = 3;
    // Added after the weights were computed, so the third vertex has no entry in the weight list.
    mesh.setNumberOfVertices(3);
    mesh.vertices[2].set(5, 5, 5);
    mesh.updateSkin();
    expectNear(mesh.vertices[0], 0, 0, 0);
    expectNear(mesh.vertices[2], 5, 5, 5);

    // Without bones nothing moves.
    mesh.bones.clear();
    mesh.vertices[1].set(7, 7, 7);
    mesh.updateSkin();
    expectNear(mesh.vertices[1], 7, 7, 7);
}

struct StubPoints : PointSource {
    std::vector<Vector3> points;
    int getPointCount() override { return int(points.size()); }
    Vector3 getPoint(int i) override { return points[size_t(i)]; }
};

// Two points for three vertices: the first two vertices are set, the third keeps its position, and
// the shortfall is reported as 2/3.
TEST(MeshGeometry, VertexAnimationSetsTheVerticesThePointsCover)
{
    CaptureLog log;
    Mesh mesh;
    setVertices(mesh, {{0, 0, 0}, {0, 0, 0}, {9, 9, 9}});
    StubPoints source;
    source.points = {{1, 2, 3}, {4, 5, 6}};
    mesh.faceNormalsDirty = false;
    mesh.setVerticesFromInterpolator(source);
    // The repeated call shows that the shortfall is logged once, not on each animation step.
    mesh.setVerticesFromInterpolator(source);
    expectNear(mesh.vertices[1], 4, 5, 6);
    expectNear(mesh.vertices[2], 9, 9, 9);
    EXPECT_TRUE(mesh.faceNormalsDirty);
    EXPECT_EQ(log.count("Mesh::setVerticesFromInterpolator - fewer points than vertices:2/3"), 1);
}

} // namespace
