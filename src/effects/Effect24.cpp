/*
 * Scatters boxes around the origin once and draws the cloud with a reflected cube texture, then,
 * while the pulse is on, a second time, swollen and added on top. init has addBox append box after
 * box to one mesh and hands its geometry to a second mesh, the one that gets a display and is
 * drawn. After that just the clock changes, and pulseScale turns it into the size of the second
 * drawing.
 */
#include "effects/Effect24.h"

#include <algorithm>
#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/mathHelpers.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"
#include "render/Renderer.h"

Effect24::Effect24(Renderer* renderer) : Effect(renderer) {}

Effect24::~Effect24() = default;

void Effect24::init()
{
    time = 0;
    baseTexture = rmTexture.getCubeTexture("cubomat");
    pulseTexture = rmTexture.getCubeTexture("cubomat2");

    mesh = new Mesh;
    mesh->setNumberOfMaterials(1);
    Material* material = mesh->getMaterial(0);
    material->lit = false;
    material->twoSided = false;
    material->blendOp = 0;
    mesh->setNumberOfTextureSets(1);
    mesh->addColors(1, false);
    mesh->getColor(0)->set(1, 1, 1, 1);

    for (int n = 0; n < boxCount; n++) {
        float m[3];
        // For random values from 0 to 1 the magnitudes lie between 0.1 and 1, which keeps the
        // divisors below away from zero.
        for (float& value : m) value = 0.9f * randomFloat() + 0.1f;
        for (float& value : m)
            if (randomInt(2) == 0) value = -value;
        // Small factors on two axes throw a box far out along the third: (0.5, 0.5, 0.5) gives
        // (60, 60, 60), but (1, 0.1, 0.1) gives (3000, 30, 30). No centre comes nearer to the
        // origin than about 52 units. The absolute values let each sign act on its own axis alone.
        Vector3 centre(30 * m[0] / std::fabs(m[1] * m[2]), 30 * m[1] / std::fabs(m[0] * m[2]),
                       30 * m[2] / std::fabs(m[0] * m[1]));
        addBox(centre);
    }
    mesh->resetAppendBases();

    // The cube textures make their coordinates from the reflected view and never read the
    // mesh's own: the cloud is drawn from a copy without them, in which a box corner is one
    // device vertex for all three of its faces instead of one per face, a third of the vertices
    // to transform for the same picture.
    shape = new Mesh;
    shape->vertices = mesh->vertices;
    shape->normals = mesh->normals;
    shape->colors = mesh->colors;
    shape->faces = mesh->faces;
    shape->materials = mesh->materials;
    shape->createMeshDisplay(renderer, false);
}

void Effect24::addBox(const Vector3& centre)
{
    Mesh& box = *mesh;
    // Half the edge length grows with the distance along its axis, so far boxes still show: a
    // centre of (3000, 30, 30) gives 300, 3 and 3.
    float ex = std::max(3.0f, 0.1f * std::fabs(centre.x));
    float ey = std::max(3.0f, 0.1f * std::fabs(centre.y));
    float ez = std::max(3.0f, 0.1f * std::fabs(centre.z));

    box.addVertices(8, true);
    box.addNormals(8, true);
    for (int i = 0; i < 8; i++) {
        // The bits of i choose the corner: bit 0 is +x, bit 1 is -y, bit 2 is +z, so corner 5 is
        // (+ex, +ey, +ez). Its normal points away from the centre and is shared by three sides.
        Vector3 offset((i & 1) ? ex : -ex, (i & 2) ? -ey : ey, (i & 4) ? ez : -ez);
        *box.getVertex(i) = centre + offset;
        *box.getNormal(i) = offset.getNormalized();
    }

    // Two triangles in a row make one side, all wound the same way seen from outside, as the
    // material is one-sided. The even and odd texture faces below rely on this pairing.
    static const int corners[12][3] = {{0, 1, 3}, {3, 2, 0}, {1, 5, 7}, {7, 3, 1}, {4, 5, 1}, {1, 0, 4},
                                       {2, 3, 7}, {7, 6, 2}, {6, 7, 5}, {5, 4, 6}, {6, 4, 0}, {0, 2, 6}};
    box.addFaces(12, true);
    for (int f = 0; f < 12; f++) {
        box.getFace(f)
            ->setVertexIndices(corners[f][0], corners[f][1], corners[f][2])
            ->normalIndicesFromVertices()
            ->setColorIndices(0, 0, 0)
            ->setMaterial(0)
            ->addMeshBases(&box);
    }

    TexFaceSet* texFaces = box.getTexFaceSet(0);
    TexCoordSet* coords = box.getTexCoordSet(0);
    coords->add(4, true, 2);
    coords->get(0)->set(0, 0, 0, 0);
    coords->get(1)->set(1, 0, 0, 0);
    coords->get(2)->set(1, 1, 0, 0);
    coords->get(3)->set(0, 1, 0, 0);
    texFaces->add(12, true);
    for (int f = 0; f < 12; f++) {
        if (f % 2 == 0)
            texFaces->get(f)->setIndices(0, 1, 2)->addSetBase(&box, 0);
        else
            texFaces->get(f)->setIndices(2, 3, 0)->addSetBase(&box, 0);
    }
}

// A sawtooth that repeats each second, growing from 1 towards 6 and jumping back: time 2.4 gives
// 3.
float Effect24::pulseScale() const { return 5 * positiveMod(float(time), 1) + 1; }

void Effect24::render(Object* caller, int pass)
{
    if (!renderer || !drawsIn(pass, passNormal | passGlow) || shape.isEmpty()) return;

    renderer->setRenderState(RS::lighting, 0);
    renderer->setObjectTransform(Matrix(), 0);
    renderer->setTexture(0, baseTexture.get());
    shape->renderMeshDisplay();
    // So far no blend or depth state has been touched, so there is nothing to put back.
    if (!pulse) return;

    renderer->setTexture(0, pulseTexture.get());
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setRenderState(RS::blendOp, BlendOperation::add);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);
    // Scaling about the origin moves the boxes outward as well as enlarging them: at scale 3 a
    // centre at 60 goes to 180.
    Matrix swell;
    swell.scaleAffine(pulseScale());
    renderer->setObjectTransform(swell, 0);
    shape->renderMeshDisplay();

    renderer->setRenderState(RS::cullMode, CullMode::ccw);
    renderer->setRenderState(RS::blendOp, BlendOperation::add);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}

void Effect24::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}
