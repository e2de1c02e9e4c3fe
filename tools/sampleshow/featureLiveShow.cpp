/*
 * Paints pictures from formulas, builds animated VRML scenes and writes two greeting fonts, all
 * into one SampleFolder. generateLiveShow is the entry point and calls the helpers in turn; some
 * return a Picture for it to store, others write their own output. Each scene helper fills a
 * VrmlWriter with shapes first, then a clock, interpolators and routes, and ends with writeScene.
 * Motion runs from the clock's fraction through an interpolator to a node's field. These links are
 * plain name strings, so a node name must match in its definition and its routes.
 */
#include "sampleshow/features.h"
#include "sampleshow/fontSheet.h"
#include "sampleshow/glyphs.h"
#include "sampleshow/noise.h"
#include "sampleshow/recipes.h"
#include "sampleshow/sceneHelpers.h"

namespace sample {

namespace {
// Nine 32 x 32 emblems: a coverage function of the cell position (0..31) each.
double emblemCoverage(int emblem, int x, int y)
{
    // Measured from the pixel's centre, so x = 0..31 gives cx = -15.5..15.5 and the cell's middle
    // falls between pixels 15 and 16.
    double cx = x + 0.5 - 16, cy = y + 0.5 - 16;
    double r = std::hypot(cx, cy);
    switch (emblem) {
    case 0: return (r > 8 && r < 13) ? 1 : 0;                                        // ring
    case 1: return (std::fabs(cx) < 3.5 || std::fabs(cy) < 3.5) && r < 14 ? 1 : 0;    // cross
    case 2: return (cy > -11 && cy < 11 && std::fabs(cx) < (cy + 11) * 0.6) ? 1 : 0;  // triangle
    // Even groups of four columns are lit, and x > 3 drops the first one, which leaves three bars
    // at columns 8-11, 16-19 and 24-27.
    case 3: return (int(x) / 4) % 2 == 0 && x > 3 && x < 28 && y > 5 && y < 26 ? 1 : 0; // bars
    case 4: return std::fabs(cx) + std::fabs(cy) < 13 && std::fabs(cx) + std::fabs(cy) > 6 ? 1 : 0; // diamond
    case 5: return std::max(std::fabs(cx), std::fabs(cy)) < 13 && std::max(std::fabs(cx), std::fabs(cy)) > 8 ? 1 : 0; // frame
    case 6: return (x % 8 > 2 && x % 8 < 6 && y % 8 > 2 && y % 8 < 6) ? 1 : 0;       // dots
    case 7: return (cy < 0 && std::fabs(cx) < -cy * 0.9 + 1 && cy > -12) || (cy >= 0 && std::fabs(cx) < 3.5 && cy < 12) ? 1 : 0; // arrow
    default: {
        double a = std::atan2(cy, cx);
        // |cos(2.5a)| peaks every 72 degrees, giving five points that reach radius 13 from a core
        // of 6. It is 0 at both a = pi and a = -pi, so the outline has no step where atan2 wraps.
        return r < 6 + 7 * std::pow(std::fabs(std::cos(a * 2.5)), 3) ? 1 : 0;       // star
    }
    }
}

void logoEmblems(SampleFolder& out)
{
    // One letter per emblem, used as the end of the file name: emblem 0 gives QL-LOGO1Q for the
    // height picture and QL-LOGO1QC for the colour one. The letters must stay distinct, or one
    // emblem would take another's name.
    const char letters[] = "QUARNOLTE";
    const Rgb colours[9] = {rgb8(255, 80, 80), rgb8(80, 255, 120), rgb8(90, 160, 255), rgb8(255, 220, 60), rgb8(255, 120, 250),
                            rgb8(80, 240, 240), rgb8(255, 160, 60), rgb8(200, 255, 90), rgb8(255, 255, 255)};
    for (int i = 0; i < 9; ++i) {
        Picture colour(32, 32), height(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                double c = emblemCoverage(i, x, y);
                // Darkens the colour picture from 1 in row 0 to about 0.76 in row 31. The height
                // picture takes the bare coverage, so its emblems stay level.
                double shade = 0.75 + 0.25 * (1 - y / 32.0);
                colour.set(x, y, colours[i] * (c * shade));
                height.set(x, y, Rgb{c, c, c});
            }
        std::string base = std::string("QL-LOGO1") + letters[i];
        out.picture(base + "C", colour, JpegKind::Sharp);
        out.picture(base, height, JpegKind::GreyExact);
    }
}

// Encoded normals facing the viewer: flat is (0, 0, -1), about (128, 128, 0).
Picture normalMap()
{
    Picture p(512, 512);
    // The sine makes 3 and 2 whole periods across the picture, so it repeats at the edges. That
    // matters because the differences below sample one texel beyond 0 and 1.
    auto height = [](double u, double v) { return tileFractal(u, v, 6, 4, 401) * 0.6 + 0.2 * std::sin(2 * pi * (u * 3 + v * 2)); };
    p.paint([&](double u, double v) {
        double h = 1.0 / 512;
        double dx = (height(u + h, v) - height(u - h, v)) / (2 * h);
        double dy = (height(u, v + h) - height(u, v - h)) / (2 * h);
        // 0.08 sets how strongly slopes tilt the normal. The sine alone has a slope of up to 0.2 *
        // 2 pi * 3, about 3.8, in u, which adds about 0.3 to x before normalising. z stays
        // negative, so blue stays below one half.
        Vec3 n = normalize({-dx * 0.08, -dy * 0.08, -1});
        return Rgb{(n.x + 1) / 2, (n.y + 1) / 2, (n.z + 1) / 2};
    });
    return p;
}

// One glowing pixel for the grid fader: a soft bright rounded square averaging about 128.
Picture fadeGlow()
{
    Picture p(32, 32);
    p.paint([](double u, double v) {
        double x = std::fabs(u - 0.5) * 2, y = std::fabs(v - 0.5) * 2;
        // The fourth-power distance gives the rounded square: d is 1 at the middle of an edge but
        // about 1.19 in a corner. The fade ends at 1.05, so corners are black and edge middles
        // nearly so.
        double d = std::pow(std::pow(x, 4) + std::pow(y, 4), 0.25);
        return Rgb{1, 1, 1} * (1 - smoothstep(0.3, 1.05, d));
    });
    double sum = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) sum += p.grey(x, y);
    // 1024 is the pixel count, so sum / 1024 is the mean grey, and the factor moves it to 128/255.
    // A mean of 0.4 would give about 1.25. Such a factor lifts the core above 1, hence the clamp
    // afterwards, which takes a little off the mean again.
    double scale = (128.0 / 255.0) / (sum / 1024);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) p.set(x, y, p.at(x, y) * scale);
    p.clampAll();
    return p;
}

