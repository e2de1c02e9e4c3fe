// The pixel fade layer on the recording device: the re-render it asks for, the shrink and the
// cell-modulated enlargement, the amount taken without easing, and the states it leaves.

#include "liveshow/FadeGlowLayer.h"
#include "liveshow/TextureLayer.h"
#include "liveshowTestSupport.h"
#include "render/Texture.h"

namespace {

// Follows one amount through the layer's two copies: the scene, re-rendered into one target, is
// shrunk into a second, then cut out and stretched over the back buffer under the cell texture.
// The tests read the vertices and states of each recorded draw, and mode->calls for the re-render,
// which adds no draws of its own here. The shrink and the cut-out use the same extent and must
// change together, or the picture would not come back at its full size.
class PixelFade : public RecordingFilterTest {
protected:
    void SetUp() override
    {
        RecordingFilterTest::SetUp();
        // A fatal failure in the base SetUp leaves only that function, so it is checked before the
        // renderer is used.
        if (HasFatalFailure()) return;
        useSampleShow();
        rmTexture.setRenderer(gfx.renderer.get());
        owner = std::make_unique<LayerOwner>(gfx.renderer.get());
        layer = std::make_unique<FadeGlowLayer>(owner.get());
        layer->init();
        layer->setActive(true);
    }
    void TearDown() override
    {
        // The layer goes while its owner and renderer still exist, and rmTexture is emptied before
        // it is cut off from the renderer. This also runs after a failed SetUp, when the layer is
        // still null.
        layer.reset();
        rmTexture.clear();
        rmTexture.setRenderer(nullptr);
        RecordingFilterTest::TearDown();
    }
    // Counts vertices from the lowest one the draw uses. The offset is in bytes: 0 and 4 are x and
    // y, 16 and 24 the u of the first and second texture coordinates.
    static float at(const DrawRecord& draw, int vertex, int offset)
    {
        return draw.vertexFloat(draw.minIndex + uint32_t(vertex), offset);
    }
    std::unique_ptr<LayerOwner> owner;
    std::unique_ptr<FadeGlowLayer> layer;
};

} // namespace

