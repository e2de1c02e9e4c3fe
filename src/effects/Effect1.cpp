/*
 * Flies the eye without end through three perpendicular stacks of textured squares that are added
 * to the picture. init builds one mesh and its display, advanceTime derives the rotation from the
 * clock and adds up a position along its axis, and render draws the same mesh under each transform
 * from getSetTransforms, which takes the wrapped position from getDrawOffset. Until init has run
 * there is no display and render returns at once.
 */
#include "effects/Effect1.h"

#include "bases/PartSTDFunctions.h"
#include "core/Matrix.h"
#include "core/mathHelpers.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"

namespace {

constexpr float quarterTurn = 1.5707964f;
constexpr float twoPi = 6.2831855f;
constexpr float speed = 300.0f;

} // namespace

Effect1::Effect1(Renderer* renderer) : Effect(renderer) {}

Effect1::~Effect1() = default;

void Effect1::init()
{
    time = 0;
    count = 10;
    spacing = 100.0f;
    textureScale = 0.5f;

    mesh = new Mesh;
    Mesh& m = *mesh;
    const int planes = 2 * count;
    m.setNumberOfMaterials(1);
    m.setNumberOfTextureSets(1);
    m.setNumberOfVertices(4 * planes);
    m.setNumberOfFaces(2 * planes);
    m.addColors(1, false);
    m.getColor(0)->set(0.08f, 0.08f, 0.08f, 1);
    TexFaceSet* texFaces = m.getTexFaceSet(0);
    TexCoordSet* coords = m.getTexCoordSet(0);
    texFaces->setCount(2 * planes);
    coords->setCount(4 * planes, 2);

    const float c = float(count) * spacing;
    const float t = textureScale * spacing;
    for (int p = 0; p < planes; p++) {
        // With 20 planes, z runs from -1000 to 900, and plane 10 lies at the centre.
        const float z = float(p - count) * spacing;
        const int v = 4 * p;
        m.getVertex(v)->set(-c, c, z);
        m.getVertex(v + 1)->set(c, c, z);
        m.getVertex(v + 2)->set(c, -c, z);
        m.getVertex(v + 3)->set(-c, -c, z);
        coords->get(v)->set(0, 0, 0, 0);
        coords->get(v + 1)->set(t, 0, 0, 0);
        coords->get(v + 2)->set(t, t, 0, 0);
        coords->get(v + 3)->set(0, t, 0, 0);
        m.getFace(2 * p)->setVertexIndices(v, v + 1, v + 2)->setColorIndices(0, 0, 0)->setMaterial(0);
        m.getFace(2 * p + 1)->setVertexIndices(v + 2, v + 3, v)->setColorIndices(0, 0, 0)->setMaterial(0);
        texFaces->get(2 * p)->setIndices(v, v + 1, v + 2);
        texFaces->get(2 * p + 1)->setIndices(v + 2, v + 3, v);
    }
    m.createMeshDisplay(renderer, false);

    texture = rmTexture.getTexture("pattern_alpha");
    position = Vector3(0, 0, 0);
    rotation = Vector4(0, 0, 0, 0);
}

void Effect1::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    // The first three components are the axis and the last is the angle, which grows by about 0.43
    // radians per second, one turn in some 14.5 seconds.
    rotation = Vector4(fastSin(float(time)), fastCos(float(time * 0.7692308)), fastSin(float(time * 0.5882353)),
                       positiveMod(float(time * 0.4347826), twoPi));
    // The axis also serves as the flight direction, so it needs unit length; otherwise the speed
    // would swing with the sines instead of staying constant.
    rotation.normalizeAxis();
    position -= rotation.getXYZ() * float(seconds * speed);
}

Vector3 Effect1::getDrawOffset() const
{
    // The period is 200 units: two plane spacings and five texture repeats, since 50 repeats cover
    // 2000 units. A position of -30 is drawn at 170, which looks the same inside the lattice.
    const float period = spacing / textureScale;
    return Vector3(positiveMod(position.x, period), positiveMod(position.y, period), positiveMod(position.z, period));
}

void Effect1::getSetTransforms(Matrix transforms[3]) const
{
    Matrix offset(getDrawOffset());
    Matrix turn = rotation.getRotationMatrix();
    transforms[0].setIdentity();
    transforms[1].setRotationX(quarterTurn);
    transforms[2].setRotationY(quarterTurn);
    for (int k = 0; k < 3; k++) {
        // The offset follows the set's own turn, so the three sets shift by the same vector, and
        // precedes the lattice rotation, so a wrap by one period runs along the lattice's axes.
        // After the rotation, the wrap would show as a jump.
        transforms[k].multiply(offset);
        transforms[k].multiply(turn);
    }
}

void Effect1::render(Object* caller, int pass)
{
    if (!renderer || !drawsIn(pass, passNormal | passScreenFilter | passGlow)) return;
    if (mesh.isEmpty() || !mesh->getDisplay()) return;
    Matrix transforms[3];
    getSetTransforms(transforms);

    renderer->setTexture(0, texture.get());
    renderer->setTextureState(0, TSS::addressU, TextureAddress::wrap);
    renderer->setTextureState(0, TSS::addressV, TextureAddress::wrap);
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    // The planes must not write depth, or those drawn first would hide the ones behind them
    // instead of adding up.
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);
    for (const Matrix& transform : transforms) {
        renderer->setObjectTransform(transform, 0);
        mesh->renderMeshDisplay();
    }
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
