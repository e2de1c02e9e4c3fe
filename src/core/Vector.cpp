/*
 * Carries out the vector, plane and rotation arithmetic, along with the raw float input and output
 * of both vector types. Vectors are rows multiplied on the left of a matrix, so translation sits
 * in m41 to m43, and getRotationMatrix lays out its sine terms to match transformCoord and
 * transformNormal. Degenerate input is handled by each function in its own way: a fallback
 * direction, an identity matrix or an unchanged value.
 */
#include <cmath>

#include "core/Matrix.h"
#include "core/Vector3.h"
#include "core/Vector4.h"
#include "core/wFile.h"

namespace {
// The float nearest to 1e-7: shorter vectors have no usable direction.
constexpr float shortestLength = 1e-7f;
} // namespace

float Vector3::length() const { return std::sqrt(x * x + y * y + z * z); }

void Vector3::normalize()
{
    float l = length();
    // A NaN length fails this comparison too, so it also ends as (0, 1, 0).
    if (l >= shortestLength) {
        x /= l;
        y /= l;
        z /= l;
    } else {
        set(0, 1, 0);
    }
}

Vector3 Vector3::getNormalized() const
{
    Vector3 v(*this);
    v.normalize();
    return v;
}

void Vector3::setCross(const Vector3& a, const Vector3& b)
{
    // All three components are computed before set stores them, so a or b may be this very vector.
    float cx = a.y * b.z - a.z * b.y;
    float cy = a.z * b.x - a.x * b.z;
    float cz = a.x * b.y - a.y * b.x;
    set(cx, cy, cz);
}

Vector3& Vector3::transformCoord(const Matrix& m)
{
    float nx = x * m.m11 + y * m.m21 + z * m.m31 + m.m41;
    float ny = x * m.m12 + y * m.m22 + z * m.m32 + m.m42;
    float nz = x * m.m13 + y * m.m23 + z * m.m33 + m.m43;
    set(nx, ny, nz);
    return *this;
}

Vector3& Vector3::transformNormal(const Matrix& m)
{
    float nx = x * m.m11 + y * m.m21 + z * m.m31;
    float ny = x * m.m12 + y * m.m22 + z * m.m32;
    float nz = x * m.m13 + y * m.m23 + z * m.m33;
    set(nx, ny, nz);
    return *this;
}

// Squared distance minimised over the triangle by the region method, then its root.
float Vector3::distanceToTriangle(const Vector3& A, const Vector3& B, const Vector3& C) const
{
    // A triangle point is A + s * e0 + t * e1 with s, t >= 0 and s + t <= 1. Its squared distance
    // is a quadratic in s and t, which the lambda below evaluates.
    Vector3 e0 = B - A, e1 = C - A, d = A - *this;
    float a = e0.dot(e0), b = e0.dot(e1), c = e1.dot(e1);
    float dd = e0.dot(d), e = e1.dot(d), f = d.dot(d);
    float det = std::fabs(a * c - b * b);
    // s and t are still scaled by det here, so their signs and s + t against det pick the region
    // without a division.
    float s = b * e - c * dd;
    float t = b * dd - a * e;
    float q;
    auto value = [&](float ss, float tt) {
        return a * ss * ss + 2 * b * ss * tt + c * tt * tt + 2 * dd * ss + 2 * e * tt + f;
    };
    if (s + t <= det) {
        if (s < 0) {
            if (t < 0) { // region 4
                // A negative dd means the distance falls when leaving A towards B, so the nearest
                // point lies on AB; otherwise AC is searched.
                if (dd < 0) {
                    t = 0;
                    s = (-dd >= a) ? 1 : -dd / a;
                } else {
                    s = 0;
                    t = (e >= 0) ? 0 : ((-e >= c) ? 1 : -e / c);
                }
            } else { // region 3
                s = 0;
                t = (e >= 0) ? 0 : ((-e >= c) ? 1 : -e / c);
            }
        } else if (t < 0) { // region 5
            t = 0;
            s = (dd >= 0) ? 0 : ((-dd >= a) ? 1 : -dd / a);
        } else { // region 0: inside
            if (det > 0) {
                s /= det;
                t /= det;
            } else {
                s = t = 0;
            }
        }
    } else {
        if (s < 0) { // region 2
            float tmp0 = b + dd, tmp1 = c + e;
            // At C, tmp1 > tmp0 means that moving towards B brings the point closer, so edge BC is
            // searched; otherwise AC. Region 6 mirrors this at B.
            if (tmp1 > tmp0) {
                float numer = tmp1 - tmp0, denom = a - 2 * b + c;
                s = (numer >= denom) ? 1 : numer / denom;
                t = 1 - s;
            } else {
                s = 0;
                t = (tmp1 <= 0) ? 1 : ((e >= 0) ? 0 : -e / c);
            }
        } else if (t < 0) { // region 6
            float tmp0 = b + e, tmp1 = a + dd;
            if (tmp1 > tmp0) {
                float numer = tmp1 - tmp0, denom = a - 2 * b + c;
                t = (numer >= denom) ? 1 : numer / denom;
                s = 1 - t;
            } else {
                t = 0;
                s = (tmp1 <= 0) ? 1 : ((dd >= 0) ? 0 : -dd / a);
            }
        } else { // region 1
            // For A (0,0,0), B (1,0,0), C (0,1,0) and the point (2,0,0), numer is 3 and denom 2,
            // so s clamps to 1, t is 0 and the distance is 1.
            float numer = c + e - b - dd;
            if (numer <= 0) {
                s = 0;
            } else {
                float denom = a - 2 * b + c;
                s = (numer >= denom) ? 1 : numer / denom;
            }
            t = 1 - s;
        }
    }
    q = value(s, t);
    // Rounding can leave q slightly below zero for a point on the triangle, and the root would
    // then be NaN.
    return std::sqrt(std::fabs(q));
}

