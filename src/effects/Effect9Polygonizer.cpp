// The surface-following polygoniser of the metaball surface: from each ball's cell it walks
// towards lower z until it meets the surface, then floods along the surface across the cube
// faces the surface crosses. Field values are computed at most once per corner, and vertices
// are shared between neighbouring cells through one cache per edge direction.

#include "effects/Effect9.h"
#include "effects/Effect9Tables.h"
#include "render/Mesh.h"

// Clears the mesh arrays and the cell and corner marks before each run but leaves the edge caches
// alone, as their old entries are recognised by value. Does nothing without a mesh or when the
// state array does not hold one entry per cell.
void Effect9::polygonize()
{
    if (surface.isEmpty() || cellStates.getCount() != nx * ny * nz) return;
    Mesh& mesh = *surface;
    surfaceVertexCount = 0;
    mesh.vertices.setSize(0);
    mesh.normals.setSize(0);
    mesh.colors.setSize(0);
    mesh.faces.setSize(0);
    for (int& done : cornerDone) done = 0;
    for (int& state : cellStates) state = 0;
    movedBallCount = balls.getCount();

    for (int n = 0; n < balls.getCount(); n++) {
        const Vector3& p = balls[n]->position;
        // Box to cell: with 800 units and 30 cells, x = 400 gives cell 15, and x = 800 gives 30,
        // one past the last cell, which is rejected below.
        int a = int(p.x / boxX * float(nx));
        int b = int(p.y / boxY * float(ny));
        int c = int(p.z / boxZ * float(nz));
        // The motion keeps every ball well inside the box; one placed outside has no cell.
        if (!(p.x >= 0 && p.y >= 0 && p.z >= 0) || a >= nx || b >= ny || c >= nz) continue;

        // A cell wholly inside sends the walk one cell down in z; the grid's outer layer counts
        // as outside, so the walk meets the surface before it leaves the grid.
        while (c >= 0 && cellStates[a + (b + c * ny) * nx] != 1) {
            int cube = polygonizeCell(a, b, c);
            // 255 means that all eight corners are inside, so there is no surface here to flood
            // from. Any other value ends the walk after one flood.
            if (cube == 255) {
                c--;
                continue;
            }
            stackDepth = 0;
            int ca = a, cb = b, cc = c;
            for (;;) {
                const uint8_t faces = cubeFaces[cube];
                if (faces & 1) queueCell(ca + 1, cb, cc);
                if (faces & 2) queueCell(ca - 1, cb, cc);
                if (faces & 4) queueCell(ca, cb + 1, cc);
                if (faces & 8) queueCell(ca, cb - 1, cc);
                if (faces & 16) queueCell(ca, cb, cc + 1);
                if (faces & 32) queueCell(ca, cb, cc - 1);
                if (stackDepth == 0) break;
                stackDepth--;
                const int* top = floodStack.at(stackDepth * 3);
                ca = top[0];
                cb = top[1];
                cc = top[2];
                cube = polygonizeCell(ca, cb, cc);
            }
            break;
        }
    }
    mesh.faceNormalsDirty = true;
    mesh.wingedEdgesToCompute = true;
    // Moves the total past the indices cached in this run, which makes them stale at once. With a
    // total of 1000 and 200 new vertices the entries hold 1000 to 1199, and the next run starts
    // from 1200.
    vertexTotal += surfaceVertexCount;
}

void Effect9::queueCell(int a, int b, int c)
{
    if (a < 0 || b < 0 || c < 0 || a >= nx || b >= ny || c >= nz) return;
    int& state = cellStates[a + (b + c * ny) * nx];
    if (state == 1 || state == 2) return;
    if ((stackDepth + 1) * 3 > floodStack.getCount()) floodStack.append(3);
    int* entry = floodStack.at(stackDepth * 3);
    entry[0] = a;
    entry[1] = b;
    entry[2] = c;
    state = 2;
    stackDepth++;
}

void Effect9::evaluateCorner(int index, int a, int b, int c)
{
    // Corners run from 0 to nx, so corner 15 of 30 lies at 4 * 15 / 30 = 2 in the field.
    const Vector3 q(fieldX * float(a) / float(nx), fieldY * float(b) / float(ny), fieldZ * float(c) / float(nz));
    cornerValues[index] = fieldAt(q);
    cornerColors[index] = colorAt(q);
}

