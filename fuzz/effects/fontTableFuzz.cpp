// The printer's font table reader and the texts printed with what it defined. The input's
// first five bytes choose the picture size, the cell size and the proportional flag; the rest
// is the table. The picture's pixels come from the table bytes, so that proportional widths
// are measured on varied cells.
#include <cstddef>
#include <cstdint>

#include "../core/silentSink.h"
#include "core/diagnostics.h"
#include "effects/Effect13.h"
#include "io/Image.h"
#include "render/Mesh.h"
#include "render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader logs a line for every table it leaves out.
    static SilentSink sink;
    setDebugSink(&sink);
    if (size < 5) return 0;
    int pictureWidth = 1 + data[0] % 96;
    int pictureHeight = 1 + data[1] % 96;
    int cellWidth = data[2] % 40;
    int cellHeight = data[3] % 40;
    bool proportional = data[4] & 1;
    const uint8_t* table = data + 5;
    int length = int(size - 5);

    Image picture;
    picture.create(pictureWidth, pictureHeight);
    for (int i = 0; i < pictureWidth * pictureHeight; i++) {
        uint8_t v = length > 0 ? table[(i * 7) % length] : 0;
        picture.pixels[i] = 0xFF000000u | (uint32_t(v) << 16) | (uint32_t(v ^ 0x5A) << 8) | uint32_t(v >> 1);
    }

    Effect13 printer(nullptr);
    printer.setProportional(proportional);
    printer.addFont("FUZZ", Ref<Texture>(), &picture, table, length, cellWidth, cellHeight);

    String text;
    for (int c = 255; c >= 1; c--) text += char(c);
    printer.print(0.1f, 0.2f, text, Color(1, 1, 1, 1), 0.05f);

    Mesh& mesh = *printer.getFont(0)->mesh;
    int quads = mesh.getNumFaces() / 2;
    if (mesh.getNumVertices() != 4 * quads || mesh.getNumColors() != quads) __builtin_trap();
    // Every coordinate lies in the picture, give or take the half texel the layout adds.
    for (const TexCoord& t : mesh.getTexCoordSet(0)->coords) {
        if (!(t.u >= 0 && t.v >= 0 && t.u <= 1 + 0.5f / pictureWidth && t.v <= 1 + 0.5f / pictureHeight))
            __builtin_trap();
    }
    for (int c = 0; c < Effect13::glyphCount; c++) {
        const GlyphRecord& g = printer.getGlyph(uint8_t(c));
        if (g.defined && !(g.width >= 0 && g.width <= 1 && g.left >= 0 && g.left < 1)) __builtin_trap();
    }
    printer.clear();
    return 0;
}
