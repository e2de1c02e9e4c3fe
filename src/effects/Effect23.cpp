/*
 * Walks a curved path to set rings of spikes around it, then walks it again to carry the viewer
 * through them. Both walks go through pathStep, which keeps its turning state in the shared angles
 * array, so the array must be zero when either begins. advanceTime moves the viewer's frame, and
 * render draws the tunnel through that frame's inverse. buildWall reads the finished spike
 * vertices and so has to follow buildSpikes.
 */
#include "effects/Effect23.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "render/Mesh.h"
#include "render/RenderLight.h"
#include "render/Renderer.h"

namespace {

constexpr float twoPi = 6.2831855f;

} // namespace

Effect23::Effect23(Renderer* renderer) : Effect(renderer) {}

Effect23::~Effect23() = default;

void Effect23::init()
{
    time = 0;
    pathTime = 0;
    viewerFrame.setIdentity();
    ringCount = 100;
    sides = 15;
    radius = 450;
    stepsPerRing = 200;
    pointsPerEdge = 5;
    levels = 3;
    spikeLength = 350;

    light = new PointRenderLight(renderer);
    light->setDiffuse(Color(1, 1, 1, 1));
    light->setAttenuation(0, 0.005f, 0);
    light->setIntensity(4);
    light->setEnabled(false);

    angles[0] = angles[1] = angles[2] = 0;
    buildSpikes();
    buildWall();
    // The building walk leaves the angles of the tunnel's far end; without this reset the flight
    // would bend away from the rings.
    angles[0] = angles[1] = angles[2] = 0;
}

// The position adds up in the caller's frame but the angles in the object, so two walks must not
// be interleaved.
void Effect23::pathStep(float t, Matrix& frame)
{
    float a = 0.0004f * (fastSin(fastSin(0.22f * t) + 0.25f * t) + fastSin(fastSin(0.23f * t) + 0.17f * t));
    float b = 0.0004f * (fastSin(fastSin(0.25f * t) + 0.29f * t) + fastSin(fastSin(0.31f * t) + 0.27f * t));
    float c = 0.0004f * fastSin(fastSin(0.52f * t) + 0.34f * t);
    angles[0] += a;
    angles[1] += b;
    angles[2] += c;

    Matrix rx, ry, rz;
    rx.setRotationX(angles[0]);
    ry.setRotationY(angles[1]);
    rz.setRotationZ(angles[2]);
    Matrix turn = rz * ry * rx;

    // At 2 units a step, the 200 steps of a ring cover 400 units of path.
    Vector3 step(0, 0, 2);
    step.transformNormal(turn);
    frame.setTranslation(frame.getTranslation() + step);
    frame.setRotationPart(turn);

    // The building walk stays clear of this restart: its last step has t of about 19.999, below
    // the length of 20.
    if (t > flightLength()) {
        time = 0;
        pathTime = 0;
        angles[0] = angles[1] = angles[2] = 0;
        frame.setIdentity();
    }
}

