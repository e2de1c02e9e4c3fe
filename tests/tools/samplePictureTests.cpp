/*
 * Loads the show's JPEG pictures and font tables and checks the sizes, colours and masks that the
 * drawing code depends on. Most tests go through loadPicture and then read single texels with
 * pixelAt, which splits a packed 32-bit value into channels; the font tests also read character
 * tables with readMisc. Colour limits are ranges rather than exact values, because JPEG coding
 * shifts them slightly. ASSERT is used where later lines would be pointless or would index past
 * the data, and EXPECT elsewhere, so one run reports as many bad pictures as possible.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/wFile.h"
#include "io/Image.h"
#include "io/dataPath.h"
#include "sampleTestSupport.h"

namespace {

using SamplePictures = SampleShowReads;

// Channels run from 0 to 255. The mean is an integer division that drops the remainder: (199, 202,
// 192) sums to 593 and gives 197.
struct Pixel {
    int r, g, b, a;
    int mean() const { return (r + g + b) / 3; }
};

Pixel pixelAt(const Image& image, int x, int y)
{
    // Pixels lie row by row with alpha in the top byte, then red, green and blue: 0xFFC7CAC0
    // becomes r 199, g 202, b 192, a 255. The position is not checked, so callers must keep x and
    // y inside the picture. The value is unsigned, so shifting by 24 cannot bring in a sign.
    uint32_t p = image.getPixels()[y * image.getWidth() + x];
    return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255), int(p >> 24)};
}

// Takes the name without its extension. The result of the load is not reported here, so a test
// that needs a picture has to look at isEmpty or at the size.
Ref<Image> loadPicture(const std::string& name)
{
    useSampleShowAsProgramFolder();
    Ref<Image> image(new Image);
    image->loadJPG(String(name.c_str()));
    return image;
}

// Returns the raw bytes of the file. When no path can be made the result is an empty string, so
// the caller's comparison of length or content fails instead of the read.
std::string readMisc(const std::string& name, const std::string& extension)
{
    useSampleShowAsProgramFolder();
    String path;
    if (!makeDataPath(path, String(name.c_str()), String(extension.c_str()), "misc")) return "";
    wFile file(path, false);
    int size = file.size(true);
    std::string bytes(size_t(std::max(size, 0)), '\0');
    file.read(bytes.data(), size);
    file.close();
    return bytes;
}

// One row per file name, with names that differ only in case listed separately ("TRONIC" and
// "tronic"), because on a case-sensitive file system each spelling needs its own file.
struct PictureCase {
    const char* name;
    int width, height;
};

// Every picture of the show with the size its loader relies on.
const PictureCase pictures[] = {
    {"loadingscreen", 512, 512}, {"font1", 512, 256}, {"font1alpha", 512, 256}, {"font2", 512, 256},
    {"font2alpha", 512, 256}, {"fonta32x32", 32, 32}, {"fonta32x32alpha", 32, 32}, {"fontb32x32", 32, 32},
    {"fontb32x32alpha", 32, 32}, {"skyboxgrid", 256, 256}, {"checker", 256, 256}, {"chromeball", 256, 256},
    {"leaf", 128, 128}, {"leafmask", 128, 128}, {"dpt - hochglanzlackweiss1", 256, 256}, {"vanteko", 256, 128},
    {"water_bump", 256, 256}, {"tunnel", 256, 256}, {"TUNNEL", 256, 256}, {"objskin", 256, 256},
    {"bumpglow", 64, 64}, {"pattern_alpha", 256, 256}, {"tunnel_alpha", 256, 256}, {"ql-introscreenc", 512, 512},
    {"einblend1", 128, 128}, {"TRONIC", 256, 256}, {"tronic", 256, 256}, {"FARBVERL2", 256, 256},
    {"chrome1", 256, 256}, {"water", 256, 256}, {"BUMP", 256, 256}, {"farbverl1", 256, 256}, {"bump2", 256, 256},
    {"dimensionfog_alpha", 256, 256}, {"glowy", 64, 64}, {"bubble", 64, 64}, {"spikes", 256, 256},
    {"spiketunnel_envi", 64, 64}, {"fuzzyobj_envi", 256, 256}, {"flag_envi", 256, 256}, {"bflag", 256, 256},
    {"himmel", 256, 256}, {"HIMMEL", 256, 256}, {"particle_alpha", 64, 64}, {"tronic2", 256, 256},
    {"torus", 256, 256}, {"torus_spec", 256, 256}, {"fur_alpha", 256, 256}, {"spirals_envi", 256, 256},
    {"ufonew", 128, 128}, {"tronic3", 128, 128}, {"pointers", 128, 128}, {"legovoxel1", 32, 32},
    {"legovoxel2", 32, 32}, {"ateam", 256, 128}, {"knight", 256, 128}, {"metaballs_bump", 256, 256},
    {"raygradient", 128, 32}, {"swarmskin", 64, 64}, {"QL-LOGO1QC", 32, 32}, {"QL-LOGO1Q", 32, 32},
    {"QL-LOGO1UC", 32, 32}, {"QL-LOGO1U", 32, 32}, {"QL-LOGO1AC", 32, 32}, {"QL-LOGO1A", 32, 32},
    {"QL-LOGO1RC", 32, 32}, {"QL-LOGO1R", 32, 32}, {"QL-LOGO1NC", 32, 32}, {"QL-LOGO1N", 32, 32},
    {"QL-LOGO1OC", 32, 32}, {"QL-LOGO1O", 32, 32}, {"QL-LOGO1LC", 32, 32}, {"QL-LOGO1L", 32, 32},
    {"QL-LOGO1TC", 32, 32}, {"QL-LOGO1T", 32, 32}, {"QL-LOGO1EC", 32, 32}, {"QL-LOGO1E", 32, 32},
    {"stone", 256, 256}, {"tunnel2", 128, 128}, {"fotolayer1", 512, 512}, {"alphamasklayer1", 512, 512},
    {"NormalMapLayer1", 512, 512}, {"fadeglow", 32, 32}, {"quarnoltevorlanx256px", 256, 256},
    {"endscreen", 512, 512}, {"vorlanx8black", 64, 64}, {"vorlanx8alpha", 64, 64}, {"lyricink", 64, 64},
    {"lyricramp", 256, 16}, {"titlecard", 512, 512}, {"titlecard_de", 512, 512}, {"overlaylogo", 256, 256},
    {"overlaylogoalpha", 256, 256}, {"slide1", 256, 256}, {"slide2", 256, 256}, {"panel_a", 256, 256},
    {"panel_b", 256, 256}, {"floormipmap", 512, 512}, {"signboard", 128, 64}, {"tree", 128, 256},
    {"treealpha", 128, 256}, {"glass", 128, 128}, {"fixturergb", 64, 32}, {"fixturegrey", 32, 32},
    {"fixture250x2", 250, 2},
};

TEST_F(SamplePictures, everyPictureDecodesAtItsSize)
{
    for (const PictureCase& c : pictures) {
        Ref<Image> image = loadPicture(c.name);
        // An empty picture ends the whole test at the first bad name, while a wrong size is only
        // noted and the loop goes on.
        ASSERT_FALSE(image->isEmpty()) << c.name;
        EXPECT_EQ(image->getWidth(), c.width) << c.name;
        EXPECT_EQ(image->getHeight(), c.height) << c.name;
    }
}

TEST_F(SamplePictures, cubeMapsHaveSixEqualPowerOfTwoFaces)
{
    const char* bases[] = {"envroom", "cubomat", "cubomat2", "sv1_spheres", "spirals_cube"};
    const char* suffixes[] = {"_LF", "_RT", "_TP", "_BM", "_FR", "_BA"};
    for (const char* base : bases) {
        // The _BA face sets the edge length that the six faces are then held to, in both
        // directions, which also makes them square.
        int edge = loadPicture(std::string(base) + "_BA")->getWidth();
        // A power of two shares no bit with the number below it: 256 & 255 is 0, but 192 & 191 is
        // 128. The test for more than 0 is needed because 0 would pass the bit test too.
        EXPECT_TRUE(edge > 0 && edge <= 256 && (edge & (edge - 1)) == 0) << base;
        for (const char* suffix : suffixes) {
            Ref<Image> face = loadPicture(std::string(base) + suffix);
            EXPECT_EQ(face->getWidth(), edge) << base << suffix;
            EXPECT_EQ(face->getHeight(), edge) << base << suffix;
        }
    }
}

TEST_F(SamplePictures, picturesAskedForUnderTwoSpellingsAreTheSameFile)
{
    // Both spellings also appear in the size table; here their bytes must match, so changing one
    // copy means changing the other.
    const std::pair<const char*, const char*> pairs[] = {{"TRONIC", "tronic"}, {"TUNNEL", "tunnel"}, {"HIMMEL", "himmel"}};
    for (const auto& [upper, lower] : pairs)
        EXPECT_EQ(readSampleFile(std::string("data/textures/") + upper + ".jpg"),
                  readSampleFile(std::string("data/textures/") + lower + ".jpg"))
            << upper;
}

// The loading screen's mask covers u from 0.2258 and v from 0.7833 on at the start, in the
// colour (199, 202, 192): the picture there is that colour except for the progress bar, and
// its label sits left of the mask where it always shows.
TEST_F(SamplePictures, loadingScreenStripMatchesTheMask)
{
    Ref<Image> screen = loadPicture("loadingscreen");
    // Points in the strip that the bar must leave free. {117, 410} lies just inside the mask's
    // left edge and {508, 500} near its far corner.
    const int blank[][2] = {{300, 404}, {300, 426}, {300, 486}, {300, 506}, {117, 410}, {508, 500}};
    for (const auto& xy : blank) {
        Pixel p = pixelAt(*screen, xy[0], xy[1]);
        EXPECT_NEAR(p.r, 199, 6) << xy[0] << "," << xy[1];
        EXPECT_NEAR(p.g, 202, 6) << xy[0] << "," << xy[1];
        EXPECT_NEAR(p.b, 192, 6) << xy[0] << "," << xy[1];
    }
    // On 512 pixels the mask starts at 0.2258 * 512 = 115.6 and 0.7833 * 512 = 401.05, so column
    // 116 and row 402 are the first ones wholly inside it. Columns 112 to 115 count for neither
    // side.
    int barPixels = 0, labelPixels = 0;
    for (int y = 402; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            // The strip's own colour has a mean of 197, so a pixel counts as different when its
            // mean is below 158 or above 238. That leaves coding noise out of both counts.
            bool different = std::abs(pixelAt(*screen, x, y).mean() - 198) > 40;
            if (different && x >= 116) ++barPixels;
            if (different && x < 112) ++labelPixels;
        }
    EXPECT_GT(barPixels, 5000);
    EXPECT_GT(labelPixels, 100);
}

// What the printer measures: cells line up with the table, every glyph keeps two pixels off
// its cell's edges (the last row and column one), the background stays black after JPEG
// coding, and the alpha picture covers the glyph.
TEST_F(SamplePictures, printerFontCellsLineUpWithTheirTables)
{
    struct FontCase {
        const char* table;
        const char* picture;
        int firstCode, count;
    };
    // The codes run without gaps: 0x20 plus 95 cells ends at 0x7E, and 0xA0 plus 96 cells ends at
    // 0xFF.
    for (const FontCase& font : {FontCase{"FONT1", "font1", 0x20, 95}, FontCase{"FONT2", "font2", 0xA0, 96}}) {
        std::string table = readMisc(font.table, "rlc");
        // Must stop the test on a wrong length, since the loop below indexes the table up to
        // font.count. A table that could not be found arrives here as an empty string.
        ASSERT_EQ(int(table.size()), font.count) << font.table;
        Ref<Image> colour = loadPicture(font.picture);
        Ref<Image> alpha = loadPicture(std::string(font.picture) + "alpha");
        // A width of 512 gives 16 cells per row, so the 128 cells fill 8 rows, the full height of
        // 256. Cell 17 starts at (32, 32).
        const int perRow = colour->getWidth() / 32;
        for (int p = 0; p < 128; ++p) {
            int cellX = (p % perRow) * 32, cellY = (p / perRow) * 32;
            // The cast keeps codes from 0xA0 up positive where char is signed. Cells beyond the
            // table get -1 and must be blank like a space.
            int code = p < font.count ? (unsigned char)table[size_t(p)] : -1;
            if (p < font.count) {
                EXPECT_EQ(code, font.firstCode + p) << font.table << " cell " << p;
            }
            int lit = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    Pixel c = pixelAt(*colour, cellX + x, cellY + y);
                    if (c.mean() <= 50) continue;
                    ++lit;
                    // Columns 0, 1, 30 and 31 and rows 0, 1 and 31 of a cell must stay dark, so
                    // that filtering at a cell's edge does not pick up its neighbour.
                    EXPECT_TRUE(x >= 2 && x <= 29 && y >= 2 && y <= 30)
                        << font.table << " cell " << p << " lit at " << x << "," << y;
                    EXPECT_GT(pixelAt(*alpha, cellX + x, cellY + y).mean(), 100) << font.table << " cell " << p;
                }
            // Both the plain space and the no-break space 0xA0 must have no lit pixel; any other
            // code in the table needs at least one.
            bool blank = code == -1 || code == 0x20 || code == 0xA0;
            if (blank) {
                EXPECT_EQ(lit, 0) << font.table << " cell " << p;
            }
            else {
                EXPECT_GT(lit, 0) << font.table << " cell " << p << " (code " << code << ") is empty";
            }
        }
    }
}

TEST_F(SamplePictures, greetingFontsKeepTheirCellBordersBlackAndDiffer)
{
    // Indexed by the order of the names in the loop below: 0 for FONTA32x32, 1 for FONTB32x32.
    int brightest[2] = {0, 0};
    int font = 0;
    for (const char* name : {"FONTA32x32", "FONTB32x32"}) {
        EXPECT_EQ(readMisc(name, "rlc"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        std::string picture = name;
        // The table is asked for in capitals and the picture in lower case, so one name serves
        // both: "FONTA32x32" leads to "fonta32x32".
        std::transform(picture.begin(), picture.end(), picture.begin(), ::tolower);
        Ref<Image> colour = loadPicture(picture);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                int v = pixelAt(*colour, x, y).mean();
                // Six cells of 5 pixels take up 30 of the 32, with a dark line at each multiple of
                // 5. The glyph keeps the 4 by 4 pixels between the lines, and columns and rows 30
                // and 31 are spare.
                bool border = x % 5 == 0 || y % 5 == 0 || x >= 30 || y >= 30;
                if (border) {
                    EXPECT_LT(v, 40) << name << " at " << x << "," << y;
                }
                brightest[font] = std::max(brightest[font], v);
            }
        for (int cell = 0; cell < 36; ++cell) {
            int lit = 0;
            // Walks only the inner pixels: cell 7 is column 1, row 1, so x and y run from 6 to 9.
            // At least 3 of the 16 must be brighter than 80.
            for (int y = 1; y < 5; ++y)
                for (int x = 1; x < 5; ++x) lit += pixelAt(*colour, (cell % 6) * 5 + x, (cell / 6) * 5 + y).mean() > 80;
            EXPECT_GT(lit, 2) << name << " cell " << cell;
        }
        ++font;
    }
    // The difference is signed, so the first font must be the brighter one; swapping the two
    // pictures fails.
    EXPECT_GT(brightest[0] - brightest[1], 60);
}

// Pictures drawn additive keep black where nothing should show; the fade-order picture spans
// the whole grey range; the normal map faces the viewer; the grid fader's pixel averages 128.
TEST_F(SamplePictures, valuesTheEffectsDependOn)
{
    for (const char* glow : {"glowy", "particle_alpha", "bumpglow", "bubble"}) {
        Ref<Image> image = loadPicture(glow);
        EXPECT_LT(pixelAt(*image, 0, 0).mean(), 8) << glow;
        EXPECT_LT(pixelAt(*image, image->getWidth() - 1, image->getHeight() - 1).mean(), 8) << glow;
    }
    Ref<Image> intro = loadPicture("ql-introscreenc");
    for (int i = 0; i < 512; i += 7) {
        EXPECT_LT(pixelAt(*intro, i, 5).mean(), 12);
        EXPECT_LT(pixelAt(*intro, 5, i).mean(), 12);
        EXPECT_LT(pixelAt(*intro, 506, i).mean(), 12);
    }
    Ref<Image> order = loadPicture("einblend1");
    // Started at the opposite ends of the range, so the first pixel read already replaces both
    // unless it equals them. Only blue is measured.
    int low = 255, high = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            low = std::min(low, pixelAt(*order, x, y).b);
            high = std::max(high, pixelAt(*order, x, y).b);
        }
    EXPECT_LE(low, 6);
    EXPECT_GE(high, 249);
    // The centre must be far brighter than the corner, which fixes the direction of the ramp as
    // well as its range.
    EXPECT_GT(pixelAt(*order, 64, 64).b, pixelAt(*order, 2, 2).b + 200);

    Ref<Image> normals = loadPicture("NormalMapLayer1");
    long long r = 0, g = 0, b = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            Pixel p = pixelAt(*normals, x, y);
            r += p.r;
            g += p.g;
            b += p.b;
        }
    // Red and green near the middle of the range mean no overall tilt, and the facing axis sits at
    // the low end of blue. These are averages, so single texels may lean either way.
    EXPECT_NEAR(r / (512 * 512), 128, 12);
    EXPECT_NEAR(g / (512 * 512), 128, 12);
    EXPECT_LT(b / (512 * 512), 30);

    Ref<Image> glow = loadPicture("fadeglow");
    long long sum = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            sum += pixelAt(*glow, x, y).mean();
            // Compares each pixel with the one opposite through the centre, (0, 0) with (31, 31),
            // so the picture must look nearly the same after half a turn.
            EXPECT_NEAR(pixelAt(*glow, x, y).mean(), pixelAt(*glow, 31 - x, 31 - y).mean(), 10);
        }
    EXPECT_NEAR(sum / 1024, 128, 10);
}

// Colour and alpha pictures of one texture fit each other: opaque inside the shape,
// transparent outside.
TEST_F(SamplePictures, alphaPicturesShapeTheirColourPictures)
{
    // The positions are pixels of the merged picture, one well inside the shape and one near a
    // corner outside it. They have to be moved if a shape is redrawn.
    struct AlphaCase {
        const char* colour;
        const char* alpha;
        int insideX, insideY, outsideX, outsideY;
    };
    const AlphaCase cases[] = {
        {"leaf", "leafmask", 64, 64, 4, 4},
        {"tree", "treealpha", 64, 80, 4, 4},
        {"overlaylogo", "overlaylogoalpha", 128, 128, 2, 2},
        {"fotolayer1", "alphamasklayer1", 256, 256, 3, 3},
        {"vorlanx8black", "vorlanx8alpha", 32, 32, 0, 0},
    };
    for (const AlphaCase& c : cases) {
        Ref<Image> image = loadImageWithAlpha(c.colour, c.alpha, -1, -1);
        ASSERT_FALSE(image->isEmpty()) << c.colour;
        // The limits leave 40 to 200 open, so only clearly opaque and clearly transparent points
        // pass, and a mask with its values inverted fails both.
        EXPECT_GT(pixelAt(*image, c.insideX, c.insideY).a, 200) << c.colour;
        EXPECT_LT(pixelAt(*image, c.outsideX, c.outsideY).a, 40) << c.colour;
    }
}

} // namespace
