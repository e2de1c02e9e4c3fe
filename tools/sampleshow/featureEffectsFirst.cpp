#include "sampleshow/environment.h"
#include "sampleshow/features.h"
#include "sampleshow/glyphs.h"
#include "sampleshow/noise.h"
#include "sampleshow/recipes.h"
#include "sampleshow/sceneHelpers.h"

namespace sample {

namespace {
// Thin bright grid lines and dots on pure black, tileable (drawn additive, many repeats).
// Glowing grid lines with soft edges, bright crossings and dots between them on black,
// tileable. The lattice adds it at a twelfth of its brightness per plane, so the lines are
// wide (their glow fills about a sixth of the picture) but not at full brightness: the
// many planes seen edge-on, and a glow filter over them, must not add up to white.
Picture patternAlpha()
{
    Picture p(256, 256);
    p.paint([](double u, double v) {
        double ex = 0.5 - std::fabs(std::fmod(u * 4, 1.0) - 0.5), ey = 0.5 - std::fabs(std::fmod(v * 4, 1.0) - 0.5);
        double line = std::max(std::exp(-ex * ex * 600), std::exp(-ey * ey * 600));
        double dx = std::fabs(std::fmod(u * 8, 1.0) - 0.5), dy = std::fabs(std::fmod(v * 8, 1.0) - 0.5);
        double dot = std::exp(-(dx * dx + dy * dy) * 120);
        double crossing = std::exp(-(ex * ex + ey * ey) * 150);
        return (Rgb{0.4, 0.85, 1.0} * line + Rgb{1, 1, 1} * std::max(dot * 0.7, crossing)) * 0.6;
    });
    p.clampAll();
    return p;
}

// Sparse bright streaks along u on black, tileable both ways.
Picture tunnelAlpha()
{
    Picture p(256, 256);
    const double bands[5] = {0.08, 0.3, 0.47, 0.66, 0.86};
    const Rgb colours[5] = {rgb8(80, 160, 255), rgb8(255, 120, 60), rgb8(120, 255, 200), rgb8(255, 220, 120), rgb8(200, 120, 255)};
    p.paint([&](double u, double v) {
        Rgb c;
        for (int i = 0; i < 5; ++i) {
            double d = v - bands[i];
            d -= std::round(d);
            double streak = std::exp(-d * d * 6000);
            double breakup = smoothstep(0.4, 0.7, tileNoise(u, bands[i], 6, 40 + uint32_t(i)));
            c = c + colours[i] * (streak * breakup);
        }
        return c;
    });
    p.clampAll();
    return p;
}

Picture introScreen()
{
    Picture p(512, 512);
    // A glowing title card on black; the border stays black (at least 1/32 of each side).
    p.paint([](double u, double v) {
        double dx = (u - 0.5) * 1.33, dy = v - 0.48;
        double glow = std::exp(-(dx * dx + dy * dy) * 14) * 0.35;
        return Rgb{0.2, 0.4, 0.9} * glow;
    });
    for (int i = 0; i < 3; ++i) p.ring(256, 190, 70 + i * 14, 3 - i * 0.7, rgb8(120, 200, 255), 0.9 - i * 0.2);
    boldFace().drawCentred(p, "SAMPLE SHOW", 256, 330, 62, rgb8(255, 240, 210), 46);
    plainFace().drawCentred(p, "presents", 256, 372, 24, rgb8(160, 190, 230), 18);
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
            if (x < 20 || y < 20 || x >= 492 || y >= 492) p.set(x, y, {0, 0, 0});
    p.clampAll();
    return p;
}

// The order of appearance: bright centre, dark corners, the full grey range, a little noise.
Picture fadeOrder()
{
    Picture p(128, 128);
    p.paint([](double u, double v) {
        double r = std::hypot(u - 0.5, v - 0.5) / std::hypot(0.5, 0.5);
        double g = 1 - r + (tileFractal(u, v, 8, 2, 3) - 0.5) * 0.08;
        g = clamp01((g - 0.02) / 0.96);
        return Rgb{g, g, g};
    });
    // the exact ends of the range
    p.set(64, 64, {1, 1, 1});
    p.set(0, 0, {0, 0, 0});
    return p;
}

// A chrome reflection: sky above, a bright horizon band, dark ground; mirrored left to right,
// top and bottom rows alike, so six faces of one picture meet without hard seams.
Picture chrome()
{
    Picture p(256, 256);
    p.paint([](double u, double v) {
        double x = std::fabs(u - 0.5) * 2;
        Rgb c;
        if (v < 0.5) c = mix(rgb8(120, 130, 150), rgb8(170, 200, 240), smoothstep(0.0, 0.45, v));
        else c = mix(rgb8(40, 36, 34), rgb8(120, 130, 150), smoothstep(0.6, 1.0, v));
        double band = std::exp(-std::pow((v - 0.5) * 14, 2));
        c = c + Rgb{0.9, 0.9, 0.85} * band;
        c = c * (0.9 + 0.1 * std::cos(x * pi));
        return c;
    });
    p.clampAll();
    return p;
}

// A soft colour gradient, symmetric across both centre lines (so it tiles and works on every
// face of a sky box).
Picture softGradient(const Rgb& a, const Rgb& b, const Rgb& c)
{
    Picture p(256, 256);
    p.paint([&](double u, double v) {
        double x = std::fabs(u - 0.5) * 2, y = std::fabs(v - 0.5) * 2;
        double t = 0.5 + 0.25 * std::cos(pi * x) + 0.25 * std::cos(pi * y);
        double w = 0.5 + 0.5 * std::cos(pi * (x * y));
        return mix(mix(a, b, t), c, (1 - w) * 0.7);
    });
    p.clampAll();
    return p;
}

// A soft embossed pattern on dark: the slope of tileable noise lit from the top left.
Picture embossed()
{
    Picture p(256, 256);
    p.paint([](double u, double v) {
        double h = 1.0 / 256;
        // slope of a smooth tileable relief (integer sine frequencies plus broad noise)
        auto height = [](double x, double y) {
            return std::sin(2 * pi * (2 * x + y)) * 0.3 + std::sin(2 * pi * (x - 3 * y)) * 0.2 + tileFractal(x, y, 4, 2, 17);
        };
        double dx = height(u + h, v) - height(u - h, v);
        double dy = height(u, v + h) - height(u, v - h);
        double light = clamp01(0.3 + (-dx - dy) * 9);
        return Rgb{0.45, 0.55, 0.8} * light;
    });
    p.clampAll();
    return p;
}

// Soft cloudy bands on black, tileable; the first columns (flat fog sheets) are faint haze.
Picture fogBands()
{
    Picture p(256, 256);
    p.paint([](double u, double v) {
        double cloud = tileFractal(u, v, 4, 5, 23);
        double bands = 0.5 + 0.5 * std::sin(2 * pi * (v * 3 + cloud * 0.8));
        double g = smoothstep(0.35, 0.9, cloud) * (0.4 + 0.6 * bands);
        return Rgb{0.65, 0.75, 0.95} * g;
    });
    p.clampAll();
    return p;
}

Picture bubble()
{
    Picture p(64, 64);
    p.ring(32, 32, 26, 3.5, rgb8(140, 200, 255));
    p.ring(32, 32, 23, 2, rgb8(60, 120, 200), 0.7);
    p.disc(22, 20, 5, rgb8(255, 255, 255));
    p.disc(40, 44, 2, rgb8(200, 230, 255), 0.7);
    return p;
}

// A banner texture: stripes running along u (the banner's length).
Picture flagStripes()
{
    Picture p(256, 256);
    const Rgb stripes[4] = {rgb8(230, 40, 50), rgb8(250, 250, 245), rgb8(30, 70, 180), rgb8(250, 200, 40)};
    p.paint([&](double u, double v) {
        double w = v + 0.03 * std::sin(u * 2 * pi * 3);
        int s = int(clamp01(w) * 7.999) % 4;
        return stripes[s] * (0.85 + 0.15 * std::cos(u * 2 * pi * 6));
    });
    return p;
}

// A long pennant in the picture's top quarter (the only part the banners use).
Picture pennant()
{
    Picture p(256, 256, rgb8(20, 20, 30));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x) {
            double u = (x + 0.5) / 256, t = (y + 0.5) / 64;
            double half = 0.5 * (1 - u * 0.85);
            double d = std::fabs(t - 0.5);
            if (d > half) continue;
            Rgb c = d > half - 0.08 ? rgb8(250, 210, 60) : mix(rgb8(200, 20, 40), rgb8(120, 10, 60), u);
            if (std::fabs(d) < 0.04) c = rgb8(255, 255, 255);
            p.set(x, y, c);
        }
    return p;
}

// A sky for every side of a box: light at the centre, deep blue towards the edges, clouds
// mirrored across both centre lines so that neighbouring sides meet.
Picture skyPicture()
{
    Picture p(256, 256);
    p.paint([](double u, double v) {
        double x = std::fabs(u - 0.5) * 2, y = std::fabs(v - 0.5) * 2;
        Rgb c = mix(rgb8(170, 210, 245), rgb8(50, 110, 210), std::pow(std::max(x, y), 1.3));
        double cloud = tileFractal(x * 0.5, y * 0.5, 4, 5, 91);
        c = mix(c, rgb8(250, 250, 252), smoothstep(0.5, 0.75, cloud) * 0.9);
        return c;
    });
    p.clampAll();
    return p;
}

// The box cloud's colours, at a brightness: the cloud itself is drawn at 1; its pulse copy is
// added over it many boxes deep, so it needs a small fraction to stay coloured.
Environment cubomatEnvironment(double brightness)
{
    return [=](const Vec3& d) {
        double a = std::atan2(d.z, d.x);
        Rgb band = mix(rgb8(255, 60, 120), rgb8(60, 200, 255), 0.5 + 0.5 * std::sin(a * 3));
        band = mix(band, rgb8(255, 220, 60), smoothstep(0.6, 1.0, std::sin(d.y * 9)));
        double shade = 0.35 + 0.65 * (0.5 + 0.5 * d.y);
        return band * shade * brightness;
    };
}

Environment metalEnvironment()
{
    return skyEnvironment(rgb8(150, 170, 200), rgb8(240, 240, 235), rgb8(35, 35, 40), {-0.5, 0.7, -0.5}, rgb8(255, 255, 255));
}

Environment warmEnvironment()
{
    return skyEnvironment(rgb8(255, 190, 120), rgb8(255, 230, 190), rgb8(120, 60, 30), {0.3, 0.8, -0.4}, rgb8(255, 240, 200));
}

Environment neonEnvironment()
{
    return [](const Vec3& d) {
        double a = std::atan2(d.z, d.x);
        Rgb c = mix(rgb8(255, 40, 200), rgb8(40, 255, 220), 0.5 + 0.5 * std::sin(a * 4 + d.y * 3));
        double stripes = std::pow(0.5 + 0.5 * std::sin(d.y * 20), 6);
        return c * (0.5 + 0.5 * stripes) + Rgb{1, 1, 0.8} * std::pow(std::max(0.0, d.y), 20);
    };
}

void flagScene(SampleFolder& out)
{
    VrmlWriter s("flag");
    Material hull = lit({0.75, 0.78, 0.82}, 0.4, {0.6, 0.6, 0.6});
    // The hull shows by itself too: the pennants it trails are ten times its length, so it is
    // seen small.
    hull.emissive = {0.3, 0.3, 0.35};
    // The craft's nose points along -z (its direction of travel in the scene).
    MeshData body = uvSphere(100, 12, 20);
    body.scale({1, 0.45, 5});
    MeshData fin = box({-6, 0, 320}, {6, 120, 470});
    s.beginTransform("Craft");
    s.shape(body, textured("", hull));
    s.shape(fin, textured("", lit({0.8, 0.2, 0.15})));
    s.beginTransform("MastFore", {{0, 40, -200}});
    s.shape(box({-8, 0, -8}, {8, 300, 8}), textured("", lit({0.4, 0.3, 0.25})));
    s.beginTransform("flag1point0", {{0, 290, 0}});
    s.sphereMarker(1);
    s.endTransform();
    s.beginTransform("flag2point0", {{0, 170, 0}});
    s.sphereMarker(1);
    s.endTransform();
    s.endTransform();
    s.beginTransform("MastAft", {{0, 40, 200}});
    s.shape(box({-8, 0, -8}, {8, 300, 8}), textured("", lit({0.4, 0.3, 0.25})));
    s.beginTransform("flag1point1", {{0, 290, 0}});
    s.sphereMarker(1);
    s.endTransform();
    s.beginTransform("flag2point1", {{0, 170, 0}});
    s.sphereMarker(1);
    s.endTransform();
    s.endTransform();
    s.endTransform();
    s.directionalLight("FlagSun", 0.8, {1, 1, 0.95}, {-0.3, -1, 0.4});
    writeScene(out, "flag", s);
}

void coloramaScene(SampleFolder& out)
{
    VrmlWriter s("colorama");
    MeshData ball = icosphere(60, 2);
    for (const Vec3& p : ball.points) {
        Vec3 n = normalize(p);
        ball.colours.push_back({0.5 + 0.5 * n.x, 0.5 + 0.5 * n.y, 0.5 - 0.5 * n.x * n.y});
    }
    for (auto& tri : ball.triangles)
        for (Corner& c : tri) c.colour = c.point;
    s.beginTransform("ColorBall");
    s.shape(ball, textured("", lit({1, 1, 1}, 0.5, {0.6, 0.6, 0.6})));
    s.endTransform();
    s.beginTransform("ColorRing", {{0, 0, 0}, {1, 0, 0, 0.6}});
    s.shape(torus(85, 12, 40, 10), textured("", lit({1.0, 0.8, 0.1}, 0.5, {0.7, 0.7, 0.7})));
    s.endTransform();
    s.directionalLight("ColorSun", 0.8, {1, 1, 1}, {-0.5, -0.7, -0.5});
    s.pointLight("ColorLamp", 0.8, {1, 0.6, 0.9}, {0, 150, 150}, 600);
    writeScene(out, "colorama", s);
}
} // namespace