Picture endScreen()
{
    Picture p(512, 512);
    p.paint([](double u, double v) {
        // The 1.33 makes the glow narrower across than down in the square picture, so it looks
        // round when the picture is stretched to 4:3.
        double dx = (u - 0.5) * 1.33, dy = v - 0.45;
        return Rgb{0.05, 0.08, 0.16} + Rgb{0.2, 0.15, 0.35} * std::exp(-(dx * dx + dy * dy) * 6);
    });
    boldFace().drawCentred(p, "THE END", 256, 250, 72, rgb8(250, 240, 220), 54);
    plainFace().drawCentred(p, "thank you for watching", 256, 300, 24, rgb8(180, 190, 220), 18);
    plainFace().drawCentred(p, "a sample show, made entirely by its generator", 256, 420, 16, rgb8(120, 130, 160), 12);
    return p;
}

void hakenBogen(SampleFolder& out)
{
    VrmlWriter s("hakenbogen");
    const double ring = 400;
    // The camera flies round the ring of arches (one turn in 20 s), looking ahead.
    std::vector<double> keys;
    std::vector<Vec3> positions;
    std::vector<AxisAngle> rotations;
    auto path = [&](double t) {
        double a = 2 * pi * t;
        // The height swings between 33 and 57, six times a turn. Six is a whole number, so t = 1
        // meets t = 0 in height as well as in angle and the loop closes without a jump.
        return Vec3{ring * std::cos(a), 45 + 12 * std::sin(a * 6), -ring * std::sin(a)};
    };
    // Fills all three lists, so it has to run before the viewpoint, which starts from their first
    // entries.
    pathKeys(path, 36, keys, positions, rotations);
    s.viewpoint("FlyCam", positions.front(), rotations.front(), 0.8, "fly through");

    MeshData arches, hooks;
    const int count = 24;
    for (int i = 0; i < count; ++i) {
        // The half step puts the arches at 7.5, 22.5 degrees and so on, so the camera, starting at
        // angle 0, begins midway between two of them.
        double a = 2 * pi * (i + 0.5) / count;
        MeshData one = arch(70, 14, 16, 12);
        // the arch stands across the flight path: its plane is turned to face the tangent
        double c = std::cos(a), sn = std::sin(a);
        Vec3 centre{ring * c, 0, -ring * sn};
        // A turn about y by angle a, then a shift to the arch's centre: local x points outward
        // from the ring and local z lies along the tangent. Normals get the same turn without the
        // shift.
        one.transform([&](const Vec3& p) { return Vec3{centre.x + p.x * c, p.y, centre.z - p.x * sn} + Vec3{sn * p.z, 0, c * p.z}; },
                      [&](const Vec3& n) { return Vec3{n.x * c + sn * n.z, n.y, -n.x * sn + c * n.z}; });
        arches.append(one);
        // a hook hanging from the top of every second arch
        if (i % 2 == 0) {
            MeshData hook = sweepTube(
                [&](double t) {
                    // The shaft falls from 70 to 30, reached at t of about 0.71. From t = 0.7 the
                    // bend swings out along the tangent and up: at t = 0.85 it is 15 out at height
                    // 40, and at t = 1 it is back in line with the shaft at height 50.
                    double y = 70 - 40 * std::min(t * 1.4, 1.0);
                    double bend = t > 0.7 ? (t - 0.7) / 0.3 : 0;
                    // beside the flight path, near the arch's outer foot
                    Vec3 base{centre.x + c * 48, 0, centre.z - sn * 48};
                    return Vec3{base.x + sn * 15 * std::sin(bend * pi), y + 10 * (1 - std::cos(bend * pi)),
                                base.z + c * 15 * std::sin(bend * pi)};
                },
                [](double) { return 3.0; }, false, 12, 6);
            hooks.append(hook);
        }
    }
    s.beginTransform("Arches");
    s.shape(arches, textured("stone.jpg", lit({0.85, 0.82, 0.78}, 0.15, {0.2, 0.2, 0.2})));
    s.endTransform();
    s.beginTransform("Hooks");
    s.shape(hooks, textured("stone.jpg", lit({0.6, 0.55, 0.5}, 0.4, {0.5, 0.5, 0.5})));
    s.endTransform();
    // The floor: a ring strip under the arches.
    MeshData floor;
    floor.normals = {{0, 1, 0}};
    const int segments = 96;
    // Runs one step past the last segment, repeating the first two positions with u = 48 instead
    // of 0. Sharing the first points would squeeze the texture backwards through the closing
    // segment.
    for (int i = 0; i <= segments; ++i) {
        double a = 2 * pi * i / segments;
        for (int k = 0; k < 2; ++k) {
            double r = ring + (k ? 90 : -90);
            floor.points.push_back({r * std::cos(a), 0, -r * std::sin(a)});
            floor.uvs.push_back({double(i) / 2, double(k)});
        }
    }
    for (int i = 0; i < segments; ++i) {
        int a = i * 2, b = i * 2 + 1, c2 = i * 2 + 2, d = i * 2 + 3;
        // Even indices are the inner edge and odd ones the outer. Points and texture coordinates
        // were pushed in pairs, so one index serves both, while index 0 is the floor's single
        // normal.
        floor.triangles.push_back({Corner{a, 0, a, -1}, Corner{c2, 0, c2, -1}, Corner{d, 0, d, -1}});
        floor.triangles.push_back({Corner{a, 0, a, -1}, Corner{d, 0, d, -1}, Corner{b, 0, b, -1}});
    }
    floor.windOutward();
    s.beginTransform("Floor");
    s.shape(floor, textured("stone.jpg", lit({0.7, 0.7, 0.7}, 0.1, {0.1, 0.1, 0.1})), twoSided());
    s.endTransform();

    s.directionalLight("HakenSun", 0.7, {0.9, 0.95, 1}, {-0.2, -1, -0.3});
    s.pointLight("HakenLamp", 0.8, {1, 0.8, 0.5}, {0, 120, 0}, 900);
    s.timeSensor("FlyClock", 20);
    s.positionInterpolator("FlyPath", keys, positions);
    s.orientationInterpolator("FlyTurn", keys, rotations);
    // One clock feeds both interpolators, and they share the same keys, so the camera's heading
    // stays in step with its position.
    s.route("FlyClock.fraction_changed", "FlyPath.set_fraction");
    s.route("FlyClock.fraction_changed", "FlyTurn.set_fraction");
    s.route("FlyPath.value_changed", "FlyCam.set_position");
    s.route("FlyTurn.value_changed", "FlyCam.set_orientation");
    writeScene(out, "hakenbogen", s);
}

