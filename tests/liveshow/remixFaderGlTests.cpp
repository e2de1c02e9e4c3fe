// The grid warp fader on the GL device: the white square and red corner patch drawn into the
// source shown over the whole screen the right way round and undistorted at fade 0, pulled and
// darkened at fade 0.5, black at fade 1.

#include "effects/reRender.h"
#include "liveshow/RemixFader.h"
#include "liveshowTestSupport.h"

namespace {

class GridFaderGl : public LayerGlTest {};

} // namespace

TEST_F(GridFaderGl, ShowsTheSourceThenWarpsAndDarkensItToBlack)
{
    Ref<RenderTarget> source = renderer->createRenderTarget();
    source->setSize(128, 128);
    reRenderScene(renderer.get(), source.get(), nullptr, passScreenFilter);

    RemixFader fader(renderer.get());
    fader.init();
    fader.setSource(source);
    fader.advanceTime(7);

    fader.setFade(0);
    clearPicture();
    fader.render(nullptr, passNormal);
    Ref<Image> plain = frame("GridFaderPlain");
    EXPECT_GT(brightness(rgbAt(*plain, 80, 60)), 700);
    EXPECT_LT(brightness(rgbAt(*plain, 30, 30)), 6);
    EXPECT_LT(brightness(rgbAt(*plain, 130, 90)), 6);
    expectPatchOnlyAt(*plain, 24, 18, 200);

    fader.setFade(0.5f);
    clearPicture();
    fader.render(nullptr, passNormal);
    Ref<Image> warped = frame("GridFaderWarped");
    int differs = 0;
    for (int y = 0; y < 120; y += 2)
        for (int x = 0; x < 160; x += 2)
            differs += std::abs(brightness(rgbAt(*warped, x, y)) - brightness(rgbAt(*plain, x, y))) > 60;
    EXPECT_GT(differs, 40);

    fader.setFade(1);
    clearPicture();
    fader.render(nullptr, passNormal);
    Ref<Image> black = frame("GridFaderBlack");
    for (int y = 0; y < 120; y += 7)
        for (int x = 0; x < 160; x += 7) ASSERT_LT(brightness(rgbAt(*black, x, y)), 6) << x << "," << y;
}
