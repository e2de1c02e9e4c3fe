/*
 * Lays out and draws text with fonts taken from pictures. init loads the fonts, and readTable
 * links each character code to a picture cell in one glyph table shared by the fonts, so a later
 * font takes over the codes it also lists. print walks a string and has addGlyph append a quad to
 * the mesh of the glyph's font; render rebuilds the dirty meshes and draws one mesh per font.
 * Printed text stays until clear empties the meshes, so text that changes needs clear before the
 * next print.
 */
#include "effects/Effect13.h"

#include "bases/PartSTDFunctions.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "core/Vector3.h"
#include "core/diagnostics.h"
#include "core/wFile.h"
#include "io/Image.h"
#include "io/dataPath.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"
#include "render/quadFaces.h"

namespace {

constexpr uint8_t spaceCode = 32;
constexpr uint8_t fallbackCode = 'A';

Ref<Mesh> newFontMesh()
{
    Ref<Mesh> mesh(new Mesh);
    mesh->setNumberOfMaterials(1);
    mesh->setNumberOfTextureSets(1);
    return mesh;
}

bool isLit(uint32_t pixel)
{
    // The alpha byte is left out. The division drops the remainder, so a channel sum of 152 is
    // still dark and 153 is lit.
    int sum = int((pixel >> 16) & 0xFF) + int((pixel >> 8) & 0xFF) + int(pixel & 0xFF);
    return sum / 3 > 50;
}

} // namespace

// Finds the lit part of a cell and gives its left edge and width as fractions of the cell width:
// lit columns 8 to 19 of a 32-pixel cell give 0.25 and 0.375. A cell that is not wholly inside the
// picture gives 0 and 0.
void measureGlyph(const Image& picture, int column, int row, int cellWidth, int cellHeight, float& left,
                  float& width)
{
    left = 0;
    width = 0;
    // The products are taken in 64 bits so that a large column or row cannot overflow and slip
    // through the range check below.
    long long cellLeft = (long long)column * cellWidth;
    long long cellTop = (long long)row * cellHeight;
    if (!picture.pixels || cellWidth < 1 || cellHeight < 1 || column < 0 || row < 0 ||
        cellLeft + cellWidth > picture.width || cellTop + cellHeight > picture.height)
        return;
    int first = int(cellLeft);
    int top = int(cellTop);
    auto litColumn = [&](int x) {
        for (int y = top; y < top + cellHeight; y++)
            if (isLit(picture.pixels[(long long)y * picture.width + x])) return true;
        return false;
    };
    int leftEdge = first;
    for (int x = first; x < first + cellWidth; x++) {
        if (litColumn(x)) {
            leftEdge = x;
            break;
        }
    }
    // The scan starts one column inside the cell's right border.
    int rightEdge = first + cellWidth - 2;
    for (int x = first + cellWidth - 2; x >= leftEdge; x--) {
        if (litColumn(x)) {
            rightEdge = x;
            break;
        }
    }
    left = float(leftEdge - first) / float(cellWidth);
    width = float(rightEdge - leftEdge + 1) / float(cellWidth);
}

FontRecord::FontRecord() = default;

FontRecord::~FontRecord() = default;

// The table is sized before any font is loaded because the code below indexes it by a byte value
// without a check; glyphCount therefore has to cover 256 codes.
Effect13::Effect13(Renderer* renderer) : Effect(renderer) { glyphs.setSize(glyphCount); }

Effect13::~Effect13() = default;

void Effect13::init(bool proportionalFlag, int variant)
{
    // The flag has to be set before the fonts load, since readTable chooses the glyph widths by
    // it. Variants other than 0 switch it off whatever the caller asked for.
    proportional = proportionalFlag;
    time = 0;
    if (variant == 0) {
        addTextureAndRelocAndCharSize("FONT1", 32, 32);
        addTextureAndRelocAndCharSize("FONT2", 32, 32);
    } else if (variant == 1) {
        proportional = false;
        addTextureAndRelocAndCharSize("FONTB32x32", 5, 5);
    } else {
        proportional = false;
        addTextureAndRelocAndCharSize("FONTA32x32", 5, 5);
    }
    // The gap between characters is a fraction of the cell width: 2 pixels of a 32-pixel cell.
    spacing = 0.0625f;
}

void Effect13::addTextureAndRelocAndCharSize(const String& name, int cellWidth, int cellHeight)
{
    Ref<Texture> texture = rmTexture.getTexture(name + "+" + name + "Alpha");
    Array<uint8_t> table;
    String path;
    if (makeDataPath(path, name, "rlc", "misc")) {
        wFile file(path, false);
        if (file.isOpen()) {
            int length = file.size(true);
            if (length > 0) {
                table.setSize(length);
                file.read(table.data(), length);
            } else {
                debugLog(String("Effect13::addTextureAndRelocAndCharSize - empty font table:") + name);
            }
        }
        file.close();
    } else {
        // A name the file layer refuses gives no path: the name stands for it.
        fatalError(String("Effect13::addTextureAndRelocAndCharSize - file not found:") +
                   (path.isEmpty() ? name : path));
    }
    // This reference holds the image while addFont measures it; the font itself keeps only the
    // picture's size.
    Ref<Image> picture = texture ? texture->getImage(0) : Ref<Image>();
    // The font is added even without a table or picture. readTable then returns early, no glyph
    // points to the font, and its mesh stays empty and is skipped in render.
    addFont(name, texture, picture.get(), table.data(), table.getCount(), cellWidth, cellHeight);
}

