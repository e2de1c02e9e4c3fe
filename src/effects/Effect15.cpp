/*
 * Simulates ripples on a height field and shows them as a reflecting mesh. advanceTime turns
 * elapsed time into whole steps, each perhaps preceded by a random drop, and simulationStep swaps
 * the roles of the two buffers through the parity of stepCounter. A step only raises displayDirty,
 * so however many steps ran, the next render rebuilds the vertices once from the newest buffer.
 * init must come first, since it sizes the buffers and creates the mesh that the other methods
 * check for.
 */
#include "effects/Effect15.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/mathHelpers.h"
#include "io/Image.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/Renderer.h"
#include "render/TextureFormat.h"

namespace {

constexpr float dropRadius = 25.0f;
constexpr float dropChance = 0.03f;
constexpr float heightScale = 40.0f;
constexpr float damping = 0.99f;

// Every face of the cube gets the same picture.
Ref<CubeTexture> makeCube(Renderer* renderer, const char* picture)
{
    Ref<CubeTexture> cube = renderer->createCubeTexture();
    cube->create(256, true, defaultTextureFormat);
    for (int face = 0; face < 6; face++) {
        Ref<Image> loaded = loadImageWithAlpha(picture, nullptr, 256, 256);
        Ref<Image> target = cube->getImage(face);
        if (target && !target->isEmpty() && loaded) target->blit(*loaded, 0, 0);
    }
    // Finalizing comes last, after all six faces have had their chance to be filled.
    cube->finalize();
    return cube;
}

} // namespace

Effect15::Effect15(Renderer* renderer) : Effect(renderer) {}

Effect15::~Effect15() = default;

void Effect15::init(const Vector3& where)
{
    position = where;
    halfSizeX = halfSizeZ = 500;
    cellsX = cellsZ = gridCells;
    samplesX = samplesZ = samplesPerCell;
    stepCounter = 0;
    time = 0;
    // buffer() computes its offset from the simulation constants, so width and height have to stay
    // equal to them for rows and buffers to line up.
    width = simulationWidth;
    height = simulationHeight;
    buffers.setSize(0);
    buffers.setSize(2 * width * height);

    mesh = new Mesh;
    Mesh& m = *mesh;
    m.setNumberOfMaterials(1);
    m.getMaterial(0)->twoSided = true;
    int columns = cellsX + 1;
    m.setNumberOfVertices(columns * (cellsZ + 1));
    m.setNumberOfNormals(columns * (cellsZ + 1));
    // A single colour serves the whole surface: every face corner below uses colour index 0.
    m.addColors(1, false);
    m.getColor(0)->set(0.55f, 0.55f, 0.99f, 1);
    m.setNumberOfFaces(cellsX * cellsZ * 2);
    for (int r = 0; r < cellsZ; r++) {
        for (int c = 0; c < cellsX; c++) {
            int g = c + columns * r, e = c + columns * (r + 1);
            int f = 2 * (c + cellsX * r);
            m.getFace(f)->setVertexIndices(g, g + 1, e + 1)->normalIndicesFromVertices()->setColorIndices(0, 0, 0);
            m.getFace(f + 1)->setVertexIndices(e + 1, e, g)->normalIndicesFromVertices()->setColorIndices(0, 0, 0);
        }
    }

    if (renderer) cube = makeCube(renderer, "chrome1");
    displayDirty = true;
    updateVertices();
    if (renderer) m.createMeshDisplay(renderer, true);
}

void Effect15::updateVertices()
{
    if (mesh.isEmpty()) return;
    const float* heights = buffer(newest());
    int columns = cellsX + 1;
    for (int i = 0; i <= cellsZ; i++) {
        for (int j = 0; j <= cellsX; j++) {
            // The last grid line reads row or column 4 * 50 = 200, which still lies inside the 204
            // simulation cells.
            float h = heights[(samplesZ * i) * width + samplesX * j];
            mesh->getVertex(j + columns * i)
                ->set(j * 2 * halfSizeX / cellsX - halfSizeX, h * heightScale, i * 2 * halfSizeZ / cellsZ - halfSizeZ);
        }
    }
    mesh->generateSmoothNormals();
}

