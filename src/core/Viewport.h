/*
 * Keeps six floats as a plain value, with assignment routed through set so that both overwrite the
 * same fields. Nothing is checked or clamped on the way in.
 */
#pragma once

#include "core/Object.h"

// A viewport rectangle in pixels with its depth range.
class Viewport : public Object {
public:
    Viewport() = default;
    Viewport(float x, float y, float width, float height, float minZ, float maxZ)
        : x(x), y(y), width(width), height(height), minZ(minZ), maxZ(maxZ) {}
    Viewport(const Viewport& other) = default;
    Viewport& operator=(const Viewport& other)
    {
        set(other.x, other.y, other.width, other.height, other.minZ, other.maxZ);
        return *this;
    }

    void set(float nx, float ny, float w, float h, float mn, float mx)
    {
        x = nx;
        y = ny;
        width = w;
        height = h;
        minZ = mn;
        maxZ = mx;
    }
    float getMinZ() const { return minZ; }
    float getMaxZ() const { return maxZ; }

    void serialize(wFile& file) override;
    void import(wFile& file) override;

    // A default viewport covers no pixels but has the depth range 0 to 1, so a size must be set
    // before it describes an area.
    float x = 0, y = 0, width = 0, height = 0, minZ = 0, maxZ = 1;
};
