#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sampleshow/Picture.h"

namespace sample {

// An 8-bit coverage bitmap of one glyph, placed relative to the pen on the baseline.
struct GlyphBitmap {
    int width = 0, rows = 0;
    int left = 0;      // from the pen position to the first column
    int top = 0;       // from the baseline up to the first row
    int advance = 0;   // pixels to the next pen position
    std::vector<uint8_t> coverage;
};

// One face of a TrueType file, rasterised by FreeType.
class TypeFace {
public:
    explicit TypeFace(const std::string& fontFile);
    ~TypeFace();
    TypeFace(const TypeFace&) = delete;
    TypeFace& operator=(const TypeFace&) = delete;

    // Latin-1 codes are their own Unicode code points. Width 0 means the same as the height.
    GlyphBitmap render(uint32_t code, int pixelHeight, int pixelWidth = 0);
    // Pixel width of a text at that size.
    int measure(const std::string& latin1, int pixelHeight, int pixelWidth = 0);
    // Draws a text with its baseline at y and its left end at x.
    void draw(Picture& picture, const std::string& latin1, double x, double y, int pixelHeight, const Rgb& colour,
              int pixelWidth = 0, double opacity = 1.0);
    // The same, centred on x.
    void drawCentred(Picture& picture, const std::string& latin1, double x, double y, int pixelHeight,
                     const Rgb& colour, int pixelWidth = 0, double opacity = 1.0);

private:
    struct Handles;
    std::unique_ptr<Handles> handles;
};

// The two typefaces of the generator (fonts-dejavu-core).
TypeFace& boldFace();
TypeFace& plainFace();

// The 4 x 4 letter of a greeting font character (A-Z, 0-9): rows top to bottom, bit 3 = left
// column. Null for characters without a letter.
const uint8_t* greetingGlyph(char c);

// The 5 x 7 dot pattern of a mesh-font character: 7 rows top to bottom, bit 4 = left column.
// Null for characters outside the drawable alphabet. The space is an empty pattern.
const uint8_t* dotGlyph(char c);
// The characters with a mesh-font node, in node order.
extern const char meshFontAlphabet[];

} // namespace sample
