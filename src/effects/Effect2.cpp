/*
 * Adds a tinted texture to the picture on a fine grid whose texture coordinates ripple with time.
 * advanceTime calls wobble, which rewrites the coordinates in the mesh; wobble and setColor change
 * CPU data and set displayDirty, and render passes the changes on to the display before drawing.
 * init must come first, as it builds the grid, the texture and the display. A tint that is nearly
 * black stops both the rippling and the drawing, while the clock runs on.
 */
#include "effects/Effect2.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/Projection.h"
#include "core/mathHelpers.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"

namespace {

constexpr float visibleLevel = 0.02f;

} // namespace

Effect2::Effect2(Renderer* renderer) : Effect(renderer) {}

Effect2::~Effect2() = default;

void Effect2::init(const String& textureName)
{
    time = 0;
    columns = 60;
    rows = 60;
    halfWidth = 0.5f;
    halfHeight = 0.5f;
    textureScale = 0.3f;
    z = 50;

    mesh = new Mesh;
    Mesh& m = *mesh;
    const int across = columns + 1;
    m.setNumberOfMaterials(1);
    m.setNumberOfTextureSets(1);
    m.setNumberOfVertices(across * (rows + 1));
    m.setNumberOfFaces(columns * rows * 2);
    m.addColors(1, false);
    m.getColor(0)->set(0.3f, 0.4f, 1.0f, 1.0f);
    TexCoordSet* coords = m.getTexCoordSet(0);
    TexFaceSet* texFaces = m.getTexFaceSet(0);
    coords->setCount(across * (rows + 1), 2);
    texFaces->setCount(columns * rows * 2);

    for (int j = 0; j <= rows; j++) {
        for (int k = 0; k <= columns; k++) {
            int v = k + j * across;
            // The height is negated, so row 0 is the top edge at +0.5 and the last row the bottom
            // edge at -0.5.
            m.getVertex(v)->set(float(k) * halfWidth * 2 / float(columns) - halfWidth,
                                -(float(j) * halfHeight * 2 / float(rows) - halfHeight), z);
            coords->get(v)->set(float(k) / float(columns) * textureScale, float(j) / float(rows) * textureScale, 0, 0);
        }
    }
    for (int i = 0; i < rows; i++) {
        for (int c = 0; c < columns; c++) {
            // A row has 61 points but 60 cells, so points and cells are counted with different
            // strides. The first cell of row 1 has b = 61 and f = 120, with the triangles (61, 62,
            // 123) and (123, 122, 61).
            int b = c + across * i;
            int f = 2 * (c + columns * i);
            m.getFace(f)->setVertexIndices(b, b + 1, b + across + 1)->setColorIndices(0, 0, 0)->setMaterial(0);
            m.getFace(f + 1)->setVertexIndices(b + across + 1, b + across, b)->setColorIndices(0, 0, 0)->setMaterial(0);
            texFaces->get(f)->setIndices(b, b + 1, b + across + 1);
            texFaces->get(f + 1)->setIndices(b + across + 1, b + across, b);
        }
    }
    texture = rmTexture.getTexture(textureName);
    m.createMeshDisplay(renderer, true);
    displayDirty = true;
}

void Effect2::setColor(const Color& colour)
{
    if (mesh.isEmpty() || mesh->getNumColors() < 1) return;
    *mesh->getColor(0) = colour;
    displayDirty = true;
}

// One channel at the level is enough, and alpha is ignored. It also stands in for the check that
// the mesh exists: wobble and render use the mesh after it returned true.
bool Effect2::isVisible() const
{
    if (mesh.isEmpty() || mesh->getNumColors() < 1) return false;
    const Color& tint = mesh->colors[0];
    return tint.r >= visibleLevel || tint.g >= visibleLevel || tint.b >= visibleLevel;
}

void Effect2::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    // The sine of the clock is the strength of the ripple: it swells, passes through the plain
    // grid about every pi seconds and returns with the opposite sign.
    wobble(fastSin(float(time)));
}

void Effect2::wobble(float a)
{
    if (!isVisible()) return;
    TexCoordSet* coords = mesh->getTexCoordSet(0);
    const int across = columns + 1;
    // Keeps the loop below from writing past the end of the coordinate set.
    if (coords->getCount() < across * (rows + 1)) return;
    // Single precision throughout and sums taken left to right, so the picture is the same
    // on every machine.
    const float c = float(time * 0.2);
    for (int i = 0; i <= rows; i++) {
        const float b = float(i) * 0.05f;
        for (int j = 0; j <= columns; j++) {
            const float e = float(j) * 0.05f;
            // f and t are inner waves that bend the phase of the outer waves m and w; A and B do
            // the same with cosines. The sums w + m and A + B lie between about -2 and 2, so at
            // full strength a point can shift by up to two whole textures, far more than the 0.3
            // shown at rest.
            const float f = fastSin(4 * e + 9 * c + 7 * b);
            const float m = fastSin(f + 2 * c + 3 * e + 5 * b);
            const float t = fastSin(8 * c + (7 * e + 5 * b));
            const float w = fastSin(t + 3 * c + 2 * b + 7 * e);
            const float A = fastCos(fastCos(9 * (e + c) + 3 * b) + 3 * c + 2 * b + 7 * e);
            const float B = fastCos(fastCos(6 * c + (7 * e + 5 * b)) + 2 * c + 3 * e + 5 * b);
            // Computed from the grid position each time, not from the previous coordinates, so no
            // error builds up.
            coords->get(j + across * i)
                ->set(float(j) / float(columns) * textureScale + (w + m) * a,
                      float(i) / float(rows) * textureScale + (A + B) * a, 0, 0);
        }
    }
    displayDirty = true;
}

void Effect2::render(Object* caller, int pass)
{
    // isVisible has to stay ahead of getDisplay, because it rules out an empty mesh.
    if (!renderer || !drawsIn(pass, passNormal | passGlow) || !isVisible() || !mesh->getDisplay()) return;
    Projection kept = setScreenSpace(renderer);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);
    renderer->setTexture(0, texture.get());
    // The ripple pushes coordinates below 0 and above 1, so the texture has to repeat.
    renderer->setTextureState(0, TSS::addressU, TextureAddress::wrap);
    renderer->setTextureState(0, TSS::addressV, TextureAddress::wrap);
    // Once the flag is cleared, a second pass with no change in between draws the display as it
    // is.
    if (displayDirty) {
        displayDirty = false;
        mesh->updateMeshDisplay(false, true, true, true);
    }
    mesh->renderMeshDisplay();
    // setScreenSpace returned the projection that was in force, and later drawing needs it back.
    renderer->setProjection(kept);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
