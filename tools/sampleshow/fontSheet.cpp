/*
 * Draws fonts as a colour sheet and an alpha sheet, and writes a table saying which character each
 * cell holds. Both functions walk the characters in table order and derive the cell from that
 * position alone, so table and pictures must stay in step. The table goes to two folders under its
 * given name, the pictures under the lower-case one.
 */
#include "sampleshow/fontSheet.h"

#include "sampleshow/glyphs.h"

namespace sample {

namespace {
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

constexpr int cell = 32;
constexpr int baseline = 24;
// Glyph pixels stay inside columns 2..29 and rows 2..30 of the cell.
constexpr int firstColumn = 2, lastColumn = 29, firstRow = 2, lastRow = 30;
} // namespace

// count may be at most 128, the number of cells: cell 128 would start at row 256, just below the
// sheet.
void writeFontSheet(SampleFolder& out, const std::string& tableName, int firstCode, int count)
{
    const int columns = 16, rows = 8;
    Picture colour(columns * cell, rows * cell), alpha(columns * cell, rows * cell);
    std::vector<uint8_t> table;
    for (int p = 0; p < count; ++p) {
        int code = firstCode + p;
        table.push_back(uint8_t(code));
        GlyphBitmap glyph;
        // Shrink the few glyphs that would leave their box at the nominal size.
        for (int size = 22; size >= 10; --size) {
            // If even size 10 does not fit, that glyph is kept. One with top 16 and 20 rows covers
            // rows 8 to 27 and fits.
            glyph = boldFace().render(uint32_t(code), size);
            bool fits = glyph.width <= lastColumn - firstColumn + 1 && baseline - glyph.top >= firstRow &&
                        baseline - glyph.top + glyph.rows - 1 <= lastRow;
            if (fits) break;
        }
        // A glyph without pixels keeps its table entry and a black cell, so the cells after it do
        // not shift.
        if (glyph.width == 0 || glyph.rows == 0) continue;
        int cellX = (p % columns) * cell, cellY = (p / columns) * cell;
        // Centred in the 28 usable columns: a glyph 11 wide starts at 2 + 17 / 2 = 10 and ends at
        // column 20.
        int left = firstColumn + (lastColumn - firstColumn + 1 - glyph.width) / 2;
        int top = baseline - glyph.top;
        for (int r = 0; r < glyph.rows; ++r)
            for (int c = 0; c < glyph.width; ++c) {
                double cover = glyph.coverage[size_t(r) * size_t(glyph.width) + size_t(c)] / 255.0;
                colour.set(cellX + left + c, cellY + top + r, Rgb{cover, cover, cover});
            }
    }
    // The alpha picture: the coverage, spread by half a pixel so the black shadow copy that
    // the printer draws behind each text shows a crisp outline.
    for (int y = 0; y < alpha.height(); ++y)
        for (int x = 0; x < alpha.width(); ++x) {
            // Reads from colour, not from alpha, so the spread reaches one pixel and does not run
            // on.
            double a = colour.grey(x, y), around = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= alpha.width() || ny >= alpha.height()) continue;
                    // never across a cell border
                    if (nx / cell != x / cell || ny / cell != y / cell) continue;
                    around = std::max(around, colour.grey(nx, ny));
                }
            // An empty pixel beside a full one becomes 0.5; one that already has 0.8 keeps it.
            double v = std::max(a, around * 0.5);
            alpha.set(x, y, Rgb{v, v, v});
        }
    std::string name = lower(tableName);
    out.picture(name, colour, JpegKind::GreyExact);
    out.picture(name + "alpha", alpha, JpegKind::GreyExact);
    out.write(std::string(folder::misc) + tableName + ".rlc", table);
    out.write(std::string(folder::miscShort) + tableName + ".rlc", table);
}

void writeGreetingFont(SampleFolder& out, const std::string& tableName, double glyphGrey, bool rounded)
{
    const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    Picture colour(32, 32), alpha(32, 32);
    for (size_t p = 0; p < characters.size(); ++p) {
        const uint8_t* rows = greetingGlyph(characters[p]);
        // Six cells of 5 pixels fill 30 of the 32 columns. Character 7, H, has its cell at (5, 5)
        // and its pixels at 6 to 9 both ways.
        int cellX = int(p % 6) * 5, cellY = int(p / 6) * 5;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                if (!(rows[r] >> (3 - c) & 1)) continue;
                // The rounded style dims the outer corner pixels of every letter.
                bool corner = (r == 0 || r == 3) && (c == 0 || c == 3);
                double g = rounded && corner ? glyphGrey * 0.55 : glyphGrey;
                colour.set(cellX + 1 + c, cellY + 1 + r, Rgb{g, g, g});
                // Alpha stays full even for dimmed corners, so rounding changes the grey and not
                // the coverage.
                alpha.set(cellX + 1 + c, cellY + 1 + r, Rgb{1, 1, 1});
            }
    }
    std::string name = lower(tableName);
    out.picture(name, colour, JpegKind::GreyExact);
    out.picture(name + "alpha", alpha, JpegKind::GreyExact);
    std::vector<uint8_t> table(characters.begin(), characters.end());
    out.write(std::string(folder::misc) + tableName + ".rlc", table);
    out.write(std::string(folder::miscShort) + tableName + ".rlc", table);
}

} // namespace sample
