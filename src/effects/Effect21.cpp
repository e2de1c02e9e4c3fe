/*
 * Builds one grid tile, bends it from moving blobs and draws it many times over. init fixes the
 * faces once; from then on updateSurface rewrites just the vertex data. advanceTime moves the
 * clock and marks the surface dirty, and the next render reshapes and uploads it, so several
 * passes between two time steps share one rebuild.
 */
#include "effects/Effect21.h"

#include "bases/PartSTDFunctions.h"
#include "core/Matrix.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "render/Mesh.h"
#include "render/CubeTexture.h"
#include "render/RM_Texture.h"
#include "render/SphereMapTexture.h"
#include "render/Renderer.h"
#include "render/Texture.h"

Effect21::Effect21(Renderer* renderer) : Effect(renderer) {}

Effect21::~Effect21() = default;

void Effect21::init()
{
    columns = 10;
    rows = 10;
    time = 0;
    halfWidth = 400;
    halfDepth = 400;

    mesh = new Mesh;
    Mesh& tile = *mesh;
    tile.setNumberOfMaterials(1);
    tile.getMaterial(0)->twoSided = true;
    tile.setNumberOfTextureSets(1);
    const int points = (columns + 1) * (rows + 1);
    tile.setNumberOfVertices(points);
    tile.setNumberOfNormals(points);
    tile.addColors(points, false);
    TexCoordSet* coords = tile.getTexCoordSet(0);
    coords->setCount(points, 2);
    for (int j = 0; j <= rows; j++) {
        for (int k = 0; k <= columns; k++) {
            int v = k + j * (columns + 1);
            tile.getColor(v)->set(1, 1, 1, 1);
            coords->get(v)->set(float(k) / float(columns), float(j) / float(rows), 0, 0);
        }
    }
    const int faceCount = 2 * columns * rows;
    tile.setNumberOfFaces(faceCount);
    TexFaceSet* texFaces = tile.getTexFaceSet(0);
    texFaces->setCount(faceCount);
    for (int i = 0; i < rows; i++) {
        for (int c = 0; c < columns; c++) {
            // t is the cell's first corner in the vertex grid, whose rows are columns + 1 long,
            // and f the first of its two triangles. Cell c = 3, i = 2 gives t = 25, the corners
            // 25, 26, 37, 36 and f = 46.
            int t = c + i * (columns + 1);
            int f = 2 * (c + columns * i);
            tile.getFace(f)
                ->setVertexIndices(t, t + 1, t + columns + 2)
                ->normalIndicesFromVertices()
                ->colorIndicesFromVertices()
                ->setMaterial(0);
            tile.getFace(f + 1)
                ->setVertexIndices(t + columns + 2, t + columns + 1, t)
                ->normalIndicesFromVertices()
                ->colorIndicesFromVertices()
                ->setMaterial(0);
            texFaces->get(f)->setIndices(t, t + 1, t + columns + 2);
            texFaces->get(f + 1)->setIndices(t + columns + 2, t + columns + 1, t);
        }
    }
    texture = rmTexture.getTexture("dimensionfog_alpha");
    tile.createMeshDisplay(renderer, true);
    // The display was created before any position was set; the flag makes the first render upload
    // the real shape.
    surfaceDirty = true;
    // Emptied first, so that a second init does not add to the blobs of the first.
    blobs.clear();
    blobs.append(blobCount);
    updateSurface();
}

