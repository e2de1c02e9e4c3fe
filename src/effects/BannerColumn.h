#pragma once

#include "core/Array.h"
#include "core/Object.h"
#include "core/Vector3.h"

// One strand of a banner: its points from the attached end (point 0) outwards.
class BannerColumn : public Object {
public:
    Array<Vector3> points;
};
