/*
 * Draws on a grid of colours and turns the result into bytes or a JPEG held in memory. The shape
 * methods work out how much of each pixel they cover and hand that to blend, which drops pixels
 * outside the picture, so a shape may hang over the edges. Sums made by add are not limited while
 * drawing; the limit comes with clampAll or the conversion in bytes. encodeJpeg takes its samples
 * from bytes and ends the process when the library reports a fatal error.
 */
#include "sampleshow/Picture.h"

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace sample {

Picture::Picture(int width, int height, Rgb fill)
    : pictureWidth(width), pictureHeight(height), pixels(size_t(width) * size_t(height), fill)
{
}

void Picture::blend(int x, int y, const Rgb& colour, double coverage)
{
    if (x < 0 || y < 0 || x >= pictureWidth || y >= pictureHeight || coverage <= 0) return;
    Rgb& p = pixels[index(x, y)];
    p = mix(p, colour, clamp01(coverage));
}

void Picture::add(int x, int y, const Rgb& colour)
{
    if (x < 0 || y < 0 || x >= pictureWidth || y >= pictureHeight) return;
    Rgb& p = pixels[index(x, y)];
    p = p + colour;
}

Rgb Picture::wrapped(int x, int y) const
{
    x %= pictureWidth;
    y %= pictureHeight;
    // % keeps the sign of its left side: with a width of 256, x = -1 stays -1 and becomes 255
    // here.
    if (x < 0) x += pictureWidth;
    if (y < 0) y += pictureHeight;
    return pixels[index(x, y)];
}

double Picture::grey(int x, int y) const
{
    // No bounds check here, unlike blend and add: the caller keeps x and y inside the picture.
    const Rgb& p = pixels[index(x, y)];
    return (p.r + p.g + p.b) / 3.0;
}

void Picture::paint(const std::function<Rgb(double, double)>& shader)
{
    // The shader gets pixel centres as fractions of the size: a width of 4 gives 0.125, 0.375,
    // 0.625 and 0.875.
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x)
            pixels[index(x, y)] = shader((x + 0.5) / pictureWidth, (y + 0.5) / pictureHeight);
}

void Picture::disc(double cx, double cy, double radius, const Rgb& colour, double opacity)
{
    int x0 = int(std::floor(cx - radius - 1)), x1 = int(std::ceil(cx + radius + 1));
    int y0 = int(std::floor(cy - radius - 1)), y1 = int(std::ceil(cy + radius + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            // The edge is a ramp one pixel wide: for radius 5, a pixel centre at distance 4.5 is
            // covered fully, at 5 by half, at 5.5 not at all.
            blend(x, y, colour, clamp01(radius - d + 0.5) * opacity);
        }
}

void Picture::rectangle(double x0, double y0, double x1, double y1, const Rgb& colour, double opacity)
{
    for (int y = int(std::floor(y0)); y <= int(std::ceil(y1)); ++y)
        for (int x = int(std::floor(x0)); x <= int(std::ceil(x1)); ++x) {
            // Overlap in x times overlap in y: with x0 = 2.25, pixel 2 gets 0.75. Each factor is
            // clamped before the product, since past a corner both can be negative and would
            // multiply to a positive cover.
            double cover = clamp01(std::min(x + 1.0, x1) - std::max(double(x), x0)) *
                           clamp01(std::min(y + 1.0, y1) - std::max(double(y), y0));
            blend(x, y, colour, cover * opacity);
        }
}

void Picture::ring(double cx, double cy, double radius, double thickness, const Rgb& colour, double opacity)
{
    double outer = radius + thickness * 0.5;
    int x0 = int(std::floor(cx - outer - 1)), x1 = int(std::ceil(cx + outer + 1));
    int y0 = int(std::floor(cy - outer - 1)), y1 = int(std::ceil(cy + outer + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Distance from the ring's centre line, so the thickness lies half inside and half
            // outside the radius.
            double d = std::fabs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - radius);
            blend(x, y, colour, clamp01(thickness * 0.5 - d + 0.5) * opacity);
        }
}

void Picture::line(double ax, double ay, double bx, double by, double thickness, const Rgb& colour, double opacity)
{
    double half = thickness * 0.5;
    int x0 = int(std::floor(std::min(ax, bx) - half - 1)), x1 = int(std::ceil(std::max(ax, bx) + half + 1));
    int y0 = int(std::floor(std::min(ay, by) - half - 1)), y1 = int(std::ceil(std::max(ay, by) + half + 1));
    double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            double px = x + 0.5 - ax, py = y + 0.5 - ay;
            // The nearest point of the segment, as a fraction of its length. The clamp rounds the
            // ends; a segment of no length becomes a dot at a.
            double t = len2 > 0 ? clamp01((px * dx + py * dy) / len2) : 0;
            double d = std::hypot(px - t * dx, py - t * dy);
            blend(x, y, colour, clamp01(half - d + 0.5) * opacity);
        }
}

