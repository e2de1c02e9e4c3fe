/*
 * Draws an open tube that is added to the picture and whose texture seems to slide along it. init
 * builds the mesh and marks its display as outstanding, and the first render that draws makes the
 * device buffers. The scroll moves the whole tube, not its texture coordinates: getDrawTransform
 * adds the travel to the owner's placement. Travel is worked out from the clock when the owner
 * calls setTravel, so that call has to follow advanceTime in each frame for the scroll to move.
 */
#include "effects/Effect10.h"

#include "bases/PartSTDFunctions.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"

namespace {

constexpr float twoPi = 6.2831855f;

} // namespace

Effect10::Effect10(Renderer* renderer) : Effect(renderer) {}

Effect10::~Effect10() = default;

void Effect10::init()
{
    radius = 400;
    rings = 1;
    sides = 15;
    length = 10000;
    repeatAround = 10;
    repeatAlong = 9;
    placement.setIdentity();
    time = 0;

    mesh = new Mesh;
    Mesh& m = *mesh;
    m.setNumberOfMaterials(1);
    m.getMaterial(0)->twoSided = true;
    m.setNumberOfTextureSets(1);
    m.addColors(1, false);
    m.getColor(0)->set(0.3f, 0.3f, 0.3f, 1);

    m.setNumberOfVertices((rings + 1) * sides);
    for (int r = 0; r <= rings; r++) {
        for (int s = 0; s < sides; s++) {
            float a = float(s) / float(sides) * twoPi;
            // With one ring step, the two ends lie at z -5000 and 5000.
            m.getVertex(r * sides + s)->set(fastSin(a) * radius, fastCos(a) * radius,
                                            float(r) * length / float(rings) - length / 2);
        }
    }

    // The seam gets a column of coordinates of its own, so the last side runs to u = 10
    // instead of back to 0.
    TexCoordSet* coords = m.getTexCoordSet(0);
    coords->setCount((rings + 1) * (sides + 1), 2);
    for (int r = 0; r <= rings; r++)
        for (int k = 0; k <= sides; k++)
            coords->get(r * (sides + 1) + k)
                ->set(float(k) / float(sides) * repeatAround, float(r) / float(rings) * repeatAlong, 0, 0);

    m.setNumberOfFaces(2 * rings * sides);
    TexFaceSet* texFaces = m.getTexFaceSet(0);
    texFaces->setCount(2 * rings * sides);
    // Vertices wrap at the seam but coordinates do not: side 14 of ring 0 joins vertices 14 and 0,
    // while its coordinates are 14 and 15. Sharing one index function would squeeze the whole
    // texture backwards into the last side.
    auto vertex = [&](int r, int s) { return r * sides + s % sides; };
    auto coord = [&](int r, int s) { return r * (sides + 1) + s; };
    for (int r = 0; r < rings; r++) {
        for (int s = 0; s < sides; s++) {
            int f = 2 * (s + r * sides);
            int a = vertex(r, s), b = vertex(r, s + 1), c = vertex(r + 1, s + 1), d = vertex(r + 1, s);
            m.getFace(f)->setVertexIndices(a, b, c)->normalIndicesFromVertices()->setColorIndices(0, 0, 0);
            m.getFace(f + 1)->setVertexIndices(c, d, a)->normalIndicesFromVertices()->setColorIndices(0, 0, 0);
            m.getFace(f)->setMaterial(0);
            m.getFace(f + 1)->setMaterial(0);
            texFaces->get(f)->setIndices(coord(r, s), coord(r, s + 1), coord(r + 1, s + 1));
            texFaces->get(f + 1)->setIndices(coord(r + 1, s + 1), coord(r + 1, s), coord(r, s));
        }
    }
    displayDirty = true;
    texture = rmTexture.getTexture("tunnel_alpha");
}

void Effect10::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}

Matrix Effect10::getDrawTransform() const
{
    // One texture period is 10000 / 9, about 1111 units. A travel of 2.25 keeps only the 0.25 and
    // shifts the tube by about 278 units.
    float offset = positiveMod(travel, 1.0f) * (length / repeatAlong);
    Matrix transform = placement;
    // The shift is added after the placement, so it is not turned or scaled by it. The step back
    // at the end of a period stays unseen along the tube while the placement leaves its axis on z
    // and its length unscaled.
    transform.m43 += offset;
    return transform;
}

void Effect10::render(Object* caller, int pass)
{
    if (!renderer || !drawsIn(pass, passNormal | passReflection | passGlow)) return;
    if (mesh.isEmpty()) return;
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);
    renderer->setObjectTransform(getDrawTransform(), 0);
    renderer->setTexture(0, texture.get());
    renderer->setTextureState(0, TSS::addressU, TextureAddress::wrap);
    renderer->setTextureState(0, TSS::addressV, TextureAddress::wrap);
    // The buffers are built once and kept; later changes to the mesh show only if the flag is set
    // again.
    if (displayDirty) {
        mesh->createMeshDisplay(renderer, false);
        displayDirty = false;
    }
    mesh->renderMeshDisplay();
    // Depth writing, blending and deferral are put back for the drawing that follows; the lighting
    // state, blend factors, texture and object transform stay as set here.
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
