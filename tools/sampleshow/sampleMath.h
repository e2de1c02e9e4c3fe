#pragma once

#include <algorithm>
#include <cmath>

// Small value types and helpers of the generator. Doubles throughout: the generator's output
// only has to be repeatable, not fast.
namespace sample {

constexpr double pi = 3.14159265358979323846;

struct Vec2 {
    double x = 0, y = 0;
};

struct Vec3 {
    double x = 0, y = 0, z = 0;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(double s) const { return {x * s, y * s, z * s}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
};

inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Vec3& a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalize(const Vec3& a)
{
    double l = length(a);
    return l > 0 ? a * (1.0 / l) : Vec3{0, 0, 0};
}

// A rotation as VRML writes it: unit axis and angle in radians.
struct AxisAngle {
    double x = 0, y = 1, z = 0, angle = 0;
};

// A colour with channels from 0 to 1.
struct Rgb {
    double r = 0, g = 0, b = 0;
    Rgb operator+(const Rgb& o) const { return {r + o.r, g + o.g, b + o.b}; }
    Rgb operator*(double s) const { return {r * s, g * s, b * s}; }
    Rgb operator*(const Rgb& o) const { return {r * o.r, g * o.g, b * o.b}; }
};

inline double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline double mix(double a, double b, double t) { return a + (b - a) * t; }
inline Rgb mix(const Rgb& a, const Rgb& b, double t) { return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)}; }
inline double smoothstep(double e0, double e1, double v)
{
    double t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
inline Rgb rgb8(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// Rotation that turns the camera's view axis (0, 0, -1) towards a direction, with its up
// vector kept as close to +y as the direction allows.
AxisAngle lookRotation(const Vec3& direction);
// Axis and angle of the rotation matrix with the given columns (the images of x, y, z).
AxisAngle rotationFromBasis(const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis);
// Of the equivalent writings of a rotation, the one nearest to the previous key, so that a
// component-by-component blend between neighbouring keys stays on the short way.
AxisAngle continueRotation(const AxisAngle& previous, const AxisAngle& next);

} // namespace sample
