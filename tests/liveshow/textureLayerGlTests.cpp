// The flash layer on the GL device: the eased white added over a grey picture.

#include "liveshow/TextureLayer.h"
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

class FlashLayerGl : public SampleGlTest {
protected:
    FlashLayerGl() : SampleGlTest(160, 120) {}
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

TEST_F(FlashLayerGl, BrightensTheWholePictureByTheEasedAmount)
{
    TextureLayer layer(owner.get());
    layer.init();
    layer.setActive(true);
    layer.setAmount(0.8f);
    clearPicture();
    layer.render(nullptr, passNormal);
    Ref<Image> picture = frame("FlashLayer");
    // 0.1 + 0.4 everywhere, under a turned camera too.
    for (auto [x, y] : {std::pair{2, 2}, std::pair{80, 60}, std::pair{157, 117}})
        EXPECT_NEAR(brightness(rgbAt(*picture, x, y)), 3 * 127, 9) << x << "," << y;
}
