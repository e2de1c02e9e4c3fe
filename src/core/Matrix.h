#pragma once

#include "core/Object.h"
#include "core/Vector3.h"

class String;
class Vector4;
class Projection;

// A 4x4 transform in Direct3D's layout: stored row by row, row vectors (v' = v x M), the
// translation in m41..m43, and a x b applies a first. Left-handed; angles in radians.
class Matrix : public Object {
public:
    Matrix() = default;
    Matrix(float a11, float a12, float a13, float a14, float a21, float a22, float a23, float a24,
           float a31, float a32, float a33, float a34, float a41, float a42, float a43, float a44);
    explicit Matrix(const Vector3& translation);
    Matrix(const Matrix& other) = default;
    Matrix& operator=(const Matrix& other);

    void setIdentity();
    void setTranslation(const Vector3& t);
    void setTranslation(float x, float y, float z);
    Vector3 getTranslation() const { return Vector3(m41, m42, m43); }
    void setRotationX(float angle);
    void setRotationY(float angle);
    void setRotationZ(float angle);
    // The camera-to-world frame of a viewer at eye looking at target. With eye at the target
    // the rotation is the identity; with the view along up, (0, 0, 1) serves as up.
    void setLookAtInverse(const Vector3& eye, const Vector3& target, const Vector3& up);
    void setReflection(const Vector4& plane);
    void setProjection(const Projection& projection, float aspect);
    // Replaced by the inverse; a singular matrix (or one whose determinant is not finite) is
    // left unchanged.
    void invert();
    void multiply(const Matrix& other);
    Matrix& operator*=(const Matrix& other)
    {
        multiply(other);
        return *this;
    }
    Matrix operator*(const Matrix& other) const;
    void scaleRotation(float s);
    void scaleAffine(float s);
    void setRotationPart(const Matrix& other);
    bool equals(const Matrix& other) const;
    void debugPrint(const String& name) const;

    float* data() { return &m11; }
    const float* data() const { return &m11; }
    float get(int row, int column) const { return data()[row * 4 + column]; }
    void set(int row, int column, float v) { data()[row * 4 + column] = v; }

    void serialize(wFile& file) override;
    void import(wFile& file) override;

    float m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    float m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    float m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    float m41 = 0, m42 = 0, m43 = 0, m44 = 1;
};
