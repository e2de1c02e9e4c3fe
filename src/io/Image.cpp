#include "io/Image.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "host/process/hostClock.h"
#include "host/process/hostPaths.h"
#include "io/dataPath.h"

// The JPEG library reports errors by calling the error exit, which must not return. It jumps
// back into the operation that started the decoder or encoder. Everything that has to be freed
// afterwards lives in a heap block that both sides see, and no object with a destructor is
// alive in the frames the jump leaves.

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
    // Set while writing: messages are kept there instead of being reported.
    JpegWriteReport* kept = nullptr;
    // Set while reading: the file the decoder's reports name.
    const char* fileName = "";
    // errno when the error exit came: the reason of a failed write to the file.
    int systemError = 0;
};

// The decoder's own text with the program's prefix and the file it came from.
String decoderReport(const JpegError& error, const char* text)
{
    return String("Image::loadJPG - ") + text + " in:" + error.fileName;
}

void errorExit(j_common_ptr info)
{
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    error->systemError = errno;
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    if (error->kept)
        error->kept->encoderError = text;
    else
        fatalErrorBox("JPEG Fatal Error", decoderReport(*error, text), BoxIcon::Error);
    std::longjmp(error->jump, 1);
}

// Warnings (a file cut short, corrupt data the decoder skipped) go to the debug output.
void outputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    if (error->kept) {
        if (!error->kept->warnings.isEmpty()) error->kept->warnings += "\n";
        error->kept->warnings += text;
    } else {
        debugLog(decoderReport(*error, text));
    }
}

void setUpErrors(JpegError& error)
{
    jpeg_std_error(&error.manager);
    error.manager.error_exit = errorExit;
    error.manager.output_message = outputMessage;
}

// The whole file is handed to the decoder in one buffer, so a picture from a packed file or
// the container needs no further file access.
struct FileSource {
    jpeg_source_mgr manager;
    wFile* file;
    JOCTET* buffer;
    bool startOfFile;
};

const JOCTET endOfImage[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr info) { reinterpret_cast<FileSource*>(info->src)->startOfFile = true; }

boolean fillInput(j_decompress_ptr info)
{
    FileSource* source = reinterpret_cast<FileSource*>(info->src);
    if (source->startOfFile) {
        source->startOfFile = false;
        int n = source->file && source->file->isOpen() ? source->file->size(true) : 0;
        if (n <= 0) ERREXIT(info, JERR_INPUT_EMPTY);
        source->buffer = static_cast<JOCTET*>((*info->mem->alloc_large)(reinterpret_cast<j_common_ptr>(info),
                                                                        JPOOL_PERMANENT, size_t(n)));
        source->file->read(source->buffer, n);
        source->manager.next_input_byte = source->buffer;
        source->manager.bytes_in_buffer = size_t(n);
        return TRUE;
    }
    // Past the end: an end-of-image marker lets the decoder finish what it has.
    WARNMS(info, JWRN_JPEG_EOF);
    source->manager.next_input_byte = endOfImage;
    source->manager.bytes_in_buffer = 2;
    return TRUE;
}

void skipInput(j_decompress_ptr info, long n)
{
    jpeg_source_mgr* source = info->src;
    if (n <= 0) return;
    while (n > long(source->bytes_in_buffer)) {
        n -= long(source->bytes_in_buffer);
        (*source->fill_input_buffer)(info);
    }
    source->next_input_byte += n;
    source->bytes_in_buffer -= size_t(n);
}

void termSource(j_decompress_ptr info)
{
    FileSource* source = reinterpret_cast<FileSource*>(info->src);
    delete source->file;
    source->file = nullptr;
}

struct Decoder {
    jpeg_decompress_struct info;
    JpegError error;
    FileSource source;
    uint32_t* pixels = nullptr;
    bool created = false;

    // Frees what the decoder holds; the file is deleted here when term_source did not run.
    void destroy()
    {
        if (created) jpeg_destroy_decompress(&info);
        created = false;
        delete source.file;
        source.file = nullptr;
        delete[] pixels;
        pixels = nullptr;
    }
};

struct Encoder {
    jpeg_compress_struct info;
    JpegError error;
    FILE* handle = nullptr;
    bool created = false;
    // One row where the pixel words cannot be handed over as they are.
    std::vector<JSAMPLE> row;
};

struct Span {
    int x0, x1, y0, y1;
};

// The part of a w x h rectangle at (x, y) that lies inside a width x height picture.
bool clipRect(int x, int y, int w, int h, int width, int height, Span& span)
{
    if (x > width || y > height) return false;
    long long right = (long long)x + w, bottom = (long long)y + h;
    if (right < 0 || bottom < 0) return false;
    span.x0 = x < 0 ? 0 : x;
    span.y0 = y < 0 ? 0 : y;
    span.x1 = int(right < width ? right : width);
    span.y1 = int(bottom < height ? bottom : height);
    return span.x0 < span.x1 && span.y0 < span.y1;
}

