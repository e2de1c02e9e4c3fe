// The image overlay layer on the GL device: a sample picture in a rectangle given in screen
// units, blended by the layer's alpha over a grey picture.

#include "liveshow/OverlayLayer.h"
#include "liveshowTestSupport.h"
#include "render/Texture.h"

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

class ImageOverlayGl : public SampleGlTest {
protected:
    ImageOverlayGl() : SampleGlTest(160, 120) {}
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

TEST_F(ImageOverlayGl, BlendsThePictureIntoItsRectangleOnly)
{
    OverlayLayer layer(owner.get());
    layer.init();
    layer.setActive(true);
    Ref<Texture> checker = rmTexture.getTexture("checker");
    layer.setTexture(checker);
    // The right half, the lower half of it.
    layer.setRect(0.5f, 0.5f, 0.5f, 0.5f);
    layer.setAlpha(1);
    clearPicture();
    layer.render(nullptr, passNormal);
    layer.setRect(0, 0, 0.25f, 0.25f);
    layer.setAlpha(0);
    layer.render(nullptr, passNormal);
    Ref<Image> picture = frame("ImageOverlay");

    int changed = 0;
    for (int y = 64; y < 116; y += 4)
        for (int x = 84; x < 156; x += 4) changed += std::abs(brightness(rgbAt(*picture, x, y)) - background) > 30;
    EXPECT_GT(changed, 50);
    // Outside the rectangle, and under the invisible one, the picture is untouched.
    for (auto [x, y] : {std::pair{40, 90}, std::pair{120, 30}, std::pair{10, 10}, std::pair{70, 50}})
        EXPECT_NEAR(brightness(rgbAt(*picture, x, y)), background, 6) << x << "," << y;
}
