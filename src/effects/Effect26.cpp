/*
 * Moves a cloth made of point columns and draws it as one textured grid. init lays out the points,
 * faces and texture coordinates. After that, advanceTime pins the first two points of each column
 * to the line given by setEndpoints, adds the wind and then restores the segment lengths. The
 * points carry over from one advance to the next, so the shape depends on its history and not on
 * the time alone. Once the points have moved, render brings the mesh up to date through
 * writeVertices. Before init there are no points, and an advance just moves the time.
 */
#include "effects/Effect26.h"

#include "bases/PartSTDFunctions.h"
#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"

Effect26::Effect26(Renderer* renderer) : Effect(renderer) {}

Effect26::~Effect26() = default;

void Effect26::init(const String& textureName, int newColumnCount, int newRows, float newColumnSpacing,
                    float newSegmentLength, float newFollowWeight, float newWaveAmplitude, float newVFirst,
                    float newVLast)
{
    if (newColumnCount < 2 || newRows < 2) {
        debugLog(String("Effect26::init - a banner needs at least 2 columns and 2 rows, got ") + newColumnCount +
                 " x " + newRows);
        if (newColumnCount < 2) newColumnCount = 2;
        if (newRows < 2) newRows = 2;
    }
    columnCount = newColumnCount;
    rows = newRows;
    columnSpacing = newColumnSpacing;
    segmentLength = newSegmentLength;
    followWeight = newFollowWeight;
    waveAmplitude = newWaveAmplitude;
    vFirst = newVFirst;
    vLast = newVLast;
    time = 0;
    dirty = false;
    gridOffset.set(0, 200, 0);

    // With 5 columns and a spacing of 6 the width is 30, and the columns stand at -15, -7.5, 0,
    // 7.5 and 15. These are starting places: the first advance moves points 0 and 1 to the
    // attachment line and the rest follow.
    const float width = float(columnCount) * columnSpacing;
    columns.clear();
    for (int c = 0; c < columnCount; c++) {
        BannerColumn* column = columns.append();
        column->points.setSize(rows);
        float x = -width / 2 + width * float(c) / float(columnCount - 1);
        for (int r = 0; r < rows; r++) column->points[r].set(x, float(r) * segmentLength, 0);
    }

    texture = rmTexture.getTexture(textureName);

    mesh = new Mesh;
    Mesh& m = *mesh;
    m.setNumberOfMaterials(1);
    Material* material = m.getMaterial(0);
    material->twoSided = true;
    material->lit = false;
    material->blendOp = 0;
    m.addColors(1, false);
    m.getColor(0)->set(1, 1, 1, 1);
    m.setNumberOfTextureSets(1);

    const int faceCount = 2 * (columnCount - 1) * (rows - 1);
    m.setNumberOfFaces(faceCount);
    TexFaceSet* texFaces = m.getTexFaceSet(0);
    texFaces->setCount(faceCount);
    for (int r = 0; r < rows - 1; r++) {
        for (int c = 0; c < columnCount - 1; c++) {
            // d and e are opposite corners of the cell, shared by its two triangles. With 5
            // columns, r = 1 and c = 2 give d = 7, e = 13 and faces 12 and 13.
            int d = c + r * columnCount;
            int e = d + columnCount + 1;
            int f = 2 * (c + r * (columnCount - 1));
            m.getFace(f)->setVertexIndices(d, d + 1, e)->setNormalIndices(d, d + 1, e)->setColorIndices(0, 0, 0)->setMaterial(0);
            m.getFace(f + 1)
                ->setVertexIndices(e, d + columnCount, d)
                ->setNormalIndices(e, d + columnCount, d)
                ->setColorIndices(0, 0, 0)
                ->setMaterial(0);
            // Texture coordinates are numbered like the vertices, one per grid point, so the same
            // indices serve.
            texFaces->get(f)->setIndices(d, d + 1, e);
            texFaces->get(f + 1)->setIndices(e, d + columnCount, d);
        }
    }

    const int vertexCount = rows * columnCount;
    m.setNumberOfVertices(vertexCount);
    m.setNumberOfNormals(vertexCount);
    TexCoordSet* coords = m.getTexCoordSet(0);
    coords->setCount(vertexCount, 2);
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < columnCount; c++) {
            float u = float(r) / float(rows - 1);
            // With 5 columns and a range from 0 to 0.25, v is 0, 0.0625, 0.125, 0.1875 and 0.25.
            float v = vFirst + float(c) / float(columnCount - 1) * (vLast - vFirst);
            coords->get(c + r * columnCount)->set(u, v, 0, 0);
        }
    }
    writeVertices();
    // Without a renderer the points and the mesh can still be used, but there is no display and
    // render returns early.
    if (renderer) m.createMeshDisplay(renderer, true);
}

