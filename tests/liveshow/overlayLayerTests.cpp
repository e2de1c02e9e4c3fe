// The image overlay layer on the recording device: the rectangle in screen units, the alpha,
// the passes it draws in, and everything it puts back (view, flip, clip planes, stage states).

#include "liveshow/OverlayLayer.h"
#include "liveshowTestSupport.h"
#include "render/Texture.h"

namespace {

// Every test starts with one initialised, active layer showing a 64 by 64 render target; rectangle
// and alpha are left for the test to set.
class ImageOverlay : public RecordingFilterTest {
protected:
    void SetUp() override
    {
        RecordingFilterTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check a
        // layer would be built on a renderer that did not start.
        if (HasFatalFailure()) return;
        owner = std::make_unique<LayerOwner>(gfx.renderer.get());
        layer = std::make_unique<OverlayLayer>(owner.get());
        layer->init();
        layer->setActive(true);
        picture = target(64);
        layer->setTexture(picture);
    }
    void TearDown() override
    {
        // Layer and picture go first, because the base TearDown destroys the renderer they were
        // made with.
        layer.reset();
        picture = Ref<RenderTarget>();
        RecordingFilterTest::TearDown();
    }
    // The recorded position of a vertex by its place in the quad's vertex order.
    static float at(const DrawRecord& draw, int vertex, int offset)
    {
        // The offset is in bytes: 0 reads x, 4 reads y. QuadDraw finds corners by their
        // full-screen position, so it cannot serve for a smaller rectangle.
        return draw.vertexFloat(draw.minIndex + uint32_t(vertex), offset);
    }
    std::unique_ptr<LayerOwner> owner;
    std::unique_ptr<OverlayLayer> layer;
    Ref<RenderTarget> picture;
};

} // namespace

TEST_F(ImageOverlay, PlacesTheRectangleInScreenUnitsAndBlendsByAlpha)
{
    // Input counts from the top left with y down, the expected edges from the screen centre with y
    // up: left = x - 0.5, top = 0.5 - y, right = x + w - 0.5, bottom = 0.5 - y - h. For x = y = w
    // = h = 0.5 that gives 0, 0, 0.5, -0.5.
    struct Case {
        float x, y, w, h;
        float left, top, right, bottom;
    };
    // The whole screen, a quarter at the bottom right, and a mirrored rectangle.
    const Case cases[] = {{0, 0, 1, 1, -0.5f, 0.5f, 0.5f, -0.5f},
                          {0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 0.5f, -0.5f},
                          {1, 1, -1, -1, 0.5f, -0.5f, -0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        size_t first = draws().size();
        layer->setRect(c.x, c.y, c.w, c.h);
        layer->setAlpha(0.6f);
        layer->render(nullptr, passNormal);
        ASSERT_EQ(draws().size(), first + 1);
        const DrawRecord& draw = draws().back();
        // 12 bytes of position, 4 of colour and 8 for one texture coordinate pair.
        ASSERT_EQ(draw.stride, 24u);
        EXPECT_NEAR(at(draw, 0, 0), c.left, 1e-6);
        EXPECT_NEAR(at(draw, 0, 4), c.top, 1e-6);
        // Vertex 2 lies diagonally opposite vertex 0, so the two together fix all four edges.
        EXPECT_NEAR(at(draw, 2, 0), c.right, 1e-6);
        EXPECT_NEAR(at(draw, 2, 4), c.bottom, 1e-6);
        EXPECT_EQ(draw.primitiveCount, 2u);
    }
    const DrawRecord& draw = draws().back();
    // This works only because the last case, though mirrored, still covers the whole screen: its
    // vertex 2 sits at (-0.5, 0.5), where QuadDraw looks for corner 0. A smaller rectangle added
    // at the end of the list would not be found.
    QuadDraw quad{draw, 1};
    EXPECT_NEAR(quad.component(24), 0.6f, 1.0f / 255);
    EXPECT_EQ(quad.component(16), 1.0f);
    EXPECT_EQ(draw.textures[0], textureOf(picture.get()));
    EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draw.renderState(RenderState::SrcBlend), gfxValue(Blend::SrcAlpha));
    EXPECT_EQ(draw.renderState(RenderState::DestBlend), gfxValue(Blend::InvSrcAlpha));
    EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(draw.renderState(RenderState::ZFunc), gfxValue(Cmp::Always));
    EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
    EXPECT_EQ(draw.renderState(RenderState::ClipPlaneEnable), 0u);
    EXPECT_EQ(draw.stageState(0, StageState::AlphaOp), gfxValue(TexOp::Modulate));
    EXPECT_EQ(draw.stageState(0, StageState::ColorOp), gfxValue(TexOp::Modulate));
    EXPECT_EQ(draw.stageState(0, StageState::AddressU), gfxValue(Address::Clamp));
    EXPECT_EQ(draw.stageState(0, StageState::AddressV), gfxValue(Address::Clamp));
    Matrix identity;
    identity.setIdentity();
    // The fixture set a turned and shifted camera, so an identity view here shows that the layer
    // replaced it for its draw.
    EXPECT_TRUE(draw.state.world.equals(identity));
    EXPECT_TRUE(draw.state.view.equals(identity));
}

