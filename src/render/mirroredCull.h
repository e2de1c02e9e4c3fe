#pragma once

#include "render/RenderStates.h"

// The cull value that keeps the same faces visible while the picture is mirrored: the winding
// of every triangle turns round, so clockwise and counter-clockwise swap; no culling stays.
inline int mirroredCull(int cull)
{
    if (cull == CullMode::cw) return CullMode::ccw;
    if (cull == CullMode::ccw) return CullMode::cw;
    return cull;
}