void lyricTest(SampleFolder& out)
{
    VrmlWriter s("lyrictest");
    s.beginTransform("LyricLine");
    // The texture name joins two pictures, lyricink and lyricramp, both written by
    // generateLiveShow.
    s.shape(flatTextLine("TEST LINE ONE", 5.6, 1.0), unlit("lyricink+lyricramp.jpg"), twoSided());
    s.endTransform();
    s.timeSensor("LyricClock", 1.5, false);
    s.positionInterpolator("LyricSlide", {0, 0.6, 1}, {{6, 0, 0}, {0.4, 0, 0}, {0, 0, 0}});
    s.route("LyricClock.fraction_changed", "LyricSlide.set_fraction");
    s.route("LyricSlide.value_changed", "LyricLine.set_translation");
    writeScene(out, "lyrictest", s);
}

// The verse lines of the lyric layer: neutral texts of our own.
const char* const verses[24] = {
    "LIGHTS ON THE WATER", "A CITY HUMS BELOW",  "WE WALK THE NIGHT", "AND COUNT THE STARS",
    "ONE TWO THREE FOUR",  "THE CLOCK KEEPS TIME", "COLOURS RISE",      "AND FALL AGAIN",
    "HEAR THE RHYTHM",     "FEEL THE BASS",       "SHAPES IN MOTION",  "LINES THAT TURN",
    "BLUE INTO GOLD",      "GOLD INTO RED",       "NOTHING STANDS STILL", "EVERYTHING FLOWS",
    "LOOK UP",             "THE SKY IS OPEN",     "THE ROAD IS LONG",  "WE KEEP ON MOVING",
    "SOFTER NOW",          "SLOWER NOW",          "THE SONG GOES ON",  "UNTIL THE END!",
};