void Effect23::buildSpikes()
{
    spikeMesh = new Mesh;
    Mesh& mesh = *spikeMesh;
    mesh.setNumberOfMaterials(1);
    Material* material = mesh.getMaterial(0);
    *material->textureNames.append() = "!senvi-spikes";
    material->lit = true;
    material->diffuse = Color(1, 1, 1, 1);
    material->ambient = Color(1, 1, 1, 1);
    material->specular = Color(0, 0, 0, 1);
    material->emissive = Color(0, 0, 0, 1);
    material->power = 20;
    material->twoSided = false;
    material->blendOp = 0;
    mesh.addColors(1, false);
    mesh.getColor(0)->set(1, 1, 1, 1);

    const int points = 4 * pointsPerEdge;
    const int spikeCount = ringCount * sides;
    // With 20 points on each of 3 levels, the 1500 spikes take 90000 vertices; the two bands
    // between levels take 120000 triangles.
    mesh.setNumberOfVertices(spikeCount * levels * points);
    mesh.setNumberOfNormals(spikeCount * levels * points);
    for (Vector3& n : mesh.normals) n.set(0, 1, 0);
    mesh.setNumberOfFaces(spikeCount * (levels - 1) * points * 2);

    // Corner k of the tube's cross-section, at z = 0. k = sides comes round to corner 0, so the
    // last panel closes the ring.
    auto corner = [&](int k) {
        float alpha = float(k) / float(sides) * twoPi;
        return Vector3(radius * fastSin(alpha), radius * fastCos(alpha), 0);
    };

    Matrix g;
    double s = 0;
    for (int o = 0; o < ringCount; o++) {
        // g runs on from ring to ring, so the far end of one is the near end of the next and the
        // panels join without a gap.
        Matrix g0 = g;
        for (int step = 0; step < stepsPerRing; step++) {
            pathStep(float(s), g);
            // Grows by the same additions as pathTime, so the first flight passes pathStep the
            // same times as this walk.
            s += 0.001;
        }
        const Matrix& g1 = g;
        for (int u = 0; u < sides; u++) {
            // One panel of the tube, the base of one spike: p0 and p1 lie on the near end of the
            // ring, p2 and p3 on the far end.
            Vector3 p0 = corner(u), p1 = corner(u + 1), p2 = corner(u + 1), p3 = corner(u);
            p0.transformCoord(g0);
            p1.transformCoord(g0);
            p2.transformCoord(g1);
            p3.transformCoord(g1);
            // The direction from the middle of the panel to the axis; averaging it over both ends
            // of the ring follows the bend of the path.
            float mu = (float(u) + 0.5f) / float(sides) * twoPi;
            Vector3 n(-fastSin(mu), -fastCos(mu), 0);
            Vector3 n0 = n, n1 = n;
            n0.transformNormal(g0);
            n1.transformNormal(g1);
            Vector3 inward = (n0 + n1) * 0.5f;
            float lengthFactor = 1.1f * randomFloat() + 0.1f;

            for (int v = 0; v < levels; v++) {
                // Dividing by levels puts the tip, v = 2, at two thirds of the full length. For
                // random values from 0 to 1 it stands 23 to 280 units above the panel, short of
                // the axis.
                float h = float(v) / float(levels) * lengthFactor;
                // Runs 1, 0.5, 0: the last level shrinks to the panel's centre, so its 20 vertices
                // coincide in the tip.
                float taper = 1.0f - float(v) / float(levels - 1);
                for (int i = 0; i < points; i++) {
                    // Walks round the unit square, five points to an edge: i = 7 is edge 1, 0.4
                    // along, the point (1, 0.4).
                    int e = i / pointsPerEdge;
                    float along = float(i % pointsPerEdge) / float(pointsPerEdge);
                    float x = 0, y = 0;
                    switch (e) {
                    case 0: x = along; y = 0; break;
                    case 1: x = 1; y = along; break;
                    case 2: x = 1 - along; y = 1; break;
                    default: x = 0; y = 1 - along; break;
                    }
                    float phi = float(i) / float(points) * twoPi - 0.7853982f;
                    float cx = (fastCos(phi) + 1) * 0.5f;
                    float cy = (fastSin(phi) + 1) * 0.5f;
                    // Level v moves v thirds of the way from the square to a circle, then shrinks
                    // about the centre (0.5, 0.5). The circle point runs a quarter turn ahead,
                    // which also twists the spike. For i = 0, v = 1 the square point (0, 0) and
                    // circle point (0.854, 0.146) give xs = 0.392 and ys = 0.274.
                    float xs = taper * (x + float(v) * (cx - x) / 3 - 0.5f) + 0.5f;
                    float ys = taper * (y + float(v) * (cy - y) / 3 - 0.5f) + 0.5f;
                    // xs runs across the panel and ys along the path from the near end to the far
                    // one; the inward term then lifts the point off the tube.
                    Vector3 lower = p0 + (p1 - p0) * xs;
                    Vector3 upper = p3 + (p2 - p3) * xs;
                    *mesh.getVertex(i + points * (v + levels * (u + sides * o))) =
                        lower + (upper - lower) * ys + inward * (h * spikeLength);
                }
            }
        }
    }

    for (int spike = 0; spike < spikeCount; spike++) {
        for (int v = 0; v + 1 < levels; v++) {
            int a = points * (v + levels * spike);
            int b = a + points;
            int block = (spike * (levels - 1) + v) * points * 2;
            for (int j = 1; j <= points; j++) {
                // The last side wraps to point 0: j = 20 joins point 19 with point 0 and closes
                // the spike's skin.
                int jn = j % points;
                mesh.getFace(block + 2 * (j - 1))
                    ->setVertexIndices(a + j - 1, a + jn, b + jn)
                    ->normalIndicesFromVertices()
                    ->setColorIndices(0, 0, 0)
                    ->setMaterial(0);
                mesh.getFace(block + 2 * (j - 1) + 1)
                    ->setVertexIndices(b + jn, b + j - 1, a + j - 1)
                    ->normalIndicesFromVertices()
                    ->setColorIndices(0, 0, 0)
                    ->setMaterial(0);
            }
        }
    }
    mesh.generateSmoothNormals();
    mesh.createMeshDisplay(renderer, false);
}

