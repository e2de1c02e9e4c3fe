// The ring layers: the generated cell bands, the trailing tumble of the sixteen quads and the
// additive passes they draw in.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect31.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/Texture.h"

namespace {

class RingLayers : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
    }
};

Matrix tumbleAt(float t)
{
    Matrix x, y, z;
    y.setRotationY(t * 0.99260437f);
    x.setRotationX(t * 1.9512998f);
    z.setRotationZ(t * 1.4510821f);
    return y * x * z;
}

int onOpenCalls = 0;
void countOpen() { onOpenCalls++; }

} // namespace

TEST_F(RingLayers, EachLayerIsABandOfSoftCellsAtItsOwnRadius)
{
    void (*kept)() = fileServices().onOpen;
    fileServices().onOpen = countOpen;
    onOpenCalls = 0;
    Effect31 rings(gfx.renderer.get());
    rings.init();
    fileServices().onOpen = kept;
    // One loading-screen step per layer.
    EXPECT_EQ(onOpenCalls, 16);
    ASSERT_EQ(rings.getLayerCount(), 16);

    // Points on the vertical axis through the middle (angle 0 or pi: the cell's side edge) are
    // never black inside the band; 2 x (0.25 + h^2)^2 from 0.125 to 0.5.
    struct Case {
        int layer, x, y;
        uint32_t pixel;
    };
    const Case cases[] = {
        {0, 128, 128, 0x7F7F7F7F},  // the middle: a cell corner
        {0, 128, 132, 0x1F1F1F1F},  // radius 4, half-way across a cell
        {0, 128, 139, 0x23232323},  // radius 11, inside the disc of radius 12
        {0, 128, 141, 0},           // radius 13, outside it
        {0, 0, 0, 0},
        {15, 128, 243, 0},          // radius 115, inside the band 116-132
        {15, 128, 245, 0x23232323}, // radius 117
        {15, 128, 0, 0x7F7F7F7F},   // radius 128 on the border
        {15, 0, 0, 0},              // the corner is beyond the band
        {7, 128, 128, 0},           // the middle of a ring
        {7, 128, 128 + 64 + 4, 0x1F1F1F1F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.layer << " at " << c.x << "," << c.y);
        Texture* texture = rings.getLayerTexture(c.layer);
        ASSERT_TRUE(texture != nullptr);
        Ref<Image> image = texture->getImage(0);
        ASSERT_EQ(image->width, 256);
        EXPECT_EQ(image->pixels[c.y * 256 + c.x], c.pixel);
    }

    // Everywhere: grey with alpha equal to the grey, at most half, and nothing outside a band.
    for (int layer : {0, 6, 15}) {
        SCOPED_TRACE(layer);
        Ref<Image> image = rings.getLayerTexture(layer)->getImage(0);
        int lit = 0, stray = 0, bad = 0;
        for (int y = 0; y < 256; y++) {
            for (int x = 0; x < 256; x++) {
                uint32_t p = image->pixels[y * 256 + x];
                uint32_t v = p & 0xFF;
                bad += p != v * 0x01010101u || v > 127;
                float dist = std::hypot(float(x - 128), float(y - 128));
                bool inBand = dist <= (layer + 1.5f) * 8 && dist >= (layer - 0.5f) * 8;
                stray += !inBand && p != 0;
                lit += p != 0;
            }
        }
        EXPECT_EQ(bad, 0);
        EXPECT_EQ(stray, 0);
        EXPECT_GT(lit, 300);
    }
    EXPECT_GT(rings.getLayerTexture(3)->getLevelCount(), 1);

    Mesh& quad = *rings.getQuad();
    ASSERT_EQ(quad.getNumVertices(), 4);
    ASSERT_EQ(quad.getNumFaces(), 2);
    EXPECT_EQ(quad.getNumNormals(), 0);
    EXPECT_TRUE(quad.getMaterial(0)->twoSided);
    EXPECT_EQ(quad.vertices[0].x, -1000);
    EXPECT_EQ(quad.vertices[0].z, 1000);
    EXPECT_EQ(quad.vertices[2].x, 1000);
    EXPECT_EQ(quad.vertices[2].z, -1000);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(RingLayers, LayersTrailEachOtherAdditivelyInNormalAndGlowPasses)
{
    Effect31 rings(gfx.renderer.get());
    rings.init();

    struct Case {
        double time;
        int firstResting; // layers from this one on have not started moving
    };
    for (const Case& c : {Case{0, 0}, Case{0.9, 15}, Case{2.5, 16}}) {
        SCOPED_TRACE(c.time);
        rings.advanceTime(c.time - rings.getTime());
        for (int pass : {passNormal, passGlow}) {
            gfx.renderer->setRenderState(RS::zWriteEnable, 1);
            std::vector<DrawRecord> draws = drawsOf(rings, pass);
            ASSERT_EQ(draws.size(), 16u);
            for (int i = 0; i < 16; i++) {
                const DrawRecord& d = draws[i];
                EXPECT_EQ(d.primitiveCount, 2u);
                EXPECT_EQ(d.textures[0], rings.getLayerTexture(i)->getD3DTexture().get()) << i;
                float t = std::max(0.0f, float(c.time) - float(i) * 0.06f);
                expectMatrixNear(d.state.world, i >= c.firstResting ? Matrix() : tumbleAt(t), 2e-4f);
                if (i < c.firstResting) {
                    EXPECT_GT(std::abs(d.state.world.m22 - 1) + std::abs(d.state.world.m12), 1e-4f) << i;
                }
                EXPECT_EQ(d.renderState(RenderState::AlphaBlendEnable), 1u);
                EXPECT_EQ(d.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
                EXPECT_EQ(d.renderState(RenderState::DestBlend), gfxValue(Blend::One));
                EXPECT_EQ(d.renderState(RenderState::ZWriteEnable), 0u);
                EXPECT_EQ(d.stageState(0, StageState::AddressU), gfxValue(Address::Wrap));
                EXPECT_EQ(d.stageState(0, StageState::AddressV), gfxValue(Address::Wrap));
            }
            EXPECT_EQ(gfx.renderer->getDeferredTriangleCount(), 0);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
            EXPECT_EQ(gfx.renderer->getDeferred(), 1);
        }
        for (int pass : {passReflection, passScreenFilter, passMirror, passProjector})
            EXPECT_TRUE(drawsOf(rings, pass).empty()) << pass;
    }

    rings.setEnabled(false);
    rings.advanceTime(1.0);
    EXPECT_DOUBLE_EQ(rings.getTime(), 2.5);
    EXPECT_TRUE(drawsOf(rings, passNormal).empty());
    EXPECT_TRUE(drawsOf(rings, passGlow).empty());
    rings.setEnabled(true);
    rings.advanceTime(0.5);
    EXPECT_DOUBLE_EQ(rings.getTime(), 3.0);

    // Before init there is nothing to draw.
    Effect31 early(gfx.renderer.get());
    EXPECT_TRUE(drawsOf(early, passNormal).empty());
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    EXPECT_FALSE(log.quit()) << log.joined();
}
