/*
 * Draws textures with the renderer, reads the picture back and compares single pixels with the
 * expected colours. The tests write into the images of a texture, upload them with finalize() or a
 * build call, bind the texture and draw a quad. Pixels have to be written before the upload, and a
 * texture has to be bound again after a change to its light or matrix. The tests with render
 * targets also close and reopen the scene around a change of target.
 */
#include "io/Image.h"
#include "render/BumpMapTexture.h"
#include "render/CubeRenderTarget.h"
#include "render/CubeTexture.h"
#include "render/NormalMapTexture.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"
#include "renderGlSupport.h"

namespace {

const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF;

void fill(Image& image, uint32_t argb)
{
    for (int i = 0; i < image.width * image.height; i++) image.pixels[i] = argb;
}

} // namespace

class TextureGlTest : public RendererGlTest {
protected:
    // A full-screen quad showing stage 0 (and what the stages after it make of it).
    void showOnScreen(BaseTexture* texture)
    {
        // In these coordinates -0.5 to 0.5 spans the whole picture, with y pointing up.
        screenSpace();
        renderer->setTexture(0, texture);
        draw(quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, white));
    }

    // A quad facing the camera, lit by nothing, its normal (0, 0, -1): for the coordinate
    // generation of sphere and cube maps.
    Quad facingQuad()
    {
        // Only the vertex buffer of this quad is replaced; the rest of what quad() set up is kept.
        Quad q = quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, white);
        VertexFormat format;
        // Without texture coordinates in the vertices, the lookup can come only from the generated
        // ones.
        format.setTexCoordCount(0);
        q.vb = renderer->createVertexBuffer();
        q.vb->init(4, &format, 0);
        uint8_t* v = q.vb->lock(0, -1, false);
        const float corners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
        for (int i = 0; i < 4; i++) {
            float p[6] = {corners[i][0], corners[i][1], 0, 0, 0, -1};
            // Six floats, position then normal, are copied as one block of 24 bytes to the start
            // of the vertex. The place of the colour is asked from the format. A change to the
            // vertex layout has to keep the first part true.
            std::memcpy(v + i * format.getStride(), p, 24);
            std::memcpy(v + i * format.getStride() + format.getDiffuseOffset(), &white, 4);
        }
        q.vb->unLock();
        return q;
    }
};

TEST_F(TextureGlTest, PictureTexture)
{
    Ref<Texture> t = renderer->createTexture();
    t->create(2, 2, false, defaultTextureFormat);
    // The Ref shares the image of the level, so what is written through it is what finalize()
    // uploads.
    Ref<Image> level = t->getImage(0);
    level->pixels[0] = red;
    level->pixels[1] = green;
    level->pixels[2] = blue;
    level->pixels[3] = white;
    t->finalize();
    // Point filtering keeps each quarter of the 64 by 64 picture in one colour. The samples at 16
    // and 48 lie in the middle of the quarters.
    renderer->setTextureState(0, TSS::magFilter, TextureFilter::point);
    renderer->setTextureState(0, TSS::minFilter, TextureFilter::point);
    showOnScreen(t.get());
    Ref<Image> p = picture();
    EXPECT_TRUE(near(at(p, 16, 16), red));
    EXPECT_TRUE(near(at(p, 48, 16), green));
    EXPECT_TRUE(near(at(p, 16, 48), blue));
    EXPECT_TRUE(near(at(p, 48, 48), white));
}