// A sheet through the spike tips, textured additively. It is built with the tunnel (its display
// loads its texture) but the flight does not draw it.
void Effect23::buildWall()
{
    wallMesh = new Mesh;
    Mesh& mesh = *wallMesh;
    mesh.setNumberOfMaterials(1);
    Material* material = mesh.getMaterial(0);
    *material->textureNames.append() = "spiketunnel_envi";
    material->lit = false;
    material->twoSided = true;
    material->srcBlend = 1;
    material->destBlend = 1;
    material->blendOp = 1;
    mesh.addColors(1, false);
    mesh.getColor(0)->set(0.6f, 0.6f, 0.6f, 1);

    const int points = 4 * pointsPerEdge;
    // The tip level's vertices coincide, so the first of them stands for the whole tip.
    const int tipLevel = levels - 1;
    mesh.setNumberOfVertices(sides * ringCount);
    mesh.setNumberOfNormals(sides * ringCount);
    for (int o = 0; o < ringCount; o++)
        for (int u = 0; u < sides; u++)
            *mesh.getVertex(u + sides * o) = *spikeMesh->getVertex(points * (tipLevel + levels * (u + sides * o)));

    mesh.setNumberOfTextureSets(1);
    TexFaceSet* texFaces = mesh.getTexFaceSet(0);
    TexCoordSet* coords = mesh.getTexCoordSet(0);
    // Four coordinates serve all quads, so each quad shows the whole texture once.
    coords->setCount(4, 2);
    coords->get(0)->set(0, 0, 0, 0);
    coords->get(1)->set(1, 0, 0, 0);
    coords->get(2)->set(1, 1, 0, 0);
    coords->get(3)->set(0, 1, 0, 0);
    // The sheet closes around the tube but is open at both ends: 99 bands of 15 quads make 2970
    // triangles.
    const int faceCount = 2 * sides * (ringCount - 1);
    mesh.setNumberOfFaces(faceCount);
    texFaces->setCount(faceCount);
    for (int o = 0; o + 1 < ringCount; o++) {
        for (int u = 0; u < sides; u++) {
            int un = (u + 1) % sides;
            int f = 2 * (u + sides * o);
            mesh.getFace(f)
                ->setVertexIndices(u + sides * o, un + sides * o, un + sides * (o + 1))
                ->normalIndicesFromVertices()
                ->setColorIndices(0, 0, 0)
                ->setMaterial(0);
            mesh.getFace(f + 1)
                ->setVertexIndices(un + sides * (o + 1), u + sides * (o + 1), u + sides * o)
                ->normalIndicesFromVertices()
                ->setColorIndices(0, 0, 0)
                ->setMaterial(0);
            texFaces->get(f)->setIndices(0, 1, 2);
            texFaces->get(f + 1)->setIndices(2, 3, 0);
        }
    }
    mesh.generateSmoothNormals();
    mesh.createMeshDisplay(renderer, false);
}

void Effect23::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    // The cast drops the fraction, which stays in the difference for the next call: 16.7 ms run 16
    // steps.
    long long steps = static_cast<long long>((time - pathTime) * 1000);
    for (long long i = 0; i < steps; i++) {
        pathStep(float(pathTime), viewerFrame);
        pathTime += 0.001;
    }
}

void Effect23::render(Object* caller, int pass)
{
    if (!renderer) return;
    renderer->disableLights();
    if (!drawsIn(pass, passNormal | passGlow) || spikeMesh.isEmpty() || light.isEmpty()) return;

    renderer->setRenderState(RS::lighting, 0);
    Matrix placement = viewerFrame;
    // The inverse brings the world into the viewer's frame, so the tunnel moves while the viewer
    // stays at the origin; the copy keeps viewerFrame intact for the next path step.
    placement.invert();
    renderer->setObjectTransform(placement, 0);
    renderer->setRenderState(RS::lighting, 1);

    // Given in the viewer's frame, straight ahead on z: 1000 units away at time 0, then between 0
    // and 2000 with a period of about 12.6 s.
    light->setPosition(Vector3(0, 0, (fastSin(0.5f * float(time)) + 1) * 1000));
    light->setEnabled(true);
    light->update();
    spikeMesh->renderMeshDisplay();

    renderer->setRenderState(RS::lighting, 0);
    renderer->setDeferred(0);
    renderer->setDeferred(1);
    light->setEnabled(false);
}
