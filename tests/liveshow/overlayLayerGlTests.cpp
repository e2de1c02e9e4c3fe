// The image overlay layer on the GL device: a sample picture in a rectangle given in screen
// units, blended by the layer's alpha over a grey picture.

#include "liveshow/OverlayLayer.h"
#include "liveshowTestSupport.h"
#include "render/Texture.h"

namespace {

class ImageOverlayGl : public LayerGlTest {};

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
