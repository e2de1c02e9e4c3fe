// The pixel fade layer on the GL device: the re-rendered square and patch shown again in big
// cells, the picture before it gone.

#include "liveshow/FadeGlowLayer.h"
#include "liveshowTestSupport.h"

namespace {

class PixelFadeGl : public LayerGlTest {};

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
    // The scene's red patch stays in its corner through the two targets.
    expectPatchOnlyAt(*picture, 24, 18, 100);
}
