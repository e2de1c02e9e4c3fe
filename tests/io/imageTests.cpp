/*
 * Checks Image from end to end: drawing one picture into another, scaling, alpha, and reading and
 * writing JPEG files. Pictures are filled with values that give away their own position, so a
 * wrong offset or row length shows up as a wrong number. The JPEG tests go through the file layer
 * and demoConfig, so they need a JpegFolder before the first load. CaptureLog collects what is
 * reported, and quit() tells whether a report asked the program to end. Several tests also check
 * that a failure leaves the picture or the folder unchanged.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <jpeglib.h>

#include "core/wFile.h"
#include "io/Image.h"
#include "ioTestSupport.h"
#include "support/captureLog.h"

namespace {

// Pixels are 32-bit values with alpha in the top byte, then red, green and blue.
uint32_t red(uint32_t p) { return (p >> 16) & 0xFF; }

void fill(Image& image, int w, int h, uint32_t (*colour)(int x, int y))
{
    image.create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.pixels[y * w + x] = colour(x, y);
}

// Puts x into green and y into blue, so that a pixel names the place it came from, up to 255 each
// way. The opaque alpha keeps it from ever being 0, the value of a pixel nobody drew.
uint32_t coordinates(int x, int y) { return 0xFF000000u | uint32_t(x) << 8 | uint32_t(y); }

// A JPEG written with the library directly, for the kinds the program never writes itself.
std::string encode(int w, int h, int components, J_COLOR_SPACE space)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // The library allocates the output buffer and updates the pointer and size when compression
    // finishes. The bytes may be copied only after that, and the buffer belongs to the caller, who
    // must free it.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = space;
    // Must come after the input colour space is set, because the defaults, including the colour
    // space of the file, are chosen from it.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(w * components));
    while (info.next_scanline < info.image_height) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = JSAMPLE((i * 7 + info.next_scanline * 3) & 0xFF);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

TEST(Image, BlitClipsToBothPictures)
{
    Image target, source;
    target.create(100, 100);
    fill(source, 20, 20, coordinates);
    target.blit(source, -10, -10);
    // Moved by -10 both ways, the target's pixel (0, 0) shows the source's (10, 10), and the 20
    // pixel picture ends at (9, 9). The pixels one step further right and down stay 0.
    EXPECT_EQ(target.pixels[0], coordinates(10, 10));
    EXPECT_EQ(target.pixels[9 * 100 + 9], coordinates(19, 19));
    EXPECT_EQ(target.pixels[10], 0u);
    EXPECT_EQ(target.pixels[10 * 100], 0u);
    // Beyond every edge nothing is drawn.
    Image untouched;
    untouched.create(100, 100);
    for (auto [x, y] : {std::pair{101, 0}, {0, 101}, {-21, 0}, {0, -21}, {100, 100}}) untouched.blit(source, x, y);
    for (int i = 0; i < 100 * 100; ++i) ASSERT_EQ(untouched.pixels[i], 0u);
    // The lower-right corner.
    target.blit(source, 90, 95);
    EXPECT_EQ(target.pixels[95 * 100 + 90], coordinates(0, 0));
    // At (90, 95) only 10 columns and 5 rows fit, so the last target pixel shows source (9, 4).
    EXPECT_EQ(target.pixels[99 * 100 + 99], coordinates(9, 4));
}

TEST(Image, BlitScaled)
{
    Image source;
    fill(source, 20, 10, coordinates);
    Image plain, scaled;
    plain.create(30, 30);
    scaled.create(30, 30);
    plain.blit(source, 3, 4);
    // Scaling to the picture's own size must give exactly what a plain blit gives.
    scaled.blitScaled(source, 3, 4, 20, 10);
    for (int i = 0; i < 30 * 30; ++i) ASSERT_EQ(scaled.pixels[i], plain.pixels[i]);

    Image big;
    big.create(40, 20);
    // A size of -1 takes the target's own size. Here each source pixel covers two by two target
    // pixels: column 5 and row 3 come from 5 / 2 = 2 and 3 / 2 = 1.
    big.blitScaled(source, 0, 0, -1, -1);
    EXPECT_EQ(big.pixels[0 * 40 + 1], coordinates(0, 0));
    EXPECT_EQ(big.pixels[3 * 40 + 5], coordinates(2, 1));
    EXPECT_EQ(big.pixels[19 * 40 + 39], coordinates(19, 9));

    // Widths where the 16.16 steps overflow 32 bits keep their positions.
    Image wide, half;
    wide.create(40000, 1);
    for (int x = 0; x < 40000; ++x) wide.pixels[x] = uint32_t(x);
    half.create(20000, 1);
    half.blitScaled(wide, 0, 0, -1, -1);
    // The step is 2.0, which is 131072 in 16.16. After 19999 steps the position is 2621308928,
    // above the largest signed 32-bit value, and it must still mean source pixel 39998.
    EXPECT_EQ(half.pixels[19999], 39998u);
    half.blitScaledBilinear(wide, 0, 0, -1, -1);
    // A step of exactly 2 lands on a source pixel, so nothing is blended in and the value comes
    // through unchanged.
    EXPECT_EQ(half.pixels[12345], 24690u);
}

TEST(Image, ScalingToNothingOrFromNothingDrawsNothing)
{
    Image source, empty, target, none;
    fill(source, 8, 8, coordinates);
    target.create(16, 16);
    // A size of 0 or -5 draws nothing, unlike -1. An empty source and an empty target must be
    // caught before any step is worked out from their sizes or any pixel is touched.
    struct Case {
        const Image* from;
        Image* to;
        int w, h;
    } cases[] = {{&source, &target, 0, 16}, {&source, &target, 16, 0}, {&source, &target, -5, -5},
                 {&empty, &target, 16, 16}, {&empty, &target, -1, -1}, {&source, &none, -1, -1}};
    for (const Case& c : cases) {
        c.to->blitScaled(*c.from, 0, 0, c.w, c.h);
        c.to->blitScaledBilinear(*c.from, 0, 0, c.w, c.h);
    }
    for (int i = 0; i < 16 * 16; ++i) ASSERT_EQ(target.pixels[i], 0u);
    EXPECT_TRUE(none.isEmpty());
}

TEST(Image, BilinearFollowsTheFixedPointRule)
{
    // Black to red over two pixels, scaled to four: along x within a row, along y between the
    // row above and the row below.
    struct Case {
        int w, h, toW, toH;
    } cases[] = {{2, 1, 4, 1}, {1, 2, 1, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        Image source, target;
        source.create(c.w, c.h);
        source.pixels[0] = 0xFF000000u;
        // The same index is the right neighbour in the 2 by 1 picture and the pixel below in the 1
        // by 2 picture, so one set of expectations covers both directions.
        source.pixels[1] = 0xFFFF0000u;
        target.create(c.toW, c.toH);
        target.blitScaledBilinear(source, 0, 0, c.toW, c.toH);
        EXPECT_EQ(red(target.pixels[0]), 0u);
        // The step is 0.5, so the four pixels sit at 0, 0.5, 1 and 1.5. The second is 127.5
        // rounded down to 127. The last would need a neighbour beyond the edge, so the edge pixel
        // is used again and it stays 255.
        EXPECT_EQ(red(target.pixels[1]), 127u);
        EXPECT_EQ(red(target.pixels[2]), 255u);
        EXPECT_EQ(red(target.pixels[3]), 255u);
    }
    // A falling channel rounds down too: 255 - 127.5 gives 127.
    Image source, target;
    source.create(2, 1);
    source.pixels[0] = 0xFFFF0000u;
    source.pixels[1] = 0xFF000000u;
    target.create(4, 1);
    target.blitScaledBilinear(source, 0, 0, 4, 1);
    EXPECT_EQ(red(target.pixels[1]), 127u);
    EXPECT_EQ(target.pixels[1] >> 24, 255u);
}

TEST(Image, HalfSizeCloneAndAlpha)
{
    Image source;
    source.create(3, 3);
    for (int i = 0; i < 9; ++i) source.pixels[i] = 0xFF000000u;
    source.pixels[0] = source.pixels[1] = source.pixels[3] = 0xFFFF0000u;
    Ref<Image> half = source.halfSize();
    ASSERT_EQ(half->width, 1);
    ASSERT_EQ(half->height, 1);
    // The one result pixel comes from the upper-left two by two pixels; the odd row and column are
    // left out. 255 halves to 127, so two reds give 254, and red with black gives 127. Halving
    // those once more gives 127 + 63 = 190, not the exact 191.
    EXPECT_EQ(red(half->pixels[0]), 190u);
    // Each halving truncates, the alpha too.
    EXPECT_EQ(half->pixels[0] >> 24, 254u);
    // Half of a single pixel is 0 by 0, which is an empty picture and not an error.
    Ref<Image> none = half->halfSize();
    EXPECT_TRUE(none->isEmpty());

    Ref<Image> copy = source.clone();
    ASSERT_EQ(copy->width, 3);
    // The copy has pixels of its own, so changing one picture does not change the other.
    EXPECT_NE(copy->pixels, source.pixels);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(copy->pixels[i], source.pixels[i]);

    Image grey;
    grey.create(3, 3);
    for (int i = 0; i < 9; ++i) grey.pixels[i] = uint32_t(i * 10);
    source.getAlphaFromGreyScale(&grey);
    // The grey value 4 * 10 becomes the alpha, replacing the old one, and the colour below it
    // stays: black here, red in pixel 0.
    EXPECT_EQ(source.pixels[4], 40u << 24);
    EXPECT_EQ(source.pixels[0], (0u << 24) | 0xFF0000u);

    CaptureLog log;
    // A grey picture of another size, here 1 by 1 against 3 by 3, is refused before any alpha is
    // changed.
    source.getAlphaFromGreyScale(half.get());
    EXPECT_TRUE(log.contains("Image::getAlphaFromGreyScale - failed"));
    EXPECT_EQ(source.pixels[4], 40u << 24);
}

TEST(Image, CreateRefusesSizesThatDoNotFit)
{
    // The limit is on the bytes, not just the sides: 32768 * 16384 pixels of 4 bytes are
    // 2147483648, one more than a signed 32-bit value holds.
    for (auto [w, h] : {std::pair{65500, 65500}, {-1, 4}, {4, -1}, {1 << 15, 1 << 14}}) {
        CaptureLog log;
        Image image;
        // Gives the image a picture first, to show that a refused create also drops the old one
        // and leaves width 0.
        image.create(2, 2);
        EXPECT_EQ(image.create(w, h), nullptr);
        EXPECT_TRUE(log.contains("Image::create - size too large"));
        EXPECT_TRUE(image.isEmpty());
        EXPECT_EQ(image.width, 0);
    }
    Image zeroed;
    ASSERT_NE(zeroed.create(3, 2), nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(zeroed.pixels[i], 0u);
}

// Points the texture folder at "tex/" and makes it on disk, since writing a picture does not
// create missing folders. The path from picture() has no extension, because saving adds ".jpg"
// itself.
struct JpegFolder : ProgramFolder {
    JpegFolder() { demoConfig.setString("texturePath", "tex/"); std::filesystem::create_directories(path("tex")); }
    std::string picture(const std::string& name) const { return path("tex/" + name); }
};

TEST(Image, JpegRoundTripStaysClose)
{
    JpegFolder folder;
    Image picture;
    picture.create(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            picture.pixels[y * 64 + x] = 0x12000000u | uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | uint32_t(128);
    CaptureLog log;
    picture.saveJPG(String(folder.picture("gradient").c_str()), 95);
    Image back;
    // Loading takes the bare name and looks in the texture folder, while saving was given a whole
    // path.
    back.loadJPG("gradient");
    ASSERT_EQ(back.width, 64);
    ASSERT_EQ(back.height, 48);
    int worst = 0;
    for (int i = 0; i < 64 * 48; ++i) {
        // JPEG stores no alpha, so the 0x12 written above is lost and each pixel comes back
        // opaque.
        EXPECT_EQ(back.pixels[i] >> 24, 0xFFu);
        for (int shift = 0; shift < 24; shift += 8) {
            int d = std::abs(int((back.pixels[i] >> shift) & 0xFF) - int((picture.pixels[i] >> shift) & 0xFF));
            if (d > worst) worst = d;
        }
    }
    EXPECT_LE(worst, 8);

    // A width that is not a multiple of 4 keeps its rows apart (grey, so that the colour
    // subsampling, which mixes neighbouring rows, does not blur the check).
    Image rows;
    // A row of 250 pixels takes 750 bytes in three channels. Code that rounded rows up to a
    // multiple of 4 would use 752 and shift the second row, which runs the other way so that a
    // mix-up shows.
    rows.create(250, 2);
    for (int x = 0; x < 250; ++x) {
        rows.pixels[x] = 0xFF000000u | uint32_t(x) * 0x010101u;
        rows.pixels[250 + x] = 0xFF000000u | uint32_t(249 - x) * 0x010101u;
    }
    rows.saveJPG(String(folder.picture("rows").c_str()), 95);
    back.loadJPG("rows");
    ASSERT_EQ(back.width, 250);
    ASSERT_EQ(back.height, 2);
    for (int x = 0; x < 250; x += 7) {
        EXPECT_NEAR(int(back.pixels[x] & 0xFF), x, 10) << x;
        EXPECT_NEAR(int(back.pixels[250 + x] & 0xFF), 249 - x, 10) << x;
    }
    EXPECT_FALSE(log.quit());
}

TEST(Image, GreyJpegsAndPicturesFromTheContainer)
{
    JpegFolder folder;
    std::string grey = encode(9, 5, 1, JCS_GRAYSCALE);
    folder.write("tex/grey.jpg", grey);
    CaptureLog log;
    Image image;
    image.loadJPG("grey");
    ASSERT_EQ(image.width, 9);
    for (int i = 0; i < 45; ++i) {
        uint32_t p = image.pixels[i];
        EXPECT_EQ(p >> 24, 0xFFu);
        // The single grey channel is spread over red, green and blue, so the three must be equal.
        EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
        EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
    }
    // Read through the file layer, so a picture only in the container loads as well.
    loadContainerRecord(containerRecord({{"tex/packed.jpg", encode(7, 3, 3, JCS_RGB)}}));
    // This picture has no file on disk, so it can only load with the container switched on.
    containerInUse = true;
    image.loadJPG("packed");
    EXPECT_EQ(image.width, 7);
    EXPECT_EQ(image.height, 3);
    EXPECT_FALSE(log.quit());
}

TEST(Image, BadJpegsLeaveThePictureAsItWas)
{
    JpegFolder folder;
    std::string good = encode(128, 128, 3, JCS_RGB);
    std::string huge = good;
    size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // Behind the two marker bytes come a length of two bytes and a precision byte, so the height
    // is at offsets 5 and 6 and the width at 7 and 8, high byte first. Both become 0xFFDC, which
    // is 65500: still accepted by the JPEG library, but too large for Image::create.
    huge[sof + 5] = huge[sof + 7] = char(0xFF);
    huge[sof + 6] = huge[sof + 8] = char(0xDC);
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"cmyk", encode(8, 8, 4, JCS_CMYK), "Image::loadJPG - unsupported colour space"},
        {"huge", huge, "Image::create - size too large"},
        {"garbage", "this is no picture at all", "Image::loadJPG - first error"},
        {"empty", "", "Image::loadJPG - first error"},
        {"header", good.substr(0, 20), "Image::loadJPG - first error"},
    };
    for (const Case& c : cases) {
        folder.write(std::string("tex/") + c.name + ".jpg", c.bytes);
        Image image;
        // The image starts with a marked picture. Image::create empties an image when it refuses a
        // size, so the mark surviving the "huge" case shows that loading does not give up the old
        // picture before the new one is sure.
        image.create(2, 2);
        image.pixels[0] = 0x12345678u;
        CaptureLog log;
        image.loadJPG(c.name);
        EXPECT_TRUE(log.contains(c.message)) << c.name << "\n" << log.joined();
        EXPECT_TRUE(log.quit()) << c.name;
        EXPECT_EQ(image.width, 2) << c.name;
        EXPECT_EQ(image.pixels[0], 0x12345678u) << c.name;
    }
    {
        CaptureLog log;
        Image image;
        image.loadJPG("nothing");
        EXPECT_TRUE(log.contains("Image::loadJPG - file not found:nothing"));
        EXPECT_TRUE(image.isEmpty());
    }
    // A file cut short decodes what is there.
    folder.write("tex/cut.jpg", good.substr(0, good.size() * 2 / 3));
    CaptureLog log;
    Image cut;
    cut.loadJPG("cut");
    EXPECT_EQ(cut.width, 128);
    EXPECT_EQ(cut.height, 128);
    // Lost picture data is only a warning: the picture keeps its full size and the program goes
    // on, but the log must not be empty.
    EXPECT_FALSE(log.quit());
    EXPECT_FALSE(log.lines().empty());
}

// The decoder's reports name the file beside the library's own text: random bytes are a fatal
// report, a picture cut to a third decodes with a warning.
TEST(Image, DecoderReportsNameTheFile)
{
    JpegFolder folder;
    std::string good = encode(128, 128, 3, JCS_RGB);
    // A fixed seed keeps the noise, and with it the library's message, the same in each run.
    std::mt19937 random(5);
    std::string noise(4096, '\0');
    for (char& byte : noise) byte = char(random());
    // Not a start-of-image marker by chance.
    noise[0] = char(0x84);
    struct Case {
        const char* name;
        std::string bytes;
        const char* libraryText;
        bool fatal;
    } cases[] = {
        {"noise", noise, "Not a JPEG file: starts with 0x84", true},
        {"third", good.substr(0, good.size() / 3), "Premature end of JPEG file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.write(std::string("tex/") + c.name + ".jpg", c.bytes);
        std::string path = folder.picture(c.name) + ".jpg";
        // Text and path must be on the same line. Searching the whole log could match the path in
        // one report and the text in another.
        auto namedLine = [&](const CaptureLog& log, const std::string& text) {
            for (const std::string& line : log.lines())
                if (line.find(text) != std::string::npos && line.find(path) != std::string::npos) return true;
            return false;
        };
        CaptureLog log;
        Image image;
        image.loadJPG(c.name);
        EXPECT_TRUE(namedLine(log, c.libraryText)) << log.joined();
        EXPECT_EQ(namedLine(log, "Image::loadJPG - first error"), c.fatal) << log.joined();
        EXPECT_EQ(log.quit(), c.fatal);
        // The image was empty before loading, so a fatal file leaves width 0, while the cut one
        // has its full 128.
        EXPECT_EQ(image.width, c.fatal ? 0 : 128);
    }
}

// Every entry below a folder, by path: "folder", or a file's size and a hash of its bytes.
std::map<std::string, std::string> folderContent(const std::filesystem::path& root)
{
    std::map<std::string, std::string> content;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string bytes = entry.is_directory() ? "" : ProgramFolder::readFile(entry.path().string());
        content[entry.path().string()] = entry.is_directory() ? "folder"
                                                              : std::to_string(bytes.size()) + " bytes, hash " +
                                                                    std::to_string(std::hash<std::string>{}(bytes));
    }
    return content;
}

// A write that fails, at the start, part way or at its end, leaves the folder as it was: no
// file cut short, no part file, an earlier file of the name untouched. The failure gives the
// system's reason; one at the start names the part file that could not be made, which for a
// name that leaves no room for ".part" is the shorter one.
TEST(Image, AFailedWriteLeavesNothingBehind)
{
    JpegFolder folder;
    // Noise at the highest quality: a file far larger than the limit below.
    Image noisy;
    std::mt19937 random(3);
    noisy.create(256, 256);
    for (int i = 0; i < 256 * 256; ++i) noisy.pixels[i] = 0xFF000000u | (uint32_t(random()) & 0xFFFFFFu);
    folder.write("out/kept.jpg", "an earlier frame");
    std::filesystem::create_directories(folder.path("out/folder.jpg"));
    // A frame file name of NAME_MAX - 1 bytes, whose shorter part name a folder that is not empty
    // takes.
    const std::string longFrame = "out/" + std::string(NAME_MAX - 5, 'f');
    const std::string shortPart = partFilePath(folder.path(longFrame + ".jpg").c_str(), ".part").getText();
    // The folder inside keeps the blocking folder from being removed as if it were an empty
    // leftover.
    std::filesystem::create_directories(shortPart + "/inside");
    struct Case {
        const char* what;
        std::string name;
        long sizeLimit;
        std::string failure;
        const char* encoder;
    };
    const Case cases[] = {
        {"a folder that is missing", folder.path("missing/frame"), 0,
         "JpegFile :\nCan't open " + folder.path("missing/frame") + ".jpg.part: No such file or directory", ""},
        {"a long name whose part file is a folder", folder.path(longFrame), 0,
         "JpegFile :\nCan't open " + shortPart + ": Is a directory", ""},
        {"a name that is a folder", folder.path("out/folder"), 0,
         "Image::saveJPG - couldn't write:" + folder.path("out/folder") + ".jpg: Is a directory", ""},
        {"a file larger than the system allows", folder.path("out/kept"), 16384,
         "Image::saveJPG - couldn't write:" + folder.path("out/kept") + ".jpg: File too large",
         "Output file write error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> before = folderContent(folder.root);
        rlimit kept{};
        getrlimit(RLIMIT_FSIZE, &kept);
        // Going over the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored the write fails with "File too large" instead, which is the failure
        // this test wants.
        void (*keptSignal)(int) = signal(SIGXFSZ, SIG_IGN);
        if (c.sizeLimit) {
            // Only the soft limit is lowered. The hard limit must stay, because a process without
            // special rights could not raise it again afterwards.
            rlimit limit{rlim_t(c.sizeLimit), kept.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        JpegWriteReport report = noisy.writeJPG(c.name.c_str(), 100);
        // Put back before the checks, because the limit holds for the whole process and would also
        // hit other files it writes.
        setrlimit(RLIMIT_FSIZE, &kept);
        signal(SIGXFSZ, keptSignal);
        EXPECT_TRUE(report.failed());
        EXPECT_NE(std::string(report.failure.getText()).find(c.failure), std::string::npos) << report.failure.getText();
        // An empty text is found in any string, so for the first three cases this line checks
        // nothing; only the size limit case expects the encoder to complain.
        EXPECT_NE(std::string(report.encoderError.getText()).find(c.encoder), std::string::npos)
            << report.encoderError.getText();
        EXPECT_EQ(folderContent(folder.root), before);
    }
    // The same picture without the limit: the file alone, no part file beside it.
    std::map<std::string, std::string> before = folderContent(folder.root);
    JpegWriteReport report = noisy.writeJPG(folder.path("out/kept").c_str(), 100);
    EXPECT_FALSE(report.failed()) << report.failure.getText();
    std::map<std::string, std::string> after = folderContent(folder.root);
    // The new frame takes the place of the earlier kept.jpg, so the number of entries does not
    // change.
    EXPECT_EQ(after.size(), before.size());
    // Each file's text begins with its size, and stol stops at the first character that is no
    // digit.
    EXPECT_GT(std::stol(after[folder.path("out/kept.jpg")]), 16384);
}

// Every frame name that fits in a folder entry is written, also one that leaves no room for
// ".part" behind it, and nothing but the frame is left in its folder.
TEST(Image, AFrameWhoseNameNearlyFillsAFolderEntryIsWritten)
{
    Image picture;
    fill(picture, 8, 8, coordinates);
    // These lengths include ".jpg". At NAME_MAX - 5 the added ".part" just fits, at NAME_MAX - 4
    // it is one byte too long, and NAME_MAX is the longest name there can be.
    for (int length : {NAME_MAX - 5, NAME_MAX - 4, NAME_MAX}) {
        SCOPED_TRACE(length);
        // A new folder for each length, so that the list found below holds this frame alone.
        JpegFolder folder;
        const std::string frame = std::string(size_t(length) - 4, 'f');
        std::filesystem::create_directories(folder.path("out"));
        JpegWriteReport report = picture.writeJPG(folder.path("out/" + frame).c_str(), 90);
        EXPECT_FALSE(report.failed()) << report.failure.getText();
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path("out")))
            found.push_back(entry.path().filename().string());
        EXPECT_EQ(found, std::vector<std::string>{frame + ".jpg"});
    }
}

TEST(Image, SaveReportsAFileThatCannotBeCreated)
{
    Image image;
    image.create(4, 4);
    CaptureLog log;
    image.saveJPG("/nonexistent-folder/shot", 25);
    EXPECT_TRUE(log.contains("JpegFile :"));
    // This matches the start of the name only: the file that could not be opened is the part file,
    // whose name goes on with ".part".
    EXPECT_TRUE(log.contains("Can't open /nonexistent-folder/shot.jpg"));
    EXPECT_TRUE(log.quit());
}

// Writing without reporting (the render-out writer's thread) keeps what went wrong; reporting it
// later gives what saveJPG gives at once: a file that cannot be made, and the encoder's own
// failure on a picture without pixels.
TEST(Image, WriteKeepsItsFailuresForLaterReporting)
{
    JpegFolder folder;
    struct Case {
        int size;
        std::string name;
        const char* encoder;
        std::string failure;
    };
    const Case cases[] = {
        {4, "/nonexistent-folder/shot", "", "Can't open /nonexistent-folder/shot.jpg"},
        {0, folder.picture("empty"), "Empty JPEG image", "Image::saveJPG - couldn't write:" + folder.picture("empty") + ".jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image image;
        image.create(c.size, c.size);
        CaptureLog log;
        JpegWriteReport report = image.writeJPG(c.name.c_str(), 25);
        // Nothing may be logged and no quit asked for until report() is called, even though the
        // write has already failed.
        EXPECT_TRUE(log.lines().empty()) << log.joined();
        EXPECT_FALSE(log.quit());
        EXPECT_TRUE(report.failed());
        EXPECT_NE(std::string(report.encoderError.getText()).find(c.encoder), std::string::npos) << report.encoderError.getText();
        // The encoder's text is filled only when the encoder itself failed. A file that could not
        // be opened leaves it empty and gives its reason in failure.
        EXPECT_EQ(report.encoderError.isEmpty(), *c.encoder == 0);
        // Only this call turns the kept texts into log lines and the request to quit.
        report.report();
        EXPECT_TRUE(log.contains(c.failure)) << log.joined();
        if (*c.encoder) EXPECT_TRUE(log.contains(c.encoder)) << log.joined();
        EXPECT_TRUE(log.quit());
    }
}

TEST(loadImageWithAlpha, ScalesBothPicturesToACommonSize)
{
    JpegFolder folder;
    Image colour, white, ramp;
    fill(colour, 256, 256, [](int x, int y) { return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y); });
    colour.saveJPG(String(folder.picture("colour").c_str()), 95);
    fill(white, 128, 128, [](int, int) { return 0xFFFFFFFFu; });
    white.saveJPG(String(folder.picture("white").c_str()), 95);
    // Doubles x so that the 128 columns run from 0 to 254, nearly the whole range of alpha.
    fill(ramp, 128, 128, [](int x, int) { return 0xFF000000u | uint32_t(x * 2) * 0x010101u; });
    ramp.saveJPG(String(folder.picture("ramp").c_str()), 95);
    CaptureLog log;

    Ref<Image> withWhite = loadImageWithAlpha("colour", "white", -1, -1);
    // The smaller alpha picture is scaled up to the colour picture's 256 by 256, not the other way
    // round.
    ASSERT_EQ(withWhite->width, 256);
    ASSERT_EQ(withWhite->height, 256);
    for (int i = 0; i < 256 * 256; i += 97) ASSERT_EQ(withWhite->pixels[i] >> 24, 255u) << i;

    Ref<Image> withRamp = loadImageWithAlpha(String("colour"), String("ramp"), -1, -1);
    // Column 2 of the result falls on column 1 of the ramp, with a value near 2, and column 250 on
    // column 125, near 250. The bounds are wide because JPEG is lossy and the scaling blends.
    uint32_t left = withRamp->pixels[100 * 256 + 2] >> 24, right = withRamp->pixels[100 * 256 + 250] >> 24;
    EXPECT_LT(left, 20u);
    EXPECT_GT(right, 230u);
    EXPECT_NEAR(int(red(withRamp->pixels[100 * 256 + 128])), 128, 8);

    // Without an alpha name the picture stays opaque, and the size asked for replaces the
    // picture's own.
    Ref<Image> small = loadImageWithAlpha("colour", nullptr, 32, 16);
    EXPECT_EQ(small->width, 32);
    EXPECT_EQ(small->height, 16);
    EXPECT_EQ(small->pixels[0] >> 24, 255u);
    EXPECT_FALSE(log.quit());
}

TEST(loadImageWithAlpha, AMissingPictureGivesAnOpaquePictureOfTheAskedSize)
{
    JpegFolder folder;
    // Without a picture there is no size for -1 to take, so the result is 1 by 1; a size that was
    // asked for is kept. Callers get a black picture instead of an empty reference, but the
    // missing file still asks the program to quit.
    for (auto [w, h, ew, eh] : {std::tuple{-1, -1, 1, 1}, {64, 32, 64, 32}}) {
        CaptureLog log;
        Ref<Image> image = loadImageWithAlpha("missing", "missingalpha", w, h);
        ASSERT_FALSE(image.isEmpty());
        ASSERT_EQ(image->width, ew);
        ASSERT_EQ(image->height, eh);
        for (int i = 0; i < ew * eh; ++i) ASSERT_EQ(image->pixels[i], 0xFF000000u);
        EXPECT_TRUE(log.contains("Image::loadJPG - file not found:missing"));
        EXPECT_TRUE(log.quit());
    }
}

} // namespace
