#pragma once

#include "core/Matrix.h"

// VRML space to scene space: a tenth of the size with the z axis mirrored, the diagonal
// (0.1, 0.1, -0.1, 1). Set at start-up and never changed. Positions pass through it; rotations
// (x, y, z, angle) become (x, y, -z, -angle), normals and directions (x, y, -z).
extern Matrix vrmlConversionMatrix;