FontRecord* Effect13::addFont(const String& name, const Ref<Texture>& texture, const Image* picture,
                              const uint8_t* table, int length, int cellWidth, int cellHeight)
{
    Ref<FontRecord> font(new FontRecord);
    font->texture = texture;
    font->mesh = newFontMesh();
    font->cellWidth = cellWidth;
    font->cellHeight = cellHeight;
    font->name = name;
    *fonts.append() = font;
    // The entry in fonts has to exist first: the local reference ends with this function, and both
    // the returned pointer and the address stored in the glyphs rely on the record living on.
    readTable(*font, picture, table, length);
    return font.get();
}

void Effect13::readTable(FontRecord& font, const Image* picture, const uint8_t* table, int length)
{
    if (!table || length <= 0) return;
    if (!picture || !picture->pixels || picture->width < 1 || picture->height < 1) {
        debugLog(String("Effect13::addTextureAndRelocAndCharSize - no font picture, table not used:") + font.name);
        return;
    }
    if (font.cellWidth < 1 || font.cellHeight < 1) {
        debugLog(String("Effect13::addTextureAndRelocAndCharSize - empty cell size, table not used:") + font.name);
        return;
    }
    font.pictureWidth = picture->width;
    font.pictureHeight = picture->height;
    // A 256-pixel picture with 32-pixel cells has 8 cells per row, so byte 10 of the table belongs
    // to column 2 of row 1. The minimum of 1 avoids a division by zero when a cell is wider than
    // the picture; the range check then rejects the first cell.
    int cellsPerRow = picture->width / font.cellWidth;
    if (cellsPerRow < 1) cellsPerRow = 1;
    for (int p = 0; p < length; p++) {
        int column = p % cellsPerRow;
        int row = p / cellsPerRow;
        // Cells only move down from here, so once one leaves the picture every later one does.
        if ((long long)(column + 1) * font.cellWidth > picture->width ||
            (long long)(row + 1) * font.cellHeight > picture->height) {
            debugLog(String("Effect13::addTextureAndRelocAndCharSize - table cells outside the font picture:") +
                     font.name + " (" + (length - p) + " of " + length + " bytes left out)");
            return;
        }
        uint8_t code = table[p];
        // If a code occurs twice, the later cell wins.
        GlyphRecord& glyph = glyphs[code];
        glyph.defined = true;
        glyph.column = column;
        glyph.row = row;
        glyph.font = &font;
        glyph.top = 0;
        glyph.height = 1;
        if (!proportional) {
            glyph.left = 0;
            glyph.width = 1;
        } else if (code == spaceCode) {
            glyph.left = 0;
            // A space has no lit columns to measure and would come out almost a full cell wide, so
            // it gets a fixed width.
            glyph.width = 0.7f;
        } else {
            measureGlyph(*picture, column, row, font.cellWidth, font.cellHeight, glyph.left, glyph.width);
        }
    }
}

// Takes x and y from the top left corner of the picture, with y downwards, and size as a share of
// its height. The pen marks a cell's centre: for y = 0 and size 0.1 it lies at 0.45, so the cell's
// top touches the picture's edge at 0.5.
void Effect13::print(float x, float y, const String& text, const Color& colour, float size)
{
    float charWidth = 0.75f * size;
    float penX = size * 0.5f + x - 0.5f;
    float baseY = 0.5f - y - size * 0.5f;
    float previousLeft = 0;
    float previousAdvance = 0;
    for (int i = 0; i < text.getLength(); i++) {
        uint8_t code = uint8_t(text[i]);
        const GlyphRecord& glyph = glyphs[code];
        // An undefined code takes up the width of the fallback letter, though nothing is drawn for
        // it.
        float advance = (glyph.defined ? glyph.width : glyphs[fallbackCode].width) + spacing;
        float left = glyph.defined ? glyph.left : 0.0f;
        // Moves from one cell to the next so that only the lit parts are spaced. After a glyph
        // with left 0.25 and width 0.375, one with left 0.125 moves the pen by 0.25 + 0.4375 -
        // 0.125 = 0.5625 character widths, which leaves a gap of 0.0625 between them.
        penX = penX + (previousLeft + previousAdvance - left) * charWidth;
        previousLeft = left;
        previousAdvance = advance;
        // This test has to follow the pen movement, or spaces and undefined codes would leave no
        // gap.
        if (code == spaceCode || !glyph.defined) continue;
        Matrix transform;
        transform.m11 = charWidth;
        transform.m22 = size;
        transform.m41 = penX;
        transform.m42 = baseY;
        addGlyph(transform, code, colour);
    }
}

