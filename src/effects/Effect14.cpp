/*
 * Draws a rolling surface by turning sums of table lookups into vertex heights and colours. The
 * constructor fills the tables, init builds the grid, and advanceTime only moves the clock and
 * raises heightsDirty. The next render that gets past its checks with the flag up runs
 * updateHeights, then updateVertices, then refreshes the mesh display, in that order because each
 * step reads the result of the one before. Further passes before the next advance draw the same
 * heights again, placed at the eye of that moment.
 */
#include "effects/Effect14.h"

#include <cmath>
#include <cstdint>

#include "bases/PartSTDFunctions.h"
#include "core/Matrix.h"
#include "core/mathHelpers.h"
#include "io/Image.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/Renderer.h"
#include "render/TextureFormat.h"

namespace {

constexpr float patternScale = 1303.7972f;  // 4096 / pi
constexpr float heightFactor = 0.00013950893f;
constexpr float heightScale = 40.0f;
constexpr uint32_t mask = Effect14::tableSize - 1;

// The pattern coordinate as a table index before masking. Wrapping arithmetic keeps the masked
// result of the signed sums without overflowing far from the origin.
uint32_t truncated(float v)
{
    // Converting a negative float straight to an unsigned type is undefined, so the value passes
    // through int64_t and then wraps modulo 2^32. For example, -1.0 becomes 4294967295, which the
    // mask turns into index 4095.
    return static_cast<uint32_t>(static_cast<int64_t>(v));
}

} // namespace

Effect14::Effect14(Renderer* renderer) : Effect(renderer)
{
    palette.setSize(tableSize);
    for (int i = 0; i < tableSize; i++) {
        // One sine period lifted to positive values: with a sine between -1 and 1 the entries run
        // from 1 to 4095, so an entry can itself index either table without a mask, as
        // updateHeights relies on.
        sineTable[i] = 2048 - int(fastSin(float(i) * 0.0015339808f) * -2047.0f);
        // The angle ends near 1.461, short of pi/2, so the cosine does not reach zero. The entries
        // climb from 0 to about 36000, steeply towards the end.
        float d = float(i) * 0.0003567397f;
        slopeTable[i] = int(fastSin(d) / fastCos(d) * 4000.0f);
        float c = float(i) / 4096.0f;
        palette[i] = Color(0.3f * c, 0.8f * c, c, 1);
        palette[i].clamp();
    }
}

Effect14::~Effect14() = default;

void Effect14::init(const Vector3& where)
{
    position = where;
    halfSizeX = halfSizeZ = 2500;
    cellsX = cellsZ = cells;
    verticesX = verticesZ = verticesPerRow;
    time = 0;
    heights.setSize(0);
    heights.setSize(verticesX * verticesZ);

    mesh = new Mesh;
    Mesh& m = *mesh;
    m.setNumberOfMaterials(1);
    m.getMaterial(0)->twoSided = true;
    int count = verticesX * verticesZ;
    m.setNumberOfVertices(count);
    m.setNumberOfNormals(count);
    m.addColors(count, false);
    m.setNumberOfFaces(cellsX * cellsZ * 2);
    for (int r = 0; r < cellsZ; r++) {
        for (int c = 0; c < cellsX; c++) {
            // g is the cell's corner in row r and e the one below it in the next row. Cell (0, 0)
            // has g = 0 and e = 71, giving the triangles 0, 1, 72 and 72, 71, 0.
            int g = c + verticesX * r, e = c + verticesX * (r + 1);
            int f = 2 * (c + cellsX * r);
            m.getFace(f)->setVertexIndices(g, g + 1, e + 1)->normalIndicesFromVertices()->colorIndicesFromVertices();
            m.getFace(f + 1)->setVertexIndices(e + 1, e, g)->normalIndicesFromVertices()->colorIndicesFromVertices();
        }
    }

    if (renderer) {
        cube = renderer->createCubeTexture();
        cube->create(256, true, defaultTextureFormat);
        for (int face = 0; face < 6; face++) {
            Ref<Image> loaded = loadImageWithAlpha("FARBVERL2", nullptr, 256, 256);
            Ref<Image> target = cube->getImage(face);
            if (target && !target->isEmpty() && loaded) target->blit(*loaded, 0, 0);
        }
        cube->finalize();
    }
    heightsDirty = true;
    updateVertices(renderer ? renderer->getViewTransform().m42 : 0.0f);
    if (renderer) m.createMeshDisplay(renderer, true);
}

