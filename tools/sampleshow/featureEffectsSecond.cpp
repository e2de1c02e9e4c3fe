/*
 * Paints a set of effect textures and builds five small scenes, all handed to one output folder by
 * generateEffectsSecond. The painters work from formulas in picture coordinates u and v or pixel
 * by pixel, with fixed noise seeds. The two environments are functions of direction, which the
 * cube and sphere map writers sample. Each scene function fills a VrmlWriter, closes the
 * transforms it opened and passes the writer to writeScene last. Two of the scenes name textures
 * painted here, so those picture names and the scenes belong together.
 */
#include "sampleshow/environment.h"
#include "sampleshow/features.h"
#include "sampleshow/glyphs.h"
#include "sampleshow/noise.h"
#include "sampleshow/recipes.h"
#include "sampleshow/sceneHelpers.h"

namespace sample {

namespace {
// Riveted metal plates, tileable both ways.
Picture platedMetal()
{
    Picture p(256, 256);
    p.paint([](double u, double v) {
        double fx = std::fmod(u * 4, 1.0), fy = std::fmod(v * 4, 1.0);
        // Distance to the nearest edge of a plate, 0 on the seam and 0.5 in the middle. Plates are
        // 64 pixels wide, so the darkening over 0.05 below covers about 3 pixels on each side of a
        // seam.
        double seam = std::min({fx, 1 - fx, fy, 1 - fy});
        double grain = tileFractal(u, v, 16, 3, 71);
        Rgb c = mix(rgb8(90, 100, 120), rgb8(160, 170, 185), grain);
        c = c * (0.6 + 0.4 * smoothstep(0.0, 0.05, seam));
        // The absolute values fold the four quarters of a plate onto one, so a single distance
        // test draws four rivets, centred at 0.12 and 0.88 in both directions.
        double rx = std::fabs(fx - 0.5) - 0.38, ry = std::fabs(fy - 0.5) - 0.38;
        if (std::hypot(rx, ry) < 0.035) c = rgb8(220, 225, 235);
        return c;
    });
    p.clampAll();
    return p;
}

Picture highlightBlobs()
{
    Picture p(256, 256, rgb8(8, 8, 16));
    // Each spot is a centre x, a centre y and a radius, in pixels. At the radius the brightness
    // has fallen to exp(-2), about 0.14 of the peak.
    const double spots[6][3] = {{128, 128, 40}, {40, 50, 18}, {216, 60, 22}, {60, 200, 16}, {200, 206, 26}, {128, 30, 12}};
    for (const auto& s : spots)
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                double d = std::hypot(x - s[0], y - s[1]) / s[2];
                p.add(x, y, Rgb{1, 0.97, 0.9} * std::exp(-d * d * 2));
            }
    p.mirrorSymmetric();
    p.clampAll();
    return p;
}

// Sparse specks, tileable: a speck where the hash of a texel is high. The fur lays the picture
// at 120 world units per repeat, so a speck (one hair) is half a unit thick.
Picture furSpecks()
{
    Picture p(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            double h = hashUnit(x, y, 303);
            double cluster = tileFractal(x / 256.0, y / 256.0, 8, 2, 304);
            // The cluster noise lowers the threshold: at 0 the hash must exceed 0.86, at 1 only
            // 0.74, so hairs crowd where the noise is high. Brightness comes from a hash with
            // another seed, as the first one is known to be high wherever there is a speck.
            double g = h > 0.86 - cluster * 0.12 ? 0.55 + 0.45 * hashUnit(x, y, 305) : 0.0;
            p.set(x, y, Rgb{g, g, g});
        }
    return p;
}

// Each ball is a cone of directions around its centre, with size as its angular radius in radians.
// The table is static, so the returned function can use it without capturing it after this call
// has ended.
Environment spheresEnvironment()
{
    struct Ball {
        Vec3 direction;
        double size;
        Rgb colour;
    };
    static const Ball balls[] = {
        {{1, 0.2, 0}, 0.35, rgb8(255, 70, 60)},   {{-1, 0.1, 0.3}, 0.3, rgb8(60, 200, 90)},
        {{0, 0.3, 1}, 0.32, rgb8(70, 120, 255)},  {{0.2, 0.1, -1}, 0.34, rgb8(255, 210, 50)},
        {{0.1, 1, 0.1}, 0.4, rgb8(240, 240, 255)}, {{0.6, -0.7, 0.5}, 0.28, rgb8(220, 80, 230)},
        {{-0.6, -0.6, -0.6}, 0.3, rgb8(40, 220, 220)},
    };
    return [](const Vec3& d) {
        Rgb c = mix(rgb8(10, 12, 30), rgb8(40, 50, 90), 0.5 + 0.5 * d.y);
        for (const Ball& b : balls) {
            Vec3 centre = normalize(b.direction);
            // Rounding can lift the dot product of two unit vectors slightly above 1, where acos
            // gives NaN; the clamp prevents that.
            double angle = std::acos(std::clamp(dot(d, centre), -1.0, 1.0));
            if (angle < b.size) {
                double r = angle / b.size;
                // The height of a unit hemisphere at distance r from its centre: r = 0.6 gives
                // 0.8. Raised to the power of 30 that is only about 0.001, which confines the
                // white highlight to the middle of the ball.
                double shade = std::sqrt(1 - r * r);
                c = b.colour * (0.3 + 0.7 * shade) + Rgb{1, 1, 1} * std::pow(shade, 30) * 0.6;
            }
        }
        return c;
    };
}

Environment spiralsEnvironment()
{
    return [](const Vec3& d) {
        double a = std::atan2(d.z, d.x), e = std::asin(std::clamp(d.y, -1.0, 1.0));
        // The factors on a, 3 here and 5 below, must stay whole numbers: atan2 jumps from pi to
        // -pi behind the viewer, and only whole turns of the sine meet there without a seam. The
        // opposite signs of e make the two sets of spirals wind against each other.
        double spiral = 0.5 + 0.5 * std::sin(a * 3 + e * 8);
        Rgb c = mix(rgb8(20, 10, 60), rgb8(255, 120, 40), std::pow(spiral, 3));
        return c + rgb8(80, 200, 255) * std::pow(0.5 + 0.5 * std::sin(a * 5 - e * 12), 12);
    };
}

// Style 0 draws rings around the centre with a darkened border; any other value draws a grid of
// four broad lines each way. The coordinates are folded at the centre for the rings, so opposite
// borders match and the tile repeats.
Picture smallTile(const Rgb& a, const Rgb& b, int style)
{
    Picture p(128, 128);
    p.paint([&](double u, double v) {
        double x = std::fabs(u - 0.5) * 2, y = std::fabs(v - 0.5) * 2;
        if (style == 0) {
            double r = std::hypot(x, y);
            return mix(a, b, 0.5 + 0.5 * std::cos(r * 10)) * (std::max(x, y) > 0.9 ? 0.5 : 1.0);
        }
        double lines = std::max(smoothstep(0.8, 0.86, std::fabs(std::sin(u * pi * 4))), smoothstep(0.8, 0.86, std::fabs(std::sin(v * pi * 4))));
        return mix(a * (0.6 + 0.4 * y), b, lines);
    });
    p.clampAll();
    return p;
}

// Chevrons pointing towards +v, tileable in v.
Picture pointers()
{
    Picture p(128, 128);
    p.paint([](double u, double v) {
        // The sum rises by exactly 2 over the picture's height, which is why it tiles in v. At the
        // centre column a band begins at v = 0 and 0.5, at u = 0 it begins at 0.2 and 0.7, so the
        // tip runs 0.3 ahead of the ends.
        double c = std::fmod(2 * v + std::fabs(u - 0.5) * 1.2 + 10, 1.0);
        double chevron = smoothstep(0.0, 0.04, c) * (1 - smoothstep(0.32, 0.36, c));
        Rgb base = mix(rgb8(30, 40, 60), rgb8(50, 60, 80), u);
        return mix(base, rgb8(255, 200, 40), chevron);
    });
    return p;
}

// Pixel art of our own for the voxel effect: a rocket on black, with its heights.
void voxelArt(Picture& colour, Picture& height)
{
    // Each row must have exactly 16 characters, since the loop below indexes them without a check.
    // A blank gives black and height 0. A new letter needs a case in both colourOf and heightOf,
    // or it falls into their defaults and disappears.
    const char* art[16] = {
        "       RR       ", "      RWWR      ", "      RWWR      ", "     BBBBBB     ",
        "     BYYYYB     ", "     BY  YB     ", "     BYYYYB     ", "     BBBBBB     ",
        "     BBBBBB     ", "    GBBBBBBG    ", "   GGBBBBBBGG   ", "  GG BBBBBB GG  ",
        "  G   OOOO   G  ", "      OYYO      ", "       YY       ", "       Y        ",
    };
    auto colourOf = [](char c) -> Rgb {
        switch (c) {
        case 'R': return rgb8(255, 60, 60);
        case 'W': return rgb8(255, 255, 255);
        case 'B': return rgb8(60, 140, 255);
        case 'Y': return rgb8(255, 230, 60);
        case 'G': return rgb8(80, 255, 120);
        case 'O': return rgb8(255, 150, 40);
        default: return {0, 0, 0};
        }
    };
    auto heightOf = [](char c) {
        switch (c) {
        case 'W': return 1.0;
        case 'R': return 0.85;
        case 'B': return 0.7;
        case 'Y': return 0.45;
        case 'G': return 0.3;
        case 'O': return 0.55;
        default: return 0.0;
        }
    };
    // Each character fills a block of 2 x 2 pixels, so both pictures have to be 32 x 32, as the
    // caller makes them.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            char c = art[y / 2][x / 2];
            colour.set(x, y, colourOf(c));
            double h = heightOf(c);
            height.set(x, y, Rgb{h, h, h});
        }
}

