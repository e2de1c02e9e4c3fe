// The picture fade-in on the GL device over the known picture: the end screen covers it
// opaquely, black parts included; the logo is added and never darkens it.

#include "layerPictureSupport.h"
#include "liveshow/EinblendLayer.h"

namespace {

class PictureFadeInGl : public PictureLayerGlTest {
protected:
    Ref<Image> drawAt(EinblendLayer& layer, float amount, const std::string& name)
    {
        layer.setAmount(amount);
        for (int i = 0; i < 30; i++) layer.render(nullptr, passScreenFilter);
        drawPicture();
        layer.render(nullptr, passNormal);
        return frame(name.c_str());
    }
};

} // namespace

TEST_F(PictureFadeInGl, TheOpaqueEndScreenCoversThePictureBrightPartsFirst)
{
    EinblendLayer layer(owner.get());
    layer.init("EndScreen", false);
    layer.setActive(true);
    Ref<Image> half = drawAt(layer, 0.5f, "FadeInEndScreen05");
    Ref<Image> whole = drawAt(layer, 2, "FadeInEndScreen20");
    // Half faded in, the dark corners of the mask are black and cover the grey picture.
    EXPECT_LT(brightness(at(*half, 0.02f, 0.03f)), 20);
    EXPECT_LT(brightness(at(*half, 0.97f, 0.97f)), 20);
    // Fully in, the end screen's dark blue covers the red block and the white bar alike.
    for (auto [fx, fy] : {std::pair{0.7f, 0.25f}, std::pair{0.25f, 0.1f}, std::pair{0.02f, 0.03f}}) {
        const uint32_t p = at(*whole, fx, fy);
        EXPECT_LT(brightness(p), 250) << fx << "," << fy;
        EXPECT_GE(channel(p, 0), channel(p, 16)) << fx << "," << fy;
    }
    EXPECT_TRUE(renderer->isRenderStateEnabled(RS::alphaBlendEnable));
}

TEST_F(PictureFadeInGl, TheAddedLogoNeverDarkens)
{
    EinblendLayer layer(owner.get());
    layer.init("quarnoltevorlanx256px", true);
    layer.setActive(true);
    drawPicture();
    Ref<Image> plain = frame("FadeInPlain");
    int previousBrightened = -1;
    for (float amount : {0.5f, 1.0f, 2.0f}) {
        Ref<Image> picture = drawAt(layer, amount, "FadeInLogo" + std::to_string(int(amount * 10)));
        int darkened = 0, brightened = 0;
        for (int i = 0; i < width * height; i++) {
            const int before = brightness(plain->pixels[i] & 0xFFFFFF), after = brightness(picture->pixels[i] & 0xFFFFFF);
            darkened += after < before - 6;
            brightened += after > before + 30;
        }
        EXPECT_EQ(darkened, 0) << amount;
        EXPECT_GT(brightened, previousBrightened) << amount;
        previousBrightened = brightened;
    }
    EXPECT_GT(previousBrightened, width * height / 20);
}