void Effect14::updateHeights(const Vector3& eye)
{
    if (heights.getCount() < verticesX * verticesZ) return;
    // Every phase is a whole multiple of a and is used only under the 4096 mask, so under a
    // resting eye the motion repeats after 4096 / 128 = 32 seconds.
    uint32_t a = static_cast<uint32_t>(static_cast<int64_t>(time * 128.0));
    p1 = a;
    p5 = 5 * a;
    p3 = 3 * a;
    p7 = 7 * a;
    p11 = 11 * a;
    const int* S = sineTable;
    const int* T = slopeTable;
    float baseX = eye.x / (2 * halfSizeX);
    float baseZ = eye.z / (2 * halfSizeZ);
    for (int i = 0; i < verticesZ; i++) {
        uint32_t g = truncated((baseZ + float(i) / 71.0f) * patternScale);
        for (int j = 0; j < verticesX; j++) {
            uint32_t l = truncated((baseX + float(j) / 71.0f) * patternScale);
            uint32_t m = uint32_t(S[(3 * l + p11) & mask]);
            uint32_t n = uint32_t(S[(5 * l + p1) & mask]);
            uint32_t o = uint32_t(S[(17 * g + p5) & mask]);
            uint32_t q = uint32_t(S[(m + 7 * g + p3) & mask]);
            // Three tangent waves with weights 1/2, 1/4 and 1. If all three lookups land on entry
            // 2048, each slope is about 3584, the sum 6272 and the height about 0.875, or 35 world
            // units after heightScale.
            int sum = (T[q] >> 1) + (T[S[(3 * l + p7 + o) & mask]] >> 2) + T[n];
            heights[i * verticesX + j] = float(sum) * heightFactor;
        }
    }
}

void Effect14::updateVertices(float eyeHeight)
{
    if (mesh.isEmpty() || heights.getCount() < verticesX * verticesZ) return;
    for (int i = 0; i < verticesZ; i++) {
        for (int j = 0; j < verticesX; j++) {
            int v = j + verticesX * i;
            float h = heights[v];
            float x = float(j) * 2 * halfSizeX / float(cellsX) - halfSizeX;
            float z = float(i) * 2 * halfSizeZ / float(cellsZ) - halfSizeZ;
            mesh->getVertex(v)->set(x, h * heightScale, z);
            float hc = h < 0 ? 0 : (h > 5 ? 5 : h);
            float up = h * heightScale + eyeHeight;
            float w = 1 - std::sqrt(up * up + z * z + x * x) / halfSizeX;
            if (w < 0) w = 0;
            // The fade w is 0 from a distance of 2500 on, so the grid's border is black. A full
            // fade factor with the height cap of 5 gives 819 * 5 = 4095, the last entry; height 2
            // at w = 0.5 gives entry 819, a blue of about 0.2.
            int entry = int(819.0f * w * hc);
            if (entry > tableSize - 1) entry = tableSize - 1;
            *mesh->getColor(v) = palette[entry];
        }
    }
    mesh->generateSmoothNormals();
}

void Effect14::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    heightsDirty = true;
}

void Effect14::render(Object* caller, int pass)
{
    if (!renderer || !drawsIn(pass, passNormal | passGlow)) return;
    if (mesh.isEmpty() || !mesh->getDisplay()) return;
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    // With these factors the result is source * (1 + destination): a source of 0.5 over 0.4 gives
    // 0.7, and a black source gives black.
    renderer->setRenderState(RS::destBlend, BlendFactor::srcColor);
    renderer->setRenderState(RS::cullMode, CullMode::none);
    renderer->setDeferred(0);
    Vector3 eye = renderer->getViewTransform().getTranslation();
    if (heightsDirty) {
        updateHeights(eye);
        heightsDirty = false;
        updateVertices(eye.y);
        mesh->updateMeshDisplay(true, true, false, true);
    }
    renderer->setTexture(0, cube.get());
    Matrix placement(Vector3(eye.x + position.x, position.y, eye.z + position.z));
    renderer->setObjectTransform(placement, 0);
    mesh->renderMeshDisplay();
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
