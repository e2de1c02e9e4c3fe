// The text printer: glyphs from font tables, the layout of printed texts, hostile tables, the
// draw, and the fonts of the sample show.

#include <memory>
#include <string>

#include "bases/PartSTDFunctions.h"
#include "effects/Effect13.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

constexpr uint32_t white = 0xFFFFFFFFu;

// A 64 x 32 picture of 16 x 16 cells, four per row, black but for the lit columns asked for.
struct CellPicture {
    Image image;
    CellPicture() { image.create(64, 32); }
    void light(int cell, int firstColumn, int lastColumn, uint32_t colour = white)
    {
        int left = (cell % 4) * 16, top = (cell / 4) * 16;
        for (int x = left + firstColumn; x <= left + lastColumn; x++)
            image.pixels[(top + 8) * 64 + x] = colour;
    }
};

// Cell 0 'A' lit in columns 3-9, cell 1 'B' dark, cell 2 the space, cell 3 0xE4 lit only in
// its last column, cells 4 and 5 both 'C' (the later one counts), cell 6 'D' in a colour whose
// mean is exactly 50 (not lit) but for column 4 at mean 51.
struct SampleFont {
    CellPicture picture;
    std::string table = std::string("AB ") + char(0xE4) + "CCD";
    SampleFont()
    {
        picture.light(0, 3, 9);
        picture.light(3, 15, 15);
        picture.light(4, 0, 15);
        picture.light(5, 2, 5);
        picture.light(6, 0, 15, 0xFF323232u);
        picture.light(6, 4, 4, 0xFF333333u);
    }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(table.data()); }
    int length() const { return int(table.size()); }
};

class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gfx.start()); }
    void TearDown() override
    {
        rmTexture.clear();
        rmTexture.setRenderer(nullptr);
        demoConfig.clear();
    }

    RecordingRenderer gfx;
    CaptureLog log;
};

// The printers of these tests load no files: their fonts come from pictures in memory.
class LayoutTest : public PrinterTest {
protected:
    std::unique_ptr<Effect13> make(bool proportional)
    {
        auto p = std::make_unique<Effect13>(gfx.renderer.get());
        p->setProportional(proportional);
        p->addFont("TEST", Ref<Texture>(), &font.picture.image, font.bytes(), font.length(), 16, 16);
        return p;
    }
    static Vector3 vertex(Effect13& p, int font, int quad, int corner)
    {
        return p.getFont(font)->mesh->vertices[quad * 4 + corner];
    }

    SampleFont font;
};

} // namespace

TEST_F(LayoutTest, GlyphsFromTheTableFixedAndProportional)
{
    struct Case {
        uint8_t code;
        bool proportional;
        bool defined;
        int column, row;
        float left, width;
    };
    const Case cases[] = {
        {'A', true, true, 0, 0, 3 / 16.0f, 7 / 16.0f},
        // A dark cell: left 0, width (w - 1) / w.
        {'B', true, true, 1, 0, 0, 15 / 16.0f},
        {' ', true, true, 2, 0, 0, 0.7f},
        // Byte values above 127 are codes like any other; lit only in the last column: width 0.
        {0xE4, true, true, 3, 0, 15 / 16.0f, 0},
        // The later cell of a code that occurs twice.
        {'C', true, true, 1, 1, 2 / 16.0f, 4 / 16.0f},
        // Lit means a mean of the colour bytes above 50.
        {'D', true, true, 2, 1, 4 / 16.0f, 1 / 16.0f},
        {'Z', true, false, 0, 0, 0, 0},
        {'A', false, true, 0, 0, 0, 1},
        {' ', false, true, 2, 0, 0, 1},
        {0xE4, false, true, 3, 0, 0, 1},
    };
    auto proportional = make(true);
    auto fixed = make(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.proportional ? " proportional" : " fixed"));
        Effect13& p = c.proportional ? *proportional : *fixed;
        const GlyphRecord& g = p.getGlyph(c.code);
        EXPECT_EQ(g.defined, c.defined);
        if (!c.defined) continue;
        EXPECT_EQ(g.column, c.column);
        EXPECT_EQ(g.row, c.row);
        EXPECT_FLOAT_EQ(g.left, c.left);
        EXPECT_FLOAT_EQ(g.width, c.width);
        EXPECT_EQ(g.top, 0);
        EXPECT_EQ(g.height, 1);
        EXPECT_EQ(g.font, p.getFont(p.getFontCount() - 1));
    }
}