void Effect26::setEndpoints(const Vector3& first, const Vector3& second)
{
    firstEnd = first;
    secondEnd = second;
}

// The offset is added on the way into the mesh and not stored in the points, so it cannot build up
// from frame to frame. getPoint therefore gives places 200 units below the drawn ones.
void Effect26::writeVertices()
{
    Mesh& m = *mesh;
    for (int c = 0; c < columnCount; c++)
        for (int r = 0; r < rows; r++) *m.getVertex(c + r * columnCount) = columns[c].points[r] + gridOffset;
    m.generateSmoothNormals();
}

void Effect26::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    // init leaves at least 2 columns, so this stops an advance made before init, when there are no
    // points to pin.
    if (columnCount < 2) return;

    // Points 0 and 1 start from the same pin. The wind below pushes them by slightly different
    // amounts because r differs, and that small difference gives the direction in which the column
    // leaves the line.
    const Vector3 span = secondEnd - firstEnd;
    for (int c = 0; c < columnCount; c++) {
        Vector3 pin = firstEnd + span * (float(c) / float(columnCount - 1));
        columns[c].points[0] = pin;
        columns[c].points[1] = pin;
    }

    const float t = float(time);
    const float a = waveAmplitude;
    for (int r = 0; r < rows; r++) {
        const float v = float(r) / float(rows);
        for (int c = 0; c < columnCount; c++) {
            const float u = float(c) / float(columnCount);
            // x and y stay within the amplitude, so with 5 the factor 0.3 allows a push of up to
            // 1.5 on each of these axes. For z the amplitude sits inside the sine and shifts its
            // phase, so that push stays within 0.3.
            float x = a * fastSin(fastSin(2.1f * v + 3.3f * u + 4.33f * t) + 3 * v + 2.2f * u + 4 * t);
            float y = a * fastSin(fastSin(3.07f * v + 2.57f * u + 2.33f * t) + 1.5f * v + 1.3f * u + 5 * t);
            float z = fastSin(a * fastSin(1.3f * v + 1.89f * u + 1.74f * t) + 1.7f * v + 2.55f * u + 3.33f * t);
            columns[c].points[r] += Vector3(x, y, z) * 0.3f;
        }
    }

    // Has to follow the wind and run outwards from the line, since each point is placed from the
    // one before it. A weight of 0.9 mixes 0.1 of the previous direction with 0.9 of the current
    // one; a smaller weight makes the column stiffer. Rows 0 and 1 are left where pin and wind put
    // them, so their distance is not segmentLength.
    for (int c = 0; c < columnCount; c++) {
        Array<Vector3>& p = columns[c].points;
        Vector3 previous = (p[1] - p[0]).getNormalized();
        for (int r = 2; r < rows; r++) {
            Vector3 current = (p[r] - p[r - 1]).getNormalized();
            Vector3 direction = (previous + (current - previous) * followWeight).getNormalized();
            p[r] = p[r - 1] + direction * segmentLength;
            previous = direction;
        }
    }
    dirty = true;
}

void Effect26::render(Object* caller, int pass)
{
    (void)caller;
    if (!drawsIn(pass, passNormal | passReflection | passScreenFilter | passMirror | passGlow)) return;
    // Before init there is no mesh to draw.
    if (mesh.isEmpty() || !renderer) return;
    renderer->setRenderState(RS::lighting, 0);
    renderer->setObjectTransform(Matrix(), 0);
    renderer->setTexture(0, texture.get());
    if (dirty) {
        writeVertices();
        mesh->updateMeshDisplay(true, false, false, true);
    }
    mesh->renderMeshDisplay();
}
