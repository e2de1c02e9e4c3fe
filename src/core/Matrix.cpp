/*
 * Builds, combines and inverts 4x4 row-vector transforms, and also holds the code of Projection
 * and the record code of Viewport. The rotation, look-at, reflection and projection setters
 * overwrite the whole matrix, while setTranslation and setRotationPart replace only their own
 * cells, so a translation has to be set after a rotation. Bulk operations reach the sixteen fields
 * through data() as one float array, which relies on m11 to m44 staying declared in row order with
 * nothing between them. Records are raw values without a header, so import must read exactly what
 * serialize wrote.
 */
#include "core/Matrix.h"

#include <cmath>
#include <cstring>

#include "core/Projection.h"
#include "core/String.h"
#include "core/Vector4.h"
#include "core/Viewport.h"
#include "core/diagnostics.h"
#include "core/wFile.h"

Matrix::Matrix(float a11, float a12, float a13, float a14, float a21, float a22, float a23, float a24,
               float a31, float a32, float a33, float a34, float a41, float a42, float a43, float a44)
    : m11(a11), m12(a12), m13(a13), m14(a14), m21(a21), m22(a22), m23(a23), m24(a24),
      m31(a31), m32(a32), m33(a33), m34(a34), m41(a41), m42(a42), m43(a43), m44(a44)
{
}

// The field initialisers have already made an identity, so filling the three translation cells
// completes the matrix.
Matrix::Matrix(const Vector3& t) { setTranslation(t); }

Matrix& Matrix::operator=(const Matrix& other)
{
    // Copies only the sixteen floats; the reference count in the Object base stays that of the
    // target.
    std::memcpy(data(), other.data(), 16 * sizeof(float));
    return *this;
}

void Matrix::setIdentity() { *this = Matrix(); }

void Matrix::setTranslation(const Vector3& t) { setTranslation(t.x, t.y, t.z); }

void Matrix::setTranslation(float x, float y, float z)
{
    m41 = x;
    m42 = y;
    m43 = z;
}

// Clears any earlier translation through setIdentity. Row 2 is the image of the y axis: at a
// quarter turn c = 0 and s = 1, so (0, 1, 0) goes to (0, 0, 1).
void Matrix::setRotationX(float angle)
{
    setIdentity();
    float c = std::cos(angle), s = std::sin(angle);
    m22 = c;
    m23 = s;
    m32 = -s;
    m33 = c;
}

// The signs are mirrored against the X and Z versions to keep the same turning sense: a quarter
// turn takes z to x, and x to -z.
void Matrix::setRotationY(float angle)
{
    setIdentity();
    float c = std::cos(angle), s = std::sin(angle);
    m11 = c;
    m13 = -s;
    m31 = s;
    m33 = c;
}

void Matrix::setRotationZ(float angle)
{
    setIdentity();
    float c = std::cos(angle), s = std::sin(angle);
    m11 = c;
    m12 = s;
    m21 = -s;
    m22 = c;
}

// Fills the rows with the viewer's x, y and z axes in world space and the last row with the eye. A
// view matrix is the inverse of this one, so callers that need it call invert() afterwards.
void Matrix::setLookAtInverse(const Vector3& eye, const Vector3& target, const Vector3& up)
{
    Vector3 forward = target - eye;
    setIdentity();
    // Without a usable direction no axis can be derived, so only the position is set.
    if (forward.length() < 1e-6f) {
        setTranslation(eye);
        return;
    }
    // Exact normalisation here: the short-vector rule of Vector3 would turn a tiny axis upward.
    auto unit = [](Vector3 v) {
        float l = v.length();
        // A zero vector is returned as it is, which avoids dividing by zero.
        return l > 0 ? v * (1.0f / l) : v;
    };
    Vector3 z = unit(forward);
    Vector3 x;
    x.setCross(up, z);
    // When up is parallel to the view, the cross product vanishes and x has no direction. (0, 0,
    // 1) is tried next, and (0, 1, 0) covers a view that runs along the z axis itself.
    if (x.length() < 1e-6f) x.setCross(Vector3(0, 0, 1), z);
    if (x.length() < 1e-6f) x.setCross(Vector3(0, 1, 0), z);
    x = unit(x);
    Vector3 y;
    // Needs no normalising: z and x are unit vectors at right angles, so their cross product
    // already has length 1.
    y.setCross(z, x);
    m11 = x.x;
    m12 = x.y;
    m13 = x.z;
    m21 = y.x;
    m22 = y.y;
    m23 = y.z;
    m31 = z.x;
    m32 = z.y;
    m33 = z.z;
    setTranslation(eye);
}

