// The grid warp fader on the GL device: the white square drawn into the source shown over the
// whole screen, undistorted at fade 0, pulled and darkened at fade 0.5, black at fade 1.

#include "effects/reRender.h"
#include "liveshow/RemixFader.h"
#include "liveshowTestSupport.h"

namespace {

struct LayerOwner : PartSTDFunctions {
    explicit LayerOwner(Renderer* renderer) : renderer(renderer) {}
    void render(Object*, int) override {}
    void update(double) override {}
    Renderer* getRenderer() override { return renderer; }
    Renderer* renderer;
};

// The white square of SceneMode as the scene of every re-render pass the layers ask for.
class AnyPassSceneMode : public SceneMode {
public:
    using SceneMode::SceneMode;
    void render(Object* caller, int pass) override { SceneMode::render(caller, passScreenFilter); }
};

class GridFaderGl : public SampleGlTest {
protected:
    GridFaderGl() : SampleGlTest(160, 120) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
        Matrix camera;
        camera.setIdentity();
        camera.setRotationY(0.7f);
        camera.setTranslation(5, 6, 7);
        renderer->setViewTransform(camera);
        mode = std::make_unique<AnyPassSceneMode>(renderer.get());
        // The square spans a fifth of the picture each way: x 64 to 96, y 48 to 72.
        mode->squareHalfExtent = 0.1f;
        owner = std::make_unique<LayerOwner>(renderer.get());
    }
    void TearDown() override
    {
        mode.reset();
        SampleGlTest::TearDown();
    }
    void clearPicture() { renderer->clear(3, Color(0.1f, 0.1f, 0.1f, 1), 0, 1.0f); }

    std::unique_ptr<AnyPassSceneMode> mode;
    std::unique_ptr<LayerOwner> owner;
    static constexpr int background = 3 * 25;
};

} // namespace

TEST_F(GridFaderGl, ShowsTheSourceThenWarpsAndDarkensItToBlack)
{
    Ref<RenderTarget> source = renderer->createRenderTarget();
    source->setSize(128, 128);
    reRenderScene(renderer.get(), source.get(), nullptr, passScreenFilter);

    RemixFader fader(renderer.get());
    fader.init();
    fader.setSource(source);
    fader.advanceTime(7);

    fader.setFade(0);
    clearPicture();
    fader.render(nullptr, passNormal);
    Ref<Image> plain = frame("GridFaderPlain");
    EXPECT_GT(brightness(rgbAt(*plain, 80, 60)), 700);
    EXPECT_LT(brightness(rgbAt(*plain, 30, 30)), 6);
    EXPECT_LT(brightness(rgbAt(*plain, 130, 90)), 6);

    fader.setFade(0.5f);
    clearPicture();
    fader.render(nullptr, passNormal);
    Ref<Image> warped = frame("GridFaderWarped");
    int differs = 0;
    for (int y = 0; y < 120; y += 2)
        for (int x = 0; x < 160; x += 2)
            differs += std::abs(brightness(rgbAt(*warped, x, y)) - brightness(rgbAt(*plain, x, y))) > 60;
    EXPECT_GT(differs, 40);

    fader.setFade(1);
    clearPicture();
    fader.render(nullptr, passNormal);
    Ref<Image> black = frame("GridFaderBlack");
    for (int y = 0; y < 120; y += 7)
        for (int x = 0; x < 160; x += 7) ASSERT_LT(brightness(rgbAt(*black, x, y)), 6) << x << "," << y;
}