void Effect13::addGlyph(const Matrix& transform, uint8_t code, const Color& colour)
{
    const GlyphRecord& glyph = glyphs[code];
    FontRecord* font = glyph.font;
    if (!font || font->mesh.isEmpty() || font->pictureWidth < 1 || font->pictureHeight < 1) return;
    Mesh& mesh = *font->mesh;
    TexFaceSet* texFaces = mesh.getTexFaceSet(0);
    TexCoordSet* coords = mesh.getTexCoordSet(0);

    // After these calls, the indices from 0 used below mean the elements just appended, not the
    // first ones in the mesh.
    mesh.addFaces(2, true);
    mesh.addVertices(4, true);
    mesh.addColors(1, true);
    texFaces->add(2, true);
    coords->add(4, true, 2);

    // The quad covers just the glyph's part of a unit cell centred on 0: left 0.25 and width 0.375
    // run from -0.25 to 0.125.
    float right = glyph.left + glyph.width - 0.5f;
    const float corners[4][2] = {
        {glyph.left - 0.5f, 0.5f}, {right, 0.5f}, {right, -0.5f}, {glyph.left - 0.5f, -0.5f}};
    for (int k = 0; k < 4; k++) {
        Vector3* vertex = mesh.getVertex(k);
        vertex->set(corners[k][0], corners[k][1], 0);
        vertex->transformCoord(transform);
    }
    setQuadFaces(mesh, 0, true);
    setQuadTexFaces(mesh, 0, true);

    float w = float(font->cellWidth);
    float h = float(font->cellHeight);
    float textureWidth = float(font->pictureWidth);
    float textureHeight = float(font->pictureHeight);
    // The half pixel aims at the centre of the first pixel: column 2 with left 0.25 in a 256-pixel
    // picture gives (72 + 0.5) / 256, about 0.283.
    float uLeft = ((float(glyph.column) + glyph.left) * w + 0.5f) / textureWidth;
    float vTop = ((float(glyph.row) + glyph.top) * h + 0.5f) / textureHeight;
    // The factor 0.99 pulls the far edge in, so that less of the next cell shows: a full 32-pixel
    // cell in column 0 ends at 32.18 instead of 32.5 pixels.
    float uRight = ((glyph.width * 0.99f + float(glyph.column) + glyph.left) * w + 0.5f) / textureWidth;
    float vBottom = ((glyph.height * 0.99f + float(glyph.row) + glyph.top) * h + 0.5f) / textureHeight;
    coords->get(0)->set(uLeft, vTop, 0, 0);
    coords->get(1)->set(uRight, vTop, 0, 0);
    coords->get(2)->set(uRight, vBottom, 0, 0);
    coords->get(3)->set(uLeft, vBottom, 0, 0);

    // One colour entry is added per glyph, and the alpha of the given colour is ignored.
    mesh.getColor(0)->set(colour.r, colour.g, colour.b, 1);
    font->dirty = true;
}

void Effect13::clear()
{
    for (int i = 0; i < fonts.getCount(); i++) {
        FontRecord& font = *fonts[i];
        if (font.mesh.isEmpty()) continue;
        Mesh& mesh = *font.mesh;
        mesh.faces.clear();
        for (int c = 0; c < mesh.getNumTextureSets(); c++) {
            mesh.getTexFaceSet(c)->texFaces.clear();
            mesh.getTexCoordSet(c)->coords.clear();
        }
        mesh.vertices.clear();
        mesh.normals.clear();
        mesh.colors.clear();
        // Without this, the next addGlyph would still count from the removed elements and address
        // places that no longer exist.
        mesh.resetAppendBases();
        font.dirty = true;
    }
}

void Effect13::render(Object* caller, int pass)
{
    if (!renderer || !drawsIn(pass, passNormal | passGlow)) return;
    Projection kept = setScreenSpace(renderer);
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    // Text is blended by its alpha instead of being added, so dark letters can cover what lies
    // behind them.
    renderer->setRenderState(RS::srcBlend, BlendFactor::srcAlpha);
    renderer->setRenderState(RS::destBlend, BlendFactor::invSrcAlpha);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);
    for (int i = 0; i < fonts.getCount(); i++) {
        FontRecord& font = *fonts[i];
        // An emptied mesh is passed over before its flag is looked at, so it stays dirty until new
        // text arrives and its display is rebuilt then.
        if (font.mesh.isEmpty() || font.mesh->getNumVertices() == 0) continue;
        if (font.dirty) {
            font.dirty = false;
            font.mesh->createMeshDisplay(renderer, false);
        }
        renderer->setTexture(0, font.texture.get());
        font.mesh->renderMeshDisplay();
    }
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
    // The projection is put back last, so that drawing after the text sees the caller's again.
    renderer->setProjection(kept);
}

void Effect13::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}
