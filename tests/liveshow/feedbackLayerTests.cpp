// The zoom feedback layer on the recording device: the copy rule, the controller rule that
// switches it on, and the additive quads it leaves behind.

#include "bases/MainPart.h"
#include "liveshow/FeedbackLayer.h"
#include "liveshowTestSupport.h"

namespace {

class ZoomFeedback : public RecordingFilterTest {
protected:
    void SetUp() override
    {
        RecordingFilterTest::SetUp();
        if (HasFatalFailure()) return;
        controllerParameters = ControllerParameters();
        layer = std::make_unique<FeedbackLayer>(gfx.renderer.get());
        layer->init(20);
    }
    void TearDown() override
    {
        layer.reset();
        controllerParameters = ControllerParameters();
        RecordingFilterTest::TearDown();
    }
    static void setControllers(float zoom, float intensity, float x, float y)
    {
        controllerParameters.set(10, zoom);
        controllerParameters.set(11, intensity);
        controllerParameters.set(12, x);
        controllerParameters.set(13, y);
    }
    std::unique_ptr<FeedbackLayer> layer;
};

} // namespace

TEST(FeedbackCopy, InsetShiftAndBrightnessPerCopy)
{
    struct Case {
        int i;
        float zoom, intensity, x, y;
        float brightness, left, top, right, bottom;
    } cases[] = {
        // Copy 0 is the picture itself at 4k / count, whatever the zoom and centre.
        {0, 1, 0.5f, 0.9f, 0.1f, 0.1f, 0, 0, 1, 1},
        // Halfway: inset f z 0.2 on every side, no shift with the centre in the middle.
        {10, 1, 0.5f, 0.5f, 0.5f, 0.05f, 0.1f, 0.1f, 0.9f, 0.9f},
        // The centre at the right top moves the sampled window left and up in texture space.
        {10, 1, 0.5f, 1.0f, 0.0f, 0.05f, 0.075f, 0.075f, 0.875f, 0.875f},
        // No zoom: the copies coincide.
        {19, 0, 1, 0.5f, 0.5f, 0.01f, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        FeedbackCopy copy = feedbackCopy(c.i, 20, c.zoom, c.intensity, c.x, c.y);
        EXPECT_NEAR(copy.brightness, c.brightness, 1e-6f) << c.i;
        EXPECT_NEAR(copy.u[0], c.left, 1e-6f) << c.i;
        EXPECT_NEAR(copy.v[0], c.top, 1e-6f) << c.i;
        EXPECT_NEAR(copy.u[2], c.right, 1e-6f) << c.i;
        EXPECT_NEAR(copy.v[2], c.bottom, 1e-6f) << c.i;
        EXPECT_FLOAT_EQ(copy.u[1], copy.u[2]);
        EXPECT_FLOAT_EQ(copy.u[3], copy.u[0]);
        EXPECT_FLOAT_EQ(copy.v[1], copy.v[0]);
        EXPECT_FLOAT_EQ(copy.v[3], copy.v[2]);
    }
    // Twenty coinciding copies add the picture 2.1 times the intensity.
    float total = 0;
    for (int i = 0; i < 20; i++) total += feedbackCopy(i, 20, 0, 1, 0.5f, 0.5f).brightness;
    EXPECT_NEAR(total, 2.1f, 1e-5f);
}

TEST_F(ZoomFeedback, DrawsOnlyWhileTheIntensityIsAboveTheThresholdInTheNormalFrame)
{
    struct Case {
        bool anyController;
        float intensity;
        int pass;
        size_t draws;
    } cases[] = {
        {false, 0, passNormal, 0}, // no controller has arrived: the parameters read 0
        {true, 1e-7f, passNormal, 0},
        {true, 2e-7f, passNormal, 20},
        {true, 0.5f, passScreenFilter, 0},
        {true, 0.5f, passNormal | passScreenFilter, 20},
        {true, 0.5f, passGlow, 0},
    };
    for (const Case& c : cases) {
        controllerParameters = ControllerParameters();
        if (c.anyController) setControllers(0.5f, c.intensity, 0.5f, 0.5f);
        size_t before = draws().size();
        layer->render(nullptr, c.pass);
        EXPECT_EQ(draws().size() - before, c.draws) << c.intensity << " pass " << c.pass;
    }
    // Only index 11 set, the others beyond the array: read as 0, no crash.
    controllerParameters = ControllerParameters();
    controllerParameters.set(11, 1);
    size_t before = draws().size();
    layer->render(nullptr, passNormal);
    EXPECT_EQ(draws().size() - before, 20u);
}

TEST_F(ZoomFeedback, AddsTheCopiedPictureAsDimmingZoomedQuads)
{
    setControllers(1, 0.5f, 0.5f, 0.5f);
    layer->render(nullptr, passNormal);
    ASSERT_EQ(draws().size(), 20u);
    const GfxBaseTexture* copied = draws()[0].textures[0];
    EXPECT_NE(copied, nullptr);
    float previous = 2;
    for (int i = 0; i < 20; i++) {
        const DrawRecord& draw = draws()[size_t(i)];
        QuadDraw quad{draw, 1};
        ASSERT_TRUE(quad.laidOutAsExpected());
        FeedbackCopy expected = feedbackCopy(i, 20, 1, 0.5f, 0.5f, 0.5f);
        EXPECT_NEAR(quad.component(16), expected.brightness, 1.0f / 255) << i;
        EXPECT_LE(quad.component(16), previous);
        previous = quad.component(16);
        EXPECT_NEAR(quad.u(0, 0), expected.u[0], 1e-6f) << i;
        EXPECT_NEAR(quad.v(0, 2), expected.v[2], 1e-6f) << i;
        EXPECT_EQ(draw.textures[0], copied);
        EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(draw.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
        EXPECT_EQ(draw.renderState(RenderState::DestBlend), gfxValue(Blend::One));
        EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
        EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
        EXPECT_EQ(draw.colourTarget, backBuffer.get());
        EXPECT_TRUE(draw.state.world.equals(camera));
    }
    Renderer& r = *gfx.renderer;
    EXPECT_EQ(r.getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(r.getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(r.getDeferred(), 1);
    EXPECT_FALSE(r.getProjection().orthographic);
    EXPECT_FLOAT_EQ(r.getProjection().right, outer.right);
    EXPECT_EQ(gfx.device()->renderTarget(), backBuffer);
}
