/*
 * Checks the texture classes through what they leave behind: level images, bytes on device
 * surfaces, stage states and transforms. The fixture starts a renderer and opens a scene, and each
 * test creates its textures through that renderer. Images are edited in memory and reach the
 * device with finalize() or a build call. Binding a texture writes the states of its stage, and
 * binding another one or changing a setting of the texture takes them back. The renderer's states
 * and the global boundTextures show both sides of this.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/mathHelpers.h"
#include "io/Image.h"
#include "render/BumpMapTexture.h"
#include "render/CubeTexture.h"
#include "render/NormalMapTexture.h"
#include "render/RenderTarget.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"
#include "renderTestSupport.h"
#include "support/captureLog.h"

namespace {

void fill(Image& image, uint32_t argb)
{
    for (int i = 0; i < image.width * image.height; i++) image.pixels[i] = argb;
}

// Works for formats of four bytes per pixel only. Rows are found by the pitch, which may exceed
// the width in bytes. The coordinates are not checked.
uint32_t surfaceWord(const std::shared_ptr<GfxSurface>& s, uint32_t x, uint32_t y)
{
    uint32_t w;
    std::memcpy(&w, s->bytes().data() + y * s->pitch() + x * 4, 4);
    return w;
}

// These return the raw byte from 0 to 255. Bump offsets are signed, so their tests cast the result
// to int8_t first.
int red(uint32_t p) { return int((p >> 16) & 0xFF); }
int green(uint32_t p) { return int((p >> 8) & 0xFF); }
int blue(uint32_t p) { return int(p & 0xFF); }
int alpha(uint32_t p) { return int(p >> 24); }

void expectMatrixNear(const Matrix& a, const Matrix& b)
{
    // The tolerance absorbs rounding from the sine and cosine in the rotations.
    for (int i = 0; i < 16; i++) EXPECT_NEAR(a.data()[i], b.data()[i], 1e-5f) << "element " << i;
}

struct Textures : ::testing::Test {
    void SetUp() override
    {
        // A fatal failure in SetUp() makes the test framework skip the test body, so no test runs
        // with r still null.
        ASSERT_TRUE(h.start());
        r = h.renderer.get();
        r->beginScene();
    }
    RenderHarness h;
    // Borrowed from h, which owns the renderer.
    Renderer* r = nullptr;
};

} // namespace

TEST_F(Textures, LevelChains)
{
    struct Case {
        int w, h;
        bool mipmap;
        std::vector<std::pair<int, int>> levels;
    };
    // Both sides are halved until both are 1, and a side that has reached 1 stays there. So 8 by 2
    // gives four levels, the third being 2 by 1, and 256 by 256 gives nine.
    const Case cases[] = {
        {256, 256, true, {{256, 256}, {128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
        {256, 256, false, {{256, 256}}},
        {8, 2, true, {{8, 2}, {4, 1}, {2, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        Ref<Texture> t = r->createTexture();
        t->create(c.w, c.h, c.mipmap, defaultTextureFormat);
        ASSERT_EQ(t->getLevelCount(), int(c.levels.size()));
        for (size_t i = 0; i < c.levels.size(); i++) {
            Ref<Image> level = t->getImage(int(i));
            ASSERT_TRUE(level);
            EXPECT_EQ(level->width, c.levels[i].first);
            EXPECT_EQ(level->height, c.levels[i].second);
            EXPECT_EQ(level->pixels[0], 0u);  // cleared
        }
        // An index past the last level, far outside or negative gives an empty Ref, so callers
        // have to test for it.
        EXPECT_TRUE(t->getImage(int(c.levels.size())).isEmpty());
        EXPECT_TRUE(t->getImage(16).isEmpty());
        EXPECT_TRUE(t->getImage(-1).isEmpty());
    }

    // A second create releases the first device texture and replaces the levels.
    Ref<Texture> t = r->createTexture();
    t->create(64, 64, true, defaultTextureFormat);
    // Keeps the old texture alive, so the new one cannot take its address and the inequality below
    // means something.
    auto first = t->getGfxTexture();
    t->create(16, 8, false, defaultTextureFormat);
    EXPECT_NE(t->getGfxTexture(), first);
    EXPECT_EQ(t->getLevelCount(), 1);
    EXPECT_EQ(t->getImage(0)->width, 16);
    EXPECT_TRUE(t->getImage(1).isEmpty());
}

TEST_F(Textures, MipLevelsAreHalvedAndUploaded)
{
    CaptureLog log;
    Ref<Texture> t = r->createTexture();
    t->create(8, 2, true, defaultTextureFormat);
    Ref<Image> top = t->getImage(0);
    // The left half is red and the right half blue, the same in both rows. Each level below then
    // has a known colour until the last one mixes the two.
    for (int x = 0; x < 8; x++) {
        top->pixels[x] = x < 4 ? 0xFFFF0000u : 0xFF0000FFu;
        top->pixels[8 + x] = top->pixels[x];
    }
    t->generateMipLevelsFromTop();
    // Averaging drops the lowest bit of a channel: 0xFF becomes 0xFE. An even value such as 0xFE
    // then stays the same in the next level.
    EXPECT_EQ(t->getImage(1)->pixels[0], 0xFEFE0000u);
    // Once the height is one pixel the width still halves with content.
    EXPECT_EQ(t->getImage(2)->pixels[1], 0xFE0000FEu);
    EXPECT_NE(t->getImage(3)->pixels[0], 0u);

    // Generating levels changes only the images in memory; the device surfaces are filled here.
    t->finalize();
    auto level1 = t->getGfxTexture()->surfaceLevel(1);
    EXPECT_EQ(surfaceWord(level1, 0, 0), 0xFEFE0000u);
    EXPECT_FALSE(log.quit());

    // One level: nothing to generate.
    Ref<Texture> single = r->createTexture();
    single->create(4, 4, false, defaultTextureFormat);
    fill(*single->getImage(0), 0xFF112233);
    single->generateMipLevelsFromTop();
    EXPECT_EQ(single->getImage(0)->pixels[5], 0xFF112233u);

    // A level Image of another size is refused instead of written past the surface.
    Ref<Image> level = single->getImage(0);
    // Resizes the shared image in place while the device surface stays 4 by 4.
    level->create(8, 8);
    single->finalize();
    EXPECT_TRUE(log.contains("Texture::finalize - some problem with sizes"));

    // Emptied so that the next message cannot be confused with an earlier one.
    log.clear();
    Ref<Texture> never = r->createTexture();
    never->generateMipLevelsFromTop();
    EXPECT_TRUE(log.contains("Texture::generateMipLevelsFromTop - texture not initialized"));
}

TEST_F(Textures, CubeFaces)
{
    CaptureLog log;
    for (bool mipmap : {false, true}) {
        Ref<CubeTexture> cube = r->createCubeTexture();
        cube->create(16, mipmap, defaultTextureFormat);
        // For a cube this counts the faces, one image each, not the mip levels. Those exist in the
        // device texture: an edge of 16 gives 16, 8, 4, 2 and 1, so five.
        EXPECT_EQ(cube->getLevelCount(), 6);
        EXPECT_EQ(cube->getGfxTexture()->levelCount(), mipmap ? 5u : 1u);
        EXPECT_TRUE(cube->getImage(6).isEmpty());
    }
    EXPECT_FALSE(log.quit());

    Ref<CubeTexture> cube = r->createCubeTexture();
    cube->create(4, true, defaultTextureFormat);
    // The blue byte carries the face number plus one, so faces that were swapped during the upload
    // show up.
    for (int i = 0; i < 6; i++) fill(*cube->getImage(i), 0xFF000000u | uint32_t(i + 1));
    // A face of another size would be written past its surface: refused, the others go up.
    cube->getImage(5)->create(8, 8);
    cube->finalize();
    EXPECT_EQ(log.count("CubeTexture::finalize - some problem with sizes"), 1);
    // The order of the images: for each axis the negative side comes before the positive one. Code
    // that fills a cube by index depends on it.
    const CubeFace faces[6] = {CubeFace::NegativeX, CubeFace::PositiveX, CubeFace::NegativeY,
                               CubeFace::PositiveY, CubeFace::NegativeZ, CubeFace::PositiveZ};
    for (int i = 0; i < 5; i++) {
        auto top = cube->getGfxTexture()->cubeMapSurface(faces[i], 0);
        // With an edge of 4, level 2 is the single last pixel. Only the top images were filled, so
        // a value here shows that finalize() makes the smaller levels itself.
        auto smallest = cube->getGfxTexture()->cubeMapSurface(faces[i], 2);
        EXPECT_EQ(surfaceWord(top, 3, 3) & 0xFF, uint32_t(i + 1));
        EXPECT_NE(surfaceWord(smallest, 0, 0), 0u);
    }
    // The refused face keeps its cleared surface.
    EXPECT_EQ(surfaceWord(cube->getGfxTexture()->cubeMapSurface(CubeFace::PositiveZ, 0), 0, 0), 0u);

    log.clear();
    Ref<CubeTexture> odd = r->createCubeTexture();
    odd->create(200, false, defaultTextureFormat);
    EXPECT_TRUE(log.contains("CubeTexture::create - size must be power of two"));
    // The wrong size is reported, but the images are still made with it.
    EXPECT_EQ(odd->getImage(0)->width, 200);
}

TEST_F(Textures, SphereAndCubeMapStages)
{
    Ref<SphereMapTexture> sphere = r->createSphereMapTexture();
    sphere->create(8, 8, true, defaultTextureFormat);
    Ref<CubeTexture> cube = r->createCubeTexture();
    cube->create(8, false, defaultTextureFormat);
    Matrix camera;
    camera.setRotationY(0.5f);
    camera.setTranslation(3, 4, 5);
    r->setViewTransform(camera);
    Matrix rotation = camera;
    // The maps depend on directions only, so the position of the camera must not appear in the
    // expected matrix.
    rotation.setTranslation(0, 0, 0);

    r->setTexture(1, sphere.get());
    EXPECT_EQ(r->getTextureState(1, TSS::textureTransformFlags), TextureTransformFlags::count2);
    EXPECT_EQ(r->getTextureState(1, TSS::texCoordIndex), TexCoordGen::cameraSpaceNormal);
    expectMatrixNear(h.device()->transform(textureTransform(1)), sphereMapBias());
    // Stage states wait in the renderer until this flush, while the transform checked above was
    // already on the device.
    r->flushTextureStates();
    // The device value joins the kind of generated coordinates with the coordinate set, here 1 for
    // stage 1.
    EXPECT_EQ(h.device()->textureStageState(1, StageState::TexCoordIndex), TexCoordIndex::CameraSpaceNormal + 1);

    r->setTexture(2, cube.get());
    EXPECT_EQ(r->getTextureState(2, TSS::texCoordIndex), TexCoordGen::cameraSpaceReflectionVector);
    EXPECT_EQ(r->getTextureState(2, TSS::textureTransformFlags), TextureTransformFlags::count3);
    expectMatrixNear(h.device()->transform(textureTransform(2)), Matrix());

    // Camera-relative maps follow the camera at every bind, also of the bound texture.
    sphere->setCameraRelative(true);
    cube->setCameraRelative(true);
    // Changing the flag unbound the texture and undid its coordinate generation. The new matrix
    // appears only once it is bound again.
    EXPECT_EQ(r->getTextureState(1, TSS::texCoordIndex), TexCoordGen::none);
    EXPECT_EQ(boundTextures[1], nullptr);
    r->setTexture(1, sphere.get());
    r->setTexture(2, cube.get());
    expectMatrixNear(h.device()->transform(textureTransform(1)), rotation * sphereMapBias());
    expectMatrixNear(h.device()->transform(textureTransform(2)), rotation);
    camera.setRotationY(1.0f);
    r->setViewTransform(camera);
    rotation = camera;
    // The same cube is already on this stage. If setTexture() skipped a texture that is already
    // bound, the matrix would keep the old rotation.
    r->setTexture(2, cube.get());
    expectMatrixNear(h.device()->transform(textureTransform(2)), rotation);

    // Another texture on the stage puts the coordinates back.
    r->setTexture(1, nullptr);
    EXPECT_EQ(r->getTextureState(1, TSS::texCoordIndex), TexCoordGen::none);
    EXPECT_EQ(r->getTextureState(1, TSS::textureTransformFlags), TextureTransformFlags::disable);
    expectMatrixNear(h.device()->transform(textureTransform(1)), Matrix());

    // A flag change unbinds the texture from every stage it is on.
    r->setTexture(0, sphere.get());
    // Two stages that are not neighbours, so a search that ends at the first match would leave
    // stage 3 bound.
    r->setTexture(3, sphere.get());
    sphere->setCameraRelative(false);
    EXPECT_EQ(boundTextures[0], nullptr);
    EXPECT_EQ(boundTextures[3], nullptr);
    EXPECT_EQ(r->getTextureState(0, TSS::texCoordIndex), TexCoordGen::none);
    EXPECT_EQ(r->getTextureState(3, TSS::textureTransformFlags), TextureTransformFlags::disable);
}

TEST_F(Textures, RenderTargetPicturesReadBackTopRowFirst)
{
    // Blue everywhere, red in the top half.
    r->clear(1, Color(0, 0, 1, 1), 0, 1.0f);
    // The clear is limited to the viewport, here the upper 240 of 480 rows.
    r->setViewport(Viewport(0, 0, 640, 240, 0, 1));
    r->clear(1, Color(1, 0, 0, 1), 0, 1.0f);
    r->setViewport(Viewport(0, 0, 640, 480, 0, 1));

    // The picture has to be readable both while it is being drawn and after it has been shown.
    for (bool afterPresent : {false, true}) {
        if (afterPresent) r->present();
        Ref<RenderTarget> screen = r->getTarget();
        EXPECT_EQ(screen->getLevelCount(), 1);
        Ref<Image> picture = screen->getImage(0);
        ASSERT_EQ(picture->width, 640);
        ASSERT_EQ(picture->height, 480);
        // The mask drops alpha, which is not part of what is checked here.
        EXPECT_EQ(picture->pixels[0] & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(picture->pixels[479 * 640 + 5] & 0xFFFFFF, 0x0000FFu);
        // A target has one picture and returns it for level 5 as well, where a Texture would give
        // an empty Ref.
        Ref<Image> again = screen->getImage(5);
        EXPECT_EQ(std::memcmp(again->pixels, picture->pixels, 640 * 480 * 4), 0);
    }

    // The picture copied into a texture that can be put on a stage.
    Ref<RenderTarget> screen = r->getTarget();
    // Remembers the place in the call record, so only the copies made from here on are counted.
    size_t mark = h.device()->mark();
    screen->buildTextureFromTarget();
    // The size of the texture is taken over from the target; the test does not set one.
    EXPECT_EQ(screen->getRequestedWidth(), 640);
    EXPECT_EQ(screen->getRequestedHeight(), 480);
    ASSERT_TRUE(screen->getD3DTexture());
    EXPECT_EQ(screen->getD3DTexture()->width(), 640u);
    auto copies = callsSince(h.device(), mark, "copyRects");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].result, GfxResult::Ok);
    r->setTexture(0, screen.get());
    EXPECT_EQ(h.device()->texture(0), screen->getD3DTexture());
}

TEST(TextureTargets, SixteenBitPicturesConvert)
{
    RenderHarness h;
    // The desktop format has to be set before start(), which makes the device from it.
    h.config.desktop.format = Format::R5G6B5;
    ASSERT_TRUE(h.start());
    h.renderer->beginScene();
    h.renderer->clear(1, Color(1, 1, 1, 1), 0, 1.0f);
    Ref<RenderTarget> screen = h.renderer->getTarget();
    EXPECT_EQ(screen->getFormat().bits, 16);
    Ref<Image> picture = screen->getImage(0);
    // White does not come back as full white from 16 bits: 31 shifted by three is 0xF8 and 63
    // shifted by two is 0xFC. The format has no alpha, so that byte is 0.
    EXPECT_EQ(picture->pixels[100], 0x00F8FCF8u);
}

TEST_F(Textures, NormalMaps)
{
    Ref<NormalMapTexture> flat = r->createNormalMapTexture();
    flat->create(4, 4, false, false, defaultTextureFormat);
    fill(*flat->getImage(0), 0xFF808080);
    flat->buildNormalMap();
    // Equal heights give a normal straight along z. A component of 0 is stored as 0x7F and 1 as
    // 0xFF.
    for (int i = 0; i < 16; i++) EXPECT_EQ(flat->getImage(0)->pixels[i], 0xFF7F7FFFu);
    EXPECT_EQ(surfaceWord(flat->getGfxTexture()->surfaceLevel(0), 2, 2), 0xFF7F7FFFu);

    // A bright column: the columns beside it tilt towards and away from it, and the first and
    // last columns see each other as neighbours.
    Ref<NormalMapTexture> column = r->createNormalMapTexture();
    column->create(8, 4, false, false, defaultTextureFormat);
    // The build overwrites these heights with normals in the same image, so the Ref shows the
    // result afterwards.
    Ref<Image> heights = column->getImage(0);
    fill(*heights, 0xFF000000);
    for (int y = 0; y < 4; y++) heights->pixels[y * 8 + 0] = 0xFFFFFFFF;
    column->buildNormalMap();
    // Pixel 1 lies right of the bright column, and pixel 7 lies left of it across the wrapped
    // edge. Pixel 4 has no bright neighbour, so it stays at 127, as does green, because the
    // heights do not change along y.
    uint32_t right = heights->pixels[1], left = heights->pixels[7], far = heights->pixels[4];
    EXPECT_LT(red(right), 127);
    EXPECT_GT(red(left), 127);
    EXPECT_EQ(red(far), 127);
    EXPECT_EQ(green(right), 127);

    // The light goes to the texture factor, normalised, with alpha 0.
    column->setLightDirection(Vector3(0, 0, 5));
    EXPECT_FLOAT_EQ(column->getLightDirection().z, 1);
    // Set before the bind so that there is a known operation to come back when the map is unbound.
    r->setTextureState(0, TSS::colorOp, TextureOp::add);
    r->setTexture(0, column.get());
    EXPECT_EQ(uint32_t(r->getRenderState(RS::textureFactor)), 0x007F7FFFu);
    EXPECT_EQ(r->getTextureState(0, TSS::colorOp), TextureOp::dotProduct3);
    EXPECT_EQ(r->getTextureState(0, TSS::colorArg1), TextureArg::texture);
    EXPECT_EQ(r->getTextureState(0, TSS::colorArg2), TextureArg::tFactor);
    // A new light unbinds it: the saved operation comes back, the next bind sends the light.
    column->setLightDirection(Vector3(1, 0, 0));
    EXPECT_EQ(boundTextures[0], nullptr);
    EXPECT_EQ(r->getTextureState(0, TSS::colorOp), TextureOp::add);
    r->setTexture(0, column.get());
    // The light (1, 0, 0) is packed like a normal: 1 becomes 0xFF and each 0 becomes 0x7F.
    EXPECT_EQ(uint32_t(r->getRenderState(RS::textureFactor)), 0x00FF7F7Fu);

    // Sphere-mapped maps bend their edges and map their coordinates.
    Ref<NormalMapTexture> bent = r->createNormalMapTexture();
    bent->create(8, 8, true, false, defaultTextureFormat);
    fill(*bent->getImage(0), 0xFF808080);
    bent->buildNormalMap();
    // Equal heights alone would give the same normal at both ends of the row, so the difference
    // comes from the bending.
    EXPECT_NE(bent->getImage(0)->pixels[0], bent->getImage(0)->pixels[7]);
    r->setTexture(1, bent.get());
    EXPECT_EQ(r->getTextureState(1, TSS::texCoordIndex), TexCoordGen::cameraSpaceNormal);
    expectMatrixNear(h.device()->transform(textureTransform(1)), sphereMapBias());

    // Levels that were never made are skipped.
    Ref<NormalMapTexture> empty = r->createNormalMapTexture();
    // There is nothing to compare here: the test passes if the call returns without a create()
    // before it.
    empty->buildNormalMap();
}

TEST(TextureMaps, FallBacksWithoutTheTextureOperations)
{
    RenderHarness h;
    // The capabilities are changed before start(), so the renderer sees a device without these
    // operations from the beginning.
    h.config.caps.textureOpDotProduct3 = false;
    h.config.caps.textureOpBumpEnvMap = false;
    ASSERT_TRUE(h.start());
    Renderer* r = h.renderer.get();
    r->beginScene();

    Ref<NormalMapTexture> normal = r->createNormalMapTexture();
    normal->create(4, 4, false, false, defaultTextureFormat);
    fill(*normal->getImage(0), 0xFF808080);
    normal->buildNormalMap();
    // Without the dot product the build writes a grey picture in place of normals, and a height of
    // 0x80 comes out as 0x7E.
    EXPECT_EQ(normal->getImage(0)->pixels[3], 0xFF7E7E7Eu);
    r->setTexture(0, normal.get());
    EXPECT_EQ(r->getTextureState(0, TSS::colorOp), TextureOp::selectArg1);

    Ref<BumpMapTexture> bump = r->createBumpMapTexture();
    bump->create(4, 4, false);
    EXPECT_FALSE(bump->isBumpSupported());
    // The fallback also changes the format: a plain colour texture takes the place of a signed
    // bump format.
    EXPECT_EQ(bump->getGfxTexture()->format(), Format::X8R8G8B8);
    fill(*bump->getImage(0), 0xFF808080);
    bump->buildBumpMap();
    EXPECT_EQ(bump->getImage(0)->pixels[0], 0xFF7F7F7Fu);
    r->setTexture(1, bump.get());
    // The grey picture is multiplied with the result of the stage before, so it shades the surface
    // and does not shift a lookup.
    EXPECT_EQ(r->getTextureState(1, TSS::colorOp), TextureOp::modulate);
    EXPECT_EQ(r->getTextureState(1, TSS::colorArg1), TextureArg::texture);
    EXPECT_EQ(r->getTextureState(1, TSS::colorArg2), TextureArg::current);
}

TEST_F(Textures, BumpMaps)
{
    Ref<BumpMapTexture> flat = r->createBumpMapTexture();
    flat->create(4, 4, false);
    EXPECT_TRUE(flat->isBumpSupported());
    EXPECT_EQ(flat->getGfxTexture()->format(), Format::V16U16);
    fill(*flat->getImage(0), 0xFF808080);
    flat->buildBumpMap();
    // Blue and green hold du and dv, both 0 on a flat surface. Red is 0x80 here and also on the
    // groove below, where the height is 0, so it does not carry the height.
    EXPECT_EQ(flat->getImage(0)->pixels[5], 0x00800000u);

    // A narrow dark groove: on the groove du comes from the left neighbour alone.
    Ref<BumpMapTexture> groove = r->createBumpMapTexture();
    groove->create(8, 4, false);
    Ref<Image> heights = groove->getImage(0);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 8; x++) heights->pixels[y * 8 + x] = x == 3 ? 0xFF000000u : 0xFFFFFFFFu;
    // Make the left neighbour brighter than the right one, so the two rules differ.
    for (int y = 0; y < 4; y++) heights->pixels[y * 8 + 4] = 0xFF808080;
    groove->buildBumpMap();
    uint32_t onGroove = heights->pixels[3];
    // du = h(left) - h(here) = 1 > 0, not h(right) - h(left) < 0.
    EXPECT_GT(int8_t(blue(onGroove)), 0);
    EXPECT_EQ(green(onGroove), 0);
    EXPECT_EQ(red(onGroove), 128);
    EXPECT_EQ(alpha(onGroove), 0);

    // Binding sends the matrix and the bump operation; a new element unbinds it.
    r->setTexture(0, groove.get());
    EXPECT_EQ(r->getTextureState(0, TSS::colorOp), TextureOp::bumpEnvMap);
    // States are stored as integers, so a float is compared by its bits. The first matrix element
    // is 1 unless it has been set.
    EXPECT_EQ(r->getTextureState(0, TSS::bumpEnvMat00), floatBits(1.0f));
    groove->setBumpMatrixElement(1, 0.5f);
    EXPECT_EQ(boundTextures[0], nullptr);
    // The changed element is sent by this bind, and the flush after it carries it to the device.
    // Element 1 arrives as BumpEnvMat01.
    r->setTexture(0, groove.get());
    r->flushTextureStates();
    EXPECT_EQ(h.device()->textureStageState(0, StageState::BumpEnvMat01), uint32_t(floatBits(0.5f)));

    // The environment goes on the next stage, modulated.
    Ref<Texture> environment = r->createTexture();
    environment->create(4, 4, false, defaultTextureFormat);
    // One call fills two stages, the given one and the next, so the number passed must leave room
    // for a second stage.
    BumpMapTexture::setStages(r, 2, groove.get(), environment.get());
    EXPECT_EQ(boundTextures[2], groove.get());
    EXPECT_EQ(boundTextures[3], environment.get());
    EXPECT_EQ(r->getTextureState(3, TSS::colorOp), TextureOp::modulate);
    EXPECT_EQ(r->getTextureState(3, TSS::colorArg1), TextureArg::texture);
    EXPECT_EQ(r->getTextureState(3, TSS::colorArg2), TextureArg::current);
}