uint32_t lerpChannels(uint32_t a, uint32_t b, int f)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        int pa = int((a >> shift) & 0xFF), pb = int((b >> shift) & 0xFF);
        int v = pa + (((pb - pa) * f) >> 16);
        out |= uint32_t(v) << shift;
    }
    return out;
}

} // namespace

Image::~Image() { delete[] pixels; }

uint32_t* Image::create(int w, int h)
{
    delete[] pixels;
    pixels = nullptr;
    width = 0;
    height = 0;
    if (w < 0 || h < 0 || (long long)w * (long long)h > maximumPixels) {
        fatalError("Image::create - size too large");
        return nullptr;
    }
    size_t n = size_t(w) * size_t(h);
    if (n > 0) {
        pixels = new (std::nothrow) uint32_t[n]();
        if (!pixels) {
            fatalError("Image::create - size too large");
            return nullptr;
        }
    }
    width = w;
    height = h;
    return pixels;
}

void Image::blit(const Image& source, int x, int y)
{
    if (!pixels || !source.pixels) return;
    Span s;
    if (!clipRect(x, y, source.width, source.height, width, height, s)) return;
    for (int row = s.y0; row < s.y1; ++row) {
        const uint32_t* from = source.pixels + size_t(row - y) * size_t(source.width) + (s.x0 - x);
        std::memmove(pixels + size_t(row) * size_t(width) + s.x0, from, size_t(s.x1 - s.x0) * 4);
    }
}

void Image::blitScaled(const Image& source, int x, int y, int w, int h)
{
    if (w == -1) w = width;
    if (h == -1) h = height;
    if (w <= 0 || h <= 0 || !pixels || !source.pixels || source.width <= 0 || source.height <= 0) return;
    if (w == source.width && h == source.height) {
        blit(source, x, y);
        return;
    }
    Span s;
    if (!clipRect(x, y, w, h, width, height, s)) return;
    long long sx = (long long)source.width * 65536 / w;
    long long sy = (long long)source.height * 65536 / h;
    for (int row = s.y0; row < s.y1; ++row) {
        long long r = ((long long)(row - y) * sy) >> 16;
        const uint32_t* from = source.pixels + size_t(r) * size_t(source.width);
        uint32_t* to = pixels + size_t(row) * size_t(width);
        for (int column = s.x0; column < s.x1; ++column) to[column] = from[((long long)(column - x) * sx) >> 16];
    }
}

void Image::blitScaledBilinear(const Image& source, int x, int y, int w, int h)
{
    if (w == -1) w = width;
    if (h == -1) h = height;
    if (w <= 0 || h <= 0 || !pixels || !source.pixels || source.width <= 0 || source.height <= 0) return;
    Span s;
    if (!clipRect(x, y, w, h, width, height, s)) return;
    long long sx = (long long)source.width * 65536 / w;
    long long sy = (long long)source.height * 65536 / h;
    for (int row = s.y0; row < s.y1; ++row) {
        long long v = (long long)(row - y) * sy;
        long long r = v >> 16;
        long long rBelow = r + 1 < source.height ? r + 1 : source.height - 1;
        int fy = int(v & 0xFFFF);
        const uint32_t* upper = source.pixels + size_t(r) * size_t(source.width);
        const uint32_t* lower = source.pixels + size_t(rBelow) * size_t(source.width);
        uint32_t* to = pixels + size_t(row) * size_t(width);
        for (int column = s.x0; column < s.x1; ++column) {
            long long u = (long long)(column - x) * sx;
            long long c = u >> 16;
            long long cRight = c + 1 < source.width ? c + 1 : source.width - 1;
            int fx = int(u & 0xFFFF);
            uint32_t top = lerpChannels(upper[c], upper[cRight], fx);
            uint32_t bottom = lerpChannels(lower[c], lower[cRight], fx);
            to[column] = lerpChannels(top, bottom, fy);
        }
    }
}

Ref<Image> Image::clone() const
{
    Ref<Image> copy(new Image);
    if (copy->create(width, height) && pixels) std::memcpy(copy->pixels, pixels, size_t(width) * size_t(height) * 4);
    return copy;
}

Ref<Image> Image::halfSize() const
{
    Ref<Image> half(new Image);
    int w = width / 2, h = height / 2;
    if (!half->create(w, h) || !pixels) return half;
    auto halve = [](uint32_t p) { return (p >> 1) & 0x7F7F7F7Fu; };
    for (int j = 0; j < h; ++j) {
        const uint32_t* top = pixels + size_t(2 * j) * size_t(width);
        const uint32_t* below = top + width;
        uint32_t* to = half->pixels + size_t(j) * size_t(w);
        for (int i = 0; i < w; ++i) {
            uint32_t upper = halve(halve(top[2 * i]) + halve(top[2 * i + 1]));
            uint32_t lower = halve(halve(below[2 * i]) + halve(below[2 * i + 1]));
            to[i] = upper + lower;
        }
    }
    return half;
}

