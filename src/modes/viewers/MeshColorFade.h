#pragma once

#include "core/String.h"
#include "core/Vector3.h"

// The colour fade of one named scene mesh in the scene viewer.
struct MeshColorFade {
    bool active = false;
    float start = 0;
    float duration = 0;
    Vector3 from;
    Vector3 to;
    String meshName;
};
