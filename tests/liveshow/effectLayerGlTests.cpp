// The soft-dot layer on the GL device: dark soft dots subtracted from the known picture, more
// and larger as the amount grows.

#include "layerPictureSupport.h"
#include "liveshow/EffectLayer.h"

namespace {

class SoftDotLayerGl : public PictureLayerGlTest {
protected:
    // Pixels of the picture made darker than the known picture by more than a little.
    int darkenedPixels(const Image& picture, const Image& plain) const
    {
        int count = 0;
        for (int i = 0; i < width * height; i++)
            count += brightness(plain.pixels[i] & 0xFFFFFF) - brightness(picture.pixels[i] & 0xFFFFFF) > 30;
        return count;
    }
};

} // namespace

TEST_F(SoftDotLayerGl, DotsDarkenMoreOfThePictureAsTheAmountGrows)
{
    EffectLayer layer(owner.get());
    layer.init();
    layer.setActive(true);
    drawPicture();
    Ref<Image> plain = frame("SoftDotsPlain");
    int previous = -1;
    for (float amount : {0.0f, 0.45f, 1.0f}) {
        layer.setAmount(amount);
        for (int i = 0; i < 8; i++) {
            drawPicture();
            layer.update(0.04);
            layer.render(nullptr, passNormal);
        }
        std::string name = "SoftDots" + std::to_string(int(amount * 100));
        Ref<Image> picture = frame(name.c_str());
        const int darkened = darkenedPixels(*picture, *plain);
        if (amount == 0) {
            EXPECT_EQ(darkened, 0);
        } else {
            EXPECT_GT(darkened, previous + 200) << amount;
        }
        // Subtracted dots never brighten anything.
        int brightened = 0;
        for (int i = 0; i < width * height; i++)
            brightened += brightness(picture->pixels[i] & 0xFFFFFF) > brightness(plain->pixels[i] & 0xFFFFFF) + 6;
        EXPECT_EQ(brightened, 0) << amount;
        previous = darkened;
    }
}