TEST_F(LayoutTest, PrintedQuadsFollowTheMeasuredWidths)
{
    // Size 0.1 at the top left corner: characters 0.075 wide, the text's top at y 0.5.
    struct Case {
        bool proportional;
        std::string text;
        int quads;
        // Left edge of the second quad's visible part; both quads' right edge less left.
        float secondLeft, quadWidth;
    };
    const float first = -0.5f + 0.0125f;
    const float cw = 0.075f;
    const Case cases[] = {
        // 'A' is 7/16 wide and the gap is 1/16: the next 'A' starts half a cell further.
        {true, "AA", 2, first + 0.5f * cw, 7 / 16.0f * cw},
        // A character of no table draws nothing and advances like 'A'.
        {true, "AZA", 2, first + 1.0f * cw, 7 / 16.0f * cw},
        // The space: 0.7 + 0.0625 cell widths, no quad.
        {true, "A A", 2, first + (0.5f + 0.7625f) * cw, 7 / 16.0f * cw},
        {false, "AA", 2, first + 1.0625f * cw, cw},
        {false, "A A", 2, first + 2 * 1.0625f * cw, cw},
        {true, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + (c.proportional ? " proportional" : " fixed"));
        auto p = make(c.proportional);
        p->print(0, 0, c.text.c_str(), Color(1, 1, 1, 1), 0.1f);
        Mesh& mesh = *p->getFont(p->getFontCount() - 1)->mesh;
        ASSERT_EQ(mesh.getNumFaces(), 2 * c.quads);
        ASSERT_EQ(mesh.getNumVertices(), 4 * c.quads);
        if (c.quads == 0) continue;
        int f = p->getFontCount() - 1;
        EXPECT_NEAR(vertex(*p, f, 0, 0).x, first, 1e-6);
        EXPECT_NEAR(vertex(*p, f, 0, 0).y, 0.5f, 1e-6);
        EXPECT_NEAR(vertex(*p, f, 0, 2).y, 0.4f, 1e-6);
        EXPECT_NEAR(vertex(*p, f, 1, 0).x, c.secondLeft, 1e-6);
        EXPECT_NEAR(vertex(*p, f, 0, 1).x - vertex(*p, f, 0, 0).x, c.quadWidth, 1e-6);
        EXPECT_NEAR(vertex(*p, f, 1, 2).x - vertex(*p, f, 1, 3).x, c.quadWidth, 1e-6);
    }
}

TEST_F(LayoutTest, QuadCoordinatesColourAndFaces)
{
    auto p = make(true);
    p->print(0.25f, 0.5f, "A", Color(1, 0.5f, 0.25f, 0.3f), 0.2f);
    Mesh& mesh = *p->getFont(p->getFontCount() - 1)->mesh;
    // Half a texel inside the cell's top left; 0.99 of the glyph's width and of the cell height.
    const float uLeft = (3 + 0.5f) / 64, vTop = 0.5f / 32;
    const float uRight = ((7 / 16.0f * 0.99f + 3 / 16.0f) * 16 + 0.5f) / 64, vBottom = (0.99f * 16 + 0.5f) / 32;
    const float expected[4][2] = {{uLeft, vTop}, {uRight, vTop}, {uRight, vBottom}, {uLeft, vBottom}};
    TexCoordSet& coords = *mesh.getTexCoordSet(0);
    ASSERT_EQ(coords.getCount(), 4);
    for (int k = 0; k < 4; k++) {
        EXPECT_FLOAT_EQ(coords.coords[k].u, expected[k][0]);
        EXPECT_FLOAT_EQ(coords.coords[k].v, expected[k][1]);
    }
    EXPECT_EQ(coords.components, 2);
    // The colour's alpha is not used.
    ASSERT_EQ(mesh.getNumColors(), 1);
    EXPECT_EQ(mesh.colors[0].toARGB(), Color(1, 0.5f, 0.25f, 1).toARGB());
    // Two faces over the four corners, in the order the texture faces name them.
    const int faces[2][3] = {{0, 1, 2}, {2, 3, 0}};
    for (int f = 0; f < 2; f++) {
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(mesh.faces[f].vertexIndices[k], faces[f][k]);
            EXPECT_EQ(mesh.faces[f].colorIndices[k], 0);
            EXPECT_EQ(mesh.getTexFaceSet(0)->texFaces[f].indices[k], faces[f][k]);
        }
    }
    // Texts accumulate until clear, which empties the mesh; the next print starts afresh.
    p->print(0.25f, 0.6f, "AA", Color(1, 1, 1, 1), 0.2f);
    EXPECT_EQ(mesh.getNumVertices(), 12);
    EXPECT_EQ(mesh.getTexFaceSet(0)->texFaces[5].indices[0], 8 + 2);
    p->clear();
    EXPECT_EQ(mesh.getNumVertices(), 0);
    EXPECT_EQ(mesh.getNumFaces(), 0);
    EXPECT_EQ(mesh.getNumColors(), 0);
    EXPECT_EQ(coords.getCount(), 0);
    p->print(0.25f, 0.5f, "A", Color(1, 1, 1, 1), 0.2f);
    EXPECT_EQ(mesh.faces[1].vertexIndices[1], 3);
}

