/*
 * Rebuilds a random branching shape on the CPU and draws it with additive blending. render calls
 * growTree, which empties the mesh and starts the branches; growBranch walks a pen from segment to
 * segment, calls addSegment for each tube piece and calls itself for side branches. The mesh is
 * the shared state: pieces are appended to it, and rings are known by their absolute vertex index.
 * init must have created the mesh with its material and colour, which the faces refer to by index
 * 0.
 */
#include "effects/Effect18.h"

#include <vector>

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "render/Mesh.h"
#include "render/Renderer.h"

namespace {

constexpr float twoPi = 6.2831855f;

// Turns about the fixed X, Y and Z axes in that order; another order would give another direction.
// The length is kept, so a unit vector stays one.
Vector3 turned(Vector3 v, float ax, float ay, float az)
{
    Matrix rotation;
    rotation.setRotationX(ax);
    v.transformNormal(rotation);
    rotation.setRotationY(ay);
    v.transformNormal(rotation);
    rotation.setRotationZ(az);
    v.transformNormal(rotation);
    return v;
}

// An angle in [-largest, largest].
float randomTurn(float largest) { return (2 * randomFloat() - 1) * largest; }

} // namespace

Effect18::Effect18(Renderer* renderer) : Effect(renderer) {}

Effect18::~Effect18() = default;

void Effect18::init()
{
    time = 0;
    mesh = new Mesh;
    mesh->setNumberOfMaterials(1);
    Material* material = mesh->getMaterial(0);
    material->twoSided = true;
    material->clearTextureWhenUntextured = true;
    mesh->addColors(1, false);
    // Dark on purpose of the additive blend: with depth writes off, overlapping faces sum up, so a
    // pixel covered by a tube's front and back gains 0.2 in green and blue.
    mesh->getColor(0)->set(0, 0.1f, 0.1f, 1);
}

void Effect18::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}

void Effect18::render(Object* caller, int pass)
{
    if (!renderer || mesh.isEmpty() || !drawsIn(pass, passNormal | passGlow)) return;
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setRenderState(RS::blendOp, BlendOperation::add);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);

    growTree();
    renderer->setObjectTransform(transform, 0);
    // The number of side branches differs from tree to tree, and with it the vertex and face
    // counts, so the display is created again instead of updated.
    mesh->createMeshDisplay(renderer, false);
    mesh->renderMeshDisplay();

    renderer->setRenderState(RS::blendOp, BlendOperation::add);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}

void Effect18::growTree()
{
    if (mesh.isEmpty()) return;
    mesh->vertices.clear();
    mesh->normals.clear();
    mesh->faces.clear();
    mesh->resetAppendBases();
    for (int b = 0; b < 10; b++) {
        // Separate statements fix the order of the random draws, which C++ leaves open for
        // function arguments. The vector's length does not matter, as growBranch normalizes it.
        float r1 = randomFloat();
        float r2 = randomFloat();
        float r3 = randomFloat();
        growBranch(Vector3(0, 0, 0), Vector3(r3 - 0.5f, r2 - 0.5f, r1 - 0.5f), startScale, 1.0f);
    }
}

// Each segment is turned away from the branch's own direction, not from the previous segment, so
// the branch jitters without drifting off. The segments of a first-level branch get the radii 2,
// 1.6, 1.2, 0.8 and 0.4; a side branch leaving the second one starts with scale 1.6 and factor
// 0.5, hence radius 0.8.
void Effect18::growBranch(const Vector3& start, Vector3 direction, float scale, float factor)
{
    if (scale < 0.2f) return;
    direction.normalize();
    Vector3 pen = start;
    int ring = -1;
    for (int i = 0; i < segmentsPerBranch; i++) {
        float length = randomFloat() * segmentLength * factor;
        float ax = randomTurn(segmentTurnX);
        float ay = randomTurn(segmentTurnY);
        float az = randomTurn(segmentTurnZ);
        Vector3 step = turned(direction, ax, ay, az) * length;
        Vector3 end = pen + step;
        float radius = (1 - float(i) / float(segmentsPerBranch)) * scale * factor;
        ring = addSegment(pen, end, radius, ring);

        int sideBranches = 0;
        // The factor test ends the recursion after one level, because side branches run with
        // factor 0.5. randomInt(7) comes first and is therefore drawn for side branches too;
        // swapping the tests would change the random sequence.
        if (randomInt(7) == 0 && factor >= 0.9f) sideBranches = randomInt(4);
        step.normalize();
        for (int s = 0; s < sideBranches; s++) {
            float bx = randomTurn(branchTurnX);
            float by = randomTurn(branchTurnY);
            float bz = randomTurn(branchTurnZ);
            growBranch(end, turned(step, bx, by, bz), radius, factor * 0.5f);
        }
        pen = end;
    }
}

int Effect18::addSegment(const Vector3& a, const Vector3& b, float radius, int previousRing)
{
    const int n = sides;
    Matrix frame;
    frame.setLookAtInverse(a, b, Vector3(0, 1, 0));
    // The frame is used to turn the ring offsets across the segment; put adds the ring's centre
    // itself.
    frame.setTranslation(0, 0, 0);
    std::vector<Vector3> ring(n);
    std::vector<Vector3> outward(n);
    for (int j = 0; j < n; j++) {
        float angle = twoPi * float(j) / float(n);
        ring[j] = Vector3(fastSin(angle) * radius, fastCos(angle) * radius, 0);
        ring[j].transformNormal(frame);
        outward[j] = ring[j].getNormalized();
    }

    // Taken before anything is appended, so it is the index of the first new vertex.
    const int first = mesh->getNumVertices();
    auto put = [&](int vertex, const Vector3& centre, int j) {
        *mesh->getVertex(vertex) = centre + ring[j];
        *mesh->getNormal(vertex) = outward[j];
    };
    // Vertex and normal share one index, so vertices and normals must be appended in equal
    // numbers.
    auto face = [&](int v0, int v1, int v2) {
        mesh->addFaces(1, false);
        mesh->getFace(mesh->getNumFaces() - 1)
            ->setVertexIndices(v0, v1, v2)
            ->setNormalIndices(v0, v1, v2)
            ->setColorIndices(0, 0, 0)
            ->setMaterial(0);
    };

    if (previousRing < 0) {
        mesh->addVertices(2 * n, false);
        mesh->addNormals(2 * n, false);
        for (int j = 0; j < n; j++) {
            put(first + j, a, j);
            put(first + n + j, b, j);
        }
        for (int j = 0; j < n; j++) {
            int q = (j + 1) % n;
            face(first + j, first + n + j, first + n + q);
            face(first + n + q, first + q, first + j);
        }
        return first + n;
    }

    // The branch's previous end ring moves to this segment's start, so that the joint takes
    // this segment's orientation and radius. It is addressed by its own index because side
    // branches grown from the previous segment lie between the two rings in the mesh.
    mesh->addVertices(n, false);
    mesh->addNormals(n, false);
    for (int j = 0; j < n; j++) {
        put(first + j, b, j);
        // Moving the old ring makes the previous segment taper: it was built with radius 2 at both
        // ends and now narrows from 2 to 1.6. The last segment of a branch has no successor and
        // keeps one radius.
        put(previousRing + j, a, j);
    }
    for (int j = 0; j < n; j++) {
        int q = (j + 1) % n;
        face(previousRing + j, first + j, first + q);
        face(first + q, previousRing + q, previousRing + j);
    }
    return first;
}