void Image::getAlphaFromGreyScale(const Image* other)
{
    if (!other) other = this;
    if (other->width != width || other->height != height) {
        fatalError("Image::getAlphaFromGreyScale - failed");
        return;
    }
    if (!pixels || !other->pixels) return;
    size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; ++i) pixels[i] = (pixels[i] & 0x00FFFFFFu) | ((other->pixels[i] & 0xFFu) << 24);
}

void Image::loadJPG(const String& name)
{
    hostSleep(5);
    String path;
    if (!makeDataPath(path, name, "jpg", "Textures")) {
        fatalError(String("Image::loadJPG - file not found:") + name);
        return;
    }
    std::unique_ptr<Decoder> d(new Decoder);
    d->source.file = new wFile(path, false);
    d->source.buffer = nullptr;
    d->source.startOfFile = true;
    jpeg_source_mgr& source = d->source.manager;
    source.init_source = initSource;
    source.fill_input_buffer = fillInput;
    source.skip_input_data = skipInput;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = termSource;
    source.next_input_byte = nullptr;
    source.bytes_in_buffer = 0;
    setUpErrors(d->error);
    d->error.fileName = path.getText();
    d->info.err = &d->error.manager;

    if (setjmp(d->error.jump)) {
        d->destroy();
        fatalError(String("Image::loadJPG - first error:") + path);
        return;
    }
    jpeg_create_decompress(&d->info);
    d->created = true;
    d->info.src = &source;
    jpeg_read_header(&d->info, TRUE);
    // CMYK and YCCK pictures, and colour spaces the library cannot name, are not read: their
    // samples do not fit the grey or RGB rows the conversion below expects.
    if (d->info.out_color_space != JCS_RGB && d->info.out_color_space != JCS_GRAYSCALE) {
        d->destroy();
        fatalError(String("Image::loadJPG - unsupported colour space:") + path);
        return;
    }
    jpeg_calc_output_dimensions(&d->info);
    long long w = d->info.output_width, h = d->info.output_height;
    // The size is checked before decoding: a header may claim up to 65500 x 65500 pixels.
    if (w * h > maximumPixels) {
        d->destroy();
        fatalError(String("Image::create - size too large:") + path);
        return;
    }
    jpeg_start_decompress(&d->info);
    int components = d->info.output_components;
    if (components != 1 && components != 3) {
        d->destroy();
        fatalError(String("Image::loadJPG - unsupported colour space:") + path);
        return;
    }
    d->pixels = new (std::nothrow) uint32_t[size_t(w * h)];
    if (!d->pixels) {
        d->destroy();
        fatalError(String("Image::create - size too large:") + path);
        return;
    }
    JSAMPARRAY row = (*d->info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d->info), JPOOL_IMAGE,
                                                  JDIMENSION(w * components), 1);
    while (d->info.output_scanline < d->info.output_height) {
        size_t y = d->info.output_scanline;
        jpeg_read_scanlines(&d->info, row, 1);
        uint32_t* to = d->pixels + y * size_t(w);
        const JSAMPLE* from = row[0];
        if (components == 3) {
            for (long long x = 0; x < w; ++x, from += 3)
                to[x] = 0xFF000000u | uint32_t(from[0]) << 16 | uint32_t(from[1]) << 8 | uint32_t(from[2]);
        } else {
            for (long long x = 0; x < w; ++x) {
                uint32_t g = from[x];
                to[x] = 0xFF000000u | g << 16 | g << 8 | g;
            }
        }
    }
    jpeg_finish_decompress(&d->info);
    jpeg_destroy_decompress(&d->info);
    d->created = false;
    delete[] pixels;
    pixels = d->pixels;
    d->pixels = nullptr;
    width = int(w);
    height = int(h);
    d->destroy();
}

void JpegWriteReport::report() const
{
    if (!warnings.isEmpty()) debugLog(warnings);
    if (!encoderError.isEmpty()) fatalErrorBox("JPEG Fatal Error", encoderError, BoxIcon::Error);
    if (!failure.isEmpty()) fatalError(failure);
}

void Image::saveJPG(const String& name, int quality) const { writeJPG(name, quality).report(); }

