#pragma once

#include "core/Object.h"
#include "core/Vector3.h"

class Matrix;

// A plane (a, b, c, d) = (x, y, z, w), or a rotation by the angle w about the axis (x, y, z).
class Vector4 : public Object {
public:
    Vector4() = default;
    Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    Vector4(const Vector4& other) = default;
    Vector4& operator=(const Vector4& other)
    {
        x = other.x;
        y = other.y;
        z = other.z;
        w = other.w;
        return *this;
    }

    void set(float nx, float ny, float nz, float nw)
    {
        x = nx;
        y = ny;
        z = nz;
        w = nw;
    }
    void setW(float v) { w = v; }
    Vector3 getXYZ() const { return Vector3(x, y, z); }
    void normalizeAxis();
    // The rotation by w about the axis; a zero axis gives the identity.
    Matrix getRotationMatrix() const;
    // The plane through three points: normal = normalise((p2 - p1) x (p3 - p1)), d = -normal . p1.
    void setPlane(const Vector3& p1, const Vector3& p2, const Vector3& p3);

    void serialize(wFile& file) override;
    void import(wFile& file) override;

    float x = 1, y = 0, z = 0, w = 0;
};

// Divides the plane by the length of its normal; a zero normal leaves it unchanged.
void planeNormalize(Vector4& plane);