Picture knight()
{
    Picture p(256, 128);
    // A chess-knight silhouette (head facing left) on a base.
    std::vector<Vec2> outline = {{150, 112}, {106, 112}, {112, 92}, {122, 78}, {112, 72}, {96, 74}, {84, 66},
                                 {88, 56}, {104, 44}, {110, 30}, {118, 22}, {124, 12}, {130, 22}, {142, 24},
                                 {156, 34}, {164, 52}, {164, 74}, {156, 92}};
    p.polygon(outline, rgb8(250, 220, 120));
    // The base overlaps the outline's bottom edge at y = 112 by two pixels, so no gap shows
    // between them. The eye is drawn after the silhouette, which would otherwise cover it.
    p.rectangle(96, 110, 160, 118, rgb8(250, 220, 120));
    p.disc(118, 36, 3, {0, 0, 0});
    boldFace().draw(p, "KNIGHT", 172, 110, 18, rgb8(200, 170, 90));
    return p;
}

void furObject(SampleFolder& out)
{
    VrmlWriter s("furobject");
    // About 12 units across: the shells reach half a unit out, a twelfth of the radius, so the
    // coat shows, above all around the outline (on an object 30 across they lay flat flakes).
    s.beginTransform("FurBody");
    s.shape(blob(60, 0.15, 24, 32), textured("", lit({0.8, 0.55, 0.35}, 0.2)));
    s.endTransform();
    s.directionalLight("FurSun", 0.8, {1, 0.97, 0.9}, {-0.4, -1, -0.5});
    writeScene(out, "furobject", s);
}

