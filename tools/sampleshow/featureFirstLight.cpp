#include "sampleshow/features.h"
#include "sampleshow/glyphs.h"
#include "sampleshow/noise.h"
#include "sampleshow/recipes.h"
#include "sampleshow/sceneHelpers.h"

namespace sample {

namespace {
// Shown on all six inner faces of the sky box in four orientations: symmetric across both
// centre lines, a soft gradient with a faint grid, so no seam shows.
Picture skyBoxGrid()
{
    Picture p(256, 256);
    p.paint([](double u, double v) {
        double x = std::fabs(u - 0.5) * 2, y = std::fabs(v - 0.5) * 2;
        double r = std::max(x, y);
        Rgb c = mix(rgb8(70, 100, 150), rgb8(20, 30, 60), std::pow(r, 1.5));
        double gx = std::fabs(std::fmod(x * 4 + 1000, 1.0) - 0.5), gy = std::fabs(std::fmod(y * 4 + 1000, 1.0) - 0.5);
        double grid = std::max(smoothstep(0.47, 0.5, gx), smoothstep(0.47, 0.5, gy));
        return c + Rgb{0.12, 0.16, 0.2} * grid;
    });
    p.mirrorSymmetric();
    return p;
}

// A near-white glossy lacquer: a faint cool sheen and soft streaks of reflected light.
Picture glossWhite()
{
    Picture p(256, 256);
    p.paint([](double u, double v) {
        double sheen = 0.5 + 0.5 * std::sin(2 * pi * (u * 2 + v));
        double grain = tileFractal(u, v, 16, 2, 5);
        double g = 0.9 + 0.06 * sheen + 0.03 * grain;
        return Rgb{g, g, g + 0.02};
    });
    p.clampAll();
    return p;
}

// A colourful tile: a framed square with a diamond and dots, shown once per cube side.
Picture tunnelTile()
{
    Picture p(256, 256);
    p.paint([](double u, double v) {
        double x = std::fabs(u - 0.5) * 2, y = std::fabs(v - 0.5) * 2;
        double diamond = x + y;
        Rgb c = mix(rgb8(30, 20, 90), rgb8(200, 40, 120), smoothstep(0.2, 1.2, diamond));
        if (std::max(x, y) > 0.86) c = rgb8(250, 200, 40);
        if (std::max(x, y) > 0.93) c = rgb8(30, 20, 60);
        if (diamond < 0.7 && diamond > 0.6) c = rgb8(60, 220, 230);
        return c;
    });
    for (int i = 0; i < 4; ++i) p.disc(128 + 70 * std::cos(i * pi / 2), 128 + 70 * std::sin(i * pi / 2), 14, rgb8(255, 240, 120));
    p.disc(128, 128, 22, rgb8(255, 255, 255));
    return p;
}

void perolObject(SampleFolder& out)
{
    VrmlWriter s("perolobj1");
    s.beginTransform("PerolBody");
    s.shape(torusKnot(2, 3, 150, 26, 96, 8), textured("", lit({0.95, 0.35, 0.1}, 0.4, {0.6, 0.6, 0.6})));
    s.beginTransform("PerolOrbit");
    s.beginTransform("PerolMoonA", {{185, 0, 0}});
    s.shape(icosphere(30, 1), textured("", lit({0.15, 0.6, 1.0}, 0.5, {0.7, 0.7, 0.7})));
    s.endTransform();
    s.beginTransform("PerolMoonB", {{-185, 0, 0}});
    s.shape(torus(28, 10, 16, 8), textured("", lit({0.3, 1.0, 0.35}, 0.5, {0.7, 0.7, 0.7})));
    s.endTransform();
    s.endTransform();
    s.endTransform();
    s.directionalLight("PerolSun", 0.7, {1, 1, 1}, {-0.4, -0.8, -0.5});
    s.timeSensor("PerolClock", 8);
    std::vector<double> keys;
    std::vector<AxisAngle> turns;
    turnKeys(8, keys, turns);
    s.orientationInterpolator("PerolSpin", keys, turns);
    s.positionInterpolator("PerolBob", {0, 0.25, 0.5, 0.75, 1},
                           {{-185, 0, 0}, {-185, 40, 0}, {-185, 0, 0}, {-185, -40, 0}, {-185, 0, 0}});
    s.route("PerolClock.fraction_changed", "PerolSpin.set_fraction");
    s.route("PerolSpin.value_changed", "PerolOrbit.set_rotation");
    s.route("PerolClock.fraction_changed", "PerolBob.set_fraction");
    s.route("PerolBob.value_changed", "PerolMoonB.set_translation");
    writeScene(out, "perolobj1", s);
}
} // namespace

void generateFirstLight(SampleFolder& out)
{
    out.picture("skyboxgrid", skyBoxGrid(), JpegKind::Photo);
    out.picture("dpt - hochglanzlackweiss1", glossWhite(), JpegKind::Photo);
    out.picture("vanteko", emblemPicture(256, 128, "VANTEKO", rgb8(120, 230, 255), 0), JpegKind::Photo);
    out.picture("water_bump", ripplePicture(256, 31, 0.25, 0.85, 1), JpegKind::Grey);
    Picture tile = tunnelTile();
    out.picture("tunnel", tile, JpegKind::Photo);
    out.picture("TUNNEL", tile, JpegKind::Photo);
    perolObject(out);
}

} // namespace sample
