#pragma once

#include <cstdint>

#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"

// What writing a JPEG file had to report: the encoder's warnings (lines), its fatal message and
// the program's failure text naming the file; all empty when the file was written. Kept, so
// that a writer off the main thread leaves the reporting to the main thread.
struct JpegWriteReport {
    String warnings;
    String encoderError;
    String failure;

    bool failed() const { return !failure.isEmpty(); }
    // The warnings on the debug output, the encoder's message and the failure as fatal reports:
    // what saveJPG reports.
    void report() const;
};

// The program's 32-bit picture in main memory: pixel words 0xAARRGGBB, top row first, each row
// left to right without padding. Textures are loaded into it, render targets read back into
// it, screen shots and render-out frames written from it. Shared through Ref<T>.
class Image : public Object {
public:
    // The largest picture create makes, in pixels.
    static constexpr long long maximumPixels = 1LL << 28;

    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() override;

    // Replaces the pixels by width x height zeroed words and returns them. A negative size or
    // more than maximumPixels is a fatal report ("Image::create - size too large") and leaves
    // the picture empty (null).
    uint32_t* create(int width, int height);
    // Copies the source with its top-left corner at (x, y), clipped to both pictures.
    void blit(const Image& source, int x, int y);
    // The source scaled to w x h at (x, y), nearest neighbour in 16.16 fixed point; -1 for w or
    // h means this picture's width or height. Nothing is drawn for a size of 0 or less or an
    // empty source.
    void blitScaled(const Image& source, int x, int y, int w, int h);
    // The same with bilinear filtering.
    void blitScaledBilinear(const Image& source, int x, int y, int w, int h);
    Ref<Image> clone() const;
    // (width / 2) x (height / 2), each pixel the average of a 2 x 2 block; an odd last column
    // or row is dropped.
    Ref<Image> halfSize() const;
    // The alpha of every pixel becomes the blue byte of the other picture's pixel at the same
    // place (null: this picture's own); both must have the same size.
    void getAlphaFromGreyScale(const Image* other);
    // Replaces the pixels by the JPEG picture name + ".jpg" from the textures folder. On a
    // missing file or a decoder error the picture stays as it was. The decoder's reports name
    // the file's path beside the library's text.
    void loadJPG(const String& name);
    // Writes name + ".jpg" as a baseline RGB JPEG of the given quality. The file is written as
    // name + ".jpg.part" (or the shorter part name of partFilePath where that does not fit in a
    // folder entry) and renamed once it is whole: a write that fails leaves neither a cut file
    // nor the part file, and a file of that name from before stays as it was. Failures give the
    // system's reason; a part file that cannot be made is the file named.
    void saveJPG(const String& name, int quality) const;
    // The same without reporting anything: what went wrong is returned. Safe on any thread
    // while nobody changes the picture.
    JpegWriteReport writeJPG(const String& name, int quality) const;

    bool isEmpty() const { return pixels == nullptr; }
    uint32_t* getPixels() const { return pixels; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }

    // Read directly by the texture and render-target code.
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// A colour picture with an optional alpha picture (null or an empty name for none), both scaled
// bilinearly to w x h (-1: the larger of their own sizes). The alpha is the alpha picture's grey
// (R + G + B) / 3; without one the picture is opaque. Always a picture of the asked size (1 x 1
// when a size of -1 meets a picture that failed to load), opaque black where nothing was drawn.
Ref<Image> loadImageWithAlpha(const char* colourName, const char* alphaName, int w, int h);
Ref<Image> loadImageWithAlpha(const String& colourName, const String& alphaName, int w, int h);
