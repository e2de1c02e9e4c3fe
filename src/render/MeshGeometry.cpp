// Data derived from a mesh's geometry: face and smooth normals, bounds, winged edges, skin
// weights and skinning, and vertex animation.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/diagnostics.h"
#include "render/Mesh.h"

namespace {

bool inside(int index, int count) { return index >= 0 && index < count; }

bool cornersInside(const Face& f, int vertexCount)
{
    return inside(f.vertexIndices[0], vertexCount) && inside(f.vertexIndices[1], vertexCount) &&
           inside(f.vertexIndices[2], vertexCount);
}

int32_t neighborWord(int face, int edge) { return int32_t(face) + (int32_t(edge) << neighborEdgeShift); }

// The edge of face l that joins g and t: 0 for corners 0 and 1, 1 for corners 1 and 2, 2 for
// corners 2 and 0; -1 when no pair of l's corners is {g, t}.
int matchingEdge(const Face& l, int g, int t)
{
    for (int k = 0; k < 3; ++k) {
        int a = l.vertexIndices[k], b = l.vertexIndices[(k + 1) % 3];
        if ((a == g && b == t) || (a == t && b == g)) return k;
    }
    return -1;
}

} // namespace

Vector3 Mesh::faceNormalOf(const Vector3& a, const Vector3& b, const Vector3& c)
{
    Vector3 normal;
    normal.setCross(b - a, c - a);
    normal.normalize();
    return normal;
}

void Mesh::generateFaceNormals()
{
    if (!faceNormalsDirty) return;
    int vertexCount = vertices.getCount();
    for (Face& f : faces) {
        // A face naming a vertex outside the list has no direction.
        if (!cornersInside(f, vertexCount)) {
            f.normal.set(0, 0, 0);
            continue;
        }
        const int32_t* v = f.vertexIndices;
        f.normal = faceNormalOf(vertices[v[0]], vertices[v[1]], vertices[v[2]]);
    }
    faceNormalsDirty = false;
}

void Mesh::generateSmoothNormals()
{
    generateFaceNormals();
    int normalCount = normals.getCount();
    std::vector<int> uses(static_cast<size_t>(normalCount), 0);
    std::vector<Vector3> sums(static_cast<size_t>(normalCount));
    for (const Face& f : faces) {
        for (int k = 0; k < 3; ++k) {
            int n = f.normalIndices[k];
            if (!inside(n, normalCount)) continue;
            sums[size_t(n)] += f.normal;
            ++uses[size_t(n)];
        }
    }
    for (int n = 0; n < normalCount; ++n) {
        if (uses[size_t(n)] > 0) normals[n] = sums[size_t(n)] * (1.0f / float(uses[size_t(n)]));
    }
}

