/*
 * Builds forty wavy tubes as static meshes and moves them by their transforms alone. Each tube
 * takes its four parameter groups, then build samples curvePoint ring by ring, joins the rings
 * with triangles and makes the display. When drawing, the effect binds the cube map once and hands
 * its one clock to the tubes, which derive spin and scroll from that time.
 */
#include "effects/Effect33.h"

#include "bases/PartSTDFunctions.h"
#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"

namespace {

constexpr float twoPi = 6.2831855f;
constexpr float scrollSpeed = 250.0f;
constexpr int tubeCount = 40;

} // namespace

SpiralTube::SpiralTube() = default;

SpiralTube::~SpiralTube() = default;

void SpiralTube::setShape(float newRadius, int newRings, int newSides, float newLength, float newAmplitude)
{
    radius = newRadius;
    rings = newRings;
    sides = newSides;
    length = newLength;
    amplitude = newAmplitude;
    shapeSet = true;
}

void SpiralTube::setXWave(float na1, float na2, float nb1, float nb2)
{
    a1 = na1;
    a2 = na2;
    b1 = nb1;
    b2 = nb2;
    xWaveSet = true;
}

void SpiralTube::setZWave(float nc1, float nc2, float nd1, float nd2)
{
    c1 = nc1;
    c2 = nc2;
    d1 = nd1;
    d2 = nd2;
    zWaveSet = true;
}

void SpiralTube::setSpin(float rate)
{
    spinRate = rate;
    spinSet = true;
}

// Each swing is the mean of two sines times the amplitude, so x and z stay within plus or minus
// amplitude; the inner sine shifts the phase and makes the swing uneven. The transform is still
// the identity when init builds a tube; building again after a render would bake that moment's
// spin and scroll into the vertices.
Vector3 SpiralTube::curvePoint(float t) const
{
    const float s = t + 1;
    Vector3 point((fastSin(s * a1 + fastSin(s * b1)) + fastSin(s * a2 + fastSin(s * b2))) * amplitude * 0.5f, t * length,
                  (fastCos(s * c1 + fastSin(s * d1)) + fastCos(s * c2 + fastSin(s * d2))) * amplitude * 0.5f);
    point.transformCoord(transform);
    return point;
}

void SpiralTube::build(Renderer* newRenderer)
{
    if (!shapeSet || !xWaveSet || !zWaveSet || !spinSet) fatalError("some params haven't been set");
    renderer = newRenderer;

    mesh = new Mesh;
    Mesh& m = *mesh;
    m.setNumberOfMaterials(1);
    m.getMaterial(0)->twoSided = false;
    m.addColors(1, false);
    m.getColor(0)->set(1, 1, 1, 1);
    m.setNumberOfFaces(rings * sides * 2);
    // One more ring than segments: 200 rings of 8 sides take 201 * 8 = 1608 vertices and 3200
    // faces.
    m.setNumberOfVertices((rings + 1) * sides);
    m.setNumberOfNormals((rings + 1) * sides);

    // Sides wrap around each ring; the rings do not wrap, the tube is open along its length.
    auto vertex = [&](int ring, int side) { return ring * sides + side % sides; };
    for (int j = 0; j < rings; j++) {
        for (int k = 0; k < sides; k++) {
            const int f = 2 * (j * sides + k);
            const int a = vertex(j, k), b = vertex(j, k + 1), c = vertex(j + 1, k + 1), d = vertex(j + 1, k);
            // Normals use the vertex indices, so neighbouring faces share them and the shading
            // runs smoothly around the tube.
            m.getFace(f)->setVertexIndices(a, b, c)->setNormalIndices(a, b, c)->setColorIndices(0, 0, 0)->setMaterial(0);
            m.getFace(f + 1)->setVertexIndices(c, d, a)->setNormalIndices(c, d, a)->setColorIndices(0, 0, 0)->setMaterial(0);
        }
    }
    for (int i = 0; i <= rings; i++) {
        // Dividing by rings + 1 ends the tube short of t = 1: with 200 rings and length 20000 the
        // last ring lies at about y = 19900.5.
        const Vector3 centre = curvePoint(float(i) / (float(rings) + 1.0f));
        // The end rings collapse onto the curve and close the tube with a cone.
        const float f = (i == 0 || i == rings) ? 0.0f : 1.0f;
        for (int k = 0; k < sides; k++) {
            const float angle = float(k) / float(sides) * twoPi;
            m.getVertex(i * sides + k)
                ->set(centre.x + fastSin(angle) * radius * f, centre.y, centre.z + fastCos(angle) * radius * f);
        }
    }
    // Needs the faces and the final positions, and has to come before the display is made.
    m.generateSmoothNormals();
    m.createMeshDisplay(renderer, false);
}

void SpiralTube::render(float seconds)
{
    // Set before the mesh check, so getTransform follows the time even when nothing is drawn.
    transform.setRotationY(seconds * spinRate);
    // A tube built without its shape has no length to scroll through.
    const float drop = length > 0 ? positiveMod(seconds * scrollSpeed, length) : 0.0f;
    // A length of 20000 wraps every 80 seconds: after 100 seconds the drop is 25000 - 20000 =
    // 5000.
    transform.setTranslation(0, -drop, 0);
    if (mesh.isEmpty() || !renderer) return;
    renderer->setObjectTransform(transform, 0);
    mesh->renderMeshDisplay();
}

Effect33::Effect33(Renderer* renderer) : Effect(renderer) {}

Effect33::~Effect33() = default;

void Effect33::init()
{
    time = 0;
    cubeMap = rmTexture.getCubeTexture("spirals_cube");
    sphereMap = rmTexture.getSphereMapTexture("spirals_envi");
    tubes.clear();
    for (int i = 0; i < tubeCount; i++) {
        const float f = float(i);
        Ref<SpiralTube> tube = new SpiralTube;
        // The amplitude falls from 1200 for tube 0 to 225 for tube 39, nesting the tubes around
        // the y axis.
        tube->setShape(30.0f, 200, 8, 20000.0f, 1200.0f - 25.0f * f);
        tube->setXWave(15.079646f + 0.1f * f, 23.876104f + 0.1f * f, 31.415928f + 0.1f * f, 33.929203f + 0.1f * f);
        tube->setZWave(18.849556f + 0.1f * f, 22.619467f + 0.1f * f, 21.362831f + 0.1f * f, 35.185837f + 0.1f * f);
        // Runs from 1/3 radian per second for tube 0 to (13 + 1) / 3, about 4.67, for tube 39.
        tube->setSpin((f * 0.33333334f + 1) * 0.33333334f);
        tube->build(renderer);
        *tubes.append() = tube;
    }
}

SpiralTube* Effect33::getTube(int index) const
{
    if (index < 0 || index >= tubes.getCount()) return nullptr;
    return tubes[index].get();
}

void Effect33::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}

void Effect33::render(Object* caller, int pass)
{
    if (!renderer || !enabled) return;
    // The normal and glow passes must match exactly, while the screen filter is tested as a bit
    // and may be combined with others.
    if (pass != passNormal && pass != passGlow && (pass & passScreenFilter) == 0) return;
    renderer->setTexture(0, cubeMap.get());
    for (const Ref<SpiralTube>& tube : tubes) tube->render(float(time));
    renderer->setTexture(0, sphereMap.get());
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setDeferred(0);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