void Effect21::updateSurface()
{
    if (mesh.isEmpty()) return;
    const int n = blobs.getCount();
    for (int k = 0; k < n; k++) {
        FogBlob& blob = blobs[k];
        float phi = float(k) * 6.2831855f / float(n);
        float t = float(time);
        // Blob k swings k + 1 times as fast as blob 0, from an evenly spaced starting phase. Its
        // centre stays within 400 * 0.588 = 235 of the tile's middle; with a reach of 150 it ends
        // at 385, short of the edge at 400. The tile's border therefore stays at height 0 and
        // neighbouring tiles meet without a step.
        blob.x = fastSin(t / (2.0f / float(k + 1)) + phi) * halfWidth * 0.58823526f;
        blob.z = fastCos(t / (1.35f / float(k + 1)) + phi) * halfDepth * 0.58823526f;
        blob.reach = 150;
        blob.height = 70;
        blob.phase = t * 0.25f;
    }

    Mesh& tile = *mesh;
    TexCoordSet* coords = tile.getTexCoordSet(0);
    for (int j = 0; j <= rows; j++) {
        for (int i = 0; i <= columns; i++) {
            float x = 2 * float(i) * halfWidth / float(columns) - halfWidth;
            float z = 2 * float(j) * halfDepth / float(rows) - halfDepth;
            float a = 0, b = 0;
            for (int k = 0; k < n; k++) {
                const FogBlob& blob = blobs[k];
                float dx = x - blob.x, dz = z - blob.z;
                float length = squareRoot(dx * dx + dz * dz);
                // Clamping the distance makes a blob add nothing beyond its reach; at 75 of 150 it
                // adds half its height, 35.
                float reached = length < blob.reach ? length : blob.reach;
                a += (1 - reached / blob.reach) * blob.height;
                b += fastSin(arcTan2(dx, dz)) + blob.phase;
            }
            if (n > 0) {
                a /= float(n);
                b /= float(n);
            }
            int v = i + j * (columns + 1);
            // Squaring makes all bulges point down from y = 0; the turned copy in render supplies
            // the upward ones. A vertex right under one blob alone has a = 70 / 3 = 23.3 and sinks
            // to about -5444.
            tile.getVertex(v)->set(x, -10 * a * a, z);
            // Brightness falls from 0.25 on the flat sheet to black at a = 15. As the sheet is
            // added to the picture, deep bulges fade out.
            float c = 1 - a * 0.06666667f;
            if (c < 0) c = 0;
            c *= 0.25f;
            tile.getColor(v)->set(c, c, c, 1);
            coords->get(v)->set(a * 0.2f + 0.01f, b, 0, 0);
        }
    }
    // The positions changed, so the face normals must be taken anew.
    tile.faceNormalsDirty = true;
    tile.generateSmoothNormals();
}

// The tiles repeat every 2 * halfDepth = 800 units, so the wrap does not show: an effect time of 2
// gives 1200, which becomes 400.
float Effect21::getScroll() const { return positiveMod(float(time * 600), 2 * halfDepth); }

void Effect21::render(Object* caller, int pass)
{
    if (!renderer || !drawsIn(pass, passNormal | passScreenFilter | passGlow)) return;
    if (mesh.isEmpty() || !mesh->getDisplay()) return;
    renderer->setRenderState(RS::lighting, 0);
    renderer->setTexture(0, texture.get());
    if (surfaceDirty) {
        surfaceDirty = false;
        updateSurface();
        mesh->updateMeshDisplay(true, true, true, true);
    }
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setRenderState(RS::blendOp, BlendOperation::add);
    // The sheets overlap and are added up, so none may hide another through the depth buffer.
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);
    renderer->setRenderState(RS::cullMode, CullMode::none);

    const float offsetZ = getScroll();
    const int reach = tilesPerSide / 2;
    // A half turn about x negates y and z. The tile is centred on its origin, so the turned copy
    // covers the same square; inside the loop it needs nothing but a new translation.
    Matrix turned;
    turned.setRotationX(3.1415927f);
    for (int a = -reach; a <= reach; a++) {
        for (int b = -reach; b <= reach; b++) {
            Vector3 p(float(b) * 2 * halfWidth, 0, float(a) * 2 * halfDepth + offsetZ);
            renderer->setObjectTransform(Matrix(p), 0);
            mesh->renderMeshDisplay();
            turned.setTranslation(p);
            renderer->setObjectTransform(turned, 0);
            mesh->renderMeshDisplay();
        }
    }
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
    renderer->setRenderState(RS::blendOp, BlendOperation::add);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}

void Effect21::advanceTime(double seconds)
{
    if (!enabled) return;
    surfaceDirty = true;
    time += seconds * 0.3333333333333333;
}
