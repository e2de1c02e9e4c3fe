/*
 * Fades a picture in over the screen by rewriting the colours and texture coordinates of a grid.
 * init loads the mask and builds the grid with its display, setFade computes each grid point from
 * the amount, the mask and the clock, and render refreshes the display if it is dirty and draws it
 * in screen space. The ripple reads the clock inside setFade, so it moves only if the owner calls
 * setFade again after advanceTime, even when the amount stays the same.
 */
#include "effects/Effect11.h"

#include "bases/PartSTDFunctions.h"
#include "core/Projection.h"
#include "core/mathHelpers.h"
#include "io/Image.h"
#include "render/Mesh.h"
#include "render/CubeTexture.h"
#include "render/RM_Texture.h"
#include "render/SphereMapTexture.h"
#include "render/Renderer.h"
#include "render/Texture.h"

Effect11::Effect11(Renderer* renderer) : Effect(renderer) {}

Effect11::~Effect11() = default;

void Effect11::init(const String& picture, const String& maskName)
{
    mask = loadImageWithAlpha(maskName, String(""), gridPoints, gridPoints);
    time = 0;
    halfWidth = 0.5f;
    halfHeight = 0.5f;
    textureRepeat = 1;
    z = 50;
    columns = gridCells;
    rows = gridCells;

    mesh = new Mesh;
    Mesh& grid = *mesh;
    grid.setNumberOfMaterials(1);
    grid.setNumberOfTextureSets(1);
    const int points = (columns + 1) * (rows + 1);
    grid.setNumberOfVertices(points);
    grid.addColors(points, false);
    TexCoordSet* coords = grid.getTexCoordSet(0);
    coords->setCount(points, 2);
    for (int j = 0; j <= rows; j++) {
        for (int k = 0; k <= columns; k++) {
            int v = k + j * (columns + 1);
            // Row 0 lies at the top, y 0.5, and row 50 at the bottom, y -0.5, so texture v grows
            // downwards. The depth of 50 lies between the near and far planes that setScreenSpace
            // uses.
            grid.getVertex(v)->set(float(k) * halfWidth * 2 / float(columns) - halfWidth,
                                   halfHeight - float(j) * halfHeight * 2 / float(rows), z);
            coords->get(v)->set(float(k) / float(columns) * textureRepeat, float(j) / float(rows) * textureRepeat,
                                0, 0);
        }
    }
    grid.setNumberOfFaces(2 * columns * rows);
    TexFaceSet* texFaces = grid.getTexFaceSet(0);
    texFaces->setCount(2 * columns * rows);
    for (int i = 0; i < rows; i++) {
        for (int c = 0; c < columns; c++) {
            // The cell's top left point; a row holds 51 points, so the cell in column 49 of row 0
            // has the corners 49, 50, 101 and 100.
            int d = c + i * (columns + 1);
            int f = 2 * (c + columns * i);
            grid.getFace(f)->setVertexIndices(d, d + 1, d + columns + 2)->colorIndicesFromVertices()->setMaterial(0);
            grid.getFace(f + 1)
                ->setVertexIndices(d + columns + 2, d + columns + 1, d)
                ->colorIndicesFromVertices()
                ->setMaterial(0);
            texFaces->get(f)->setIndices(d, d + 1, d + columns + 2);
            texFaces->get(f + 1)->setIndices(d + columns + 2, d + columns + 1, d);
        }
    }

    texture = rmTexture.getTexture(picture);
    grid.createMeshDisplay(renderer, true);
    displayDirty = true;
}

void Effect11::setFade(float amount)
{
    if (mesh.isEmpty() || mask.isEmpty() || mask->isEmpty()) return;
    Mesh& grid = *mesh;
    TexCoordSet* coords = grid.getTexCoordSet(0);
    // The mask has one pixel per grid point; a smaller one (it never is) reads as black.
    const Image& grey = *mask;
    for (int j = 0; j <= rows; j++) {
        for (int k = 0; k <= columns; k++) {
            int v = k + j * (columns + 1);
            float blue = 0;
            // Only the low byte is read, which is enough for a grey mask, where the colour
            // channels are equal.
            if (k < grey.width && j < grey.height) blue = float(grey.pixels[j * grey.width + k] & 0xFF) / 255.0f;
            // An amount of 1.2 with a mask byte of 102 gives 1.2 + 0.4 - 1 = 0.6. White mask
            // points start to show just above 0, black ones just above 1.
            float b = amount + blue - 1;
            if (b > 1) b = 1;
            if (b < 0) b = 0;
            grid.getColor(v)->set(b, b, b, 1);
            float phase = float(3 * time) + float(3 * j + k) * 0.11111111f;
            // The ripple's radius is one grid cell at a black point and shrinks to nothing at full
            // brightness, where the coordinates equal those from init. The 50 here is the cell
            // count written out, so it has to change together with gridCells.
            coords->get(v)->set((1 - b) * fastSin(phase) / 50 + float(k) / 50,
                                (1 - b) * fastCos(phase) / 50 + float(j) / 50, 0, 0);
        }
    }
    displayDirty = true;
}

void Effect11::render(Object* caller, int pass)
{
    if (!renderer || !drawsIn(pass, passNormal | passGlow)) return;
    if (mesh.isEmpty() || !mesh->getDisplay()) return;
    renderer->setRenderState(RS::lighting, 0);
    Projection kept = setScreenSpace(renderer);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);
    renderer->setTexture(0, texture.get());
    renderer->setTextureState(0, TSS::addressU, TextureAddress::wrap);
    renderer->setTextureState(0, TSS::addressV, TextureAddress::wrap);
    // Clearing the flag means that one setFade costs one refresh, even if the grid is drawn in
    // both of its passes.
    if (displayDirty) {
        displayDirty = false;
        mesh->updateMeshDisplay(false, true, true, true);
    }
    mesh->renderMeshDisplay();
    renderer->setProjection(kept);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}

void Effect11::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}
