// The greetings on the GL device over the known picture: page 6's name arriving large and
// scattered in the white font, then settled in the middle, while page 5's three names shrink
// and scatter in the grey font.

#include "layerPictureSupport.h"
#include "liveshow/GreetingsLayer.h"

namespace {

class GreetingsGl : public PictureLayerGlTest {};

} // namespace

TEST_F(GreetingsGl, ANameArrivesLargeAndSettlesInTheMiddle)
{
    GreetingsLayer layer(owner.get());
    layer.init();
    layer.setActive(true);
    drawPicture();
    Ref<Image> plain = frame("GreetingsPlain");
    // Step to page 6, whose one name follows the three of page 5.
    for (int i = 0; i < 6; i++) {
        owner->keys[GreetingsLayer::pageKeySlot] = 90;
        layer.render(nullptr, passNormal);
        owner->keys[GreetingsLayer::pageKeySlot] = 0;
        layer.render(nullptr, passNormal);
    }
    ASSERT_EQ(layer.getPage(), 6);
    drawPicture();
    layer.update(0.02);
    layer.render(nullptr, passNormal);
    Ref<Image> arriving = frame("GreetingsArriving");
    for (int i = 0; i < 12; i++) {
        drawPicture();
        layer.update(0.1);
        layer.render(nullptr, passNormal);
        if (i < 11) frame("GreetingsSettling");
    }
    Ref<Image> page = frame("GreetingsPage");
    // The white name in one line about the middle, a little over 0.4 of the width long.
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (brightness(rgbAt(*page, x, y)) <= 700 || brightness(rgbAt(*plain, x, y)) >= 700) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_GT(top, height * 2 / 5);
    EXPECT_LT(bottom, height * 3 / 5);
    EXPECT_NEAR(float(right - left) / float(width), 0.4f * 0.75f * 1.0625f, 0.06f);
    EXPECT_NEAR(float(left + right) / 2 / float(width), 0.5f, 0.06f);
    // The leaving names in the grey font: small, but somewhere on the picture.
    int grey = 0;
    for (int i = 0; i < width * height; i++) {
        const int after = brightness(page->pixels[i] & 0xFFFFFF), before = brightness(plain->pixels[i] & 0xFFFFFF);
        grey += after > before + 60 && after < 600;
    }
    EXPECT_GT(grey, 10);
    // Arriving, the names were five times as large: letters far beyond the settled block.
    int farLetters = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const float fy = float(y) / float(height);
            if (fy > 0.38f && fy < 0.62f) continue;
            farLetters += brightness(rgbAt(*arriving, x, y)) > 700 && brightness(rgbAt(*plain, x, y)) < 700;
        }
    EXPECT_GT(farLetters, 50);
}