// Mirrors points at the plane ax + by + cz + d = 0 by v' = v - 2(n.v + d)n, which holds only for a
// unit normal n. For the plane y = 3, that is (0, 1, 0, -3), m22 is -1 and m42 is 6, so y = 1 goes
// to 5.
void Matrix::setReflection(const Vector4& plane)
{
    // Normalised in a copy, so the caller's plane stays as it was.
    Vector4 p(plane);
    planeNormalize(p);
    float a = p.x, b = p.y, c = p.z, d = p.w;
    *this = Matrix(1 - 2 * a * a, -2 * a * b, -2 * a * c, 0,
                   -2 * b * a, 1 - 2 * b * b, -2 * b * c, 0,
                   -2 * c * a, -2 * c * b, 1 - 2 * c * c, 0,
                   -2 * d * a, -2 * d * b, -2 * d * c, 1);
}

// Maps view space to clip space with depth 0 at the near plane and 1 at the far plane; the
// orthographic branch then shifts that depth range. The width, the height and far - near must not
// be zero, since all three are divisors.
void Matrix::setProjection(const Projection& p, float aspect)
{
    if (!p.aspectCorrection) aspect = 1;
    // Only the height of the vertical extent is used, centred on 0 and scaled by aspect: bottom -1
    // and top 3 give h = 2, so at aspect 1 the range is -2 to 2. The terms with t + b are
    // therefore zero.
    float h = (p.top - p.bottom) / 2;
    float l = p.left, r = p.right, b = -h * aspect, t = h * aspect, n = p.nearZ, f = p.farZ;
    *this = Matrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    if (!p.orthographic) {
        m11 = 2 * n / (r - l);
        m22 = 2 * n / (t - b);
        m31 = (l + r) / (l - r);
        m32 = (t + b) / (b - t);
        m33 = f / (f - n);
        // Puts the view-space z into w for the perspective divide. With n = 1 and f = 101, m33 is
        // 1.01 and m43 is -1.01: z = 1 gives 0, and z = 101 gives 101 / 101 = 1.
        m34 = 1;
        m43 = n * f / (n - f);
    } else {
        m11 = 2 / (r - l);
        m22 = 2 / (t - b);
        m33 = 1 / (f - n);
        m41 = (l + r) / (l - r);
        m42 = (t + b) / (b - t);
        m43 = n / (n - f);
        m44 = 1;
        // The overlay projection over-scans slightly and keeps z = 0 inside the depth range.
        m11 *= 2.003f;
        // The factor also halves the visible extent: for a range of -1 to 1 the scale is 2.003, so
        // 0.5 lands at 1.0015, just past the edge.
        m22 *= 2.003f;
        // Replaces the negative offset set above, which would put z = 0 at a depth below 0. With n
        // = 1 and f = 101, z = 0 now gets depth 0.01, and depth 1 is reached at z = f - 2n = 99.
        m43 = n / (f - n);
    }
}

// Computes the adjugate, the transposed matrix of cofactors, and divides it by the determinant.
// All results go to inv first, because m points at the very cells that are replaced at the end.
void Matrix::invert()
{
    const float* m = data();
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Row 0 times column 0 of the adjugate is the determinant, so the cofactors are reused. For a
    // scale by 2, inv[0] is 4 and det is 8, which gives 0.5 in m11.
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Cameras reset to zero are inverted too: a singular matrix stays as it is rather than
    // filling the device state with infinities.
    if (det == 0 || !std::isfinite(det)) return;
    float scale = 1.0f / det;
    float* out = data();
    for (int i = 0; i < 16; ++i) out[i] = inv[i] * scale;
}

// Sets this matrix to this x other, so the transform held before is applied first and other
// second.
void Matrix::multiply(const Matrix& other)
{
    // Collected apart, since each row of the product needs the old row in full; this also lets a
    // matrix be multiplied by itself.
    float result[16];
    const float* a = data();
    const float* b = other.data();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            result[i * 4 + j] = a[i * 4 + 0] * b[0 * 4 + j] + a[i * 4 + 1] * b[1 * 4 + j] +
                                a[i * 4 + 2] * b[2 * 4 + j] + a[i * 4 + 3] * b[3 * 4 + j];
        }
    }
    std::memcpy(data(), result, sizeof(result));
}

