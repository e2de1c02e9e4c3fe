/*
 * Builds the common parts of sample scenes: materials, a lumpy sphere, animation keys and font
 * node names. The key functions append to vectors owned by the caller, with matching entries at
 * the same index. The two camera functions get each rotation from lookRotation and pass it through
 * continueRotation, so keys must be made in order.
 */
#include "sampleshow/sceneHelpers.h"

namespace sample {

void writeScene(SampleFolder& out, const std::string& name, const VrmlWriter& scene)
{
    out.writeText(std::string(folder::vrml) + name + ".wrl", scene.text());
}

Material lit(const Rgb& diffuse, double shininess, const Rgb& specular)
{
    Material m;
    m.diffuse = diffuse;
    m.specular = specular;
    m.shininess = shininess;
    return m;
}

Appearance textured(const std::string& url, const Material& material)
{
    Appearance a;
    a.material = material;
    a.url = url;
    return a;
}

Appearance unlit(const std::string& url)
{
    Appearance a;
    a.hasMaterial = false;
    a.url = url;
    return a;
}

MeshData blob(double radius, double lumpiness, int rings, int segments)
{
    MeshData m = uvSphere(radius, rings, segments);
    for (Vec3& p : m.points) {
        Vec3 n = normalize(p);
        // The whole-number factor 3 makes the lumps meet where atan2 jumps from pi to -pi, and the
        // sine of the polar angle leaves the poles in place. The clamp keeps rounding errors out
        // of acos. Radius 2 with lumpiness 0.1 stays within 1.8..2.2.
        double bump = std::sin(3 * std::atan2(n.z, n.x)) * std::sin(4 * std::acos(std::clamp(n.y, -1.0, 1.0)));
        p = n * (radius * (1 + lumpiness * bump));
    }
    m.smoothNormals();
    return m;
}

void turnKeys(int steps, std::vector<double>& keys, std::vector<AxisAngle>& values)
{
    // Four steps give five keys; the last is made from 2 pi, not 0, so that the turn runs on to
    // its end.
    for (int i = 0; i <= steps; ++i) {
        keys.push_back(double(i) / steps);
        values.push_back(yaw(2 * pi * i / steps));
    }
}

void orbitKeys(double radius, double height, const Vec3& target, std::vector<double>& keys,
               std::vector<Vec3>& positions, std::vector<AxisAngle>& rotations)
{
    const int steps = 36;
    for (int i = 0; i <= steps; ++i) {
        double a = 2 * pi * i / steps;
        // The height is an absolute y, not an offset from the target. Key 0 lies on the +z side
        // and key 9 on the +x side.
        Vec3 position{target.x + radius * std::sin(a), height, target.z + radius * std::cos(a)};
        AxisAngle r = lookRotation(target - position);
        if (!rotations.empty()) r = continueRotation(rotations.back(), r);
        keys.push_back(double(i) / steps);
        positions.push_back(position);
        rotations.push_back(r);
    }
}

void pathKeys(const std::function<Vec3(double)>& path, int steps, std::vector<double>& keys,
              std::vector<Vec3>& positions, std::vector<AxisAngle>& rotations)
{
    for (int i = 0; i <= steps; ++i) {
        double t = double(i) / steps;
        Vec3 position = path(t);
        // The direction comes from points on both sides of t; at the ends the clamping leaves one
        // side, such as path(0.02) - path(0). Its length doesn't matter, since lookRotation
        // normalises it.
        Vec3 ahead = path(std::min(1.0, t + 0.02)) - path(std::max(0.0, t - 0.02));
        AxisAngle r = lookRotation(ahead);
        if (!rotations.empty()) r = continueRotation(rotations.back(), r);
        keys.push_back(t);
        positions.push_back(position);
        rotations.push_back(r);
    }
}

std::string meshFontNodeName(char c)
{
    switch (c) {
    case '(': return "_AUF";
    case ')': return "_ZU";
    case ',': return "_COMMA";
    case '.': return "_POINT";
    case '?': return "_FRAGEZEICHEN";
    case '!': return "_AUSRUFEZEICHEN";
    case '+': return "_PLUS";
    case '-': return "_MINUS";
    default: break;
    }
    // VRML names can't begin with a digit, hence the underscore.
    if (c >= '0' && c <= '9') return std::string("_") + c;
    return std::string(1, c);
}

} // namespace sample
