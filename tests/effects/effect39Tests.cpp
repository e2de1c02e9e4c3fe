// The noise-layer plane on the recording device: the generated layers and their softening, the
// scrolling coordinates of the four channels, the states of the one pass it draws in and the
// states it leaves behind.

#include <cmath>
#include <cstdlib>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect39.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/MeshDisplay.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"
#include "render/VertexFormat.h"

namespace {

// Checks an effect that multiplies four generated noise textures in a single draw of a flat
// square. The image and coordinate functions are tested directly with small worked values; the
// coordinate function then supplies the expected vertex data for the draw test. The fixture cuts
// the draws of one render call out of the device's growing list and flattens the renderer's states
// into a list that can be compared before and after. An effect must be initialised before it is
// rendered, and tests that depend on the noise seed the random generator before building it.
class NoisePlane : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
    }
    // The device's list keeps growing, so its length before the render marks where this call's
    // draws begin. The tail is returned as a copy and stays valid when later draws extend the
    // list.
    std::vector<DrawRecord> drawsOf(Effect39& effect, int pass)
    {
        size_t first = gfx.device()->draws().size();
        effect.render(nullptr, pass);
        const std::vector<DrawRecord>& all = gfx.device()->draws();
        return std::vector<DrawRecord>(all.begin() + long(first), all.end());
    }
    // The order is fixed: render states, then the texture states stage by stage, then the deferred
    // flag. Two lists are therefore equal only when each of these values is.
    std::vector<int> states() const
    {
        std::vector<int> all;
        for (int i = 0; i < Renderer::renderStateCount; i++) all.push_back(gfx.renderer->getRenderState(i));
        for (int s = 0; s < Renderer::stageCount; s++)
            for (int i = 0; i < Renderer::textureStateCount; i++) all.push_back(gfx.renderer->getTextureState(s, i));
        all.push_back(gfx.renderer->getDeferred());
        return all;
    }
};

// The mean difference of alpha between horizontally neighbouring pixels: small for soft noise.
double roughness(const Image& image)
{
    double sum = 0;
    // Each row has one pair fewer than it has pixels, since the last column is not wrapped to the
    // first: 128 * 127 = 16256 pairs for a layer. Alphas become int before the subtraction because
    // a negative unsigned difference would wrap round.
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x + 1 < image.width; x++)
            sum += std::abs(int(image.pixels[y * image.width + x] >> 24) - int(image.pixels[y * image.width + x + 1] >> 24));
    return sum / (image.height * (image.width - 1));
}

} // namespace

// On a 4 x 4 picture a pixel's index is y * 4 + x, so index 10 is (2, 2). Only two pixels have
// alpha, which lets each expected mean be worked out by hand.
TEST(NoisePlaneLayers, SofteningTakesTheIntegerMeanOfTheEightWrappedNeighbours)
{
    Image image;
    image.create(4, 4);
    // Each pixel gets its own colour and zero alpha, so a colour that was averaged or moved would
    // be noticed.
    for (int i = 0; i < 16; i++) image.pixels[i] = 0x00123456u + uint32_t(i);
    image.pixels[0] |= 0xFF000000u;   // one opaque corner
    image.pixels[10] |= 0x07000000u;  // alpha 7 at (2, 2)
    // The means must come from the alphas as they were before the call. Pixel (0, 0) itself
    // becomes 0; if (1, 0) then read that new value, it would get 0 instead of 255 / 8 = 31. With
    // both sources, 262 / 8 gives 32.
    effect39SoftenAlpha(image);

    struct Case {
        int x, y;
        uint32_t alpha;
    };
    const Case cases[] = {
        {0, 0, 0},                // the opaque centre is left out; its neighbours are clear
        {1, 0, 255 / 8},          // (0, 0) beside it
        {3, 0, 255 / 8},          // wrapped across the left border
        {0, 3, 255 / 8},          // wrapped across the top
        {3, 3, (255 + 7) / 8},    // across both borders to (0, 0), and (2, 2)
        {1, 1, (255 + 7) / 8},    // both
        {2, 2, 0},                // its own 7 is not counted
        {3, 2, 0},                // 7 / 8 rounds down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        const uint32_t p = image.pixels[c.y * 4 + c.x];
        EXPECT_EQ(p >> 24, c.alpha);
        EXPECT_EQ(p & 0xFFFFFF, 0x123456u + uint32_t(c.y * 4 + c.x));
    }
}

