/*
 * Computes textures procedurally: glows, height maps, ripples, patterns, emblems, a landscape,
 * masonry and masks. Most functions hand Picture::paint a lambda that turns u, v into a colour,
 * while emblemPicture draws shapes and text one over another. Variation comes from the seeded
 * noise functions, so equal arguments give equal noise. Recipes whose colours can leave 0..1
 * finish with clampAll.
 */
#include "sampleshow/recipes.h"

#include "sampleshow/glyphs.h"
#include "sampleshow/noise.h"

namespace sample {

// The doubled distance r is 1 at the middle of each side and about 1.41 in the corners. With
// radius 1 and power 2, r = 0.5 gives e = 0.5, an even mix of rim and centre at a quarter
// brightness. Beyond radius the picture is black as long as power is above 0.
Picture glowPicture(int size, const Rgb& centre, const Rgb& rim, double radius, double power)
{
    Picture p(size, size);
    p.paint([&](double u, double v) {
        double r = std::hypot(u - 0.5, v - 0.5) * 2;
        double e = std::max(0.0, 1 - r / radius);
        double value = std::pow(e, power);
        return mix(rim, centre, e) * value;
    });
    return p;
}

Picture heightMapPicture(int size, int basePeriod, int octaves, uint32_t seed, double low, double high)
{
    Picture p(size, size);
    p.paint([&](double u, double v) {
        double h = tileFractal(u, v, basePeriod, octaves, seed);
        // Summed octaves gather around the middle, so 0.15..0.85 is stretched over the whole
        // low..high range.
        double g = mix(low, high, smoothstep(0.15, 0.85, h));
        return Rgb{g, g, g};
    });
    return p;
}

Picture ripplePicture(int size, uint32_t seed, double low, double high, int variant)
{
    Picture p(size, size);
    // integer frequencies (so the picture tiles), two sets for two kinds of water
    const int f[2][6] = {{3, 2, -2, 5, 7, 1}, {1, 4, 5, -1, -3, 6}};
    const int* k = f[variant % 2];
    p.paint([&](double u, double v) {
        // The amplitudes add up to 1 at most (0.35 + 0.25 + 0.15 + 0.25 from the noise), so the
        // grey before clamping lies within 0.5 ± 0.6 and only extreme crests and troughs are cut
        // off.
        double s = std::sin(2 * pi * (k[0] * u + k[1] * v)) * 0.35 + std::sin(2 * pi * (k[2] * u + k[3] * v) + 1.3) * 0.25 +
                   std::sin(2 * pi * (k[4] * u + k[5] * v) + 0.4) * 0.15 + (tileFractal(u, v, 8, 3, seed) - 0.5) * 0.5;
        double g = mix(low, high, clamp01(0.5 + s * 0.6));
        return Rgb{g, g, g};
    });
    return p;
}

// Cells with an odd index sum get a, so the cell at u = v = 0 gets b. An even number of squares is
// needed for the pattern to continue across repeats.
Picture checkerPicture(int size, int squares, const Rgb& a, const Rgb& b)
{
    Picture p(size, size);
    p.paint([&](double u, double v) {
        int i = int(u * squares), j = int(v * squares);
        return (i + j) % 2 ? a : b;
    });
    return p;
}

Picture symmetricPattern(int size, const Rgb& a, const Rgb& b, const Rgb& c, uint32_t seed)
{
    Picture p(size, size);
    p.paint([&](double u, double v) {
        // Folded coordinates: the picture is the same mirrored across both centre lines.
        double x = std::fabs(u - 0.5) * 2, y = std::fabs(v - 0.5) * 2;
        double r = std::hypot(x, y);
        double waves = 0.5 + 0.5 * std::sin(r * 9 + std::cos(x * 5) * 1.5 + std::cos(y * 4));
        double grain = tileFractal(x * 0.5, y * 0.5, 4, 3, seed);
        Rgb col = mix(mix(a, b, waves), c, smoothstep(0.3, 0.9, grain) * 0.6);
        return col * (0.75 + 0.25 * std::cos(r * 3));
    });
    p.clampAll();
    return p;
}

// The figure is centred at 42% of the height to leave room for the word, whose baseline is at 90%.
// Any style other than 0 and 1 draws the star.
Picture emblemPicture(int width, int height, const std::string& word, const Rgb& colour, int style)
{
    Picture p(width, height);
    double cx = width * 0.5, cy = height * 0.42, unit = std::min(width, height);
    if (style == 0) {
        p.ring(cx, cy, unit * 0.3, unit * 0.05, colour);
        p.ring(cx, cy, unit * 0.2, unit * 0.03, colour * 0.8);
        p.disc(cx, cy, unit * 0.08, colour);
    } else if (style == 1) {
        // four circles in a square
        for (int i = 0; i < 4; ++i) {
            double a = pi / 4 + i * pi / 2;
            p.ring(cx + std::cos(a) * unit * 0.18, cy + std::sin(a) * unit * 0.18, unit * 0.12, unit * 0.035, colour);
        }
    } else {
        // a star of lines
        for (int i = 0; i < 6; ++i) {
            double a = i * pi / 6;
            p.line(cx - std::cos(a) * unit * 0.32, cy - std::sin(a) * unit * 0.32, cx + std::cos(a) * unit * 0.32,
                   cy + std::sin(a) * unit * 0.32, unit * 0.03, colour);
        }
        // Must follow the lines: the black disc hides their crossing, and the ring then borders
        // the hole.
        p.disc(cx, cy, unit * 0.1, Rgb{0, 0, 0});
        p.ring(cx, cy, unit * 0.1, unit * 0.03, colour);
    }
    if (!word.empty()) {
        int size = int(unit * 0.16);
        boldFace().drawCentred(p, word, cx, height * 0.9, size, colour);
    }
    p.clampAll();
    return p;
}

// Paints back to front for each pixel, v growing downwards: sky, sun, clouds, far hill, near hill,
// lake. Each later layer covers or tints the earlier ones, so the order matters.
Picture landscapePicture(int size, uint32_t seed, bool evening)
{
    Picture p(size, size);
    Rgb skyTop = evening ? rgb8(40, 30, 90) : rgb8(60, 120, 210);
    Rgb skyLow = evening ? rgb8(250, 150, 90) : rgb8(190, 220, 245);
    Rgb sun = evening ? rgb8(255, 210, 140) : rgb8(255, 250, 225);
    p.paint([&](double u, double v) {
        // A fixed second coordinate makes the noise a curve over u, the ridge line, which stays
        // within 0.55 ± 0.09.
        double farHill = 0.55 + (tileFractal(u * 0.5, 0.3, 4, 4, seed) - 0.5) * 0.18;
        double nearHill = 0.68 + (tileFractal(u * 0.5, 0.7, 3, 4, seed + 5) - 0.5) * 0.2;
        Rgb c = mix(skyTop, skyLow, std::pow(clamp01(v / farHill), 1.5));
        double sd = std::hypot(u - 0.7, (v - (evening ? 0.48 : 0.25)));
        c = c + sun * (std::exp(-sd * sd * 900) * 0.9 + std::exp(-sd * sd * 30) * 0.25);
        double cloud = tileFractal(u, v * 2, 4, 5, seed + 9);
        c = mix(c, evening ? rgb8(255, 190, 170) : Rgb{1, 1, 1}, smoothstep(0.55, 0.8, cloud) * (v < farHill ? 0.5 : 0));
        // Keeping a quarter of the sky colour makes the far hill look hazy.
        if (v > farHill) c = mix(evening ? rgb8(80, 60, 100) : rgb8(90, 120, 150), c, 0.25);
        if (v > nearHill) {
            double grass = tileFractal(u * 4, v * 4, 8, 3, seed + 3);
            c = mix(evening ? rgb8(40, 50, 40) : rgb8(60, 120, 50), evening ? rgb8(70, 70, 50) : rgb8(120, 160, 70), grass);
            c = c * (0.6 + 0.4 * (1 - (v - nearHill) / (1 - nearHill)));
        }
        // a lake in the foreground reflecting the sky
        double lx = (u - 0.45) / 0.32, ly = (v - 0.9) / 0.07;
        // Positive inside an ellipse reaching from v = 0.83 to 0.97, and 0 on its shore; the
        // factor 8 below fades the water in over a narrow rim.
        double lake = 1 - (lx * lx + ly * ly);
        if (lake > 0) {
            Rgb reflected = mix(skyLow, skyTop, clamp01((v - 0.83) * 6)) * 0.8;
            c = mix(c, reflected + Rgb{0.04, 0.04, 0.06} * std::sin(v * 300), 0.85 * clamp01(lake * 8));
        }
        return c;
    });
    p.clampAll();
    return p;
}

Picture stonePicture(int size, uint32_t seed)
{
    Picture p(size, size);
    const int rows = 4, columns = 3;
    p.paint([&](double u, double v) {
        int row = int(v * rows);
        // Shifts odd rows by half a stone. The modulo on column then gives the two halves of a
        // stone cut by the picture's edge the same index, hence the same tone; the even row count
        // keeps the alternation intact vertically.
        double offset = (row % 2) * 0.5 / columns;
        double x = u * columns + offset * columns;
        int column = int(std::floor(x)) % columns;
        double fx = x - std::floor(x), fy = v * rows - row;
        // Distance to the nearest edge of the stone. The factor 1.5 makes horizontal joints
        // thinner: mortar ends at fx = 0.06 but already at fy = 0.04.
        double joint = std::min({fx, 1 - fx, fy * 1.5, (1 - fy) * 1.5});
        double mortar = smoothstep(0.02, 0.06, joint);
        double grain = tileFractal(u, v, 8, 5, seed);
        double tone = hashUnit(row, column, seed) * 0.25;
        Rgb stone = mix(rgb8(120, 110, 100), rgb8(170, 160, 140), grain * 0.8 + tone);
        return mix(rgb8(70, 65, 60), stone * (0.85 + 0.15 * smoothstep(0.0, 0.2, joint)), mortar);
    });
    p.clampAll();
    return p;
}

// Uses the distance d to a rounded rectangle's outline: negative inside, 0 on it. With width 100,
// margin 0.1 and cornerRadius 10, hx is 30, so x = 45 on the centre line gives d = 5, and softness
// 20 gives 0.25. The inside reaches full white only if cornerRadius is at least half of softness,
// because d never falls below -cornerRadius.
Picture roundedMask(int width, int height, double margin, double softness, double cornerRadius)
{
    Picture p(width, height);
    p.paint([&](double u, double v) {
        double x = std::fabs(u - 0.5) * width, y = std::fabs(v - 0.5) * height;
        double hx = width * (0.5 - margin) - cornerRadius, hy = height * (0.5 - margin) - cornerRadius;
        double dx = std::max(0.0, x - hx), dy = std::max(0.0, y - hy);
        double d = std::hypot(dx, dy) - cornerRadius;
        double a = clamp01(0.5 - d / softness);
        return Rgb{a, a, a};
    });
    return p;
}

} // namespace sample