int Effect9::polygonizeCell(int a, int b, int c)
{
    const int base = cornerIndex(a, b, c);
    float values[8];
    for (int k = 0; k < 8; k++) {
        const int index = base + cubeCornerOffsets[k];
        if (!cornerDone[index]) {
            const int ca = a + cubeCorners[k][0], cb = b + cubeCorners[k][1], cc = c + cubeCorners[k][2];
            // Corners on the grid's outer faces are forced to 0, below the threshold, so the
            // surface closes inside the grid instead of being cut open at its border.
            if (ca == 0 || cb == 0 || cc == 0 || ca == nx || cb == ny || cc == nz)
                cornerValues[index] = 0;
            else
                evaluateCorner(index, ca, cb, cc);
            cornerDone[index] = 1;
        }
        values[k] = cornerValues[index];
    }

    // Corners 0 and 3 inside give 1 + 8 = 9. The test is strict, so a value equal to the threshold
    // counts as outside.
    int cube = 0;
    for (int k = 0; k < 8; k++)
        if (values[k] > threshold) cube |= 1 << k;

    const float cellX = boxX / float(nx), cellY = boxY / float(ny), cellZ = boxZ / float(nz);
    Array<int64_t>* caches[3] = {&edgeCacheX, &edgeCacheY, &edgeCacheZ};
    Mesh& mesh = *surface;
    int slots[12];
    for (int& slot : slots) slot = -1;
    int corners[3];
    int collected = 0;
    const int8_t* row = cubeTriangles[cube];
    for (int j = 0; j < 16 && row[j] >= 0; j++) {
        const int e = row[j];
        const CubeEdge& edge = cubeEdges[e];
        // Subtracting the total from an entry gives the vertex index if it belongs to this surface
        // and a negative number if it is older. Neighbouring cells reach the same entry for a
        // shared edge and so reuse its vertex.
        int64_t& cached = (*caches[edge.axis])[base + cubeEdgeOffsets[e]];
        const int64_t made = cached - vertexTotal;
        if (made >= 0) {
            slots[e] = int(made);
        } else if (slots[e] < 0) {
            slots[e] = surfaceVertexCount;
            const int A = edge.corners[0], B = edge.corners[1];
            const int indexA = base + cubeCornerOffsets[A], indexB = base + cubeCornerOffsets[B];
            // One end is above the threshold and the other is not, so the values differ and f
            // stays within 0 to 1. With 0 at A and 400 / 21 at B, f is 0.5, the middle of the
            // edge.
            const float f = (threshold - values[A]) / (values[B] - values[A]);
            const Vector3 point(((1 - f) * cubeCornersFloat[A][0] + f * cubeCornersFloat[B][0]) * cellX + float(a) * cellX,
                                ((1 - f) * cubeCornersFloat[A][1] + f * cubeCornersFloat[B][1]) * cellY + float(b) * cellY,
                                ((1 - f) * cubeCornersFloat[A][2] + f * cubeCornersFloat[B][2]) * cellZ + float(c) * cellZ);
            const Color& colorA = cornerColors[indexA];
            const Color& colorB = cornerColors[indexB];
            // Colour, normal and vertex are each appended once per new vertex, so one index serves
            // all three arrays in the faces below.
            mesh.colors.append()->set((1 - f) * colorA.r + f * colorB.r, (1 - f) * colorA.g + f * colorB.g,
                                      (1 - f) * colorA.b + f * colorB.b, 1);
            *mesh.normals.append() = normalAt(point);
            *mesh.vertices.append() = Vector3(point.x - boxX / 2, point.y - boxY / 2, point.z - boxZ / 2);
            surfaceVertexCount++;
            cached = vertexTotal + slots[e];
        }
        corners[collected++] = slots[e];
        if (collected == 3) {
            mesh.faces.append()
                ->setVertexIndices(corners[0], corners[1], corners[2])
                ->setNormalIndices(corners[0], corners[1], corners[2])
                ->setColorIndices(corners[0], corners[1], corners[2])
                ->setMaterial(0);
            collected = 0;
        }
    }
    cellStates[a + (b + c * ny) * nx] = 1;
    return cube;
}
