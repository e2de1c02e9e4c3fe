// The pixel fade layer on the GL device: the re-rendered square shown again in big cells,
// the picture before it gone.

#include "liveshow/FadeGlowLayer.h"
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

class PixelFadeGl : public SampleGlTest {
protected:
    PixelFadeGl() : SampleGlTest(160, 120) {}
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

TEST_F(PixelFadeGl, ShowsTheSceneInBigCellsAndClearsWhatWasThere)
{
    FadeGlowLayer layer(owner.get());
    layer.init();
    layer.setActive(true);
    layer.setAmount(0.5f);
    clearPicture();
    layer.render(nullptr, passNormal);
    Ref<Image> picture = frame("PixelFade");
    // The square is still in the middle (the shrink and the cut-out cancel), lit by the cells;
    // the grey picture outside it is cleared to black.
    int brightest = 0;
    for (int y = 50; y < 70; y++)
        for (int x = 66; x < 94; x++) brightest = std::max(brightest, brightness(rgbAt(*picture, x, y)));
    EXPECT_GT(brightest, 200);
    EXPECT_LT(brightness(rgbAt(*picture, 4, 4)), 6);
    EXPECT_LT(brightness(rgbAt(*picture, 40, 60)), 6);
    EXPECT_LT(brightness(rgbAt(*picture, 120, 100)), 6);
}