void verseLine(SampleFolder& out, int index)
{
    int strophe = index / 8 + 1, line = index % 8 + 1;
    char name[32];
    std::snprintf(name, sizeof name, "strophe%02d_zeile%02d", strophe, line);
    VrmlWriter s(name);
    std::string text = verses[index];
    std::string node = std::string("Verse") + std::to_string(index + 1);
    std::string clock = node + "Clock";
    // The styles take turns: 0 slides in from the right, 1 grows, 2 drops its letters one by one.
    int style = index % 3;
    if (style == 2) {
        // Letters drop in one by one, each on its own Transform.
        int cells = int(text.size()) * 6 - 1;
        // A letter takes five dots plus one of gap and is seven high. The dot is the smaller of
        // what fits width 5.6 and height 1. SOFTER NOW has 59 cells, giving about 0.095; the
        // height limit would only apply to texts of six characters or fewer.
        double dot = std::min(5.6 / cells, 1.0 / 7);
        double lineWidth = cells * dot;
        s.beginTransform(node);
        std::vector<std::pair<std::string, int>> letters;
        for (size_t i = 0; i < text.size(); ++i) {
            // A space makes no node, but i still counts it, so the following letters keep their
            // column and their turn in the drop.
            if (text[i] == ' ') continue;
            MeshData letter = flatLetter(text[i], dot);
            // texture u along the whole line, as for the other lines
            letter.uvs.clear();
            for (const Vec3& p : letter.points)
                letter.uvs.push_back({(p.x + double(i) * 6 * dot) / lineWidth, p.y / (7 * dot)});
            // The coordinates were rebuilt one per point in point order, so each corner must now
            // use its point index; the old indices belonged to the cleared list.
            for (auto& tri : letter.triangles)
                for (Corner& c : tri) c.uv = c.point;
            std::string letterNode = node + "L" + std::to_string(i + 1);
            // This resting place is worked out again as x and y for the drop below. Change both
            // together, or the letter will land somewhere else.
            s.beginTransform(letterNode, {{-lineWidth / 2 + double(i) * 6 * dot, -3.5 * dot, 0}});
            s.shape(letter, unlit("lyricink.jpg"), twoSided());
            s.endTransform();
            letters.push_back({letterNode, int(i)});
        }
        s.endTransform();
        s.timeSensor(clock, 2.5, false);
        for (const auto& [letterNode, i] : letters) {
            // Starts are spread over the first 0.6 of the clock and each fall lasts 0.3, so all
            // letters rest before 0.9. In SOFTER NOW the R at i = 5 falls from 0.3 to 0.6, which
            // is 0.75 s to 1.5 s. For i = 0 the first two keys coincide with equal values, so it
            // falls at once.
            double start = 0.6 * i / double(text.size());
            double x = -lineWidth / 2 + double(i) * 6 * dot, y = -3.5 * dot;
            std::string mover = letterNode + "Drop";
            s.positionInterpolator(mover, {0, start, std::min(1.0, start + 0.3), 1},
                                   {{x, y + 1.4, 0}, {x, y + 1.4, 0}, {x, y, 0}, {x, y, 0}});
            s.route(clock + ".fraction_changed", mover + ".set_fraction");
            s.route(mover + ".value_changed", letterNode + ".set_translation");
        }
    } else {
        s.beginTransform(node);
        s.shape(flatTextLine(text, 5.6, 1.0), unlit("lyricink.jpg"), twoSided());
        s.endTransform();
        s.timeSensor(clock, style == 0 ? 1.5 : 2.0, false);
        std::string mover = node + (style == 0 ? "Slide" : "Grow");
        if (style == 0) {
            // Overshoots to -0.2 after 0.7 of the clock, about 1.05 s, then settles back to the
            // centre. The growing style does the same in size, passing 1.05 before it rests at 1.
            s.positionInterpolator(mover, {0, 0.7, 1}, {{6, 0, 0}, {-0.2, 0, 0}, {0, 0, 0}});
            s.route(mover + ".value_changed", node + ".set_translation");
        } else {
            s.positionInterpolator(mover, {0, 0.8, 1}, {{0.2, 0.2, 0.2}, {1.05, 1.05, 1.05}, {1, 1, 1}});
            s.route(mover + ".value_changed", node + ".set_scale");
        }
        s.route(clock + ".fraction_changed", mover + ".set_fraction");
    }
    writeScene(out, name, s);
}
} // namespace