void enviTest(SampleFolder& out)
{
    VrmlWriter s("envitest1");
    s.beginTransform("EnviRing", {{0, 0, 0}, {1, 0, 0, 0.9}});
    s.shape(torus(110, 50, 48, 24), textured("", lit({0.4, 0.7, 0.9}, 0.3)));
    s.endTransform();
    s.directionalLight("EnviSun", 0.8, {1, 1, 1}, {-0.3, -1, -0.4});
    writeScene(out, "envitest1", s);
}

void rayPoints(SampleFolder& out)
{
    VrmlWriter s("intro_raypoints");
    s.beginTransform("RayAnchors");
    s.shape(icosphere(6500, 2), textured("", lit({0.5, 0.5, 0.5})));
    s.endTransform();
    writeScene(out, "intro_raypoints", s);
}

void lightRay(SampleFolder& out)
{
    VrmlWriter s("fakelightray");
    // An open pyramid from the origin along -z: 4000 long, 100 wide at its far end.
    MeshData ray;
    ray.points = {{0, 0, 0}, {-50, -50, -4000}, {50, -50, -4000}, {50, 50, -4000}, {-50, 50, -4000}};
    // The tip of the pyramid lies at u = 0 and its far end at u = 1. The raygradient picture is
    // brightest at u = 0 and black at u = 1, so the ray fades out along its length.
    ray.uvs = {{0, 0.5}, {1, 0}, {1, 1}};
    // One flat normal per side, in the order in which the loop visits the sides: bottom, right,
    // top, left. They leave out the slight slope of 50 in 4000.
    ray.normals = {{0, -1, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}};
    for (int side = 0; side < 4; ++side) {
        // Point 0 is the tip, so the far corners are 1 to 4, and the modulo closes the ring: side
        // 3 joins corners 4 and 1.
        int a = 1 + side, b = 1 + (side + 1) % 4;
        ray.triangles.push_back({Corner{0, side, 0, -1}, Corner{a, side, 1, -1}, Corner{b, side, 2, -1}});
    }
    // With black base and highlight colours the ray's look comes from the emissive colour set
    // next, not from the lights of a scene.
    Material glow = lit({0, 0, 0}, 0.1, {0, 0, 0});
    glow.emissive = {0.8, 0.7, 0.4};
    glow.transparency = 0.5;
    s.beginTransform("LightRay");
    s.shape(ray, textured("raygradient.jpg", glow), twoSided());
    s.endTransform();
    writeScene(out, "fakelightray", s);
}