TEST_F(TextureGlTest, SphereAndCubeMaps)
{
    // A sphere map whose centre is green: the camera-space normal (0, 0, -1) looks it up there.
    Ref<SphereMapTexture> sphere = renderer->createSphereMapTexture();
    sphere->create(4, 4, false, defaultTextureFormat);
    fill(*sphere->getImage(0), red);
    // The middle two by two texels are green, so a lookup at the centre, where the four meet,
    // stays green even when filtered.
    for (int y = 1; y < 3; y++)
        for (int x = 1; x < 3; x++) sphere->getImage(0)->pixels[y * 4 + x] = green;
    sphere->finalize();
    screenSpace();
    renderer->setTexture(0, sphere.get());
    Quad q = facingQuad();
    draw(q);
    EXPECT_TRUE(near(picture()->pixels[32 * 64 + 32], green));

    // A cube map of six colours: looking straight at a facing quad reflects back along -z.
    const uint32_t colours[6] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000, 0xFF00FF00, 0xFF0000FF};
    Ref<CubeTexture> cube = renderer->createCubeTexture();
    cube->create(4, false, defaultTextureFormat);
    // Image 4 belongs to the negative z face. The other faces have colours of their own, so a
    // wrong face cannot pass for it.
    for (int i = 0; i < 6; i++) fill(*cube->getImage(i), colours[i]);
    cube->finalize();
    // The sphere map left green at the centre, and green is also the colour expected from the
    // cube. Without this clear a quad that failed to draw would pass.
    renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
    screenSpace();
    // The eye five units before the quad, so that the view direction at the centre is +z.
    renderer->setViewTransform(Matrix(Vector3(0, 0, -5)));
    renderer->setTexture(0, cube.get());
    draw(q);
    EXPECT_TRUE(near(picture()->pixels[32 * 64 + 32], colours[4]));
}

TEST_F(TextureGlTest, NormalMapLitByTheTextureFactor)
{
    Ref<NormalMapTexture> normal = renderer->createNormalMapTexture();
    normal->create(4, 4, false, false, defaultTextureFormat);
    fill(*normal->getImage(0), 0xFF808080);
    normal->buildNormalMap();
    struct Case {
        Vector3 light;
        uint32_t expected;
    };
    // Equal heights give the normal (0, 0, 1). Its dot product with a light along z is 1, white,
    // and with a light along x it is 0, black. Zero is stored as 127, not exactly half of 255, and
    // the tolerance of 6 leaves room for that.
    for (const Case& c : {Case{Vector3(0, 0, 1), white}, Case{Vector3(1, 0, 0), 0xFF000000}}) {
        // A new light unbinds the map and is sent at the next bind, so it has to be set before
        // showOnScreen().
        normal->setLightDirection(c.light);
        showOnScreen(normal.get());
        EXPECT_TRUE(near(picture()->pixels[32 * 64 + 32], c.expected, 6));
    }
}

TEST_F(TextureGlTest, BumpMapOffsetsTheEnvironment)
{
    // The environment: red on the left half, blue on the right.
    Ref<Texture> environment = renderer->createTexture();
    // As wide as the picture, so one texel covers one pixel and the border between the colours
    // falls at x = 32.
    environment->create(64, 64, false, defaultTextureFormat);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) environment->getImage(0)->pixels[y * 64 + x] = x < 32 ? red : blue;
    environment->finalize();

    Ref<BumpMapTexture> bump = renderer->createBumpMapTexture();
    bump->create(4, 4, false);
    ASSERT_TRUE(bump->isBumpSupported());
    fill(*bump->getImage(0), 0xFF808080);
    bump->buildBumpMap();

    screenSpace();
    BumpMapTexture::setStages(renderer.get(), 0, bump.get(), environment.get());
    // Each stage reads the coordinate set of its own number.
    Quad twoSets = quad(-0.5f, -0.5f, 0.5f, 0.5f, 0, white, false, 2);
    draw(twoSets);
    Ref<Image> flat = picture();
    EXPECT_TRUE(near(at(flat, 28, 32), red));
    EXPECT_TRUE(near(at(flat, 36, 32), blue));

    // A constant du of 64 / 127 through a matrix of 0.25 shifts the lookup by an eighth.
    fill(*bump->getImage(0), 0x00800040);
    // The image now holds offsets, not heights, so it is uploaded as it is. buildBumpMap() would
    // take the offsets for heights and convert them again.
    bump->finalize();
    bump->setBumpMatrixElement(0, 0.25f);
    screenSpace();
    // The new matrix element has unbound the bump map, so both stages are set again.
    BumpMapTexture::setStages(renderer.get(), 0, bump.get(), environment.get());
    draw(twoSets);
    Ref<Image> shifted = picture();
    // An eighth of 64 is 8 pixels: x = 28 now reads texel 36, which is blue, while x = 10 reads 18
    // and stays red.
    EXPECT_TRUE(near(at(shifted, 28, 32), blue));
    EXPECT_TRUE(near(at(shifted, 10, 32), red));
}