// The seed makes the noise repeatable, which the number count and the comparison of roughness
// between layers both rely on.
TEST_F(NoisePlane, FourGreyLayersOfSoftNoiseLayerZeroSoftest)
{
    seedRandom(77);
    Effect39 plane(gfx.renderer.get());
    plane.init();
    // The next number drawn shows where building the effect left the generator. Reseeding and
    // discarding 4 * 128 * 128 * 2 = 131072 numbers must arrive at the same place; one draw more
    // or fewer would shift the sequence.
    const float next = randomFloat();
    seedRandom(77);
    for (int i = 0; i < 4 * 128 * 128 * 2; i++) randomFloat();
    EXPECT_EQ(next, randomFloat()) << "two random numbers per pixel of each layer";

    ASSERT_EQ(plane.getLayerCount(), 4);
    // Lower than a mean difference can be, so layer 0 passes the first comparison.
    double previous = -1;
    for (int layer = 0; layer < 4; layer++) {
        SCOPED_TRACE(layer);
        Texture* texture = plane.getLayer(layer);
        ASSERT_TRUE(texture != nullptr);
        EXPECT_GT(texture->getLevelCount(), 1);
        Ref<Image> image = texture->getImage(0);
        ASSERT_EQ(image->width, 128);
        ASSERT_EQ(image->height, 128);
        // Misfits are counted and checked once per layer, so a broken layer gives one failure
        // instead of up to 16384.
        int bad = 0, seen = 0;
        for (int i = 0; i < 128 * 128; i++) {
            const uint32_t p = image->pixels[i];
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            bad += r != g || g != b || r < 229;
            seen += (p >> 24) > 0;
        }
        EXPECT_EQ(bad, 0);
        EXPECT_GT(seen, 128 * 128 / 2);
        // More softening passes for the lower layers: each is smoother than the next.
        const double rough = roughness(*image);
        EXPECT_GT(rough, previous);
        previous = rough;
    }
    // After the loop this is the roughness of layer 3, the roughest, so the limit covers the other
    // layers as well.
    EXPECT_LT(previous, 40);

    Mesh& mesh = *plane.getPlane();
    ASSERT_EQ(mesh.getNumVertices(), 4);
    ASSERT_EQ(mesh.getNumFaces(), 2);
    EXPECT_EQ(mesh.getNumTextureSets(), 4);
    EXPECT_TRUE(mesh.getMaterial(0)->twoSided);
    // Together these corners describe a square from -2500 to 2500 at height 100; vertex 0 is at
    // the low x end and vertex 2 at the high z end.
    EXPECT_EQ(mesh.vertices[0].x, -2500);
    EXPECT_EQ(mesh.vertices[0].y, 100);
    EXPECT_EQ(mesh.vertices[2].z, 2500);
    EXPECT_FALSE(log.quit()) << log.joined();
}