void swarmObject(SampleFolder& out)
{
    VrmlWriter s("schwarmobject");
    // A dart with its nose along -z and a tail fin, one mesh and one material.
    MeshData dart = uvSphere(1, 6, 8);
    dart.scale({30, 22, 100});
    // The fin is given in final units and must be appended after the scaling, or it would be
    // stretched too. It begins inside the body at z = 60 and ends 10 units behind the tail, which
    // lies at z = 100.
    MeshData fin = box({-3, 0, 60}, {3, 40, 110});
    dart.append(fin);
    Material skin = lit({0.6, 0.7, 0.9}, 0.3, {0.5, 0.5, 0.5});
    // The darts glow by themselves: the show sees them small, from outside the swarm.
    skin.emissive = {0.6, 0.75, 1};
    s.beginTransform("SwarmDart");
    s.shape(dart, textured("swarmskin.jpg", skin));
    s.endTransform();
    writeScene(out, "schwarmobject", s);
}
} // namespace

// The names raygradient and swarmskin are repeated as .jpg files in lightRay and swarmObject and
// have to be changed in both places. The spirals environment feeds a cube map and a sphere map, so
// one edit to it changes both.
void generateEffectsSecond(SampleFolder& out)
{
    out.picture("torus", platedMetal(), JpegKind::Photo);
    out.picture("torus_spec", highlightBlobs(), JpegKind::Photo);
    out.picture("fur_alpha", furSpecks(), JpegKind::Grey);
    writeCubeMap(out, "sv1_spheres", 256, spheresEnvironment());
    writeCubeMap(out, "spirals_cube", 256, spiralsEnvironment());
    out.picture("spirals_envi", sphereMap(256, spiralsEnvironment()), JpegKind::Photo);
    out.picture("ufonew", smallTile(rgb8(60, 200, 120), rgb8(230, 250, 120), 0), JpegKind::Photo);
    out.picture("tronic3", smallTile(rgb8(40, 60, 200), rgb8(120, 230, 255), 1), JpegKind::Photo);
    out.picture("pointers", pointers(), JpegKind::Photo);
    Picture voxels(32, 32), heights(32, 32);
    voxelArt(voxels, heights);
    out.picture("legovoxel1", voxels, JpegKind::Sharp);
    out.picture("legovoxel2", heights, JpegKind::GreyExact);
    out.picture("ateam", emblemPicture(256, 128, "", rgb8(255, 120, 60), 1), JpegKind::Photo);
    out.picture("knight", knight(), JpegKind::Photo);
    Picture metaballs(256, 256);
    metaballs.paint([](double u, double v) {
        double lumps = tileFractal(u, v, 3, 3, 83, 0.4);
        double g = smoothstep(0.2, 0.8, lumps);
        return mix(rgb8(30, 60, 130), rgb8(170, 210, 255), g);
    });
    out.picture("metaballs_bump", metaballs, JpegKind::Photo);
    Picture ray(128, 32);
    // Brightness falls along u as (1 - u) to the power of 1.6, about 0.33 halfway, and across v
    // from full in the middle to half at the borders.
    ray.paint([](double u, double v) {
        double across = 1 - std::pow(std::fabs(v - 0.5) * 2, 2) * 0.5;
        return Rgb{1, 0.95, 0.8} * (std::pow(1 - u, 1.6) * across);
    });
    out.picture("raygradient", ray, JpegKind::Photo);
    Picture swarm(64, 64);
    swarm.paint([](double u, double v) {
        // The product of the sines lies between -1 and 1, so scales covers 0 to 1. Six whole waves
        // each way make the pattern tile.
        double scales = 0.5 + 0.5 * std::sin(u * 2 * pi * 6) * std::sin(v * 2 * pi * 6);
        return mix(rgb8(40, 120, 220), rgb8(220, 250, 255), scales);
    });
    out.picture("swarmskin", swarm, JpegKind::Photo);
    furObject(out);
    enviTest(out);
    rayPoints(out);
    lightRay(out);
    swarmObject(out);
}

} // namespace sample