void generateEffectsFirst(SampleFolder& out)
{
    out.picture("pattern_alpha", patternAlpha(), JpegKind::Photo);
    out.picture("tunnel_alpha", tunnelAlpha(), JpegKind::Photo);
    out.picture("ql-introscreenc", introScreen(), JpegKind::Photo);
    out.picture("einblend1", fadeOrder(), JpegKind::Grey);
    Picture tronic = symmetricPattern(256, rgb8(255, 80, 30), rgb8(40, 60, 220), rgb8(255, 230, 80), 7);
    out.picture("TRONIC", tronic, JpegKind::Photo);
    out.picture("tronic", tronic, JpegKind::Photo);
    out.picture("FARBVERL2", softGradient(rgb8(40, 80, 200), rgb8(230, 240, 255), rgb8(120, 180, 250)), JpegKind::Photo);
    out.picture("chrome1", chrome(), JpegKind::Photo);
    Picture water(256, 256);
    water.paint([](double u, double v) {
        return mix(rgb8(20, 70, 110), rgb8(60, 140, 170), tileFractal(u, v, 4, 4, 61));
    });
    out.picture("water", water, JpegKind::Photo);
    out.picture("BUMP", ripplePicture(256, 13, 0.3, 0.8), JpegKind::Grey);
    out.picture("farbverl1", softGradient(rgb8(200, 60, 120), rgb8(60, 40, 160), rgb8(250, 160, 60)), JpegKind::Photo);
    out.picture("bump2", embossed(), JpegKind::Photo);
    out.picture("dimensionfog_alpha", fogBands(), JpegKind::Photo);
    out.picture("glowy", glowPicture(64, rgb8(255, 250, 230), rgb8(255, 140, 30)), JpegKind::Photo);
    out.picture("bubble", bubble(), JpegKind::Photo);
    out.picture("spikes", sphereMap(256, metalEnvironment()), JpegKind::Photo);
    Picture spikeTunnel = sphereMap(64, metalEnvironment());
    out.picture("spiketunnel_envi", spikeTunnel, JpegKind::Photo);
    writeCubeMap(out, "cubomat", 256, cubomatEnvironment(1));
    writeCubeMap(out, "cubomat2", 256, cubomatEnvironment(0.12));
    out.picture("fuzzyobj_envi", sphereMap(256, warmEnvironment()), JpegKind::Photo);
    out.picture("flag_envi", flagStripes(), JpegKind::Photo);
    out.picture("bflag", pennant(), JpegKind::Photo);
    Picture sky = skyPicture();
    out.picture("himmel", sky, JpegKind::Photo);
    out.picture("HIMMEL", sky, JpegKind::Photo);
    out.picture("particle_alpha", glowPicture(64, {1, 1, 1}, {0.8, 0.8, 0.8}, 0.9, 1.5), JpegKind::Photo);
    out.picture("tronic2", sphereMap(256, neonEnvironment()), JpegKind::Photo);
    flagScene(out);
    coloramaScene(out);
}

} // namespace sample
