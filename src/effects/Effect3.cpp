/*
 * Bends a closed tube along a looping curve and draws it tumbling, with a shape that changes with
 * the clock. init builds the fixed topology and texture coordinates once; after that only
 * positions and normals move. advanceTime turns the clock into the transform, the three weights
 * and the pulse, and rebuildTube reads the weights and pulse to place the rings along curvePoint.
 * render rebuilds the tube in the normal and mirror passes only, so the filter and glow passes
 * show the shape last built under the current transform.
 */
#include "effects/Effect3.h"

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "io/Image.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/SphereMapTexture.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "render/TextureFormat.h"

namespace {

constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;
constexpr int cubeEdge = 256;

Matrix rotation(void (Matrix::*axis)(float), float angle)
{
    Matrix m;
    (m.*axis)(angle);
    return m;
}

} // namespace

Effect3::Effect3(Renderer* renderer) : Effect(renderer) {}

Effect3::~Effect3() = default;

void Effect3::init()
{
    time = 0;
    transform.setIdentity();
    repeatAlong = 20;
    repeatAround = 2;
    rings = 100;
    sides = 10;
    radiusA = 60;
    radiusB = 60;
    baseRadius = 150;
    heightFrequency = 2;
    heightAmplitude = 288;
    radiusFrequency = 3;
    radiusAmplitude = 312;
    ringWaveFrequency = 14;
    pulseAmplitude = 50;
    sideWaveFrequency = 4;
    sideWaveAmplitude = 10;
    w1 = w2 = w3 = 1;
    pulse = 0;

    tube = new Mesh;
    Mesh& m = *tube;
    m.setNumberOfMaterials(1);
    m.getMaterial(0)->lit = true;
    m.setNumberOfTextureSets(1);
    m.setNumberOfFaces(rings * sides * 2);
    m.setNumberOfVertices(rings * sides);
    m.setNumberOfNormals(rings * sides);
    m.addColors(1, false);
    m.getColor(0)->set(1, 1, 1, 1);

    // The last ring joins ring 0, so the tube is closed; the coordinate grid has a row and a
    // column more than the vertices, so the texture does not jump back at the seams.
    auto vertex = [&](int ring, int side) { return (ring % rings) * sides + side % sides; };
    const int perRing = sides + 1;
    TexFaceSet* texFaces = m.getTexFaceSet(0);
    texFaces->setCount(rings * sides * 2);
    for (int j = 0; j < rings; j++) {
        for (int k = 0; k < sides; k++) {
            const int f = 2 * (sides * j + k);
            // At the double seam, j = 99 and k = 9, the corners are a = 999, b = 990, c = 0 and d
            // = 9, while the coordinates run from 1098 up to 1110, the last of 101 * 11 = 1111.
            const int a = vertex(j, k), b = vertex(j, k + 1), c = vertex(j + 1, k + 1), d = vertex(j + 1, k);
            m.getFace(f)->setVertexIndices(a, b, c)->setNormalIndices(a, b, c)->setColorIndices(0, 0, 0)->setMaterial(0);
            m.getFace(f + 1)->setVertexIndices(c, d, a)->setNormalIndices(c, d, a)->setColorIndices(0, 0, 0)->setMaterial(0);
            const int coord = perRing * j + k;
            texFaces->get(f)->setIndices(coord, coord + 1, coord + perRing + 1);
            texFaces->get(f + 1)->setIndices(coord + perRing + 1, coord + perRing, coord);
        }
    }
    TexCoordSet* coords = m.getTexCoordSet(0);
    coords->setCount((rings + 1) * perRing, 2);
    for (int i = 0; i <= rings; i++)
        for (int k = 0; k <= sides; k++)
            coords->get(perRing * i + k)
                ->set(float(k) / float(sides) * repeatAround, float(i) / float(rings) * repeatAlong, 0, 0);

    texture = rmTexture.getTexture("torus");

    cubeMap = renderer->createCubeTexture();
    cubeMap->create(cubeEdge, true, defaultTextureFormat);
    for (int face = 0; face < 6; face++) {
        Ref<Image> picture = loadImageWithAlpha("torus_spec", nullptr, cubeEdge, cubeEdge);
        Ref<Image> target = cubeMap->getImage(face);
        if (target.get() && picture.get()) target->blit(*picture, 0, 0);
    }
    cubeMap->finalize();

    // Positions and normals are placed first, so that the display is created from a finished
    // shape.
    rebuildTube();
    m.createMeshDisplay(renderer, true);
}