TEST_F(TextureGlTest, RenderTargetDrawnAsATexture)
{
    Ref<RenderTarget> target = renderer->createRenderTarget();
    target->setSize(32, 32);
    // Held so that the screen can be made the target again after drawing into the texture.
    Ref<RenderTarget> screen = renderer->getTarget();
    renderer->setTarget(target.get());
    renderer->endScene();
    renderer->beginScene();
    renderer->clear(3, Color(0, 1, 0, 1), 0, 1.0f);
    screenSpace();
    // Covers the upper half only. Red near row 0 and green near the last row then show that the
    // picture is read top row first.
    draw(quad(-0.5f, 0, 0.5f, 0.5f, 0, red));
    renderer->endScene();
    renderer->beginScene();
    Ref<Image> inTarget = target->getImage(0);
    ASSERT_EQ(inTarget->width, 32);
    EXPECT_TRUE(near(at(inTarget, 16, 4), red));
    EXPECT_TRUE(near(at(inTarget, 16, 28), green));

    // The texture must stop being the target before it is drawn from, as reading and writing one
    // surface in the same draw gives undefined results.
    renderer->setTarget(screen.get());
    renderer->endScene();
    renderer->beginScene();
    showOnScreen(target.get());
    Ref<Image> p = picture();
    EXPECT_TRUE(near(at(p, 32, 8), red));
    EXPECT_TRUE(near(at(p, 32, 56), green));
}

TEST_F(TextureGlTest, CubeRenderTargetFacesAreDrawnBeforeAndAfterAReset)
{
    CubeRenderTarget cube(renderer.get());
    cube.requestedEdge = 16;
    cube.create();
    ASSERT_TRUE(cube.cubeTexture);
    // Green with a red upper half into one face, read back through a wrapper of that face.
    auto drawFace = [&](CubeFace face) {
        GfxDevice* device = renderer->getDevice();
        Ref<RenderTarget> screen = renderer->getTarget();
        renderer->endScene();
        // The face is set on the device itself, past the renderer, together with the depth surface
        // of the cube. The renderer is given the screen again at the end of the lambda, or later
        // drawing would still go into the face.
        EXPECT_EQ(device->setRenderTarget(cube.cubeTexture->cubeMapSurface(face, 0), cube.depthSurface), GfxResult::Ok);
        renderer->beginScene();
        renderer->clear(3, Color(0, 1, 0, 1), 0, 1.0f);
        screenSpace();
        draw(quad(-1, 0, 1, 1, 0, red));
        Ref<RenderTarget> view = renderer->createRenderTarget();
        view->setTarget(cube.cubeTexture->cubeMapSurface(face, 0));
        Ref<Image> picture = view->getImage(0);
        renderer->setTarget(screen.get());
        return picture;
    };
    Ref<Image> first = drawFace(CubeFace::PositiveY);
    ASSERT_EQ(first->width, 16);
    EXPECT_TRUE(near(at(first, 8, 2), red));
    EXPECT_TRUE(near(at(first, 8, 13), green));

    // Holding the old texture keeps its address in use, so the comparison below cannot be fooled
    // by a new texture at the same place.
    std::shared_ptr<GfxCubeTexture> old = cube.cubeTexture;
    // The size stays the same, yet the resize still has to replace the cube texture.
    renderer->resize(size, size);
    ASSERT_TRUE(cube.cubeTexture);
    EXPECT_NE(cube.cubeTexture, old);
    EXPECT_EQ(cube.edge, 16);
    Ref<Image> again = drawFace(CubeFace::NegativeZ);
    ASSERT_EQ(again->width, 16);
    EXPECT_TRUE(near(at(again, 8, 2), red));
    EXPECT_TRUE(near(at(again, 8, 13), green));
}
