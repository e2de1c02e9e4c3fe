#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sampleshow/sampleMath.h"

namespace sample {

// An RGB picture of floats from 0 to 1, row 0 at the top. Written as colour or grey JPEG.
class Picture {
public:
    Picture(int width, int height, Rgb fill = {});

    int width() const { return pictureWidth; }
    int height() const { return pictureHeight; }

    Rgb at(int x, int y) const { return pixels[index(x, y)]; }
    void set(int x, int y, const Rgb& colour) { pixels[index(x, y)] = colour; }
    // Mixes colour into the pixel by coverage 0..1; pixels outside the picture are ignored.
    void blend(int x, int y, const Rgb& colour, double coverage);
    void add(int x, int y, const Rgb& colour);
    // Wrapping lookup (for tileable pictures and their neighbours).
    Rgb wrapped(int x, int y) const;
    double grey(int x, int y) const;

    // Sets every pixel from a function of the pixel centre (u, v in 0..1, v down).
    void paint(const std::function<Rgb(double u, double v)>& shader);
    // Adds a soft disc (coverage from the distance, anti-aliased over one pixel).
    void disc(double cx, double cy, double radius, const Rgb& colour, double opacity = 1.0);
    void rectangle(double x0, double y0, double x1, double y1, const Rgb& colour, double opacity = 1.0);
    void ring(double cx, double cy, double radius, double thickness, const Rgb& colour, double opacity = 1.0);
    void line(double x0, double y0, double x1, double y1, double thickness, const Rgb& colour, double opacity = 1.0);
    // Fills a polygon (even-odd rule) given in pixel coordinates, 4 x 4 samples per pixel.
    void polygon(const std::vector<Vec2>& corners, const Rgb& colour, double opacity = 1.0);
    void clampAll();
    // Same picture mirrored onto itself: left half onto right half and top onto bottom.
    void mirrorSymmetric();
    // Nearest-neighbour scale to another size.
    Picture scaled(int width, int height) const;

    // Channels as bytes, rounded: 3 per pixel, or 1 (the mean of the channels) for grey.
    std::vector<uint8_t> bytes(bool grey) const;

private:
    int index(int x, int y) const { return y * pictureWidth + x; }
    int pictureWidth;
    int pictureHeight;
    std::vector<Rgb> pixels;
};

// How a picture is written.
enum class JpegKind {
    Photo,      // RGB, quality 90, chroma subsampled
    Sharp,      // RGB, quality 97, every component at full resolution (normal maps, glyph-like art)
    Grey,       // one grey component, quality 95 (alpha pictures, masks, height maps)
    GreyExact,  // one grey component, quality 100 (small pixel fonts)
};

std::vector<uint8_t> encodeJpeg(const Picture& picture, JpegKind kind);

} // namespace sample