void Vector3::serialize(wFile& file)
{
    // The floats are copied out because the object also holds a virtual table pointer, which must
    // not reach the file.
    float v[3] = {x, y, z};
    file.write(v, 12);
}

void Vector3::import(wFile& file)
{
    float v[3];
    file.read(v, 12);
    set(v[0], v[1], v[2]);
}

void Vector4::normalizeAxis()
{
    Vector3 axis = getXYZ();
    axis.normalize();
    x = axis.x;
    y = axis.y;
    z = axis.z;
}

Matrix Vector4::getRotationMatrix() const
{
    Matrix m;
    float l = std::sqrt(x * x + y * y + z * z);
    // Written as a negation so that a NaN length also returns the untouched matrix.
    if (!(l > 0) || !std::isfinite(l)) return m;
    float nx = x / l, ny = y / l, nz = z / l;
    // A quarter turn about (0, 0, 1) gives c = 0 and s = 1, so m12 is 1 and transformNormal takes
    // (1, 0, 0) to (0, 1, 0).
    float c = std::cos(w), s = std::sin(w), k = 1 - c;
    m.m11 = k * nx * nx + c;
    m.m12 = k * nx * ny + s * nz;
    m.m13 = k * nx * nz - s * ny;
    m.m21 = k * nx * ny - s * nz;
    m.m22 = k * ny * ny + c;
    m.m23 = k * ny * nz + s * nx;
    m.m31 = k * nx * nz + s * ny;
    m.m32 = k * ny * nz - s * nx;
    m.m33 = k * nz * nz + c;
    return m;
}

void Vector4::setPlane(const Vector3& p1, const Vector3& p2, const Vector3& p3)
{
    Vector3 n;
    n.setCross(p2 - p1, p3 - p1);
    // The plane's normal is normalised exactly (a degenerate triangle keeps a zero normal).
    float l = n.length();
    if (l > 0) n *= 1.0f / l;
    set(n.x, n.y, n.z, -n.dot(p1));
}

void Vector4::serialize(wFile& file)
{
    float v[4] = {x, y, z, w};
    file.write(v, 16);
}

void Vector4::import(wFile& file)
{
    float v[4];
    file.read(v, 16);
    set(v[0], v[1], v[2], v[3]);
}

void planeNormalize(Vector4& plane)
{
    float l = std::sqrt(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z);
    if (!(l > 0)) return;
    // w is divided as well, which keeps the same plane: (0, 0, 2, -10) becomes (0, 0, 1, -5).
    plane.set(plane.x / l, plane.y / l, plane.z / l, plane.w / l);
}
