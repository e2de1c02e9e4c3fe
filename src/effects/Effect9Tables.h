#pragma once

#include <cstdint>

// The marching-cubes tables of the metaball surface. Cell corner k sits at (dx, dy, dz) of
// cubeCorners[k]; cube index bit k is set when corner k lies inside the surface.

struct CubeEdge {
    int corners[2];
    // 0 x, 1 y, 2 z: the vertex cache the edge's vertex lives in.
    int axis;
    // Offset of the first corner from the cell's corner 0.
    int dx, dy, dz;
};

extern const int cubeCorners[8][3];
extern const float cubeCornersFloat[8][3];
extern const CubeEdge cubeEdges[12];

// Per cube index: the edges that carry the corners of its triangles, three per triangle, ended
// by -1. Every stored triangle (p, q, r) has (q - p) x (r - p) pointing out of the surface.
extern const int8_t cubeTriangles[256][16];

// Per cube index: bit 0 to 5 set when the surface crosses the face at dx = 1, dx = 0, dy = 1,
// dy = 0, dz = 1, dz = 0 (so the neighbour across it holds surface as well).
extern uint8_t cubeFaces[256];

// Index offsets from a cell's corner 0 in a grid of X x Y x ... corners: of each corner, and of
// each edge's entry in the vertex cache of its axis.
extern int cubeCornerOffsets[8];
extern int cubeEdgeOffsets[12];

void buildCubeFaceTable();
void buildCubeOffsets(int X, int Y);