void Effect15::simulationStep()
{
    if (buffers.getCount() < 2 * width * height) return;
    // The source holds the newest state and the destination the one before it, which the loop
    // reads and overwrites in place. Incrementing the counter then makes the destination the
    // newest buffer.
    const float* source = buffer(stepCounter & 1);
    float* destination = buffer((stepCounter + 1) & 1);
    stepCounter++;
    for (int y = 1; y < height - 1; y++) {
        for (int x = 1; x < width - 1; x++) {
            int at = y * width + x;
            float around = source[at - width] + source[at + width] + source[at + 1] + source[at - 1];
            // Half the sum of the four neighbours minus the cell's previous value, slightly
            // damped. On still water a drop of 0.5 becomes -0.495 in its cell at the first step,
            // and about -0.245 in each of the four neighbours at the second.
            destination[at] = (around * 0.5f - destination[at]) * damping;
        }
    }
    // The loop above skips the border because it has no outer neighbours. Zeroing it holds the
    // edge still and also wipes what a drop may have added in row 0 or column 0.
    for (int x = 0; x < width; x++) destination[x] = destination[(height - 1) * width + x] = 0;
    for (int y = 0; y < height; y++) destination[y * width] = destination[y * width + width - 1] = 0;
    displayDirty = true;
}

void Effect15::drop(const Vector3& point, float radius)
{
    if (buffers.getCount() < 2 * width * height) return;
    // The drop goes into the older buffer, the next step's destination, so it enters the wave
    // equation as the previous state.
    float* cells = buffer((stepCounter + 1) & 1);
    float sx = float(cellsX) / (2 * halfSizeX) * float(samplesX);
    float sz = float(cellsZ) / (2 * halfSizeZ) * float(samplesZ);
    float cx = (point.x - position.x + halfSizeX) * sx;
    float cz = (point.z - position.z + halfSizeZ) * sz;
    float rx = radius * sx;
    auto clamp = [](float v, float highest) { return v < 0 ? 0.0f : (v > highest ? highest : v); };
    float maxX = float(width - 1), maxZ = float(height - 1);
    // At 0.2 cells per unit, a radius of 25 at the centre gives cx = 100 and rx = 5, so the range
    // is 94.9 to 105.1 and columns 94 to 104 are tested. A drop wholly outside has both ends
    // clamped to the same value and touches nothing.
    float xStart = clamp(cx - rx - sx / 2, maxX), xEnd = clamp(cx + rx + sx / 2, maxX);
    float zStart = clamp(cz - rx - sz / 2, maxZ), zEnd = clamp(cz + rx + sz / 2, maxZ);
    int firstColumn = int(xStart), lastColumn = int(xEnd);
    int firstRow = int(zStart), lastRow = int(zEnd);
    for (int row = firstRow; row < lastRow; row++) {
        // Offsets are measured from the clamped start, so a drop cut at the edge keeps its circle
        // centred on the true point.
        float dz = zStart - cz + float(row - firstRow);
        for (int column = firstColumn; column < lastColumn; column++) {
            float dx = xStart - cx + float(column - firstColumn);
            if (dx * dx + dz * dz < rx * rx) cells[row * width + column] += 0.5f;
        }
    }
}

void Effect15::advanceTime(double seconds)
{
    // The clock starts from the time found at the first advance, even a disabled one, so time set
    // earlier by an owner does not count as a backlog.
    if (!stepClockStarted) {
        stepClockStarted = true;
        lastStepTime = time;
    }
    if (!enabled) return;
    time += seconds;
    double behind = time - lastStepTime;
    // An owner that set the clock back would otherwise wait until it passed the old value.
    if (behind < 0) {
        lastStepTime = time;
        return;
    }
    if (behind <= stepLength) return;
    // Just past stepLength the product is already above 1, so at least one step runs here. With
    // 0.04 seconds behind it is 2.4, which gives two steps.
    int steps = int(behind * 59.999996);
    for (int s = 0; s < steps; s++) {
        if (randomFloat() < dropChance) {
            float z = randomFloat() * 2 * halfSizeZ - halfSizeZ;
            float x = randomFloat() * 2 * halfSizeX - halfSizeX;
            // Dropping before the step lets that same step take the drop in. The position added
            // here is subtracted again in drop.
            drop(position + Vector3(x, 0, z), dropRadius);
        }
        simulationStep();
    }
    lastStepTime = time;
}

void Effect15::render(Object* caller, int pass)
{
    if (!renderer || !drawsIn(pass, passNormal | passReflection | passGlow)) return;
    if (mesh.isEmpty() || !mesh->getDisplay()) return;
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
    renderer->setDeferred(0);
    if (displayDirty) {
        displayDirty = false;
        updateVertices();
        mesh->updateMeshDisplay(true, false, false, true);
    }
    renderer->setTexture(0, cube.get());
    renderer->setObjectTransform(transform, 0);
    mesh->renderMeshDisplay();
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