Matrix Matrix::operator*(const Matrix& other) const
{
    Matrix result(*this);
    result.multiply(other);
    return result;
}

// Scales the upper 3x3 part and keeps the translation: an object grows about its own origin and
// stays where it is.
void Matrix::scaleRotation(float s)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) set(row, column, get(row, column) * s);
}

// Includes the translation row, as if a uniform scale were applied after the matrix: with s = 2 a
// translation of (1, 0, 0) becomes (2, 0, 0).
void Matrix::scaleAffine(float s)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column) set(row, column, get(row, column) * s);
}

void Matrix::setRotationPart(const Matrix& other)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) set(row, column, other.get(row, column));
}

// The tolerance is absolute. Above 1, neighbouring floats lie more than 1e-7 apart, so cells of
// that size have to match exactly.
bool Matrix::equals(const Matrix& other) const
{
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(data()[i] - other.data()[i]) > 1e-7f) return false;
    }
    return true;
}

// Each logged line holds one column, so the translation appears as the last number of the first
// three lines.
void Matrix::debugPrint(const String& name) const
{
    debugLog(String("Matrix:") + name);
    for (int column = 0; column < 4; ++column) {
        String line = String("m[0 - 3][") + String(column) + "]:";
        for (int row = 0; row < 4; ++row) {
            if (row > 0) line += ",";
            line += String(get(row, column));
        }
        debugLog(line);
    }
}

void Matrix::serialize(wFile& file) { file.write(data(), 64); }

void Matrix::import(wFile& file) { file.read(data(), 64); }

Projection::Projection(float l, float b, float r, float t, float n, float f, bool ortho)
{
    set(l, b, r, t, n, f, ortho);
}

Projection& Projection::operator=(const Projection& other)
{
    left = other.left;
    right = other.right;
    bottom = other.bottom;
    top = other.top;
    nearZ = other.nearZ;
    farZ = other.farZ;
    orthographic = other.orthographic;
    aspectCorrection = other.aspectCorrection;
    return *this;
}

// Leaves aspectCorrection as it is; a newly constructed Projection has it on.
void Projection::set(float l, float b, float r, float t, float n, float f, bool ortho)
{
    left = l;
    bottom = b;
    right = r;
    top = t;
    nearZ = n;
    farZ = f;
    orthographic = ortho;
}

// The extents belong to the near plane and are kept, so a new near value changes the viewing
// angle: extents of -1 to 1 span 90 degrees at near 1, but about 53 at near 2.
void Projection::setNearFar(float n, float f)
{
    nearZ = n;
    farZ = f;
}

// Takes the full angle in radians and derives the extents from nearZ, so near has to be set first.
// At near 1, an angle of pi / 2 gives extents of -1 to 1.
void Projection::setFieldOfView(float angle)
{
    float t = nearZ * std::tan(angle / 2);
    left = bottom = -t;
    right = top = t;
}

void Projection::serialize(wFile& file)
{
    // The record order is left, right, bottom, top, unlike the argument order of set(); the two
    // flags follow as one byte each, 26 bytes in all.
    float v[6] = {left, right, bottom, top, nearZ, farZ};
    file.write(v, 24);
    unsigned char flags[2] = {static_cast<unsigned char>(orthographic ? 1 : 0),
                              static_cast<unsigned char>(aspectCorrection ? 1 : 0)};
    file.write(flags, 2);
}

void Projection::import(wFile& file)
{
    float v[6];
    file.read(v, 24);
    unsigned char flags[2];
    file.read(flags, 2);
    left = v[0];
    right = v[1];
    bottom = v[2];
    top = v[3];
    nearZ = v[4];
    farZ = v[5];
    orthographic = flags[0] != 0;
    aspectCorrection = flags[1] != 0;
}

void Viewport::serialize(wFile& file)
{
    // Written in the argument order of set(), which import relies on when it passes the values
    // straight through.
    float v[6] = {x, y, width, height, minZ, maxZ};
    file.write(v, 24);
}

void Viewport::import(wFile& file)
{
    float v[6];
    file.read(v, 24);
    set(v[0], v[1], v[2], v[3], v[4], v[5]);
}