void Mesh::generateBoundingBox(Matrix m)
{
    int vertexCount = vertices.getCount();
    std::vector<char> used(static_cast<size_t>(vertexCount), 0);
    for (const Face& f : faces) {
        for (int k = 0; k < 3; ++k) {
            int v = f.vertexIndices[k];
            if (inside(v, vertexCount)) {
                used[size_t(v)] = 1;
            } else {
                debugLog("Mesh::generateBoundingBox - probably wrong trianguliert");
            }
        }
    }

    std::vector<Vector3> points;
    Vector3 sum;
    for (int v = 0; v < vertexCount; ++v) {
        if (!used[size_t(v)]) continue;
        Vector3 p = vertices[v];
        p.transformCoord(m);
        sum += p;
        points.push_back(p);
    }
    Vector3 center;
    if (!points.empty()) center = sum * (1.0f / float(points.size()));

    Vector3 lo(100000, 100000, 100000), hi(-100000, -100000, -100000);
    float radius = 0;
    for (const Vector3& p : points) {
        Vector3 q = p - center;
        lo.set(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
        hi.set(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
        radius = std::max(radius, q.length());
    }
    boundingBox.center = center;
    boundingBox.radius = radius;
    boundingBox.min = lo + center;
    boundingBox.max = hi + center;
}

// Neighbours are found by vertex index. For each face edge the candidates are the other faces
// that hold its two vertex indices at least twice in all; instead of testing every face, only
// the faces listed under the edge's vertices are tested, which gives the same candidates in
// far less time. Words are written in the same order as a full comparison would write them,
// so non-manifold and degenerate input ends with the same words as well.
void Mesh::generateWingedEdgeArray()
{
    if (!wingedEdgesToCompute) return;
    int faceCount = faces.getCount();
    debugLog(String("ShadowMeshGeneration for Mesh:[") + name + "] start : triangleCount[" +
             faceCount + "]");
    if (faceCount > noNeighbor) {
        debugLog(String("Mesh::generateWingedEdgeArray - more than 65535 faces in mesh ") + name +
                 ": face 65535 and above cannot be named as neighbours");
    }

    // Compact ids for the vertex indices in use, so that any index value (even -1 or one
    // outside the vertex list) finds its faces.
    std::vector<int> values;
    values.reserve(static_cast<size_t>(faceCount) * 3);
    for (const Face& f : faces)
        for (int k = 0; k < 3; ++k) values.push_back(f.vertexIndices[k]);
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::vector<int> corner(static_cast<size_t>(faceCount) * 3);
    for (int f = 0; f < faceCount; ++f) {
        for (int k = 0; k < 3; ++k) {
            auto at = std::lower_bound(values.begin(), values.end(), faces[f].vertexIndices[k]);
            corner[size_t(f) * 3 + size_t(k)] = int(at - values.begin());
        }
    }
    auto cornerId = [&](int f, int k) { return corner[size_t(f) * 3 + size_t(k)]; };

    // Per vertex id, the faces that hold it (each face once), in face order. Faces that hold
    // one id twice are also listed apart under that id, since they share an "edge" with any
    // face holding that vertex.
    std::vector<int> start(values.size() + 1, 0);
    std::vector<std::pair<int, int>> repeated;
    for (int f = 0; f < faceCount; ++f) {
        int a = cornerId(f, 0), b = cornerId(f, 1), c = cornerId(f, 2);
        ++start[size_t(a) + 1];
        if (b != a) ++start[size_t(b) + 1];
        if (c != a && c != b) ++start[size_t(c) + 1];
        if (a == b || a == c) repeated.push_back({a, f});
        else if (b == c) repeated.push_back({b, f});
    }
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<int> listed(static_cast<size_t>(start.back()));
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int f = 0; f < faceCount; ++f) {
        int a = cornerId(f, 0), b = cornerId(f, 1), c = cornerId(f, 2);
        listed[size_t(fill[size_t(a)]++)] = f;
        if (b != a) listed[size_t(fill[size_t(b)]++)] = f;
        if (c != a && c != b) listed[size_t(fill[size_t(c)]++)] = f;
    }
    std::sort(repeated.begin(), repeated.end());
    auto holds = [&](int l, int id) {
        return cornerId(l, 0) == id || cornerId(l, 1) == id || cornerId(l, 2) == id;
    };

    int unconnected = 0, severalConnected = 0;
    std::vector<int> candidates;
    for (int f = 0; f < faceCount; ++f) {
        for (int e = 0; e < 3; ++e) {
            int g = faces[f].vertexIndices[e];
            int t = faces[f].vertexIndices[(e + 1) % 3];
            int gid = cornerId(f, e);
            int tid = cornerId(f, (e + 1) % 3);

            // A candidate holds g and t at least twice in all: both of them, or one of them
            // twice. Faces holding both are found in the shorter of the two lists.
            candidates.clear();
            if (gid == tid) {
                for (int i = start[size_t(gid)]; i < start[size_t(gid) + 1]; ++i)
                    if (listed[size_t(i)] != f) candidates.push_back(listed[size_t(i)]);
            } else {
                bool gShorter = start[size_t(gid) + 1] - start[size_t(gid)] <=
                                start[size_t(tid) + 1] - start[size_t(tid)];
                int shortId = gShorter ? gid : tid, otherId = gShorter ? tid : gid;
                for (int i = start[size_t(shortId)]; i < start[size_t(shortId) + 1]; ++i) {
                    int l = listed[size_t(i)];
                    if (l != f && holds(l, otherId)) candidates.push_back(l);
                }
                for (int id : {gid, tid}) {
                    int otherOfPair = id == gid ? tid : gid;
                    auto range = std::equal_range(repeated.begin(), repeated.end(), std::pair<int, int>(id, 0),
                                                  [](const std::pair<int, int>& x, const std::pair<int, int>& y) {
                                                      return x.first < y.first;
                                                  });
                    for (auto it = range.first; it != range.second; ++it) {
                        int l = it->second;
                        if (l != f && !holds(l, otherOfPair)) candidates.push_back(l);
                    }
                }
            }

            int edge = 0;
            for (int l : candidates) {
                int k = matchingEdge(faces[l], g, t);
                if (k < 0) {
                    debugLog("Mesh::generateWingedEdgeArray - bugs");
                    k = 0;
                }
                edge = k;
            }
            if (candidates.size() == 1) {
                int other = candidates[0];
                faces[f].neighbors[e] = neighborWord(other, edge);
                faces[other].neighbors[edge] = neighborWord(f, e);
            } else if (candidates.empty()) {
                faces[f].neighbors[e] = noNeighbor;
                ++unconnected;
            } else {
                ++severalConnected;
            }
        }
    }

    if (faceCount != 0) {
        if (unconnected > 0)
            debugLog(String("Mesh::generateWingedEdgeArray - unconnected edges:(") + unconnected + ")");
        if (severalConnected > 0)
            debugLog(String("Mesh::generateWingedEdgeArray - several connected edges:(") +
                     severalConnected + ")");
    }
    wingedEdgesToCompute = false;
    debugLog(String("ShadowMeshGeneration for Mesh:[") + name + "] end");
}

void Mesh::generateShadowData()
{
    generateFaceNormals();
    generateWingedEdgeArray();
}

void Mesh::generateSkinWeights()
{
    if (!skinWeightsToCompute) return;
    int boneCount = bones.getCount();

    bindMatrix.setIdentity();
    if (skinnedNode) bindMatrix = skinnedNode->getSkinWorldMatrix();
    boneBindMatrices.clear();
    boneBindMatrices.setSize(boneCount);
    for (int j = 0; j < boneCount; ++j) boneBindMatrices[j] = bones[j]->getSkinWorldMatrix();

    int vertexCount = vertices.getCount();
    bindPositions.clear();
    bindPositions.setSize(vertexCount);
    for (int v = 0; v < vertexCount; ++v) {
        bindPositions[v] = vertices[v];
        bindPositions[v].transformCoord(bindMatrix);
    }

    // Each bone mesh's triangles in bind space; faces naming a vertex outside their list and
    // bones without a mesh contribute nothing.
    struct Triangle {
        Vector3 a, b, c;
    };
    std::vector<std::vector<Triangle>> boneTriangles(static_cast<size_t>(boneCount));
    for (int j = 0; j < boneCount; ++j) {
        Mesh* boneMesh = bones[j]->getSkinMesh();
        if (!boneMesh) continue;
        int boneVertices = boneMesh->vertices.getCount();
        for (const Face& f : boneMesh->faces) {
            if (!cornersInside(f, boneVertices)) continue;
            Triangle t{boneMesh->vertices[f.vertexIndices[0]], boneMesh->vertices[f.vertexIndices[1]],
                       boneMesh->vertices[f.vertexIndices[2]]};
            t.a.transformCoord(boneBindMatrices[j]);
            t.b.transformCoord(boneBindMatrices[j]);
            t.c.transformCoord(boneBindMatrices[j]);
            boneTriangles[size_t(j)].push_back(t);
        }
    }

    skinWeights.clear();
    skinWeights.setSize(vertexCount);
    struct Entry {
        float weight;
        int bone;
    };
    std::vector<Entry> w(static_cast<size_t>(boneCount));
    int n = std::min(boneCount, 4);
    for (int v = 0; v < vertexCount; ++v) {
        const Vector3& p = bindPositions[v];
        for (int j = 0; j < boneCount; ++j) {
            float sum = 0;
            for (const Triangle& t : boneTriangles[size_t(j)]) {
                float d = p.distanceToTriangle(t.a, t.b, t.c);
                sum += 1.0f / (d > 1e-7f ? d : 1e-7f);
            }
            w[size_t(j)] = {sum, j};
        }
        for (int k = 0; k < boneCount; ++k) {
            for (int j = k + 1; j < boneCount; ++j) {
                if (w[size_t(j)].weight > w[size_t(k)].weight) std::swap(w[size_t(j)], w[size_t(k)]);
            }
        }
        float s = 0;
        for (int k = 0; k < n; ++k) s += w[size_t(k)].weight;
        // Bones without faces, or positions that are not numbers, give no usable distances:
        // the strongest bones then share the vertex equally.
        bool usable = s > 0 && std::isfinite(s);
        Array<SkinInfluence>& influences = skinWeights[v].influences;
        influences.setSize(n);
        for (int k = 0; k < n; ++k) {
            influences[k].weight = usable ? w[size_t(k)].weight / s : 1.0f / float(n);
            influences[k].bone = w[size_t(k)].bone;
        }
    }
    skinWeightsToCompute = false;
}

void Mesh::updateSkin()
{
    // A bone needs its bind matrix as well as its node; the lists may come from a record.
    int boneCount = std::min(bones.getCount(), boneBindMatrices.getCount());
    if (boneCount == 0) return;

    Matrix inverseBind = bindMatrix;
    inverseBind.invert();
    std::vector<Matrix> skin(static_cast<size_t>(boneCount));
    for (int j = 0; j < boneCount; ++j) {
        Matrix s = boneBindMatrices[j];
        s.invert();
        s.multiply(bones[j]->getSkinWorldMatrix());
        s.multiply(inverseBind);
        skin[size_t(j)] = s;
    }

    int count = std::min({vertices.getCount(), skinWeights.getCount(), bindPositions.getCount()});
    for (int v = 0; v < count; ++v) {
        Vector3 sum;
        for (const SkinInfluence& influence : skinWeights[v].influences) {
            if (!inside(influence.bone, boneCount)) continue;
            Vector3 p = bindPositions[v];
            p.transformCoord(skin[size_t(influence.bone)]);
            sum += p * influence.weight;
        }
        vertices[v] = sum;
    }
    positionsChanged();
}

void Mesh::setVerticesFromInterpolator(PointSource& interpolator)
{
    int points = interpolator.getPointCount();
    int count = std::min(vertices.getCount(), std::max(points, 0));
    if (count < vertices.getCount() && !shortInterpolatorLogged) {
        debugLog(String("Mesh::setVerticesFromInterpolator - fewer points than vertices:") +
                 points + "/" + vertices.getCount() + " in mesh " + name);
        shortInterpolatorLogged = true;
    }
    for (int i = 0; i < count; ++i) vertices[i] = interpolator.getPoint(i);
    positionsChanged();
}

void Mesh::positionsChanged()
{
    faceNormalsDirty = true;
    updateMeshDisplay(false, false, false, true);
}
