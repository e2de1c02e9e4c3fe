// The picture made of boxes on the GL device with the test bench's picture ("TUNNEL" with the
// alpha of "QL-LOGO1U"), seen from above at a slant.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect5.h"
#include "effectsTestSupport.h"
#include "render/RenderLight.h"

namespace {

class BoxPictureGl : public SampleGlTest {
protected:
    BoxPictureGl() : SampleGlTest(160, 120) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        Matrix camera;
        camera.setLookAtInverse(Vector3(0, 450, -150), Vector3(0, 0, 600), Vector3(0, 1, 0));
        renderer->setViewTransform(camera);
        renderer->setProjection(Projection(-0.5f, -0.375f, 0.5f, 0.375f, 1, 5000, false));
        light = new DirectionalRenderLight(renderer.get());
        light->setDiffuse(Color(1, 1, 1, 1));
        light->setDirection(Vector3(0.2f, -1, 0.4f));
        light->setEnabled(true);
    }
    void TearDown() override
    {
        light = Ref<DirectionalRenderLight>();
        SampleGlTest::TearDown();
    }
    Ref<DirectionalRenderLight> light;
};

} // namespace

TEST_F(BoxPictureGl, ColouredFieldAddedToTheBackgroundInTheMiddle)
{
    Effect5 field(renderer.get());
    field.init(loadImageWithAlpha("TUNNEL", "QL-LOGO1U", 32, 32));
    field.setPosition(Vector3(0, 0, 600));
    field.advanceTime(0.5);
    const Color grey(0.15f, 0.15f, 0.15f, 1);
    auto draw = [&](int pass, const char* name) {
        renderer->clear(3, grey, 0, 1.0f);
        field.render(nullptr, pass);
        renderer->drawDeferred();
        return frame(name);
    };
    Ref<Image> picture = draw(passNormal, "BoxPictureNormal");
    const int background = brightness(grey.toARGB());

    int darker = 0, lit = 0, litAtEdge = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const int b = brightness(rgbAt(*picture, x, y));
            darker += b < background - 3;
            const bool isLit = b > background + 20;
            lit += isLit;
            litAtEdge += isLit && (x < 4 || x >= width - 4 || y < 4 || y >= height - 4);
        }
    }
    // Added to the background, never darkening it; the field fills the middle and leaves the
    // border of the picture alone.
    EXPECT_EQ(darker, 0);
    EXPECT_GT(lit, width * height / 8);
    EXPECT_EQ(litAtEdge, 0);
    EXPECT_GT(brightness(rgbAt(*picture, width / 2, height / 2)), background + 20);

    // Off, it draws nothing.
    field.setEnabled(false);
    Ref<Image> off = draw(passNormal, "BoxPictureOff");
    for (int i = 0; i < width * height; i++) ASSERT_EQ(off->pixels[i] & 0xFFFFFF, grey.toARGB() & 0xFFFFFF);
}
