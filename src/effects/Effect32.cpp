/*
 * Shows a wandering sphere breaking through the walls of a turning cube by means of clip planes,
 * depth-only caps and draw order. init builds three static meshes; advanceTime turns the summed
 * time into a sphere placement in the box's frame and a box rotation, and render reads those two
 * matrices. Walls are compared in the box's frame, where they are axis-aligned, and the rotation
 * is applied last, to clip planes and meshes alike. Order matters: sphere and core go first
 * without depth, then the caps leave depth in the crossed walls, then the box is tested against
 * it.
 */
#include "effects/Effect32.h"

#include <utility>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"

namespace {

constexpr float pi = 3.1415927f;
constexpr float twoPi = 6.2831855f;
constexpr float halfPi = 1.5707964f;
// Largest offset of the sphere centre along each axis. It equals the box's half size, so the
// centre stays between the walls; render counts on this when it cuts at one wall per axis.
constexpr float wander = 50.0f;
// Bits 0 to 2 switch on clip planes 0 to 2, one for each axis.
constexpr int sphereCutBits = 7;
// Bits 0 to 3 switch on clip planes 0 to 3, a pair for each of the two axes along a cap's disc.
constexpr int capClipBits = 15;

Matrix rotation(void (Matrix::*axis)(float), float angle)
{
    Matrix m;
    (m.*axis)(angle);
    return m;
}

// Writes just the diagonal and relies on a new Matrix being the identity elsewhere.
Matrix scaling(float x, float y, float z)
{
    Matrix m;
    m.m11 = x;
    m.m22 = y;
    m.m33 = z;
    return m;
}

float component(const Vector3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

Vector3 unitAxis(int axis) { return Vector3(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f); }

// One material without two-sided drawing and one white colour.
Ref<Mesh> newCulledMesh()
{
    Ref<Mesh> mesh = new Mesh;
    mesh->setNumberOfMaterials(1);
    mesh->getMaterial(0)->twoSided = false;
    mesh->addColors(1, false);
    mesh->getColor(0)->set(1, 1, 1, 1);
    return mesh;
}

} // namespace

Effect32::Effect32(Renderer* renderer) : Effect(renderer) {}

Effect32::~Effect32() = default;

void Effect32::init()
{
    time = 0;
    sphereSlices = 40;
    sphereStacks = 40;
    sphereRadius = 50.0f;
    halfX = halfY = halfZ = 50.0f;
    capSides = 40;
    capHalfHeight = 1.0f;
    // Until the first advanceTime the sphere sits in the middle of an unturned box; a first step
    // close to time 0 puts it near z = 50, because that axis follows a cosine.
    spherePlacement.setIdentity();
    boxRotation.setIdentity();
    cubeMap = rmTexture.getCubeTexture("sv1_spheres");

    // The sphere: rings from pole to pole, the first and last slice on the same seam.
    sphere = newCulledMesh();
    {
        Mesh& m = *sphere;
        const int slices = sphereSlices, stacks = sphereStacks;
        m.setNumberOfVertices(slices * stacks);
        m.setNumberOfNormals(slices * stacks);
        // 40 by 40 vertices span 39 by 39 cells of two triangles, 3042 faces in all.
        m.setNumberOfFaces(2 * (slices - 1) * (stacks - 1));
        for (int i = 0; i < stacks; i++) {
            const float theta = float(i) / float(stacks - 1) * pi;
            for (int j = 0; j < slices; j++) {
                const float phi = float(j) / float(slices - 1) * twoPi;
                Vector3 p(fastSin(phi) * fastSin(theta) * sphereRadius, fastCos(theta) * sphereRadius,
                          fastCos(phi) * fastSin(theta) * sphereRadius);
                *m.getVertex(j + slices * i) = p;
                *m.getNormal(j + slices * i) = p.getNormalized();
            }
        }
        // u lies on one ring and v below it on the next. At a pole the whole ring falls on one
        // point, so one triangle of each cell there has no area.
        for (int i = 0; i < stacks - 1; i++) {
            for (int j = 0; j < slices - 1; j++) {
                const int u = j + slices * i, v = j + slices * (i + 1);
                const int f = 2 * (j + (slices - 1) * i);
                m.getFace(f)->setVertexIndices(u, u + 1, v + 1)->normalIndicesFromVertices()->setColorIndices(0, 0, 0)->setMaterial(0);
                m.getFace(f + 1)->setVertexIndices(v + 1, v, u)->normalIndicesFromVertices()->setColorIndices(0, 0, 0)->setMaterial(0);
            }
        }
        m.createMeshDisplay(renderer, false);
    }

    // The box: bit 0 of a corner's number picks +x, bit 1 -y, bit 2 +z.
    box = newCulledMesh();
    {
        Mesh& m = *box;
        m.setNumberOfVertices(8);
        // Corner 5 is binary 101: +x, no -y, +z, which gives (50, 50, 50).
        for (int k = 0; k < 8; k++)
            m.getVertex(k)->set((float(k & 1) - 0.5f) * 2 * halfX, -(float((k >> 1) & 1) - 0.5f) * 2 * halfY,
                                (float((k >> 2) & 1) - 0.5f) * 2 * halfZ);
        m.setNumberOfNormals(8);
        // One normal per side, shared by all corners of its two triangles, keeps the reflection
        // from being rounded across the edges.
        const float normals[6][3] = {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}};
        for (int n = 0; n < 6; n++) m.getNormal(n)->set(normals[n][0], normals[n][1], normals[n][2]);
        const int faces[12][4] = {{0, 1, 3, 0}, {3, 2, 0, 0}, {1, 5, 7, 1}, {7, 3, 1, 1}, {4, 5, 1, 2}, {1, 0, 4, 2},
                                  {2, 3, 7, 3}, {7, 6, 2, 3}, {6, 7, 5, 4}, {5, 4, 6, 4}, {6, 4, 0, 5}, {0, 2, 6, 5}};
        m.setNumberOfFaces(12);
        for (int f = 0; f < 12; f++) {
            const int* d = faces[f];
            m.getFace(f)->setVertexIndices(d[0], d[1], d[2])->setNormalIndices(d[3], d[3], d[3])->setColorIndices(0, 0, 0)->setMaterial(0);
        }
        m.createMeshDisplay(renderer, false);
    }

