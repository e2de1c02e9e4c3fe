/*
 * Simulates a hanging sheet as a grid of point masses joined by springs and draws it as one mesh.
 * advanceTime cuts the frame time into short steps; each step gathers the forces, integrates the
 * nodes, copies their positions into the mesh and then puts the two pinned corners back. render
 * passes the latest vertices to the display. Node n, vertex n and texture coordinate n belong
 * together throughout.
 */
#include "effects/Effect40.h"

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/Matrix.h"
#include "core/mathHelpers.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/Texture.h"

namespace {

constexpr float springConstant = 500;
constexpr float springDamping = 4;
constexpr float pushZ = -400;

} // namespace

Effect40::Effect40(Renderer* renderer) : Effect(renderer) {}

Effect40::~Effect40() = default;

void Effect40::init()
{
    time = 0;
    columns = 20;
    rows = 20;
    spacing = 25;

    cloth = new Mesh;
    Mesh& m = *cloth;
    m.setNumberOfMaterials(1);
    m.getMaterial(0)->twoSided = true;
    m.setNumberOfTextureSets(1);
    const int count = columns * rows;
    const int faceCount = (2 * columns - 2) * (rows - 1);
    TexCoordSet* coords = m.getTexCoordSet(0);
    coords->setCount(count, 2);
    TexFaceSet* texFaces = m.getTexFaceSet(0);
    texFaces->setCount(faceCount);
    m.setNumberOfFaces(faceCount);
    m.setNumberOfVertices(count);
    m.addColors(count, false);

    nodes.clear();
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < columns; j++) {
            const int n = j + i * columns;
            // Integer halves put the 20 columns at x from -250 to 225, and the rows likewise in y.
            const Vector3 p(float(j - columns / 2) * spacing, float(i - rows / 2) * spacing, 0);
            *m.getVertex(n) = p;
            m.getColor(n)->set(1, 1, 1, 1);
            coords->get(n)->set(float(j) / float(columns), float(i) / float(rows), 0, 0);
            ClothNode* node = nodes.append();
            node->position = p;
            node->force = Vector3(0, 0, 0);
            node->velocity = Vector3(0, 0, 0);
        }
    }

    for (int a = 0; a < rows - 1; a++) {
        for (int c = 0; c < columns - 1; c++) {
            const int d = c + columns * a;
            const int s = c + columns * (a + 1);
            const int f = s + 1;
            // Each row has columns - 1 squares of two triangles. Square c = 1, a = 1 gets faces 40
            // and 41 and the corners 21, 22, 42 and 41.
            const int face = 2 * (c + (columns - 1) * a);
            m.getFace(face)->setVertexIndices(d, d + 1, f)->colorIndicesFromVertices()->setMaterial(0);
            m.getFace(face + 1)->setVertexIndices(f, s, d)->colorIndicesFromVertices()->setMaterial(0);
            texFaces->get(face)->setIndices(d, d + 1, f);
            texFaces->get(face + 1)->setIndices(f, s, d);
        }
    }

    m.createMeshDisplay(renderer, true);
    texture = rmTexture.getTexture("tunnel");
}

// Adds a damped spring force along the line between two nodes, equal and opposite on both.
// Stretched from 25 to 26 units at rest, it pulls with 500 * 1 = 500 towards each other. The
// damping counts only the relative velocity along that line. The nodes must not coincide, because
// their distance is a divisor.
void Effect40::spring(int a, int b, float restLength)
{
    ClothNode& na = nodes[a];
    ClothNode& nb = nodes[b];
    const Vector3 d = na.position - nb.position;
    const float l = d.length();
    const Vector3 w = na.velocity - nb.velocity;
    const float force = -(springConstant * (l - restLength) + springDamping * w.dot(d) / l);
    const Vector3 f = d * (1 / l) * force;
    na.force += f;
    nb.force -= f;
}

void Effect40::step(float dt)
{
    const float diagonal = squareRoot(spacing * spacing * 2);
    const int count = nodes.getCount();
    for (int n = 0; n < count; n++) nodes[n].force = Vector3(0, 0, pushZ);

    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < columns; j++) {
            const int n = j + i * columns;
            // Neighbour and diagonal springs are met from both of their ends, so each acts twice
            // per step, with an effective constant of 1000. The springs across two cells, called
            // from the middle node, act once. Dropping the mirrored calls would halve the
            // stiffness.
            if (j > 0) spring(n - 1, n, spacing);
            if (i > 0) spring(n - columns, n, spacing);
            if (j < columns - 1) spring(n + 1, n, spacing);
            if (i < rows - 1) spring(n + columns, n, spacing);
            if (i > 0 && i < rows - 1) spring(n - columns, n + columns, 2 * spacing);
            if (j > 0 && j < columns - 1) spring(n - 1, n + 1, 2 * spacing);
            if (j > 0 && i > 0) spring(n - columns - 1, n, diagonal);
            if (j < columns - 1 && i > 0) spring(n - columns + 1, n, diagonal);
            if (j > 0 && i < rows - 1) spring(n + columns - 1, n, diagonal);
            if (j < columns - 1 && i < rows - 1) spring(n + columns + 1, n, diagonal);
        }
    }

    for (int n = 0; n < count; n++) {
        ClothNode& node = nodes[n];
        // The new velocity moves the position in the same step, which keeps stiff springs steadier
        // than using the old one. This loop runs after all springs, so every force comes from the
        // positions of the same moment.
        node.velocity += node.force * dt;
        node.position += node.velocity * dt;
        if (cloth.get() && n < cloth->getNumVertices()) *cloth->getVertex(n) = node.position;
    }

    // The two corners of the first row; the mesh shows their integrated positions until the
    // next step.
    const float half = float(columns) * spacing / 2;
    const float bottom = -float(rows) * spacing / 2;
    const int pins[2] = {0, columns - 1};
    const float pinX[2] = {-half, half};
    for (int k = 0; k < 2; k++) {
        if (pins[k] < 0 || pins[k] >= count) continue;
        ClothNode& node = nodes[pins[k]];
        node.position = Vector3(pinX[k], bottom, 0);
        // Without this the pull gathered by a pinned node would carry into its next step and into
        // the damping of its neighbours.
        node.velocity = Vector3(0, 0, 0);
        node.force = Vector3(0, 0, 0);
    }
}

void Effect40::advanceTime(double seconds)
{
    if (!enabled) return;
    // After a stall of more than a second the cloth simulates one second only.
    const double simulated = seconds > maximumSimulated ? maximumSimulated : seconds;
    int steps = 1;
    // Rounding up keeps each part within the limit: 0.02 seconds is 2.4 maximum steps, so three
    // steps of about 0.0067 are run.
    if (simulated > maximumStep) steps = int(std::ceil(simulated / maximumStep));
    const double part = simulated / double(steps);
    for (int s = 0; s < steps; s++) step(float(part));
    time += seconds;
}

void Effect40::render(Object* caller, int pass)
{
    (void)caller;
    if (!renderer || cloth.isEmpty() || !drawsIn(pass, passNormal)) return;
    renderer->setObjectTransform(Matrix(), 0);
    cloth->updateMeshDisplay(false, false, false, true);
    renderer->setTexture(0, texture.get());
    cloth->renderMeshDisplay();
}
