/*
 * Converts viewing directions and axis triples into axis-angle rotations and picks matching forms
 * for neighbouring keys. lookRotation builds a right-handed basis and passes it to
 * rotationFromBasis, which goes through a quaternion; continueRotation then works on two finished
 * results.
 */
#include "sampleshow/sampleMath.h"

namespace sample {

AxisAngle rotationFromBasis(const Vec3& xa, const Vec3& ya, const Vec3& za)
{
    // Matrix with the axes as columns; quaternion by the largest-diagonal method.
    double m00 = xa.x, m01 = ya.x, m02 = za.x;
    double m10 = xa.y, m11 = ya.y, m12 = za.y;
    double m20 = xa.z, m21 = ya.z, m22 = za.z;
    double qw, qx, qy, qz;
    double trace = m00 + m11 + m22;
    // Each branch makes s four times the component it solves first, which keeps the divisor away
    // from zero. A half turn about y has trace -1 and takes the m11 branch: s = 4, qy = 1, qw = 0,
    // angle pi.
    if (trace > 0) {
        double s = std::sqrt(trace + 1.0) * 2;
        qw = 0.25 * s;
        qx = (m21 - m12) / s;
        qy = (m02 - m20) / s;
        qz = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
        qw = (m21 - m12) / s;
        qx = 0.25 * s;
        qy = (m01 + m10) / s;
        qz = (m02 + m20) / s;
    } else if (m11 > m22) {
        double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
        qw = (m02 - m20) / s;
        qx = (m01 + m10) / s;
        qy = 0.25 * s;
        qz = (m12 + m21) / s;
    } else {
        double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
        qw = (m10 - m01) / s;
        qx = (m02 + m20) / s;
        qy = (m12 + m21) / s;
        qz = 0.25 * s;
    }
    // A quaternion and its negative are the same rotation; a non-negative qw keeps the angle
    // within 0..pi.
    if (qw < 0) {
        qw = -qw;
        qx = -qx;
        qy = -qy;
        qz = -qz;
    }
    double sinHalf = std::sqrt(qx * qx + qy * qy + qz * qz);
    // Without a turn the axis is undefined and the division below would fail, so +y with angle 0
    // stands in.
    if (sinHalf < 1e-9) return {0, 1, 0, 0};
    double angle = 2 * std::atan2(sinHalf, qw);
    return {qx / sinHalf, qy / sinHalf, qz / sinHalf, angle};
}

AxisAngle lookRotation(const Vec3& direction)
{
    Vec3 back = normalize(-direction);
    Vec3 up{0, 1, 0};
    // Within about 2.6 degrees of vertical the cross product with +y nearly vanishes. Looking
    // straight down, -z as up gives right = (1, 0, 0).
    if (std::fabs(dot(back, up)) > 0.999) up = {0, 0, -1};
    Vec3 right = normalize(cross(up, back));
    Vec3 trueUp = cross(back, right);
    return rotationFromBasis(right, trueUp, back);
}

AxisAngle continueRotation(const AxisAngle& previous, const AxisAngle& next)
{
    // If the previous key is 3.0 about +y and next is 3.08 about -y, the last candidate, 3.20
    // about +y, wins.
    const AxisAngle candidates[4] = {
        next,
        {-next.x, -next.y, -next.z, -next.angle},
        {next.x, next.y, next.z, next.angle - 2 * pi},
        {-next.x, -next.y, -next.z, 2 * pi - next.angle},
    };
    int best = 0;
    double bestDistance = 1e300;
    for (int i = 0; i < 4; ++i) {
        const AxisAngle& c = candidates[i];
        double d = (c.x - previous.x) * (c.x - previous.x) + (c.y - previous.y) * (c.y - previous.y) +
                   (c.z - previous.z) * (c.z - previous.z) + (c.angle - previous.angle) * (c.angle - previous.angle);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    // The angle may also continue past a full turn (orbits keep turning the same way).
    AxisAngle chosen = candidates[best];
    while (chosen.angle - previous.angle > pi) chosen.angle -= 2 * pi;
    while (previous.angle - chosen.angle > pi) chosen.angle += 2 * pi;
    return chosen;
}

} // namespace sample