TEST_F(PixelFade, ShrinksTheReRenderedSceneAndStretchesItBackWithCells)
{
    ASSERT_NE(layer->getCellTexture(), nullptr);
    EXPECT_EQ(layer->getSceneTarget()->getWidth(), 256);
    EXPECT_EQ(layer->getSmallTarget()->getHeight(), 256);
    Renderer& r = *gfx.renderer;

    layer->setAmount(0.5f);
    layer->render(nullptr, passNormal);

    ASSERT_EQ(mode->calls.size(), 1u);
    EXPECT_EQ(mode->calls[0].caller, layer.get());
    EXPECT_EQ(mode->calls[0].pass, int(passGlow));
    EXPECT_EQ(mode->calls[0].surface, layer->getSceneTarget()->getColorSurface());
    ASSERT_EQ(draws().size(), 2u);
    // Quads left in the queue would be drawn later, under another target and other states.
    EXPECT_EQ(r.getDeferredTriangleCount(), 0);

    // Shrink: half the size, centred, from the scene.
    const DrawRecord& shrink = draws()[0];
    ASSERT_EQ(shrink.stride, 32u);
    EXPECT_EQ(shrink.colourTarget, layer->getSmallTarget()->getColorSurface().get());
    EXPECT_EQ(shrink.textures[0], textureOf(layer->getSceneTarget()));
    EXPECT_NEAR(at(shrink, 0, 0), -0.25f, 1e-6);
    EXPECT_NEAR(at(shrink, 0, 4), 0.25f, 1e-6);
    EXPECT_NEAR(at(shrink, 2, 0), 0.25f, 1e-6);
    EXPECT_NEAR(at(shrink, 2, 16), 1, 1e-6);

    // Enlarge: the shrunk part cut out, point-sampled, with 128 cells across.
    const DrawRecord& enlarge = draws()[1];
    QuadDraw quad{enlarge, 2};
    ASSERT_TRUE(quad.laidOutAsExpected());
    EXPECT_EQ(enlarge.colourTarget, backBuffer.get());
    EXPECT_EQ(enlarge.textures[0], textureOf(layer->getSmallTarget()));
    EXPECT_EQ(enlarge.textures[1], layer->getCellTexture()->getD3DTexture().get());
    // The cut-out is 0.5 plus or minus the half extent of 0.25, so it runs from 0.25 to 0.75.
    EXPECT_NEAR(quad.u(0, 0), 0.25f, 1e-6);
    EXPECT_NEAR(quad.v(0, 2), 0.75f, 1e-6);
    EXPECT_NEAR(quad.u(1, 0), 64, 1e-4);
    EXPECT_NEAR(quad.u(1, 2), -64, 1e-4);
    EXPECT_EQ(enlarge.stageState(1, StageState::ColorOp), gfxValue(TexOp::Modulate2x));
    // The cell coordinates run from 64 to -64, far outside 0 to 1, so the texture has to repeat.
    EXPECT_EQ(enlarge.stageState(1, StageState::AddressU), gfxValue(Address::Wrap));
    for (const DrawRecord* draw : {&shrink, &enlarge}) {
        EXPECT_EQ(draw->stageState(0, StageState::MagFilter), gfxValue(Filter::Point));
        EXPECT_EQ(draw->stageState(0, StageState::MinFilter), gfxValue(Filter::Point));
        EXPECT_EQ(draw->renderState(RenderState::ZWriteEnable), 0u);
        EXPECT_EQ(draw->renderState(RenderState::Lighting), 0u);
        // The re-render left the default states: the copies are opaque.
        EXPECT_EQ(draw->renderState(RenderState::AlphaBlendEnable), 0u);
        EXPECT_TRUE(draw->state.world.equals(camera));
    }

    EXPECT_EQ(r.getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(r.getDeferred(), 1);
    // A second stage left on would go on mixing cells into later draws.
    EXPECT_EQ(r.getTextureState(1, TSS::colorOp), TextureOp::disable);
    EXPECT_EQ(r.getTextureState(0, TSS::magFilter), TextureFilter::linear);
    EXPECT_EQ(r.getTextureState(0, TSS::mipFilter), TextureFilter::linear);
    EXPECT_FALSE(r.getProjection().orthographic);
    EXPECT_EQ(gfx.device()->renderTarget(), backBuffer);
}

TEST_F(PixelFade, TheAmountSetsTheShrinkAndTheCellCount)
{
    struct Case {
        float amount;
        float half;  // half extent of the shrunk picture
        float cells;
    };
    // The half extent is (1 - amount) / 2 and the edge's cell coordinate 128 * (1 - amount),
    // measured from the middle, so twice that many cells lie across. The threshold itself still
    // draws, and at 1 the picture shrinks to nothing but its coordinates stay finite.
    const Case cases[] = {{overlayLayer::activeThreshold, 0.5f, 128}, {0.5f, 0.25f, 64}, {1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        size_t first = draws().size();
        layer->setAmount(c.amount);
        layer->render(nullptr, passNormal);
        ASSERT_EQ(draws().size(), first + 2);
        const DrawRecord& shrink = draws()[first];
        EXPECT_NEAR(at(shrink, 1, 0), c.half, 1e-6);
        const DrawRecord& enlarge = draws()[first + 1];
        EXPECT_NEAR(at(enlarge, 0, 24), c.cells, 1e-4);
        EXPECT_TRUE(std::isfinite(at(enlarge, 0, 24)));
    }
}

TEST_F(PixelFade, TakesTheAmountAtOnceButDrawsOnlyWhileActiveInTheNormalFrame)
{
    layer->setAmount(0.6f);
    for (int pass : otherPasses()) layer->render(nullptr, pass);
    // Passes that draw nothing still take over the amount.
    EXPECT_FLOAT_EQ(layer->getCurrentAmount(), 0.6f);
    layer->setActive(false);
    layer->update(1);
    layer->render(nullptr, passNormal);
    EXPECT_TRUE(draws().empty());
    EXPECT_TRUE(mode->calls.empty());
    EXPECT_EQ(layer->getTime(), 0);

    layer->setAmount(0);
    EXPECT_FALSE(layer->isActive());
    // setAmount alone switches the layer on again after setActive(false), and the step of 1 passed
    // while it was off is not added to the time.
    layer->setAmount(0.2f);
    layer->update(0.5);
    EXPECT_DOUBLE_EQ(layer->getTime(), 0.5);
}
