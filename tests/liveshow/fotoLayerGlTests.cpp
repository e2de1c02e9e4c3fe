// The photo wipe on the GL device over the known picture: at amount 0 the lit photograph in
// place inside its mask, and as the amount rises the parts under the bright middle of the wipe
// mask slide away first, letting the picture behind show through.

#include "layerPictureSupport.h"
#include "liveshow/FotoLayer.h"

namespace {

class PhotoWipeGl : public PictureLayerGlTest {};

} // namespace

TEST_F(PhotoWipeGl, ThePhotographSlidesAwayFromTheMiddleFirst)
{
    FotoLayer layer(owner.get());
    layer.init();
    layer.setActive(true);
    drawPicture();
    Ref<Image> plain = frame("PhotoWipePlain");
    auto unchanged = [&](const Image& picture, float fx, float fy) {
        const int x = px(fx), y = py(fy);
        return std::abs(brightness(rgbAt(picture, x, y)) - brightness(rgbAt(*plain, x, y))) < 12;
    };
    int previousShowing = -1;
    for (float amount : {0.0f, 1.0f, 1.5f}) {
        layer.setAmount(amount);
        for (int i = 0; i < 30; i++) layer.render(nullptr, passScreenFilter);
        drawPicture();
        layer.render(nullptr, passNormal);
        std::string name = "PhotoWipe" + std::to_string(int(amount * 10));
        Ref<Image> picture = frame(name.c_str());
        int showing = 0;
        for (int y = 0; y < height; y += 2)
            for (int x = 0; x < width; x += 2) showing += unchanged(*picture, float(x) / float(width), float(y) / float(height));
        if (amount == 0) {
            // The photograph covers the middle; outside its rounded frame the picture shows.
            EXPECT_FALSE(unchanged(*picture, 0.5f, 0.5f));
            EXPECT_FALSE(unchanged(*picture, 0.7f, 0.25f));
            EXPECT_TRUE(unchanged(*picture, 0.01f, 0.5f));
            EXPECT_TRUE(unchanged(*picture, 0.5f, 0.99f));
            // Lit by the light over a flat map: neither black nor washed out.
            EXPECT_GT(brightness(at(*picture, 0.5f, 0.5f)), 60);
            EXPECT_LT(brightness(at(*picture, 0.5f, 0.5f)), 700);
        }
        if (amount == 1) {
            // The bright middle of the mask has moved a whole width: the picture shows there.
            EXPECT_TRUE(unchanged(*picture, 0.5f, 0.5f));
        }
        EXPECT_GT(showing, previousShowing + 50) << amount;
        previousShowing = showing;
    }
}