// Corner 1 is one side away from corner 0 along u, and corner 3 along v, so these differences give
// the repeats across the square. Only v depends on time.
TEST_F(NoisePlane, LayersRepeatAndScrollAtTheirOwnRates)
{
    struct Case {
        int layer;
        float repeats;     // across the square
        float perSecond;   // repeats scrolled along v
    };
    // Layer 1, for example, scrolls 1.1 * 20.3 / 1200, about 0.0186 repeats a second, or 1.86 over
    // the 100 seconds measured.
    const Case cases[] = {{0, 0.1f, 0.000025f}, {1, 1.1f, 1.1f * 20.3f / 1200}, {3, 3.1f, 0.1557750f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        float u0[4], v0[4], u1[4], v1[4];
        Effect39::layerCoordinates(c.layer, 0, u0, v0);
        Effect39::layerCoordinates(c.layer, 100, u1, v1);
        EXPECT_FLOAT_EQ(u0[1] - u0[0], c.repeats);
        EXPECT_FLOAT_EQ(v0[3] - v0[0], c.repeats);
        EXPECT_EQ(u1[2], u0[2]);
        // The tolerance is a fraction of the rate, because the rates differ by a factor of several
        // thousand and one fixed margin would be too loose for layer 0 or too tight for layer 3.
        EXPECT_NEAR((v1[0] - v0[0]) / 100, c.perSecond, c.perSecond * 1e-4f);
        EXPECT_NEAR((v1[2] - v0[2]) / 100, c.perSecond, c.perSecond * 1e-4f);
    }
}

// The effect's time is moved to 30 first, so coordinates left at their starting values would not
// match.
TEST_F(NoisePlane, DrawsTheFourLayersMultipliedInPassOneAndCleansUp)
{
    Effect39 plane(gfx.renderer.get());
    plane.init();
    plane.advanceTime(30);

    // Passes other than 1 draw nothing and change no state.
    const std::vector<int> before = states();
    for (int pass : {passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
        EXPECT_TRUE(drawsOf(plane, pass).empty()) << pass;
        EXPECT_EQ(states(), before) << pass;
    }

    std::vector<DrawRecord> draws = drawsOf(plane, passNormal);
    ASSERT_EQ(draws.size(), 1u);
    const DrawRecord& d = draws[0];
    EXPECT_EQ(d.primitiveCount, 2u);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.textures[i], plane.getLayer(i)->getD3DTexture().get());
        // Each stage multiplies the running result by its own texture, in colour and alpha alike.
        // Stage 0 has no earlier stage, so its current value is the vertex colour.
        EXPECT_EQ(d.stageState(i, StageState::ColorOp), uint32_t(TexOp::Modulate));
        EXPECT_EQ(d.stageState(i, StageState::AlphaOp), uint32_t(TexOp::Modulate));
        EXPECT_EQ(d.stageState(i, StageState::ColorArg1), TexArg::Current);
        EXPECT_EQ(d.stageState(i, StageState::ColorArg2), TexArg::Texture);
        EXPECT_EQ(d.stageState(i, StageState::AlphaArg2), TexArg::Texture);
        EXPECT_EQ(d.stageState(i, StageState::AddressV), uint32_t(Address::Wrap));
    }
    EXPECT_EQ(d.renderState(RenderState::Lighting), 0u);
    EXPECT_EQ(d.renderState(RenderState::AlphaTestEnable), 1u);
    // The test sees the product of the layers. With full vertex alpha, four layers at 210 of 255
    // leave about 117 and pass; four at 190 leave about 79 and are rejected.
    EXPECT_EQ(d.renderState(RenderState::AlphaRef), 96u);
    EXPECT_EQ(d.renderState(RenderState::AlphaFunc), uint32_t(Cmp::Greater));
    EXPECT_EQ(d.renderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(d.renderState(RenderState::SrcBlend), uint32_t(Blend::SrcAlpha));
    EXPECT_EQ(d.renderState(RenderState::DestBlend), uint32_t(Blend::InvSrcAlpha));
    EXPECT_EQ(d.renderState(RenderState::ZWriteEnable), 0u);

    // Each channel carries its layer's scrolled coordinates at the effect's time.
    const VertexFormat& format = *plane.getPlane()->getDisplay()->parts[0]->vertexBuffer->getFormat();
    int checked = 0;
    for (uint32_t v = d.minIndex; v < d.minIndex + d.numVertices; v++) {
        // Offsets are in bytes: z is the third float of the position, 8 bytes after x, just as v
        // lies 4 bytes after u further down.
        const float x = d.vertexFloat(v, format.getPositionOffset());
        const float z = d.vertexFloat(v, format.getPositionOffset() + 8);
        // The corner is told from the signs of x and z, not from the vertex number, so the check
        // does not depend on how the display orders or repeats vertices. Corners 0 to 3 run (-,
        // -), (+, -), (+, +), (-, +).
        const int corner = x < 0 ? (z < 0 ? 0 : 3) : (z < 0 ? 1 : 2);
        for (int i = 0; i < 4; i++) {
            float u[4], w[4];
            Effect39::layerCoordinates(i, 30, u, w);
            // Exact equality is fair, as both sides come from the same function at the same time
            // value.
            EXPECT_EQ(d.vertexFloat(v, format.getTexCoordOffset(i)), u[corner]) << i;
            EXPECT_EQ(d.vertexFloat(v, format.getTexCoordOffset(i) + 4), w[corner]) << i;
        }
        checked++;
    }
    // Guards the loop above, which would pass without checking anything if the record named no
    // vertices.
    EXPECT_GE(checked, 4);

    // Afterwards no stage holds a texture, stages 1-3 are off and the usual states are back.
    Renderer& r = *gfx.renderer;
    for (int i = 0; i < 4; i++) {
        // Stage 0 is left out because it goes back to modulating colour, checked below; the later
        // stages must be off or they would go on affecting whatever is drawn next.
        if (i > 0) {
            EXPECT_EQ(r.getTextureState(i, TSS::colorOp), TextureOp::disable) << i;
            EXPECT_EQ(r.getTextureState(i, TSS::alphaOp), TextureOp::disable) << i;
        }
        EXPECT_EQ(r.getTextureState(i, TSS::colorArg1), TextureArg::texture) << i;
        EXPECT_EQ(r.getTextureState(i, TSS::colorArg2), TextureArg::current) << i;
    }
    EXPECT_EQ(r.getTextureState(0, TSS::colorOp), TextureOp::modulate);
    EXPECT_EQ(r.getTextureState(0, TSS::alphaOp), TextureOp::selectArg1);
    EXPECT_EQ(r.getRenderState(RS::alphaTestEnable), 0);
    EXPECT_EQ(r.getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(r.getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(r.getDeferred(), 1);
    EXPECT_FALSE(log.quit()) << log.joined();
}

// Time that passes while disabled is lost, not caught up: 2 seconds, then 5 ignored, then 1 more
// give 3, where a running clock would say 8.
TEST_F(NoisePlane, DisabledItNeitherDrawsNorMovesItsClock)
{
    Effect39 plane(gfx.renderer.get());
    plane.init();
    plane.advanceTime(2);
    plane.setEnabled(false);
    plane.advanceTime(5);
    EXPECT_EQ(plane.getTime(), 2);
    EXPECT_TRUE(drawsOf(plane, passNormal).empty());
    plane.setEnabled(true);
    plane.advanceTime(1);
    EXPECT_EQ(plane.getTime(), 3);
    // Enabling is enough to bring the draw back; no second initialisation is needed.
    EXPECT_EQ(drawsOf(plane, passNormal).size(), 1u);
}