void Picture::polygon(const std::vector<Vec2>& corners, const Rgb& colour, double opacity)
{
    auto inside = [&](double x, double y) {
        bool in = false;
        for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const Vec2 &a = corners[i], &b = corners[j];
            // Even-odd rule: each edge crossed to the right of the point flips the result. The
            // first test also keeps level edges out of the division.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    };
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x) {
            int hits = 0;
            // Sixteen samples per pixel, in a 4 by 4 grid: 4 hits give a coverage of 0.25.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            if (hits) blend(x, y, colour, hits / 16.0 * opacity);
        }
}

void Picture::clampAll()
{
    for (Rgb& p : pixels) p = {clamp01(p.r), clamp01(p.g), clamp01(p.b)};
}

void Picture::mirrorSymmetric()
{
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x) {
            // The top left quarter is the source: a width of 4 reads columns 0, 1, 1, 0. Source
            // pixels map to themselves, so working in place loses nothing.
            int sx = x < pictureWidth / 2 ? x : pictureWidth - 1 - x;
            int sy = y < pictureHeight / 2 ? y : pictureHeight - 1 - y;
            pixels[index(x, y)] = pixels[index(sx, sy)];
        }
}

Picture Picture::scaled(int width, int height) const
{
    Picture result(width, height);
    // Takes one source pixel for each target pixel, without averaging: from width 4 to 2, columns
    // 0 and 2 are kept.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) result.set(x, y, at(x * pictureWidth / width, y * pictureHeight / height));
    return result;
}

std::vector<uint8_t> Picture::bytes(bool grey) const
{
    std::vector<uint8_t> out;
    out.reserve(pixels.size() * (grey ? 1 : 3));
    // Clamped first, as a value outside 0 to 1 would wrap in a byte; 0.5 becomes 128.
    auto toByte = [](double v) { return uint8_t(std::lround(clamp01(v) * 255.0)); };
    for (const Rgb& p : pixels) {
        if (grey) {
            out.push_back(toByte((p.r + p.g + p.b) / 3.0));
        } else {
            out.push_back(toByte(p.r));
            out.push_back(toByte(p.g));
            out.push_back(toByte(p.b));
        }
    }
    return out;
}

namespace {
// libjpeg requires that error_exit does not return to it, hence the exit.
void failOnJpegError(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    std::fprintf(stderr, "sampleshow: jpeg encoding failed: %s\n", message);
    std::exit(1);
}
} // namespace

std::vector<uint8_t> encodeJpeg(const Picture& picture, JpegKind kind)
{
    bool grey = kind == JpegKind::Grey || kind == JpegKind::GreyExact;
    std::vector<uint8_t> raw = picture.bytes(grey);

    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler has to be in place before jpeg_create_compress, which can already report
    // an error.
    info.err = jpeg_std_error(&errors);
    errors.error_exit = failOnJpegError;
    jpeg_create_compress(&info);
    unsigned char* memory = nullptr;
    unsigned long memorySize = 0;
    jpeg_mem_dest(&info, &memory, &memorySize);
    info.image_width = JDIMENSION(picture.width());
    info.image_height = JDIMENSION(picture.height());
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space and overwrite quality and sampling, so they go between
    // the two.
    jpeg_set_defaults(&info);
    int quality = kind == JpegKind::Photo ? 90 : kind == JpegKind::Sharp ? 97 : kind == JpegKind::Grey ? 95 : 100;
    jpeg_set_quality(&info, quality, TRUE);
    // Factors of 1 keep colour at full resolution; Photo keeps the library's default, which stores
    // it more coarsely.
    if (kind != JpegKind::Photo)
        for (int c = 0; c < info.num_components; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    jpeg_start_compress(&info, TRUE);
    int rowBytes = picture.width() * info.input_components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = raw.data() + size_t(info.next_scanline) * size_t(rowBytes);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and its size are final only after jpeg_finish_compress. The library allocated it
    // but leaves freeing it to the caller, so it is copied and then freed.
    std::vector<uint8_t> out(memory, memory + memorySize);
    jpeg_destroy_compress(&info);
    std::free(memory);
    return out;
}

} // namespace sample