JpegWriteReport Image::writeJPG(const String& name, int quality) const
{
    JpegWriteReport report;
    String fileName = name + ".jpg";
    // The picture is written beside its file under a name of its own and takes the file's name
    // only once it is whole: whoever reads the files (a video tool reading the frames) finds
    // each one complete or not at all, and a failed write leaves nothing behind. A part file
    // left by a run that was killed is replaced by a new one, as is a link, never followed.
    String target = hostPath(fileName, true);
    String part = partFilePath(target, ".part");
    int reason = 0;
    FILE* handle = createPartFile(part, reason);
    if (!handle) {
        // The file named is the one that could not be made: the part file.
        report.failure = String("JpegFile :\nCan't open ") + part + ": " + systemReason(reason) + "\n";
        return report;
    }
    std::unique_ptr<Encoder> e(new Encoder);
    e->handle = handle;
    setUpErrors(e->error);
    e->error.kept = &report;
    e->info.err = &e->error.manager;
    if (setjmp(e->error.jump)) {
        if (e->created) jpeg_destroy_compress(&e->info);
        bool writeFailed = std::ferror(e->handle) != 0;
        std::fclose(e->handle);
        std::remove(part.getText());
        report.failure = String("Image::saveJPG - couldn't write:") + fileName;
        if (writeFailed) report.failure += String(": ") + systemReason(e->error.systemError);
        return report;
    }
    jpeg_create_compress(&e->info);
    e->created = true;
    jpeg_stdio_dest(&e->info, e->handle);
    e->info.image_width = JDIMENSION(width);
    e->info.image_height = JDIMENSION(height);
    // The pixel words in memory are the bytes B, G, R, A on a little-endian machine: the
    // library reads them as they are, alpha ignored. Elsewhere each row is made RGB first.
#if defined(JCS_EXTENSIONS) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr bool wordsAsBytes = true;
    e->info.input_components = 4;
    e->info.in_color_space = JCS_EXT_BGRX;
#else
    constexpr bool wordsAsBytes = false;
    e->info.input_components = 3;
    e->info.in_color_space = JCS_RGB;
#endif
    jpeg_set_defaults(&e->info);
    jpeg_set_quality(&e->info, quality, TRUE);
    jpeg_start_compress(&e->info, TRUE);
    // A picture without pixels is written black.
    e->row.assign(size_t(width) * 4, 0);
    while (e->info.next_scanline < e->info.image_height) {
        JSAMPROW row = e->row.data();
        const uint32_t* from = pixels ? pixels + size_t(e->info.next_scanline) * size_t(width) : nullptr;
        if (from && wordsAsBytes) {
            row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(from));
        } else if (from) {
            for (size_t x = 0; x < size_t(width); ++x) {
                row[3 * x] = JSAMPLE((from[x] >> 16) & 0xFF);
                row[3 * x + 1] = JSAMPLE((from[x] >> 8) & 0xFF);
                row[3 * x + 2] = JSAMPLE(from[x] & 0xFF);
            }
        }
        jpeg_write_scanlines(&e->info, &row, 1);
    }
    jpeg_finish_compress(&e->info);
    jpeg_destroy_compress(&e->info);
    e->created = false;
    if (std::fclose(e->handle) != 0 || std::rename(part.getText(), target.getText()) != 0) {
        int reason = errno;
        std::remove(part.getText());
        report.failure = String("Image::saveJPG - couldn't write:") + fileName + ": " + systemReason(reason);
    }
    return report;
}

Ref<Image> loadImageWithAlpha(const char* colourName, const char* alphaName, int w, int h)
{
    Image colour;
    colour.loadJPG(colourName ? colourName : "");
    Image alpha;
    bool withAlpha = alphaName != nullptr && *alphaName != 0;
    if (withAlpha) alpha.loadJPG(alphaName);
    if (w == -1) w = withAlpha && alpha.width > colour.width ? alpha.width : colour.width;
    if (h == -1) h = withAlpha && alpha.height > colour.height ? alpha.height : colour.height;
    if (w <= 0) w = 1;
    if (h <= 0) h = 1;

    Ref<Image> result(new Image);
    if (!result->create(w, h)) return result;
    size_t n = size_t(w) * size_t(h);
    for (size_t i = 0; i < n; ++i) result->pixels[i] = 0xFF000000u;
    result->blitScaledBilinear(colour, 0, 0, w, h);
    if (withAlpha && !alpha.isEmpty()) {
        Image grey;
        if (grey.create(w, h)) {
            grey.blitScaledBilinear(alpha, 0, 0, w, h);
            for (size_t i = 0; i < n; ++i) {
                uint32_t p = grey.pixels[i];
                uint32_t g = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
                grey.pixels[i] = (p & 0xFF000000u) | g << 16 | g << 8 | g;
            }
            result->getAlphaFromGreyScale(&grey);
        }
    }
    return result;
}

Ref<Image> loadImageWithAlpha(const String& colourName, const String& alphaName, int w, int h)
{
    return loadImageWithAlpha(colourName.getText(), alphaName.isEmpty() ? nullptr : alphaName.getText(), w, h);
}