void generateLiveShow(SampleFolder& out)
{
    logoEmblems(out);
    out.picture("stone", stonePicture(256, 501), JpegKind::Photo);
    hakenBogen(out);
    Picture frame(128, 128);
    frame.paint([](double u, double v) {
        // Distance to the nearest edge. Up to 0.02, about 2.5 of the 128 pixels, the border is
        // fully pale; by 0.06, about 7.7 pixels, it has blended into the inner colour.
        double edge = std::min({u, 1 - u, v, 1 - v});
        Rgb inner = mix(rgb8(20, 30, 60), rgb8(40, 60, 100), v);
        return mix(rgb8(240, 250, 255), inner, smoothstep(0.02, 0.06, edge));
    });
    out.picture("tunnel2", frame, JpegKind::Photo);
    out.picture("fotolayer1", landscapePicture(512, 601, false), JpegKind::Photo);
    out.picture("alphamasklayer1", roundedMask(512, 512, 0.06, 18, 40), JpegKind::Grey);
    out.picture("NormalMapLayer1", normalMap(), JpegKind::Sharp);
    out.picture("fadeglow", fadeGlow(), JpegKind::Sharp);
    out.picture("quarnoltevorlanx256px", emblemPicture(256, 256, "SAMPLE", rgb8(255, 200, 90), 2), JpegKind::Photo);
    out.picture("endscreen", endScreen(), JpegKind::Photo);
    out.picture("vorlanx8black", Picture(64, 64), JpegKind::Photo);
    out.picture("vorlanx8alpha", roundedMask(64, 64, 0.02, 10, 8), JpegKind::Grey);
    Picture ink(64, 64);
    ink.paint([](double, double v) { return mix(rgb8(255, 255, 255), rgb8(170, 200, 255), v); });
    out.picture("lyricink", ink, JpegKind::Photo);
    Picture ramp(256, 16);
    // Any u inside column k gives k / 255, so the 256 columns hold each grey level once; GreyExact
    // is chosen to go with that.
    ramp.paint([](double u, double) { double g = std::floor(u * 256) / 255; return Rgb{g, g, g}; });
    out.picture("lyricramp", ramp, JpegKind::GreyExact);
    lyricTest(out);
    // The count must match the verses table, which holds three strophes of eight lines.
    for (int i = 0; i < 24; ++i) verseLine(out, i);
    // Greeting printers: variant 2 uses FONTA, variant 1 FONTB (dimmer and rounder).
    writeGreetingFont(out, "FONTA32x32", 1.0, false);
    writeGreetingFont(out, "FONTB32x32", 160 / 255.0, true);
}

} // namespace sample