    // The cap: a closed cylinder of radius 1 from y = -1 to 1 that only writes depth; its
    // material clears stage 0.
    cap = new Mesh;
    {
        Mesh& m = *cap;
        m.setNumberOfMaterials(1);
        m.getMaterial(0)->twoSided = true;
        m.getMaterial(0)->clearTextureWhenUntextured = true;
        m.addColors(1, false);
        m.getColor(0)->set(0.2f, 0.2f, 0.2f, 1.0f);
        const int sides = capSides;
        m.setNumberOfVertices(2 * sides + 2);
        m.getVertex(0)->set(0, -capHalfHeight, 0);
        m.getVertex(1)->set(0, capHalfHeight, 0);
        // Each side owns a bottom vertex at 2 * s + 2 and a top one at 2 * s + 3, after the two
        // disc centres 0 and 1.
        for (int s = 0; s < sides; s++) {
            const float phi = float(s) / float(sides) * twoPi;
            m.getVertex(2 * s + 2)->set(fastSin(phi), -capHalfHeight, fastCos(phi));
            m.getVertex(2 * s + 3)->set(fastSin(phi), capHalfHeight, fastCos(phi));
        }
        m.setNumberOfFaces(4 * sides);
        for (int s = 0; s < sides; s++) {
            // There is no doubled seam here: side 39 joins up with side 0. The four triangles are
            // a top wedge, a bottom wedge and two for the cylinder wall.
            const int n = (s + 1) % sides;
            const int corners[4][3] = {{2 * s + 3, 2 * n + 3, 1},
                                       {2 * n + 2, 2 * s + 2, 0},
                                       {2 * n + 3, 2 * s + 3, 2 * s + 2},
                                       {2 * s + 2, 2 * n + 2, 2 * n + 3}};
            for (int k = 0; k < 4; k++)
                m.getFace(4 * s + k)
                    ->setVertexIndices(corners[k][0], corners[k][1], corners[k][2])
                    ->normalIndicesFromVertices()
                    ->setColorIndices(0, 0, 0)
                    ->setMaterial(0);
        }
        m.createMeshDisplay(renderer, false);
    }
}

void Effect32::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    const float t = float(time);
    // Both poses are computed from the total time, not added up step by step, so they do not
    // depend on the frame rate.
    spherePlacement.setTranslation(wander * fastSin(t * 1.83f), wander * fastSin(t * 2.982f), wander * fastCos(t * 4.056f));
    boxRotation = rotation(&Matrix::setRotationX, t * 0.75f) * rotation(&Matrix::setRotationY, t * 0.62f) *
                  rotation(&Matrix::setRotationZ, t * 0.57f);
}

Vector4 Effect32::wallPlane(int axis, float value) const
{
    // Two steps along the other axes in the order whose cross product points into the box.
    Vector3 p1 = unitAxis(axis) * value;
    Vector3 first = unitAxis((axis + 1) % 3), second = unitAxis((axis + 2) % 3);
    // For axis 0 the steps are y and z, whose cross product +x points inwards from the wall at
    // -50. At +50 the swap gives z cross y = -x, inwards again.
    if (value > 0) std::swap(first, second);
    Vector3 p2 = p1 + first, p3 = p1 + second;
    p1.transformCoord(boxRotation);
    p2.transformCoord(boxRotation);
    p3.transformCoord(boxRotation);
    Vector4 plane;
    plane.setPlane(p1, p2, p3);
    return plane;
}

