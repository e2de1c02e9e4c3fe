#pragma once

#include "core/Object.h"

class Matrix;

// A point, direction or scale of three floats. Used as a plain value.
class Vector3 : public Object {
public:
    Vector3() = default;
    Vector3(float x, float y, float z) : x(x), y(y), z(z) {}
    Vector3(const Vector3& other) = default;
    Vector3& operator=(const Vector3& other)
    {
        x = other.x;
        y = other.y;
        z = other.z;
        return *this;
    }

    float getX() const { return x; }
    float getY() const { return y; }
    float getZ() const { return z; }
    void setX(float v) { x = v; }
    void setY(float v) { y = v; }
    void setZ(float v) { z = v; }
    void set(float nx, float ny, float nz)
    {
        x = nx;
        y = ny;
        z = nz;
    }

    float length() const;
    float lengthSquared() const { return x * x + y * y + z * z; }
    // Divides by the length; a vector shorter than 1e-7 becomes (0, 1, 0), pointing up.
    void normalize();
    Vector3 getNormalized() const;
    float dot(const Vector3& other) const { return x * other.x + y * other.y + z * other.z; }
    void setCross(const Vector3& a, const Vector3& b);

    Vector3& operator+=(const Vector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3 operator+(const Vector3& o) const { return Vector3(x + o.x, y + o.y, z + o.z); }
    Vector3 operator-(const Vector3& o) const { return Vector3(x - o.x, y - o.y, z - o.z); }
    Vector3 operator*(float s) const { return Vector3(x * s, y * s, z * s); }
    void scaleBy(const Vector3& o)
    {
        x *= o.x;
        y *= o.y;
        z *= o.z;
    }

    // (x, y, z, 1) times the matrix, keeping x, y, z without a division by w.
    Vector3& transformCoord(const Matrix& m);
    // The same with the upper 3x3 only; not renormalised.
    Vector3& transformNormal(const Matrix& m);
    float distanceToTriangle(const Vector3& a, const Vector3& b, const Vector3& c) const;

    void serialize(wFile& file) override;
    void import(wFile& file) override;

    float x = 0, y = 0, z = 0;
};
