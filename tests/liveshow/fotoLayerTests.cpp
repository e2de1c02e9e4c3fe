// The photo wipe layer on the recording device: its inverted activity rule, the wipe shift of
// every vertex from the mask, the circling light in the normal map, the states it draws with
// and leaves, and the normal map and mask it makes from short or missing pictures.

#include "core/Vector3.h"
#include "io/Image.h"
#include "layerSampleSupport.h"
#include "liveshow/FotoLayer.h"
#include "render/Mesh.h"
#include "render/NormalMapTexture.h"
#include "render/Texture.h"

namespace {

class PhotoWipe : public SampleLayerTest {
protected:
    void SetUp() override
    {
        SampleLayerTest::SetUp();
        if (HasFatalFailure()) return;
        layer = std::make_unique<FotoLayer>(owner.get());
        layer->init();
        layer->setActive(true);
    }
    void TearDown() override
    {
        layer.reset();
        SampleLayerTest::TearDown();
    }
    // Lets the current amount reach the target without drawing.
    void settle()
    {
        for (int i = 0; i < 30; i++) layer->render(nullptr, passScreenFilter);
    }
    float grey(int vertex) const { return float(layer->getMask()->pixels[vertex] & 0xFF) / 255; }
    std::unique_ptr<FotoLayer> layer;
};

} // namespace

TEST(PhotoWipeRules, ShiftPerVertexAndLight)
{
    struct Shift {
        float grey, amount, g;
    } shifts[] = {
        {0, 0, 0}, {1, 0, 0},     // amount 0: the photograph in place
        {0, 1, 0}, {1, 1, 1},     // amount 1: white mask pixels a whole width, black ones not
        {0.5f, 1, 0.5f}, {0.25f, 1.5f, 0.75f},
        {1, 1.9f, 1}, {0, 1.9f, 0.9f}, // limited to 1
    };
    for (const Shift& s : shifts) EXPECT_NEAR(fotoWipeShift(s.grey, s.amount), s.g, 1e-6f) << s.grey << " " << s.amount;

    initMath();
    const float r = 0.70710677f;
    struct Light {
        double time;
        Vector3 direction;
    } lights[] = {
        {0, Vector3(0, r, -r)},
        {3.14159265 / 2 / 1.9, Vector3(r, 0, -r)},
        {3.14159265 / 1.9, Vector3(0, -r, -r)},
        // One whole circle in 2 pi / 1.9 seconds.
        {2 * 3.14159265 / 1.9, Vector3(0, r, -r)},
    };
    for (const Light& l : lights) {
        Vector3 d = fotoLightDirection(l.time);
        EXPECT_NEAR(d.x, l.direction.x, 2e-3f) << l.time;
        EXPECT_NEAR(d.y, l.direction.y, 2e-3f) << l.time;
        EXPECT_NEAR(d.z, l.direction.z, 2e-3f) << l.time;
    }
}

TEST_F(PhotoWipe, ActiveWhileTheAmountIsAtMostJustBelowTwo)
{
    struct Case {
        float amount;
        bool active;
    } cases[] = {{2, false}, {1.9999999f, true}, {2.5f, false}, {1, true}, {0, true}, {-1, true}};
    for (const Case& c : cases) {
        layer->setAmount(c.amount);
        EXPECT_EQ(layer->isActive(), c.active) << c.amount;
        EXPECT_FLOAT_EQ(layer->getTargetAmount(), c.amount);
    }
    // Hidden, the layer draws nothing and its light stands still.
    layer->setAmount(2);
    layer->update(1);
    layer->render(nullptr, passNormal);
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(layer->getTime(), 0);
}

TEST_F(PhotoWipe, EveryVertexSamplesThePhotographShiftedByItsMaskGrey)
{
    ASSERT_NE(layer->getMask(), nullptr);
    ASSERT_EQ(layer->getMask()->width, 21);
    ASSERT_EQ(layer->getMask()->height, 21);
    for (float amount : {0.0f, 1.0f, 1.5f}) {
        layer->setAmount(amount);
        settle();
        layer->render(nullptr, passNormal);
        Mesh& grid = *layer->getGrid();
        int shifted = 0;
        for (int i = 0; i <= 20; i++) {
            for (int j = 0; j <= 20; j++) {
                const int v = j + i * 21;
                const float g = fotoWipeShift(grey(v), layer->getCurrentAmount());
                shifted += g > 0.01f;
                for (int channel = 0; channel < 2; channel++) {
                    TexCoord* t = grid.getTexCoordSet(channel)->get(v);
                    EXPECT_NEAR(t->u, float(j) / 20 - g, 1e-5f) << amount << " vertex " << v;
                    EXPECT_NEAR(t->v, float(i) / 20, 1e-5f);
                }
            }
        }
        // The sample mask spans dark to bright: nothing moves at 0, some of it at 1, more at 1.5.
        if (amount == 0) {
            EXPECT_EQ(shifted, 0);
        } else if (amount == 1) {
            EXPECT_GT(shifted, 20);
            EXPECT_LT(shifted, 441);
        } else {
            EXPECT_GT(shifted, 300);
        }
    }
}

