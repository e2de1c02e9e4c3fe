// The picture made of boxes: the field built from a picture, its tumble and pulse, and the
// additive and plain draws.

#include <algorithm>
#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect5.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

class BoxPicture : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        // Only a texture to leave bound before a draw, to show that the boxes are drawn without
        // it.
        picture("white", 4, 4, 0xFFFFFFFF);
    }
    // Fills the image row by row with values that hold alpha in the top byte, then red, green and
    // blue. The list must have exactly w * h entries.
    static Ref<Image> pictureOf(int w, int h, std::initializer_list<uint32_t> pixels)
    {
        Ref<Image> image = new Image;
        image->create(w, h);
        int i = 0;
        for (uint32_t p : pixels) image->pixels[i++] = p;
        return image;
    }
    // The device's record keeps growing, so only what this one render call added is returned. It
    // is a copy and stays valid when later draws extend the record.
    std::vector<DrawRecord> drawsOf(Effect5& effect, int pass)
    {
        size_t first = gfx.device()->draws().size();
        effect.render(nullptr, pass);
        const std::vector<DrawRecord>& all = gfx.device()->draws();
        return std::vector<DrawRecord>(all.begin() + long(first), all.end());
    }
    // The highest vertex the draws sent, in object space.
    static float highestDrawn(const std::vector<DrawRecord>& draws)
    {
        // Follows the indices, so vertices that no triangle uses don't count. The float at offset
        // 4 is y, before the world matrix, which keeps the pulse out of the result. Without draws
        // the start value of -1e9 comes back.
        float top = -1e9f;
        for (const DrawRecord& d : draws)
            for (uint16_t i : d.indices) top = std::max(top, d.vertexFloat(i, 4));
        return top;
    }
};

} // namespace