TEST_F(LayoutTest, UndefinedFallbackWithoutAAdvancesBySpacingAlone)
{
    auto p = std::make_unique<Effect13>(gfx.renderer.get());
    p->setProportional(false);
    const uint8_t table[] = {'B'};
    p->addFont("TEST", Ref<Texture>(), &font.picture.image, table, 1, 16, 16);
    p->print(0, 0, "B?B", Color(1, 1, 1, 1), 0.1f);
    Mesh& mesh = *p->getFont(p->getFontCount() - 1)->mesh;
    ASSERT_EQ(mesh.getNumVertices(), 8);
    EXPECT_NEAR(mesh.vertices[4].x - mesh.vertices[0].x, (1.0625f + 0.0625f) * 0.075f, 1e-6);
}

TEST_F(LayoutTest, LaterFontOverridesAndDrawsItsOwnGlyphs)
{
    auto p = make(true);
    int firstFont = p->getFontCount() - 1;
    CellPicture second;
    second.light(0, 1, 12);
    const uint8_t table[] = {'A'};
    FontRecord* later = p->addFont("LATER", Ref<Texture>(), &second.image, table, 1, 16, 16);
    EXPECT_EQ(p->getGlyph('A').font, later);
    EXPECT_FLOAT_EQ(p->getGlyph('A').width, 12 / 16.0f);
    p->print(0, 0, "AB", Color(1, 1, 1, 1), 0.1f);
    EXPECT_EQ(later->mesh->getNumVertices(), 4);
    EXPECT_EQ(p->getFont(firstFont)->mesh->getNumVertices(), 4);  // 'B' stays with the first font
}

TEST_F(LayoutTest, HostileTablesAreCutToThePicture)
{
    std::string everyByte;
    for (int c = 0; c < 256; c++) everyByte += char(255 - c);
    struct Case {
        const char* name;
        bool withPicture;
        int cellWidth, cellHeight;
        std::string table;
        int defined;
        const char* message;
    };
    const Case cases[] = {
        // 8 cells of 16 x 16 in the picture: the rest of the table is left out.
        {"longer than the cells", true, 16, 16, everyByte, 8, "table cells outside the font picture:T (248 of 256"},
        // Wider than the picture: one cell per row, and none fits.
        {"cell wider than the picture", true, 100, 16, "AB", 0, "table cells outside the font picture:T (2 of 2"},
        {"cell taller than the picture", true, 16, 33, "AB", 0, "table cells outside the font picture:T"},
        {"no picture", false, 16, 16, "AB", 0, "no font picture, table not used:T"},
        {"empty cell size", true, 0, 16, "AB", 0, "empty cell size, table not used:T"},
        {"empty table", true, 16, 16, "", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Effect13 p(gfx.renderer.get());
        const Image* picture = c.withPicture ? &font.picture.image : nullptr;
        p.addFont("T", Ref<Texture>(), picture, reinterpret_cast<const uint8_t*>(c.table.data()),
                  int(c.table.size()), c.cellWidth, c.cellHeight);
        int defined = 0;
        for (int code = 0; code < Effect13::glyphCount; code++) defined += p.getGlyph(uint8_t(code)).defined;
        EXPECT_EQ(defined, c.defined);
        EXPECT_EQ(p.getFontCount(), 1);
        if (c.message) {
            EXPECT_EQ(log.count(c.message), 1) << log.joined();
        }
        // Printing every byte value stays within the picture (the half texel that every
        // coordinate is moved by may reach past the right and bottom border).
        p.print(0, 0, everyByte.c_str(), Color(1, 1, 1, 1), 0.1f);
        for (const TexCoord& t : p.getFont(0)->mesh->getTexCoordSet(0)->coords) {
            EXPECT_TRUE(t.u >= 0 && t.u <= 1 + 0.5f / 64 && t.v >= 0 && t.v <= 1 + 0.5f / 32) << t.u << " " << t.v;
        }
    }
    EXPECT_FALSE(log.quit());
}

TEST_F(LayoutTest, MeasuringReadsOnlyItsCell)
{
    // Light everything outside cell 5: the cell itself must still measure as dark.
    Image picture;
    picture.create(48, 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 48; x++)
            if (!(x >= 32 && x < 48 && y >= 16 && y < 32)) picture.pixels[y * 48 + x] = white;
    float left = -1, width = -1;
    measureGlyph(picture, 2, 1, 16, 16, left, width);
    EXPECT_FLOAT_EQ(left, 0);
    EXPECT_FLOAT_EQ(width, 15 / 16.0f);
    // A cell outside the picture measures nothing.
    measureGlyph(picture, 3, 1, 16, 16, left, width);
    EXPECT_FLOAT_EQ(width, 0);
}

TEST_F(LayoutTest, DrawnAtOnceInScreenSpaceWithTheStatesPutBack)
{
    auto p = make(true);
    p->print(0, 0, "AB", Color(1, 1, 1, 1), 0.1f);
    Projection scene(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false);
    gfx.renderer->setProjection(scene);
    Matrix camera(Vector3(1, 2, -5));
    gfx.renderer->setViewTransform(camera);
    gfx.renderer->setDeferred(1);

    size_t buffers = gfx.device()->callsNamed("createVertexBuffer").size();
    p->render(nullptr, passNormal);
    ASSERT_EQ(gfx.device()->draws().size(), 1u);
    const DrawRecord& draw = gfx.device()->draws()[0];
    EXPECT_EQ(draw.primitiveCount, 4u);
    EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draw.renderState(RenderState::SrcBlend), 5u);   // SRCALPHA
    EXPECT_EQ(draw.renderState(RenderState::DestBlend), 6u);  // INVSRCALPHA
    EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
    // Quad coordinates are camera-space ones: the world matrix is the camera.
    EXPECT_TRUE(draw.state.world.equals(camera));

    EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    Projection after = gfx.renderer->getProjection();
    EXPECT_EQ(after.nearZ, scene.nearZ);
    EXPECT_EQ(after.left, scene.left);
    EXPECT_FALSE(after.orthographic);

    // The display is built once per change, not per render.
    p->render(nullptr, passGlow);
    EXPECT_EQ(gfx.device()->draws().size(), 2u);
    EXPECT_EQ(gfx.device()->callsNamed("createVertexBuffer").size(), buffers + 1);
    p->clear();
    p->render(nullptr, passNormal);
    EXPECT_EQ(gfx.device()->draws().size(), 2u);
    p->print(0, 0, "A", Color(1, 1, 1, 1), 0.1f);
    p->render(nullptr, passNormal);
    EXPECT_EQ(gfx.device()->callsNamed("createVertexBuffer").size(), buffers + 2);
}