void Effect32::render(Object* caller, int pass)
{
    if (!renderer || sphere.isEmpty() || box.isEmpty() || cap.isEmpty() || !drawsIn(pass, passNormal | passGlow)) return;
    const Vector3 c = getSphereCenter();
    const float half[3] = {halfX, halfY, halfZ};

    // The sphere, cut one unit beyond each wall on the side its centre lies.
    renderer->setRenderState(RS::clipPlaneEnable, renderer->getRenderState(RS::clipPlaneEnable) | sphereCutBits);
    // With a centre within 50 of the origin and a radius of 50, at most one wall of each pair can
    // be crossed. For c.x = 20 the sphere spans -30 to 70, so the plane at +51 is the one that
    // cuts.
    for (int axis = 0; axis < 3; axis++) {
        const float outside = half[axis] + 1;
        renderer->setClipPlane(axis, wallPlane(axis, component(c, axis) <= 0 ? -outside : outside));
    }
    renderer->setTexture(0, cubeMap.get());
    // Placement first, rotation second, because the centre is given in the box's frame and has to
    // turn with it.
    renderer->setObjectTransform(spherePlacement * boxRotation, 0);
    // The sphere leaves no depth, so the walls drawn later are held back by the caps and not by
    // the sphere's own surface.
    renderer->setRenderState(RS::zWriteEnable, 0);
    sphere->renderMeshDisplay();
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
    renderer->setRenderState(RS::clipPlaneEnable, renderer->getRenderState(RS::clipPlaneEnable) & ~sphereCutBits);

    // The glowing core: the same sphere at half the size, added.
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setDeferred(0);
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
    // Stays disabled through the core and cap draws and is enabled again after the last cap; the
    // two calls belong together.
    renderer->setRenderStateEnabled(RS::cullMode, false);
    renderer->setRenderState(RS::zWriteEnable, 0);
    // The scale stands in front of the transform, so it shrinks the mesh about its own centre and
    // leaves that centre in place: radius 50 becomes 25.
    renderer->setObjectTransform(scaling(0.5f, 0.5f, 0.5f) * renderer->getObjectTransform(0), 0);
    sphere->renderMeshDisplay();

    // The holes: caps straddling each crossed wall write depth only, clipped to the box's
    // other two extents plus one unit.
    renderer->setRenderState(RS::zWriteEnable, 1);
    // The destination factor is still one from the core, so the blend is 0 * source + 1 * picture
    // and the colours stay untouched. Blending must therefore stay on until the last cap is drawn.
    renderer->setRenderState(RS::srcBlend, BlendFactor::zero);
    for (int axis : {1, 0, 2}) {
        // Without these planes a cap could reach past the box's edge, for example to x = 75 with
        // its centre at 40 and radius 35, and its depth would hide parts of the neighbouring wall.
        renderer->setRenderState(RS::clipPlaneEnable, renderer->getRenderState(RS::clipPlaneEnable) | capClipBits);
        int plane = 0;
        for (int other = 0; other < 3; other++) {
            if (other == axis) continue;
            const float outside = half[other] + 1;
            renderer->setClipPlane(plane++, wallPlane(other, -outside));
            renderer->setClipPlane(plane++, wallPlane(other, outside));
        }
        for (float side : {-1.0f, 1.0f}) {
            const float wall = side * half[axis];
            // Distance from centre to wall in sphere radii; from 1 on the wall is not crossed. For
            // c.x = 25 the wall at 50 gives q = 0.5 and r = 50 * cos(pi / 4), about 35.4, while
            // the wall at -50 gives 1.5 and is skipped.
            const float q = absFloat(wall - component(c, axis)) / sphereRadius;
            if (q >= 1.0f) continue;
            const float r = sphereRadius * fastCos(q * halfPi);
            Matrix place;
            if (axis == 1) {
                place = Matrix(Vector3(c.x, wall, c.z));
            } else if (axis == 0) {
                // The cap's axis is y, so a quarter turn about z lays it along x; the branch below
                // does the same for z. The direction of the turn does not matter, as the cap is
                // symmetric.
                place = rotation(&Matrix::setRotationZ, halfPi) * Matrix(Vector3(wall, c.y, c.z));
            } else {
                place = rotation(&Matrix::setRotationX, halfPi) * Matrix(Vector3(c.x, c.y, wall));
            }
            // Only x and z take the radius. The thickness stays, so the cap reaches one unit to
            // either side of the wall and its outer disc lies in front of it.
            renderer->setObjectTransform(scaling(r, 1, r) * place * boxRotation, 0);
            cap->renderMeshDisplay();
        }
    }
    renderer->setRenderState(RS::clipPlaneEnable, renderer->getRenderState(RS::clipPlaneEnable) & ~capClipBits);
    renderer->setRenderStateEnabled(RS::cullMode, true);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);

    // The box; where a cap left a nearer depth the wall fails the depth test.
    renderer->setObjectTransform(boxRotation, 0);
    // The cap's material clears stage 0, so the cube map has to be bound again.
    renderer->setTexture(0, cubeMap.get());
    box->renderMeshDisplay();
}
