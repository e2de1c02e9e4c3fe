#pragma once

#include "core/Vector3.h"
#include "effects/Effect34.h"
#include "render/Mesh.h"

// Cube index of a cube set as the set holds it: its centre and half size, from its first and
// last corner (corner 0 is -x +y -z, corner 7 +x -y +z).
struct HeldCube {
    Vector3 centre;
    float halfSize;
};

inline HeldCube heldCube(Effect34& cubes, int index)
{
    const Vector3& first = cubes.getMesh()->vertices[8 * index];
    const Vector3& last = cubes.getMesh()->vertices[8 * index + 7];
    return {Vector3((first.x + last.x) / 2, (first.y + last.y) / 2, (first.z + last.z) / 2), (last.x - first.x) / 2};
}