TEST_F(PrinterTest, MissingTableIsReportedAndTheFontDefinesNothing)
{
    demoConfig.clear();
    demoConfig.setString("miscPath", "/nonexistent-folder/");
    rmTexture.setRenderer(gfx.renderer.get());
    Effect13 p(gfx.renderer.get());
    p.addTextureAndRelocAndCharSize("NOFONT", 32, 32);
    EXPECT_EQ(log.count("Effect13::addTextureAndRelocAndCharSize - file not found:/nonexistent-folder/NOFONT.rlc"), 1)
        << log.joined();
    EXPECT_TRUE(log.quit());
    ASSERT_EQ(p.getFontCount(), 1);
    for (int code = 0; code < Effect13::glyphCount; code++) EXPECT_FALSE(p.getGlyph(uint8_t(code)).defined);
    // Printing and drawing stay safe.
    p.print(0, 0, "ABC", Color(1, 1, 1, 1), 0.1f);
    p.render(nullptr, passNormal);
    EXPECT_TRUE(gfx.device()->draws().empty());
}

TEST_F(PrinterTest, SampleShowFontsForEveryVariant)
{
    useSampleShow();
    rmTexture.setRenderer(gfx.renderer.get());
    struct Case {
        int variant;
        int fonts;
        bool proportional;
        // A code from each font the variant loads.
        std::string codes;
        int cellWidth;
    };
    const Case cases[] = {
        {0, 2, true, std::string("A~") + char(0xE4) + char(0xDF), 32},
        {1, 1, false, "A9", 5},
        {2, 1, false, "Z0", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        Effect13 p(gfx.renderer.get());
        p.init(true, c.variant);
        EXPECT_EQ(p.getFontCount(), c.fonts);
        EXPECT_EQ(p.isProportional(), c.proportional);
        EXPECT_FLOAT_EQ(p.getSpacing(), 0.0625f);
        EXPECT_EQ(p.getFont(0)->cellWidth, c.cellWidth);
        for (char code : c.codes) EXPECT_TRUE(p.getGlyph(uint8_t(code)).defined) << int(uint8_t(code));
        // Ä comes from the second font of variant 0.
        if (c.variant == 0) {
            EXPECT_EQ(p.getGlyph(0xC4).font, p.getFont(1));
        }
        p.print(0.1f, 0.1f, "TEST 123", Color(1, 1, 1, 1), 0.05f);
        size_t draws = gfx.device()->draws().size();
        p.render(nullptr, passNormal);
        EXPECT_EQ(gfx.device()->draws().size(), draws + 1);
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}