TEST_F(BoxPicture, OneBoxPerPixelInItsColourAsTallAsItsAlpha)
{
    // Three columns and two rows, so that a swapped row and column shows.
    const uint32_t pixels[6] = {0x00FF0000, 0xFF00FF00, 0x800000FF, 0x30102030, 0xC0FFFFFF, 0x01808080};
    Effect5 field(gfx.renderer.get());
    field.init(pictureOf(3, 2, {pixels[0], pixels[1], pixels[2], pixels[3], pixels[4], pixels[5]}));
    Mesh* mesh = field.getMesh();
    ASSERT_EQ(mesh->getNumVertices(), 8 * 6);
    ASSERT_EQ(mesh->getNumNormals(), 8 * 6);
    ASSERT_EQ(mesh->getNumFaces(), 12 * 6);
    ASSERT_EQ(mesh->getNumColors(), 6);
    EXPECT_TRUE(mesh->getMaterial(0)->lit);
    EXPECT_FALSE(mesh->getMaterial(0)->twoSided);

    for (int i = 0; i < 2; i++) {
        for (int j = 0; j < 3; j++) {
            // Box g owns vertices 8g to 8g + 7, faces 12g to 12g + 11 and colour g. The last
            // pixel, row 1 and column 2, is box 5 with vertices 40 to 47 and faces 60 to 71.
            const int g = j + 3 * i;
            SCOPED_TRACE(g);
            const uint32_t p = pixels[g];
            const Color& c = mesh->colors[g];
            EXPECT_NEAR(c.r, float((p >> 16) & 0xFF) / 255, 1e-6f);
            EXPECT_NEAR(c.g, float((p >> 8) & 0xFF) / 255, 1e-6f);
            EXPECT_NEAR(c.b, float(p & 0xFF) / 255, 1e-6f);
            // The pixel's alpha goes into the height only; even the pixel with alpha 0 gets an
            // opaque colour.
            EXPECT_EQ(c.a, 1);
            // Two thirds of a unit per alpha step, both up and down from y = 0. Alpha 0x80 is 128,
            // so that box reaches from -85.33 to 85.33.
            const float half = float(p >> 24) * 0.6666667f;
            Vector3 low(1e9f, 1e9f, 1e9f), high(-1e9f, -1e9f, -1e9f), centre;
            for (int v = 8 * g; v < 8 * g + 8; v++) {
                const Vector3& p3 = mesh->vertices[v];
                low.set(std::min(low.x, p3.x), std::min(low.y, p3.y), std::min(low.z, p3.z));
                high.set(std::max(high.x, p3.x), std::max(high.y, p3.y), std::max(high.z, p3.z));
                // An eighth of each of the eight corners adds up to the middle of the box, which
                // the winding check below needs.
                centre += p3 * 0.125f;
                // Normals come from the boxes of height 2: even a flat box has usable ones.
                const Vector3& n = mesh->normals[v];
                EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
                EXPECT_GT(n.length(), 0.5f);
            }
            // The grid is centred: 3 x 11 wide and 2 x 11 deep about the origin.
            EXPECT_FLOAT_EQ(low.x, 11.0f * float(j) - 16.5f);
            // Neighbours touch without a gap: column 0 runs from -16.5 to -5.5 and column 1 starts
            // at -5.5.
            EXPECT_FLOAT_EQ(high.x, 11.0f * float(j) - 5.5f);
            EXPECT_FLOAT_EQ(low.z, 11.0f * float(i) - 11.0f);
            EXPECT_FLOAT_EQ(high.z, 11.0f * float(i));
            EXPECT_FLOAT_EQ(low.y, -half);
            EXPECT_FLOAT_EQ(high.y, half);
            for (int f = 12 * g; f < 12 * g + 12; f++) {
                const Face& face = mesh->faces[f];
                for (int k = 0; k < 3; k++) {
                    // A face must not reach into another box's vertices. Normals share the vertex
                    // numbering, while all three corners use the one colour of the box.
                    ASSERT_GE(face.vertexIndices[k], 8 * g);
                    ASSERT_LT(face.vertexIndices[k], 8 * g + 8);
                    EXPECT_EQ(face.normalIndices[k], face.vertexIndices[k]);
                    EXPECT_EQ(face.colorIndices[k], g);
                }
                // Every side of a box that has a height is wound the same way: outwards.
                if (half > 1) {
                    // The cross product of two edges has to point away from the middle. Boxes of
                    // alpha 0 and 1 have half heights of 0 and 0.67 and are left out, since the
                    // sides of a flat box have no area and so no direction.
                    const Vector3& a = mesh->vertices[face.vertexIndices[0]];
                    Vector3 across;
                    across.setCross(mesh->vertices[face.vertexIndices[1]] - a,
                                    mesh->vertices[face.vertexIndices[2]] - a);
                    EXPECT_GT(across.dot(a - centre), 0) << "face " << f;
                }
            }
        }
    }
    // The flat box of alpha 0 and the 340 units of alpha 255.
    EXPECT_FLOAT_EQ(mesh->vertices[4].y, 0);
    // Within a box, vertex 4 lies on the top and vertex 0 on the bottom. For the second pixel that
    // is 170 - (-170) = 340.
    EXPECT_NEAR(mesh->vertices[8 + 4].y - mesh->vertices[8].y, 340, 1e-3f);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(BoxPicture, AThirtyTwoSquarePictureSpansFromMinusToPlus176)
{
    Ref<Image> image = new Image;
    image->create(32, 32);
    Effect5 field(gfx.renderer.get());
    field.init(image);
    Mesh* mesh = field.getMesh();
    // 32 * 32 = 1024 boxes, each with 8 vertices and 12 triangles.
    ASSERT_EQ(mesh->getNumVertices(), 8192);
    ASSERT_EQ(mesh->getNumFaces(), 12288);
    float low = 1e9f, high = -1e9f;
    for (const Vector3& v : mesh->vertices) {
        // Only x and z matter for the span: 32 * 11 = 352 units, half of them on either side of
        // the origin. The height depends on alpha and is left out.
        low = std::min({low, v.x, v.z});
        high = std::max({high, v.x, v.z});
    }
    EXPECT_FLOAT_EQ(low, -176);
    EXPECT_FLOAT_EQ(high, 176);
}

TEST_F(BoxPicture, TumblesAndPulsesOutOfPhaseWithDepthAboutItsPosition)
{
    struct Case {
        Vector3 position;
        double seconds;
    };
    const Case cases[] = {{Vector3(0, 0, 0), 0.0}, {Vector3(10, -20, 300), 2.5}, {Vector3(-5, 7, -900), 11.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        Effect5 field(gfx.renderer.get());
        field.init(pictureOf(1, 1, {0xFF404040}));
        field.setPosition(c.position);
        // Given in two halves to show that the time adds up and that the motion follows the sum,
        // not the last step.
        field.advanceTime(c.seconds / 2);
        field.advanceTime(c.seconds / 2);

        const float t = float(c.seconds);
        const float z = c.position.z;
        Matrix aboutX, aboutY, expected;
        // Both angles start from the depth and run backwards with time. At z = 300 after 2.5
        // seconds they are 1.5 - 0.621 = 0.879 about x and 1.5 - 0.798 = 0.702 about y.
        aboutX.setRotationX(0.005f * z - 0.2483871f * t);
        aboutY.setRotationY(0.005f * z - 0.31935483f * t);
        expected.m22 = 0.4f * fastSin(0.01f * z + 1.33f * t) + 0.55f;
        // The pulse scales the height before the two rotations, so the boxes stretch along their
        // own axis however the field is turned. For the second case the sine of 3 + 3.325 gives a
        // scale of about 0.567.
        expected = expected * aboutX * aboutY;
        // Set after the product, so that the rotations turn the field in place and don't swing its
        // position around the origin.
        expected.setTranslation(c.position);

        // Even in deferred mode the draws have to reach the device before render returns, because
        // drawsOf looks no further.
        gfx.renderer->setDeferred(1);
        std::vector<DrawRecord> draws = drawsOf(field, passNormal);
        ASSERT_FALSE(draws.empty());
        for (int r = 0; r < 4; r++)
            for (int k = 0; k < 4; k++)
                EXPECT_NEAR(draws[0].state.world.get(r, k), expected.get(r, k), 1e-5f) << r << k;
        // The vertical scale stays between 0.15 and 0.95.
        Vector3 up(0, 1, 0);
        // Rotations keep lengths, so the length of the transformed unit vector is the vertical
        // scale alone, 0.55 plus or minus 0.4.
        up.transformNormal(draws[0].state.world);
        EXPECT_GE(up.length(), 0.15f - 1e-5f);
        EXPECT_LE(up.length(), 0.95f + 1e-5f);
    }
}

TEST_F(BoxPicture, AdditiveInOneEightAndSixteenPlainInFourNothingElsewhere)
{
    Effect5 field(gfx.renderer.get());
    field.init(pictureOf(2, 1, {0xFF808080, 0x60FF0000}));
    const float tallest = 255 * 0.6666667f;
    for (int pass : {passNormal, passMirror, passGlow}) {
        SCOPED_TRACE(pass);
        gfx.renderer->setDeferred(1);
        // The owner's state is set against what the additive draw needs: depth writes on, an
        // unsuitable depth test and a texture bound. The records show what the effect changed for
        // its draw, the checks after them what it leaves behind.
        gfx.renderer->setRenderState(RS::zWriteEnable, 1);
        gfx.renderer->setRenderState(RS::zFunc, Compare::greater);
        gfx.renderer->setTexture(0, rmTexture.getTexture("white").get());
        std::vector<DrawRecord> draws = drawsOf(field, pass);
        ASSERT_FALSE(draws.empty());
        uint32_t triangles = 0;
        for (const DrawRecord& d : draws) {
            // Summed because the number of draws isn't fixed here, only their total of 2 * 12
            // triangles.
            triangles += d.primitiveCount;
            EXPECT_EQ(d.textures[0], nullptr);
            EXPECT_EQ(d.renderState(RenderState::AlphaBlendEnable), 1u);
            EXPECT_EQ(d.renderState(RenderState::SrcBlend), uint32_t(Blend::One));
            EXPECT_EQ(d.renderState(RenderState::DestBlend), uint32_t(Blend::One));
            EXPECT_EQ(d.renderState(RenderState::ZWriteEnable), 0u);
            EXPECT_EQ(d.renderState(RenderState::Lighting), 1u);
        }
        EXPECT_EQ(triangles, 24u);
        // The box of alpha 255 reaches 170, the other one only 96 * 2 / 3 = 64.
        EXPECT_NEAR(highestDrawn(draws), tallest, 1e-3f);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
        // Unlike the depth writes, the depth test doesn't return to the owner's value: it ends at
        // lessEqual, not at the greater set above.
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zFunc), Compare::lessEqual);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::lighting), 0);
        EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    }

    // Pass 4 keeps the owner's blending and depth writes and its deferred mode.
    gfx.renderer->setDeferred(0);
    gfx.renderer->setRenderState(RS::alphaBlendEnable, 0);
    gfx.renderer->setRenderState(RS::zWriteEnable, 1);
    std::vector<DrawRecord> plain = drawsOf(field, passScreenFilter);
    ASSERT_FALSE(plain.empty());
    for (const DrawRecord& d : plain) {
        EXPECT_EQ(d.textures[0], nullptr);
        EXPECT_EQ(d.renderState(RenderState::AlphaBlendEnable), 0u);
        EXPECT_EQ(d.renderState(RenderState::ZWriteEnable), 1u);
    }
    EXPECT_EQ(gfx.renderer->getDeferred(), 0);

    // The additive draw leaves lessEqual behind, so a greater that survives shows that these two
    // passes don't touch the depth test either.
    gfx.renderer->setRenderState(RS::zFunc, Compare::greater);
    for (int pass : {passReflection, passProjector}) {
        EXPECT_TRUE(drawsOf(field, pass).empty()) << pass;
        EXPECT_EQ(gfx.renderer->getRenderState(RS::zFunc), Compare::greater);
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(BoxPicture, TheFirstDrawShowsTheFilledBoxesInEveryDrawingPass)
{
    // The display built before the fill holds black boxes of height 2; whichever pass draws
    // first must draw the picture's boxes.
    for (int pass : {passNormal, passScreenFilter}) {
        SCOPED_TRACE(pass);
        // A new field for each pass, since a field that has drawn once no longer shows what a
        // first draw does.
        Effect5 field(gfx.renderer.get());
        field.init(pictureOf(1, 1, {0xFF00FF00}));
        gfx.renderer->setDeferred(0);
        std::vector<DrawRecord> draws = drawsOf(field, pass);
        ASSERT_FALSE(draws.empty());
        // Green with alpha 255 reaches 170; the boxes of height 2 would only reach 1.
        EXPECT_NEAR(highestDrawn(draws), 170, 1e-3f);
    }
}

TEST_F(BoxPicture, DisabledItKeepsItsTimeDrawsNothingAndStillAnswersItsPosition)
{
    Effect5 field(gfx.renderer.get());
    field.init(pictureOf(1, 1, {0xFFFFFFFF}));
    field.advanceTime(1.5);
    // Kept as a copy to compare with after the disabled stretch.
    const Matrix tumble = field.getTumble();
    field.setEnabled(false);
    field.setPosition(Vector3(1, 2, 3));
    field.advanceTime(4);
    EXPECT_EQ(field.getTime(), 1.5);
    // The angles depend on z, yet the new position alone doesn't recompute the tumble while the
    // effect is off.
    EXPECT_TRUE(field.getTumble().equals(tumble));
    Vector3 position = field.getPosition();
    EXPECT_EQ(position.x, 1);
    EXPECT_EQ(position.y, 2);
    EXPECT_EQ(position.z, 3);
    for (int pass : {passNormal, passScreenFilter, passMirror, passGlow})
        EXPECT_TRUE(drawsOf(field, pass).empty()) << pass;
    field.setEnabled(true);
    field.advanceTime(0.5);
    // 1.5 + 0.5: the four seconds spent disabled are not made up for.
    EXPECT_EQ(field.getTime(), 2.0);
}

TEST_F(BoxPicture, NoPictureOrNoInitDrawsNothingWithoutAReport)
{
    Effect5 bare(gfx.renderer.get());
    // Advancing and drawing are allowed before init and simply have no effect on the device.
    bare.advanceTime(1);
    EXPECT_TRUE(drawsOf(bare, passNormal).empty());

    Effect5 empty(gfx.renderer.get());
    empty.init(Ref<Image>());
    // With a null picture init still provides a mesh, one without faces, so getMesh can be used
    // afterwards.
    EXPECT_EQ(empty.getMesh()->getNumFaces(), 0);
    for (int pass : {passNormal, passScreenFilter}) EXPECT_TRUE(drawsOf(empty, pass).empty()) << pass;
    EXPECT_FALSE(log.quit()) << log.joined();
}