// Sweeps once around the y axis while the radius waves three times and the height twice. With w2
// and w3 at 1, t = 25 is a quarter turn: the radius is 150 - 312 = -162 and the point (-162, 0,
// 0), a negative radius crossing to the far side of the axis. With both at 0 the curve is a flat
// circle of radius 150. rings is the divisor, so init has to come first.
Vector3 Effect3::curvePoint(float t) const
{
    const float a = t / float(rings) * twoPi;
    const float r = baseRadius + fastSin(float(radiusFrequency) * a) * w2 * radiusAmplitude;
    return Vector3(fastSin(a) * r, fastSin(float(heightFrequency) * a) * w3 * heightAmplitude, fastCos(a) * r);
}

void Effect3::rebuildTube()
{
    if (tube.isEmpty()) return;
    Mesh& m = *tube;
    const Vector3 up(0, 1, 0);
    for (int j = 0; j < rings; j++) {
        // A frame whose z axis runs along the curve carries the ring's cross-section.
        Matrix frame;
        frame.setLookAtInverse(curvePoint(float(j)), curvePoint(float(j + 1)), up);
        const float ringWave = fastSin(float(ringWaveFrequency) * float(j) / float(rings) * twoPi);
        for (int k = 0; k < sides; k++) {
            // rings and sides are both even, so the swelling also alternates across the two seams.
            const float bump = (j % 2 == 1 && k % 2 == 1) ? pulse : 0.0f;
            // The wave blends the two radii: 1 gives radiusA, -1 gives radiusB and 0 their mean.
            // For k = 1 on an odd ring at full pulse this is 60 + 50, and the side wave below adds
            // sin(144 degrees) * 10, about 5.9.
            float radius = ((radiusA + radiusB) + (radiusA - radiusB) * ringWave * w1) * 0.5f + bump;
            radius += fastSin(float(sideWaveFrequency) * float(k) / float(sides) * twoPi) * sideWaveAmplitude;
            const float angle = float(k) / float(sides) * twoPi;
            Vector3 point(fastSin(angle) * radius, fastCos(angle) * radius, 0);
            point.transformCoord(frame);
            *m.getVertex(sides * j + k) = point;
        }
    }
    m.generateSmoothNormals();
    // The flag is up after a rebuild too, so the next normal or mirror draw places the vertices
    // again even if the clock stood still.
    rebuild = true;
}

void Effect3::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    const float t = float(time);
    transform = rotation(&Matrix::setRotationX, t * -0.4516129f) * rotation(&Matrix::setRotationY, t * -0.63870966f) *
                rotation(&Matrix::setRotationZ, t * -0.7935484f);
    w1 = fastSin(t * 0.60707104f);
    w2 = fastSin(t * 0.8950407f);
    w3 = fastSin(t * 0.45929718f);
    // The second second of every two: the odd vertices of the odd rings swell by a half sine.
    const float phase = positiveMod(t, 2.0f);
    // The half sine starts and ends at 0, so the swelling never jumps: t = 3.5 gives phase 1.5 and
    // the full 50, t = 2.4 gives 0.
    pulse = phase > 1.0f ? fastSin((phase - 1.0f) * pi) * pulseAmplitude : 0.0f;
    rebuild = true;
}

void Effect3::render(Object* caller, int pass)
{
    if (!renderer || tube.isEmpty()) return;
    if (drawsIn(pass, passNormal | passMirror)) {
        renderer->setObjectTransform(transform, 0);
        renderer->setTexture(0, cubeMap.get());
        renderer->setTextureState(0, TSS::addressU, TextureAddress::wrap);
        renderer->setTextureState(0, TSS::addressV, TextureAddress::wrap);
        if (rebuild) {
            rebuild = false;
            rebuildTube();
            tube->updateMeshDisplay(true, false, false, true);
        }
        tube->renderMeshDisplay();
    } else if (drawsIn(pass, passScreenFilter | passGlow)) {
        renderer->setObjectTransform(transform, 0);
        renderer->setTexture(0, texture.get());
        // The coordinates reach 2 around the tube and 20 along it, so the picture repeats only
        // with wrapping.
        renderer->setTextureState(0, TSS::addressU, TextureAddress::wrap);
        renderer->setTextureState(0, TSS::addressV, TextureAddress::wrap);
        // The filter and glow pictures keep the tube lit whatever its material says.
        renderer->setRenderState(RS::lighting, 1);
        renderer->setRenderStateEnabled(RS::lighting, false);
        tube->renderMeshDisplay();
        // Unlocked before the reset, because a locked state would ignore the 0 and leave lighting
        // on.
        renderer->setRenderStateEnabled(RS::lighting, true);
        renderer->setRenderState(RS::lighting, 0);
    }
}
