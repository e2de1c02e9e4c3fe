/*
 * Checks two things about textures: how a request is matched to an entry of the format table, and
 * how pixels change on their way to and from a surface. A test builds a request with request(),
 * switches table entries on or off through SupportedEntries, then calls getFormat(),
 * copyTextureUp() or copyTextureDown(). The table textureFormatSupported is global, so a
 * SupportedEntries has to live as long as the test relies on its setting. CaptureLog shows whether
 * a call logged a message or asked to quit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "io/Image.h"
#include "render/TextureFormat.h"
#include "renderTestSupport.h"
#include "support/captureLog.h"

namespace {

// Sets which table entries count as supported for one test and puts the table back after.
struct SupportedEntries {
    // The whole table as it was at construction. Guards may be nested, because the inner one is
    // destroyed first and puts back what the outer one had set.
    bool saved[textureFormatCount];
    // Entries not listed are switched off, so an empty list leaves none. The indices are not
    // checked and must lie below textureFormatCount.
    explicit SupportedEntries(std::initializer_list<int> supported)
    {
        std::memcpy(saved, textureFormatSupported, sizeof(saved));
        for (bool& s : textureFormatSupported) s = false;
        for (int i : supported) textureFormatSupported[i] = true;
    }
    ~SupportedEntries() { std::memcpy(textureFormatSupported, saved, sizeof(saved)); }
};

// A depth of -1 asks for a colour or bump format. From 0 up it picks a depth entry counted from
// 10, so depth 3 leads to entry 13 and the other fields no longer decide.
TextureFormat request(int bits, bool alpha, bool bump = false, bool luminance = false, int depth = -1)
{
    TextureFormat f;
    f.bits = bits;
    f.alpha = alpha;
    f.bump = bump;
    f.luminance = luminance;
    f.depthFormat = depth;
    return f;
}

Ref<Image> onePixel(uint32_t argb)
{
    Ref<Image> image(new Image);
    image->create(1, 1);
    image->pixels[0] = argb;
    return image;
}

} // namespace

TEST(TextureFormats, RequestsFallBackAlongTheChain)
{
    struct Case {
        const char* name;
        TextureFormat format;
        std::initializer_list<int> supported;
        int expected;
    };
    // Each row switches on a few entries and names the one the search must end at. With 0, 1 and 4
    // on, a 32-bit alpha request takes 1: keeping alpha counts for more than keeping 32 bits.
    // Entry 4 is taken once no alpha entry is left.
    const Case cases[] = {
        {"32 alpha", request(32, true), {0, 1, 2, 3, 4, 5}, 5},
        {"32 alpha keeps alpha first", request(32, true), {0, 1, 4}, 1},
        {"32 alpha, no alpha left", request(32, true), {4, 3}, 4},
        {"24 to 16", request(24, false), {0, 2, 4}, 2},
        {"24 to 15", request(24, false), {0, 4}, 0},
        {"24 to 32", request(24, false), {4}, 4},
        {"15 alpha", request(15, true), {1}, 1},
        {"bump 32", request(32, false, true), {6, 8}, 8},
        {"bump 32 to 16", request(32, false, true), {6}, 6},
        {"bump luminance 32", request(32, false, true, true), {7}, 7},
        {"bump luminance to plain bump", request(32, false, true, true), {6}, 6},
        {"bump ignores alpha", request(16, true, true), {6}, 6},
        {"depth", request(32, true, false, false, 3), {13}, 13},
        {"24 with alpha has no entry", request(24, true), {0, 1, 2, 3, 4, 5}, -1},
        {"16 with alpha has no entry", request(16, true), {0, 1, 2, 3, 4, 5}, -1},
        {"bump 24 has no entry", request(24, false, true), {6, 7, 8, 9}, -1},
        {"12 bits has no entry", request(12, false), {0, 1, 2, 3, 4, 5}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureLog log;
        SupportedEntries entries(c.supported);
        EXPECT_EQ(c.format.getFormat(), c.expected);
        // A result of -1 means that the request has no place in the table. It comes back without a
        // quit, unlike the fatal case of the next test.
        EXPECT_FALSE(log.quit());
    }
}

TEST(TextureFormats, NoSupportedEntryIsFatalAfterSeventeenChecks)
{
    struct Case {
        TextureFormat format;
        // The entry the search stands at when it gives up. It is returned although it is not
        // supported, so a caller cannot see the failure from the number alone.
        int reached;
        const char* message;
    };
    // The second and third requests log the same text, because the message leaves out the depth
    // format. Only the returned entries, 2 and 10, tell them apart.
    const Case cases[] = {
        {request(32, false, true), 6, "TextureFormat::getFormat - format not found( a:0 d:32 b:1l:0"},
        {request(32, true), 2, "TextureFormat::getFormat - format not found( a:1 d:32 b:0l:0"},
        {request(32, true, false, false, 0), 10, "TextureFormat::getFormat - format not found( a:1 d:32 b:0l:0"},
    };
    for (const Case& c : cases) {
        CaptureLog log;
        SupportedEntries entries({});
        EXPECT_EQ(c.format.getFormat(), c.reached);
        EXPECT_EQ(log.lines(), std::vector<std::string>{c.message});
        EXPECT_TRUE(log.quit());
    }
}

TEST(TextureFormats, StartUpValuesAndTheDeviceCheck)
{
    // Before any device: every colour and bump entry, no depth entry.
    SupportedEntries entries({});
    // Overwrites the empty list set just above. The guard is there to restore the table at the
    // end, since starting a renderer rewrites it as well.
    for (int i = 0; i < textureFormatCount; i++) textureFormatSupported[i] = i < 10;
    EXPECT_EQ(request(15, true).getFormat(), 1);
    EXPECT_EQ(defaultTextureFormat.getFormat(), 5);

    RenderHarness h;
    ASSERT_TRUE(h.start());
    EXPECT_TRUE(textureFormatSupported[5]);
    EXPECT_TRUE(textureFormatSupported[13]);   // D24S8 as a texture
    EXPECT_FALSE(textureFormatSupported[7]);   // no luminance bump formats
    EXPECT_FALSE(textureFormatSupported[11]);  // no D32
    auto checks = h.factory->callsNamed("checkDeviceFormat");
    ASSERT_GE(checks.size(), 16u);
    // The depth formats are asked for as textures too, and D24X4S4 is the last one asked.
    const GfxCall& last = checks.back();
    EXPECT_EQ(last.args[3], double(gfxValue(ResourceType::Texture)));
    EXPECT_EQ(last.args[2], 0);
    EXPECT_EQ(last.args[4], double(gfxValue(Format::D24X4S4)));

    // A device without 32-bit alpha textures.
    RenderHarness other;
    // The format is refused before the factory is handed over, because init() runs the device
    // check. Ownership then moves to the global direct3D, and the harness keeps only a plain
    // pointer.
    auto made = std::make_unique<RecordingFactory>();
    made->setFormatSupported(0, Format::A8R8G8B8, false);
    other.factory = made.get();
    direct3D = std::move(made);
    other.renderer = std::make_unique<Renderer>();
    ASSERT_TRUE(other.renderer->init(&other.window, 640, 480, false, false, false, TextureFormat(), 0, 0, 0));
    EXPECT_FALSE(textureFormatSupported[5]);
    // The default request wants alpha, so with entry 5 gone it falls to entry 1 and keeps its
    // alpha bit.
    EXPECT_EQ(defaultTextureFormat.getD3DFormat(), Format::A1R5G5B5);
}

TEST(TextureFormats, PixelsPackIntoEveryFormat)
{
    struct Case {
        const char* name;
        int entry;
        uint32_t argb;
        std::vector<uint8_t> bytes;
    };
    // Bytes are listed in memory order, lowest first. For R5G6B5, 0xFF08FC08 gives red 1, green 63
    // and blue 1, packed as 0x0FE1 and stored as E1 0F. One-bit alpha is set from 128 up, so 127
    // leaves bit 15 clear. In the bump rows blue supplies U and green supplies V.
    const Case cases[] = {
        {"A1R5G5B5 alpha 127", 1, 0x7FFFFFFF, {0xFF, 0x7F}},
        {"A1R5G5B5 alpha 128", 1, 0x80FF0000, {0x00, 0xFC}},
        {"X1R5G5B5 writes alpha too", 0, 0x80000000, {0x00, 0x80}},
        {"R5G6B5", 2, 0xFF08FC08, {0xE1, 0x0F}},
        {"R8G8B8", 3, 0xFF102030, {0x30, 0x20, 0x10}},
        {"X8R8G8B8 keeps alpha", 4, 0x11223344, {0x44, 0x33, 0x22, 0x11}},
        {"A8R8G8B8", 5, 0x11223344, {0x44, 0x33, 0x22, 0x11}},
        {"V8U8", 6, 0x0080FF01, {0x01, 0xFF}},
        {"L6V5U5", 7, 0x00FF08F8, {0x3F, 0xFC}},
        {"V16U16", 8, 0x00801020, {0x00, 0x20, 0x00, 0x10}},
        {"X8L8V8U8", 9, 0xAA302010, {0x10, 0x20, 0x30, 0x00}},
        {"D24S8", 13, 0x01020304, {0x04, 0x03, 0x02, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SupportedEntries entries({c.entry});
        TextureFormat f;
        // Picks a request that leads to the entry under test while it is the only one switched on.
        // The assertion after the switch stops a wrong pairing from testing another format.
        switch (c.entry) {
        case 0: f = request(15, false); break;
        case 1: f = request(15, true); break;
        case 2: f = request(16, false); break;
        case 3: f = request(24, false); break;
        case 4: f = request(32, false); break;
        case 5: f = request(32, true); break;
        case 6: f = request(16, false, true); break;
        case 7: f = request(16, false, true, true); break;
        case 8: f = request(32, false, true); break;
        case 9: f = request(32, false, true, true); break;
        default: f = request(32, true, false, false, c.entry - 10); break;
        }
        ASSERT_EQ(f.getFormat(), c.entry);
        Ref<Image> image = onePixel(c.argb);
        // Filled with a marker and larger than the longest pixel of four bytes, so the byte just
        // behind the pixel shows whether the copy wrote too far.
        std::vector<uint8_t> surface(8, 0xEE);
        copyTextureUp(*image, surface.data(), 8, f, 1, 1);
        EXPECT_EQ(std::vector<uint8_t>(surface.begin(), surface.begin() + long(c.bytes.size())), c.bytes);
        EXPECT_EQ(surface[c.bytes.size()], 0xEE);
    }
}

TEST(TextureFormats, SurfacesUnpackIntoImages)
{
    struct Case {
        const char* name;
        TextureFormat format;
        std::vector<uint8_t> bytes;
        uint32_t argb;
    };
    // Channels are shifted up without filling the low bits: 31 becomes 0xF8 and 63 becomes 0xFC.
    // Alpha depends on the format: bit 15 gives 0x80 or 0, R5G6B5 gives 0 and R8G8B8 gives 0xFF.
    const Case cases[] = {
        {"X1R5G5B5 full, bit 15 clear", request(15, false), {0xFF, 0x7F}, 0x00F8F8F8},
        {"A1R5G5B5 bit 15 set", request(15, true), {0xFF, 0xFF}, 0x80F8F8F8},
        {"R5G6B5 white", request(16, false), {0xFF, 0xFF}, 0x00F8FCF8},
        {"R8G8B8", request(24, false), {0x30, 0x20, 0x10}, 0xFF102030},
        {"X8R8G8B8 gives its X byte", request(32, false), {0x44, 0x33, 0x22, 0x11}, 0x11223344},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SupportedEntries entries({0, 1, 2, 3, 4, 5});
        // A start value that no row expects, so a copy that does nothing fails.
        Ref<Image> image = onePixel(0xDEADBEEF);
        copyTextureDown(*image, c.bytes.data(), 4, c.format, 1, 1);
        EXPECT_EQ(image->pixels[0], c.argb);
    }

    // Rows are read with the pitch, top row first; three-byte pixels are packed.
    SupportedEntries entries({3});
    Ref<Image> image(new Image);
    image->create(2, 2);
    // Two rows of eight bytes, each with two pixels of three bytes and two bytes of padding. Pixel
    // 1 is 4, 5, 6 with blue first, hence 0xFF060504. Pixel 2 begins the second row at 7, so
    // reading on without the pitch would give zeros there.
    const uint8_t rows[] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    copyTextureDown(*image, rows, 8, request(24, false), 2, 2);
    EXPECT_EQ(image->pixels[1], 0xFF060504u);
    EXPECT_EQ(image->pixels[2], 0xFF090807u);

    // Bump surfaces cannot be read back; the picture stays as it was.
    CaptureLog log;
    SupportedEntries bump({8});
    Ref<Image> kept = onePixel(0x12345678);
    const uint8_t word[4] = {1, 2, 3, 4};
    copyTextureDown(*kept, word, 4, request(32, false, true), 1, 1);
    EXPECT_EQ(kept->pixels[0], 0x12345678u);
    EXPECT_TRUE(log.contains("copyTextureDown - format can't be download at the moment"));
    EXPECT_TRUE(log.quit());
}
