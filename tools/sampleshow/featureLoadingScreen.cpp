#include "sampleshow/features.h"
#include "sampleshow/fontSheet.h"
#include "sampleshow/glyphs.h"
#include "sampleshow/noise.h"

namespace sample {

namespace {
// The strip the loading screen's mask covers at the start: picture u from 0.2258 and v from
// 0.7833 to the picture's end, in the mask's own colour, so the covered part looks blank and
// the bar drawn there appears as the files open.
const Rgb maskColour = rgb8(199, 202, 192);

Picture loadingScreenPicture()
{
    const int size = 512;
    Picture p(size, size);
    // Night-blue backdrop with soft noise clouds and a glow behind the title.
    p.paint([](double u, double v) {
        double cloud = tileFractal(u, v, 4, 4, 77);
        Rgb top = rgb8(8, 18, 46), bottom = rgb8(20, 60, 92);
        Rgb c = mix(top, bottom, v);
        c = c + Rgb{0.05, 0.09, 0.14} * (cloud - 0.4);
        double dx = (u - 0.5) * 1.33, dy = v - 0.36;
        double glow = std::exp(-(dx * dx + dy * dy) * 9);
        return c + Rgb{0.25, 0.45, 0.55} * glow;
    });
    // An emblem of concentric rings (drawn 3:4 so it looks round on a 4:3 screen).
    Picture emblem(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double dx = (x + 0.5 - 256) / 0.75, dy = y + 0.5 - 150;
            double r = std::hypot(dx, dy);
            double ring = std::max({clamp01(1 - std::fabs(r - 70) / 3.0), clamp01(1 - std::fabs(r - 54) / 1.5) * 0.7,
                                    clamp01(1 - std::fabs(r - 86) / 1.2) * 0.5});
            double angle = std::atan2(dy, dx);
            double spokes = r < 50 && r > 20 ? std::pow(std::fabs(std::cos(angle * 3)), 20) * 0.8 : 0;
            double value = std::max(ring, spokes);
            if (value > 0) p.blend(x, y, mix(rgb8(120, 220, 255), rgb8(255, 255, 255), ring), value);
        }
    // Title and subtitle, squeezed horizontally by 3/4 to counter the 4:3 stretch.
    boldFace().drawCentred(p, "SAMPLE SHOW", 256, 292, 56, rgb8(235, 245, 255), 42);
    plainFace().drawCentred(p, "a real-time audiovisual show", 256, 330, 22, rgb8(150, 200, 230), 16);
    plainFace().drawCentred(p, "pictures, scenes and sound made by its own generator", 256, 356, 16,
                            rgb8(110, 150, 180), 12);

    // The progress strip: mask colour from row 400 down, a label on its always-visible left part.
    p.rectangle(0, 400, size, size, maskColour);
    p.rectangle(0, 398, size, 400, rgb8(120, 130, 125));
    boldFace().drawCentred(p, "LOADING", 58, 464, 20, rgb8(70, 76, 72), 14);
    // The bar: a dark frame and blocks shading from teal to white across the revealed width.
    const double x0 = 124, x1 = 500, y0 = 436, y1 = 476;
    p.rectangle(x0 - 3, y0 - 3, x1 + 3, y1 + 3, rgb8(60, 66, 64));
    p.rectangle(x0, y0, x1, y1, rgb8(36, 42, 44));
    const int blocks = 24;
    double step = (x1 - x0) / blocks;
    for (int b = 0; b < blocks; ++b) {
        double t = double(b) / (blocks - 1);
        Rgb c = mix(rgb8(30, 150, 170), rgb8(190, 245, 250), t);
        p.rectangle(x0 + b * step + 2, y0 + 4, x0 + (b + 1) * step - 2, y1 - 4, c);
        p.rectangle(x0 + b * step + 2, y0 + 4, x0 + (b + 1) * step - 2, y0 + 9, mix(c, Rgb{1, 1, 1}, 0.4));
    }
    p.clampAll();
    return p;
}
} // namespace

void generateLoadingScreen(SampleFolder& out)
{
    out.picture("loadingscreen", loadingScreenPicture(), JpegKind::Sharp);
    // FONT1: cell p shows 0x20 + p; FONT2: cell p shows the Latin-1 code 0xA0 + p.
    writeFontSheet(out, "FONT1", 0x20, 95);
    writeFontSheet(out, "FONT2", 0xA0, 96);
}

} // namespace sample