TEST_F(ImageOverlay, DrawsOnlyWhileActiveAndOutsideTheMirrorAndProjectorPasses)
{
    struct Case {
        int pass;
        bool draws;
    };
    const Case cases[] = {{passNormal, true},  {passReflection, true}, {passScreenFilter, true},
                          {passGlow, true},    {passMirror, false},    {passProjector, false},
                          {passNormal | passMirror, false}};
    for (const Case& c : cases) {
        size_t first = draws().size();
        layer->render(nullptr, c.pass);
        EXPECT_EQ(draws().size() - first, c.draws ? 1u : 0u) << c.pass;
    }
    layer->setActive(false);
    layer->render(nullptr, passNormal);
    // The four drawing cases above account for all of these; the inactive layer added none.
    EXPECT_EQ(draws().size(), 4u);
}

TEST_F(ImageOverlay, PutsBackTheViewTheFlipAndTheClipPlanes)
{
    Renderer& r = *gfx.renderer;
    Matrix pre;
    pre.setIdentity();
    pre.setTranslation(1, 2, 3);
    r.setViewPreTransform(pre);
    r.viewFlip = true;
    // Nonzero on purpose: the layer draws with clip planes at 0, so only a real restore brings the
    // 5 back.
    r.setRenderState(RS::clipPlaneEnable, 5);
    r.setTextureState(1, TSS::colorOp, TextureOp::modulate);

    layer->render(nullptr, passNormal);

    ASSERT_EQ(draws().size(), 1u);
    EXPECT_TRUE(r.getViewPreTransform().equals(pre));
    EXPECT_TRUE(r.viewFlip);
    EXPECT_EQ(r.getRenderState(RS::clipPlaneEnable), 5);
    // Stage states end at fixed values, not at their earlier ones: stage 1 went in as modulate and
    // comes out disabled.
    EXPECT_EQ(r.getTextureState(1, TSS::colorOp), TextureOp::disable);
    EXPECT_EQ(r.getTextureState(0, TSS::alphaOp), TextureOp::selectArg1);
    for (int index : {TSS::magFilter, TSS::minFilter, TSS::mipFilter})
        EXPECT_EQ(r.getTextureState(0, index), TextureFilter::linear) << index;
    // The test made these two changes itself, so it undoes them before comparing with the
    // fixture's starting state.
    r.viewFlip = false;
    Matrix identity;
    identity.setIdentity();
    r.setViewPreTransform(identity);
    expectRestored();
}

TEST_F(ImageOverlay, ShowsNothingBeforeItsRectangleAndAlphaAreSet)
{
    OverlayLayer fresh(owner.get());
    fresh.init();
    fresh.setActive(true);
    fresh.setTexture(picture);
    fresh.render(nullptr, passNormal);
    // The draw is still issued; it is the alpha of 0 that keeps it from showing.
    ASSERT_EQ(draws().size(), 1u);
    QuadDraw quad{draws()[0], 1};
    // Needed before the alpha check: colour() yields 0 when it gets no vertex data, which would
    // pass for a transparent quad.
    ASSERT_TRUE(quad.laidOutAsExpected());
    EXPECT_EQ(quad.component(24), 0.0f);
}
