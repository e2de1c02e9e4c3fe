#pragma once

#include "core/Color.h"

// The material of the lighting equation; mesh display sends one before each part it draws.
class RenderMaterial {
public:
    RenderMaterial() = default;
    RenderMaterial(const RenderMaterial&) = default;
    RenderMaterial& operator=(const RenderMaterial&) = default;
    virtual ~RenderMaterial() = default;

    Color diffuse{0, 0, 0, 1};
    Color ambient{0, 0, 0, 1};
    Color specular{0, 0, 0, 1};
    Color emissive{0, 0, 0, 1};
    float power = 0;
};
