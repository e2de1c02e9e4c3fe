#pragma once

#include "core/Ref.h"

class Mesh;

// The screen grid of the photo wipe and the scan-line jitter: (rows + 1) x (columns + 1)
// vertices at depth z spanning -halfWidth..halfWidth and halfHeight..-halfHeight (row 0 at the
// top), vertex index j + i (columns + 1) for row i and column j, normal (0, 0, -1), one colour
// and in every channel the coordinate (j / columns, i / rows) times textureScale per vertex.
// Two faces per cell, one one-sided material. No display is built.
Ref<Mesh> makeLayerGrid(int columns, int rows, float halfWidth, float halfHeight, float z, float textureScale,
                        int channels);
