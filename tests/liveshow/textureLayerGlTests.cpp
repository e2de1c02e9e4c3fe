// The flash layer on the GL device: the eased white added over a grey picture.

#include "liveshow/TextureLayer.h"
#include "liveshowTestSupport.h"

namespace {

class FlashLayerGl : public LayerGlTest {};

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