TEST_F(PhotoWipe, DrawsThePhotographOverTheLitNormalMapAndRestores)
{
    layer->setAmount(0);
    layer->update(0.5);
    layer->render(nullptr, passNormal);
    ASSERT_EQ(draws().size(), 1u);
    const DrawRecord& draw = draws()[0];
    NormalMapTexture* normalMap = layer->getNormalMap();
    EXPECT_EQ(draw.textures[0], normalMap->getD3DTexture().get());
    EXPECT_EQ(draw.textures[1], layer->getPhoto()->getD3DTexture().get());
    // The light of the layer's time, as the normal map's texture factor.
    const Vector3 light = fotoLightDirection(0.5);
    EXPECT_NEAR(normalMap->getLightDirection().x, light.x, 1e-6f);
    EXPECT_NEAR(normalMap->getLightDirection().y, light.y, 1e-6f);
    EXPECT_EQ(draw.renderState(RenderState::TextureFactor), NormalMapTexture::encodeNormal(light, 0));
    EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draw.renderState(RenderState::SrcBlend), gfxValue(Blend::SrcAlpha));
    EXPECT_EQ(draw.renderState(RenderState::DestBlend), gfxValue(Blend::InvSrcAlpha));
    EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
    EXPECT_EQ(draw.stageState(1, StageState::ColorOp), gfxValue(TexOp::Modulate));
    EXPECT_EQ(draw.stageState(1, StageState::AlphaOp), gfxValue(TexOp::SelectArg2));
    EXPECT_EQ(draw.stageState(1, StageState::AlphaArg2), TexArg::Texture);
    for (int stage = 0; stage < 2; stage++) {
        EXPECT_EQ(draw.stageState(uint32_t(stage), StageState::AddressU), gfxValue(Address::Clamp));
        EXPECT_EQ(draw.stageState(uint32_t(stage), StageState::AddressV), gfxValue(Address::Clamp));
    }
    EXPECT_TRUE(draw.state.world.equals(camera));
    EXPECT_EQ(gfx.renderer->getDeferredTriangleCount(), 0);

    Renderer& r = *gfx.renderer;
    EXPECT_EQ(r.getTextureState(1, TSS::colorOp), TextureOp::disable);
    EXPECT_EQ(r.getTextureState(1, TSS::alphaOp), TextureOp::disable);
    EXPECT_EQ(r.getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(r.getRenderState(RS::zFunc), Compare::lessEqual);
    EXPECT_EQ(r.getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(r.getDeferred(), 1);
    EXPECT_FALSE(r.getProjection().orthographic);
    EXPECT_FLOAT_EQ(r.getProjection().right, outer.right);
    // The other passes draw nothing but ease.
    const float eased = layer->getCurrentAmount();
    layer->setAmount(1);
    for (int pass : otherPasses()) layer->render(nullptr, pass);
    EXPECT_EQ(draws().size(), 1u);
    EXPECT_GT(layer->getCurrentAmount(), eased + 0.9f);
}

TEST_F(PhotoWipe, TheSampleNormalMapFacesTheViewer)
{
    // A flat photograph lit by the layer's light: the map's mean normal points at the viewer.
    Ref<Image> level = layer->getNormalMap()->getImage(0);
    ASSERT_FALSE(level.isEmpty());
    ASSERT_EQ(level->width, 512);
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < level->width * level->height; i++)
        for (int c = 0; c < 3; c++) sum[c] += double((level->pixels[i] >> (16 - 8 * c)) & 0xFF);
    const double n = double(level->width * level->height);
    EXPECT_NEAR(sum[0] / n, 128, 12);
    EXPECT_NEAR(sum[1] / n, 128, 12);
    EXPECT_LT(sum[2] / n, 40);
    EXPECT_EQ(level->pixels[0] >> 24, 0xFFu);
}

// Short and missing pictures: a folder of the test's own.
class PhotoWipeFolder : public DataFolderTest {};

TEST_F(PhotoWipeFolder, ASmallNormalMapIsFlatBeyondItAndAMissingMaskMovesNothing)
{
    picture("fotolayer1", 64, 64, 0xFF806040);
    picture("alphamasklayer1", 64, 64, 0xFFFFFFFF);
    // 64 x 64 of a tilted normal; no "einblend1".
    picture("NormalMapLayer1", 64, 64, 0xFFC08040);
    LayerOwner owner(gfx.renderer.get());
    FotoLayer layer(&owner);
    layer.init();
    EXPECT_TRUE(log.contains("einblend1")) << log.joined();

    Ref<Image> level = layer.getNormalMap()->getImage(0);
    ASSERT_FALSE(level.isEmpty());
    ASSERT_EQ(level->width, 512);
    const uint32_t flat = NormalMapTexture::encodeNormal(Vector3(0, 0, -1), 1);
    EXPECT_EQ(level->pixels[300 * 512 + 300], flat);
    EXPECT_EQ(level->pixels[10 * 512 + 100], flat);
    const uint32_t inside = level->pixels[10 * 512 + 10];
    EXPECT_EQ(inside >> 24, 0xFFu);
    EXPECT_NEAR(int((inside >> 16) & 0xFF), 0xC0, 4);
    EXPECT_NEAR(int((inside >> 8) & 0xFF), 0x80, 4);

    // Without its mask picture every vertex reads grey 0: at amount 1 nothing is shifted.
    layer.setActive(true);
    layer.setAmount(1);
    for (int i = 0; i < 30; i++) layer.render(nullptr, passScreenFilter);
    layer.render(nullptr, passNormal);
    Mesh& grid = *layer.getGrid();
    for (int v : {0, 220, 440}) EXPECT_NEAR(grid.getTexCoordSet(0)->get(v)->u, float(v % 21) / 20, 1e-5f) << v;
}
