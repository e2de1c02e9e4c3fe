/*
 * Turns functions from direction to colour into pictures, and supplies two such functions, an
 * outdoor sky and a room. writeCubeMap and sphereMap do the same work with different geometry: for
 * each pixel they find the direction it stands for, normalize it and ask the environment. The
 * environments may return values above 1, for instance around the sun, so both clamp the picture
 * once it is filled.
 */
#include "sampleshow/environment.h"

#include "sampleshow/noise.h"

namespace sample {

void writeCubeMap(SampleFolder& out, const std::string& base, int edge, const Environment& env)
{
    // direction maps a (rightwards) and b (downwards), both within -1 to 1, to a point on that
    // face of the cube.
    struct Face {
        const char* suffix;
        Vec3 (*direction)(double a, double b);
    };
    static const Face faces[6] = {
        {"_LF", [](double a, double b) { return Vec3{-1, -b, a}; }},
        {"_RT", [](double a, double b) { return Vec3{1, -b, -a}; }},
        {"_TP", [](double a, double b) { return Vec3{a, -1, -b}; }},
        {"_BM", [](double a, double b) { return Vec3{a, 1, b}; }},
        {"_FR", [](double a, double b) { return Vec3{-a, -b, -1}; }},
        {"_BA", [](double a, double b) { return Vec3{a, -b, 1}; }},
    };
    for (const Face& face : faces) {
        Picture picture(edge, edge);
        for (int j = 0; j < edge; ++j)
            for (int i = 0; i < edge; ++i) {
                // Samples pixel centres: with an edge of 256 the first column gives a = 1 / 256 -
                // 1, about -0.996, so no sample lies exactly on a cube edge.
                double a = 2 * (i + 0.5) / edge - 1, b = 2 * (j + 0.5) / edge - 1;
                picture.set(i, j, env(normalize(face.direction(a, b))));
            }
        picture.clampAll();
        out.picture(base + face.suffix, picture, JpegKind::Photo);
    }
}

Picture sphereMap(int size, const Environment& env)
{
    Picture picture(size, size);
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            double x = 2 * (i + 0.5) / size - 1, y = 1 - 2 * (j + 0.5) / size;
            double r = std::sqrt(x * x + y * y);
            // Pixels outside the ball, and those at its very rim, are pulled back to radius 0.995,
            // so the corners continue the rim's colour. There the normal still has a z of about
            // -0.1.
            if (r > 0.995) {
                x *= 0.995 / r;
                y *= 0.995 / r;
            }
            Vec3 n{x, y, -std::sqrt(std::max(0.0, 1 - x * x - y * y))};
            Vec3 view{0, 0, 1};
            // Mirrors the view direction at the normal. At the ball's centre n is (0, 0, -1) and
            // the result is (0, 0, -1), straight back to the viewer.
            Vec3 reflected = view - n * (2 * dot(view, n));
            picture.set(i, j, env(normalize(reflected)));
        }
    picture.clampAll();
    return picture;
}

Environment skyEnvironment(const Rgb& zenith, const Rgb& horizon, const Rgb& ground, const Vec3& sunDirection,
                           const Rgb& sun)
{
    Vec3 sunDir = normalize(sunDirection);
    // Captures by value, because the returned function outlives the arguments, which are
    // references.
    return [=](const Vec3& d) {
        Rgb c;
        if (d.y >= 0) {
            c = mix(horizon, zenith, std::pow(d.y, 0.6));
            // a few soft clouds from the direction's longitude and height
            double cloud = tileNoise(std::atan2(d.z, d.x) / (2 * pi) + 0.5, d.y * 0.8, 8, 11);
            c = mix(c, Rgb{0.95, 0.95, 0.97}, smoothstep(0.55, 0.8, cloud) * (1 - d.y) * 0.7);
        } else {
            double t = std::pow(-d.y, 0.5);
            c = mix(horizon * 0.8, ground, t);
        }
        double s = dot(d, sunDir);
        // Two lobes around the sun: the power of 400 gives a small disc, the power of 8 a wide
        // halo. The max keeps the even powers from lighting a second sun on the opposite side.
        c = c + sun * (std::pow(std::max(0.0, s), 400) * 2.0 + std::pow(std::max(0.0, s), 8) * 0.35);
        return c;
    };
}

Environment roomEnvironment()
{
    // A box room: warm wooden floor, pale walls with windows, bright ceiling lamps.
    return [](const Vec3& d) {
        // The largest component tells which wall the direction hits; dividing the other two by it
        // gives u and v from -1 to 1 on that wall.
        double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
        if (ay >= ax && ay >= az) {
            double u = d.x / ay, v = d.z / ay;
            if (d.y > 0) {
                double lamp = std::max(0.0, 1 - std::hypot(u, v) * 2.5);
                return Rgb{0.85, 0.85, 0.8} + Rgb{0.6, 0.55, 0.4} * (lamp * lamp);
            }
            double boards = 0.5 + 0.5 * std::sin((u + 1) * 12 * pi);
            return mix(Rgb{0.35, 0.2, 0.1}, Rgb{0.55, 0.35, 0.18}, boards * 0.6 + 0.2);
        }
        double u = ax >= az ? d.z / ax : d.x / az;
        double v = ax >= az ? d.y / ax : d.y / az;
        Rgb wall = ax >= az ? Rgb{0.7, 0.72, 0.78} : Rgb{0.78, 0.7, 0.62};
        // The last term cuts out a bar of half width 0.02 around u = 0 and trims the window at
        // 0.48, leaving two panes.
        bool window = std::fabs(u) < 0.5 && v > -0.1 && v < 0.6 && std::fabs(std::fmod(std::fabs(u) + 0.25, 0.5) - 0.25) > 0.02;
        if (window) return mix(Rgb{0.55, 0.75, 1.0}, Rgb{0.95, 0.97, 1.0}, clamp01(v + 0.2));
        return wall * (0.8 + 0.2 * v);
    };
}

} // namespace sample
