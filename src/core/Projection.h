#pragma once

#include "core/Object.h"

// A frustum: its extent at the near plane, near and far, orthographic or perspective, and
// whether the vertical extent follows the renderer's aspect factor. The constructor and set()
// take the extents as left, bottom, right, top; the fields hold left, right, bottom, top.
class Projection : public Object {
public:
    Projection() = default;
    Projection(float left, float bottom, float right, float top, float nearZ, float farZ, bool orthographic);
    Projection(const Projection& other) = default;
    Projection& operator=(const Projection& other);

    void set(float left, float bottom, float right, float top, float nearZ, float farZ, bool orthographic);
    void setNearFar(float nearZ, float farZ);
    void setAspectCorrection(bool on) { aspectCorrection = on; }
    void setFieldOfView(float angle);

    void serialize(wFile& file) override;
    void import(wFile& file) override;

    float left = 0, right = 0, bottom = 0, top = 0, nearZ = 0, farZ = 0;
    bool orthographic = false;
    bool aspectCorrection = true;
};
