/*
 * Writes JPEG pictures to a temporary folder, fetches them by name through an RM_Texture cache and
 * checks pixels, sizes, mip levels and cache entries. The folder reaches the cache through the
 * global demoConfig, which is therefore cleared before and after use. A cache needs its Renderer
 * before the first fetch, and its textures are dropped before that Renderer goes. Captured log
 * text shows whether a fetch went to the file or was answered from the cache.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/wFile.h"
#include "host/process/hostClock.h"
#include "io/IniFile.h"
#include "io/Image.h"
#include "render/CubeTexture.h"
#include "render/RM_Texture.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"
#include "renderTestSupport.h"
#include "support/captureLog.h"

namespace {

// A textures folder of JPEG pictures the test writes, a cache with its own Renderer, and a
// count of the pauses taken.
struct TextureCache : ::testing::Test {
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/showtexturesXXXXXX";
        folder = mkdtemp(pattern);
        // These are globals, so a value left by an earlier test would otherwise still apply here.
        containerInUse = false;
        recordOpenedFiles = false;
        demoConfig.clear();
        demoConfig.setString("texturePath", String((folder.string() + "/").c_str()));
        // Only pauses of 5 ms are counted. The hook holds a pointer to this fixture, so TearDown
        // has to remove it before the fixture is destroyed.
        setSleepHook([this](int ms) {
            if (ms == 5) pauses++;
        });
        ASSERT_TRUE(h.start());
        cache.setRenderer(h.renderer.get());
    }
    void TearDown() override
    {
        // Textures go first, then the Renderer they were made with.
        cache.clear();
        h.renderer.reset();
        setSleepHook(nullptr);
        demoConfig.clear();
        std::filesystem::remove_all(folder);
    }

    // Writes a picture of one colour under the bare name, without adding an extension. JPEG is
    // lossy even at quality 100, so tests compare the result with a tolerance.
    void picture(const std::string& name, int w, int hgt, uint32_t argb)
    {
        Image image;
        image.create(w, hgt);
        for (int i = 0; i < w * hgt; i++) image.pixels[i] = argb;
        image.saveJPG(String((folder / name).string().c_str()), 100);
    }

    // Compares the four channels one by one, alpha included. The bytes are turned into int first
    // so that a negative difference does not wrap around.
    static bool nearColour(uint32_t a, uint32_t b, int tolerance = 6)
    {
        for (int shift = 0; shift < 32; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
        return true;
    }

    std::filesystem::path folder;
    RenderHarness h;
    RM_Texture cache;
    int pauses = 0;
};

} // namespace

TEST_F(TextureCache, NamesAreLowerCasedAndCachedPerKind)
{
    picture("wall", 16, 16, 0xFF2040C0);
    Ref<Texture> a = cache.getTexture("WALL");
    int afterMiss = pauses;
    Ref<Texture> b = cache.getTexture("wall");
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(cache.getEntryCount(), 1);
    EXPECT_EQ(cache.getEntry(0).name, "wall");
    EXPECT_EQ(pauses, afterMiss);  // no pause after a hit
    EXPECT_TRUE(nearColour(a->getImage(0)->pixels[5], 0xFF2040C0));

    // The kinds are kept apart.
    Ref<SphereMapTexture> sphere = cache.getSphereMapTexture("Wall");
    EXPECT_NE(static_cast<Texture*>(sphere.get()), a.get());
    EXPECT_EQ(cache.getEntryCount(), 2);
    EXPECT_EQ(cache.getEntry(1).kind, TextureEntry::sphereMapKind);
}

TEST_F(TextureCache, ColourAndAlphaPictures)
{
    picture("leaf", 32, 32, 0xFF00C000);
    // The mask is smaller than the colour picture, so joining them has to cope with different
    // sizes.
    picture("leafmask", 16, 16, 0xFF000000);
    Ref<Texture> joined = cache.getTexture("Leaf+LeafMask");
    EXPECT_EQ(cache.getEntry(0).name, "leaf+leafmask");
    uint32_t p = joined->getImage(0)->pixels[0];
    // Black in the mask becomes alpha near 0, with room for JPEG loss. The colour check then
    // forces alpha to 0xFF on its side to leave it out.
    EXPECT_LT(int(p >> 24), 8);
    EXPECT_TRUE(nearColour(p | 0xFF000000u, 0xFF00C000));
    Ref<Texture> plain = cache.getTexture("leaf");
    EXPECT_NE(plain.get(), joined.get());
    // The colour picture fetched alone is its own entry and stays opaque.
    EXPECT_EQ(plain->getImage(0)->pixels[0] >> 24, 0xFFu);
}

TEST_F(TextureCache, SizesAndMipLevels)
{
    struct Case {
        const char* name;
        int w, hgt;
        int textureW, textureH;
        bool mipmap;
    };
    // Sides go up to the next power of two: 300 to 512, although 256 is nearer, 200 to 256, 5 to 8
    // and 3 to 4. The first two cases differ only in name, and only the second gets mip levels.
    const Case cases[] = {
        {"wide", 300, 200, 512, 256, false},
        {"widemipmap", 300, 200, 512, 256, true},
        {"square", 256, 256, 256, 256, true},
        {"small", 5, 3, 8, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picture(c.name, c.w, c.hgt, 0xFF808080);
        Ref<Texture> t = cache.getTexture(c.name);
        EXPECT_EQ(t->getImage(0)->width, c.textureW);
        EXPECT_EQ(t->getImage(0)->height, c.textureH);
        EXPECT_EQ(t->getLevelCount() > 1, c.mipmap);
        EXPECT_EQ(t->getTextureFormat().getFormat(), defaultTextureFormat.getFormat());
    }

    // A sphere map keeps the picture's own size, with mip levels.
    Ref<SphereMapTexture> sphere = cache.getSphereMapTexture("wide");
    EXPECT_EQ(sphere->getImage(0)->width, 300);
    EXPECT_EQ(sphere->getImage(0)->height, 200);
    EXPECT_GT(sphere->getLevelCount(), 1);
}

// Does without the fixture because the device limits must be set before the harness starts, and
// the fixture's SetUp has already started its own.
TEST(TextureCacheLimits, LargePicturesAreScaledToTheDeviceLimit)
{
    char pattern[] = "/tmp/showtexturesXXXXXX";
    std::filesystem::path folder = mkdtemp(pattern);
    containerInUse = false;
    demoConfig.clear();
    demoConfig.setString("texturePath", String((folder.string() + "/").c_str()));
    Image image;
    image.create(1024, 1024);
    // i % 1024 is the column: the left half is red, the right half blue.
    for (int i = 0; i < 1024 * 1024; i++) image.pixels[i] = (i % 1024) < 512 ? 0xFFFF0000u : 0xFF0000FFu;
    image.saveJPG(String((folder / "big").string().c_str()), 90);
    {
        RenderHarness h;
        h.config.caps.maxTextureWidth = 256;
        h.config.caps.maxTextureHeight = 256;
        ASSERT_TRUE(h.start());
        RM_Texture cache;
        cache.setRenderer(h.renderer.get());
        Ref<Texture> t = cache.getTexture("big");
        EXPECT_EQ(t->getImage(0)->width, 256);
        // From 256 down to 1 by halving is nine levels.
        EXPECT_EQ(t->getLevelCount(), 9);
        // Columns 10 and 250 fall in different halves only if the whole picture was scaled; a crop
        // to its left 256 columns would be red at both.
        uint32_t left = t->getImage(0)->pixels[10], right = t->getImage(0)->pixels[250];
        EXPECT_GT(int((left >> 16) & 0xFF), 200);
        EXPECT_GT(int(right & 0xFF), 200);
        cache.clear();
    }
    demoConfig.clear();
    std::filesystem::remove_all(folder);
}

TEST_F(TextureCache, CubeMapsFromSixFaces)
{
    const char* suffixes[] = {"_LF", "_RT", "_TP", "_BM", "_FR", "_BA"};
    // Each face gets its own blue, 40 to 240 in the order of the suffixes, so "_TP" has 120 and
    // "_BM" 160.
    for (int i = 0; i < 6; i++) picture(std::string("sky") + suffixes[i], 512, 512, 0xFF000000u | uint32_t(40 * (i + 1)));
    CaptureLog log;
    Ref<CubeTexture> sky = cache.getCubeTexture("Sky");
    // Faces of 512 come out at 256, and without the size warning.
    EXPECT_EQ(sky->getEdge(), 256);
    EXPECT_EQ(cache.getEntry(0).name, "sky");
    EXPECT_EQ(cache.getEntry(0).kind, TextureEntry::cubeKind);
    // "_TP" is the negative Y face, "_BM" the positive one.
    EXPECT_NEAR(int(sky->getImage(2)->pixels[0] & 0xFF), 120, 6);
    EXPECT_NEAR(int(sky->getImage(3)->pixels[0] & 0xFF), 160, 6);
    EXPECT_FALSE(log.contains("cubeTextureSize"));

    // One smaller face: warned at it and at the face after, the cube takes the last size.
    for (int i = 0; i < 6; i++) picture(std::string("box") + suffixes[i], i == 3 ? 64 : 128, i == 3 ? 64 : 128, 0xFF404040);
    Ref<CubeTexture> box = cache.getCubeTexture("box");
    // The sizes run 128, 128, 128, 64, 128, 128. Each is held against the one before, so the
    // fourth and the fifth are reported.
    EXPECT_EQ(log.count("RM_Texture::loadCubeTextureIntern - cubeTextureSize must be both powers of two best is 256:box"), 2);
    EXPECT_EQ(box->getEdge(), 128);
    EXPECT_FALSE(log.quit());

    // The same name as a plain texture loads its own picture.
    picture("sky", 8, 8, 0xFFFFFFFF);
    Ref<Texture> flat = cache.getTexture("sky");
    EXPECT_EQ(flat->getImage(0)->width, 8);
    // The cube "sky", the cube "box" and the plain "sky".
    EXPECT_EQ(cache.getEntryCount(), 3);
}

TEST_F(TextureCache, MissingPicturesGiveAPlaceholderOnce)
{
    CaptureLog log;
    Ref<Texture> missing = cache.getTexture("nothere");
    EXPECT_TRUE(log.contains("Image::loadJPG - file not found:"));
    EXPECT_TRUE(log.quit());
    // The placeholder is a real 1 by 1 device texture, so a caller can use it like a loaded one.
    ASSERT_TRUE(missing->getGfxTexture());
    EXPECT_EQ(missing->getImage(0)->width, 1);
    EXPECT_EQ(missing->getImage(0)->height, 1);
    // Emptied so that the check below sees only the second fetch, which must be answered by the
    // cached placeholder.
    log.clear();
    Ref<Texture> again = cache.getTexture("NotHere");
    EXPECT_EQ(again.get(), missing.get());
    EXPECT_FALSE(log.contains("file not found"));

    Ref<CubeTexture> cube = cache.getCubeTexture("nocube");
    EXPECT_EQ(cube->getEdge(), 1);
    Ref<SphereMapTexture> sphere = cache.getSphereMapTexture("nosphere");
    EXPECT_EQ(sphere->getImage(0)->width, 1);

    // A name that would leave the textures folder is not found either.
    log.clear();
    Ref<Texture> outside = cache.getTexture("../wall");
    EXPECT_TRUE(log.contains("Image::loadJPG - file not found:"));

    // Before a Renderer is handed over there is no device to make textures with.
    RM_Texture early;
    log.clear();
    Ref<Texture> none = early.getTexture("wall");
    EXPECT_TRUE(log.contains("RM_Texture - no renderer"));
    ASSERT_TRUE(none);
    // The caller still gets an object, but one without a device texture, and it is not stored as
    // an entry.
    EXPECT_FALSE(none->getGfxTexture());
    EXPECT_EQ(early.getEntryCount(), 0);

    // Dropping the entries releases what nobody else holds.
    Texture* kept = missing.get();
    cache.clear();
    EXPECT_EQ(cache.getEntryCount(), 0);
    EXPECT_EQ(missing.get(), kept);
    // The two references left are missing and again; the cache's own is gone.
    EXPECT_EQ(missing->getReferenceCount(), 2);
}
