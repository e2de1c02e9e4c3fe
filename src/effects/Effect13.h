#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Color.h"
#include "core/Ref.h"
#include "core/String.h"
#include "effects/Effect.h"

class Image;
class Matrix;
class Mesh;
class Texture;

// One font of a printer: its texture of character cells, the mesh of the quads printed with it
// and the cell size in pixels of the texture.
class FontRecord : public Object {
public:
    FontRecord();
    ~FontRecord() override;

    Ref<Texture> texture;
    // One material, one texture channel; its display is rebuilt in the render after a change.
    Ref<Mesh> mesh;
    bool dirty = false;
    int cellWidth = 0;
    int cellHeight = 0;
    // The size of the texture's picture, which the texture coordinates are counted in.
    int pictureWidth = 0;
    int pictureHeight = 0;
    String name;
};

// Where one character lies in a font texture, in cells, and its visible part in cell widths.
class GlyphRecord : public Object {
public:
    bool defined = false;
    int column = 0;
    int row = 0;
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 1;
    // The font whose table defined the character last; not owned.
    FontRecord* font = nullptr;
};

// The text printer: screen texts in bitmap fonts. Each printed character becomes a textured
// quad in camera space, collected per font in a mesh and drawn over the whole picture in the
// normal and the glow pass. Owners clear and print their texts again every frame.
//
// A font is a texture of character cells plus its table, the font's name with extension "rlc"
// in the misc folder: byte p is the character shown by cell p, cells counted row by row from
// the top left. A proportional printer measures each character's width from the picture.
class Effect13 : public Effect {
public:
    static constexpr int glyphCount = 256;

    explicit Effect13(Renderer* renderer);
    ~Effect13() override;

    // Variant 0 loads "FONT1" and "FONT2" (32 x 32 cells); 1 "FONTB32x32" and any other
    // "FONTA32x32" (5 x 5 cells), both fixed-width whatever proportional says.
    void init(bool proportional, int variant);
    // Adds a font from the texture name + "+" + name + "Alpha" and the table name.rlc.
    void addTextureAndRelocAndCharSize(const String& name, int cellWidth, int cellHeight);
    // Adds a font whose texture and table are at hand. The picture is the texture's level 0;
    // without one the table is left out, and so is every table byte whose cell does not lie
    // wholly inside the picture. Returns the new font.
    FontRecord* addFont(const String& name, const Ref<Texture>& texture, const Image* picture, const uint8_t* table,
                        int length, int cellWidth, int cellHeight);

    // Appends the quads of a text: x and y are fractions of the picture from its top left
    // corner, size is the character height as a fraction of the picture height. The colour's
    // alpha is not used. Characters without a glyph draw nothing and advance like 'A'.
    void print(float x, float y, const String& text, const Color& colour, float size);
    // Empties every font's mesh.
    void clear();

    // Draws the queued texts in passes 1 and 16 while enabled, at once and alpha-blended, and
    // puts the projection, depth writes, blending and depth-sorted drawing back afterwards.
    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    int getFontCount() const { return fonts.getCount(); }
    FontRecord* getFont(int index) const { return fonts[index].get(); }
    const GlyphRecord& getGlyph(uint8_t code) const { return glyphs[code]; }
    bool isProportional() const { return proportional; }
    // Fonts measure their glyphs when they are added, so the flag counts from the next font on.
    void setProportional(bool on) { proportional = on; }
    float getSpacing() const { return spacing; }

private:
    void readTable(FontRecord& font, const Image* picture, const uint8_t* table, int length);
    void addGlyph(const Matrix& transform, uint8_t code, const Color& colour);

    Array<Ref<FontRecord>> fonts;
    Array<GlyphRecord> glyphs;
    bool proportional = false;
    float spacing = 0.0625f;
};

// The visible part of the character in cell (column, row) of a picture, in cell widths: a
// pixel is lit when the integer mean of its red, green and blue bytes is above 50; the left
// edge is the first column with a lit pixel (the cell's left edge without one), the right edge
// the first lit column scanning from the cell's second-to-last column leftwards to the left
// edge (that column without one). The cell must lie inside the picture.
void measureGlyph(const Image& picture, int column, int row, int cellWidth, int cellHeight, float& left,
                  float& width);
