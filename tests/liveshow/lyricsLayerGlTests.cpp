// The lyrics on the GL device over the known picture: the first line shown with its dark halo,
// then leaving through its exit.

#include "layerPictureSupport.h"
#include "liveshow/LyricsLayer.h"

namespace {

class LyricsGl : public PictureLayerGlTest {
protected:
    // Pixels of the middle band much brighter or much darker than the known picture.
    void count(const Image& picture, const Image& plain, int& lighter, int& darker) const
    {
        lighter = darker = 0;
        for (int y = height / 3; y < height * 2 / 3; y++) {
            for (int x = 0; x < width; x++) {
                const int before = brightness(rgbAt(plain, x, y)), after = brightness(rgbAt(picture, x, y));
                lighter += after > before + 120;
                darker += after < before - 120;
            }
        }
    }
};

} // namespace

TEST_F(LyricsGl, ALineWithItsHaloThenItsExit)
{
    LyricsLayer layer(owner.get());
    layer.init(1);
    layer.setActive(true);
    drawPicture();
    Ref<Image> plain = frame("LyricsPlain");
    owner->keys[LyricsLayer::showKeySlot] = 100;
    // The first line comes on and plays its slide in.
    for (int i = 0; i < 6; i++) {
        drawPicture();
        layer.update(0.4);
        layer.render(nullptr, passNormal);
        if (i < 5) frame("LyricsWarm");
    }
    Ref<Image> shown = frame("LyricsLine");
    int lighter = 0, darker = 0;
    count(*shown, *plain, lighter, darker);
    EXPECT_GT(lighter, 60);
    EXPECT_GT(darker, 30);
    // The rows far above and below the line are untouched.
    for (int x = 0; x < width; x += 7) {
        EXPECT_EQ(rgbAt(*shown, x, 3), rgbAt(*plain, x, 3)) << x;
        EXPECT_EQ(rgbAt(*shown, x, height - 4), rgbAt(*plain, x, height - 4)) << x;
    }

    // The next line: the first one grows out over two seconds.
    owner->keys[LyricsLayer::nextKeySlot] = 100;
    drawPicture();
    layer.update(0.02);
    layer.render(nullptr, passNormal);
    frame("LyricsStep");
    owner->keys[LyricsLayer::nextKeySlot] = 0;
    for (int i = 0; i < 3; i++) {
        drawPicture();
        layer.update(0.3);
        layer.render(nullptr, passNormal);
        if (i < 2) frame("LyricsExitWarm");
    }
    Ref<Image> leaving = frame("LyricsExit");
    // Grown to about twice its size: its letters are taller (the line was already nearly as
    // wide as the picture).
    auto extent = [&](const Image& picture) {
        int top = height, bottom = -1;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (brightness(rgbAt(picture, x, y)) > brightness(rgbAt(*plain, x, y)) + 120) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return bottom - top;
    };
    EXPECT_GT(extent(*shown), 5);
    EXPECT_GT(float(extent(*leaving)), float(extent(*shown)) * 1.4f);
}

TEST_F(LyricsGl, TheTestLineFadesInFromItsLeftEnd)
{
    LyricsLayer layer(owner.get());
    layer.init(0);
    layer.setActive(true);
    drawPicture();
    Ref<Image> plain = frame("LyricsTestPlain");
    owner->keys[LyricsLayer::testShowKey] = 100;
    // Its own exit first (two seconds), then the fade-in while the line slides into place:
    // 1.4 seconds in, the reference passes the texels of alpha up to 178, the left 70 % of the
    // line (its texture's alpha runs from 0 at the left end to 255 at the right end).
    for (int i = 0; i < 6; i++) {
        layer.update(0.4);
        layer.render(nullptr, passNormal);
    }
    ASSERT_GT(layer.getProgress(), 1);
    for (int i = 0; i < 8; i++) {
        drawPicture();
        layer.update(0.2);
        layer.render(nullptr, passNormal);
        if (i < 7) frame("LyricsTestWarm");
    }
    Ref<Image> fading = frame("LyricsTestFading");
    int left = 0, right = 0;
    for (int y = height / 3; y < height * 2 / 3; y++)
        for (int x = 0; x < width; x++) {
            const bool lit = brightness(rgbAt(*fading, x, y)) > brightness(rgbAt(*plain, x, y)) + 120;
            if (x < width * 3 / 10) left += lit;
            // (The very end samples across the wrapped edge of the ramp, alpha 0 again.)
            if (x > width * 78 / 100 && x < width * 9 / 10) right += lit;
        }
    EXPECT_GT(left, 20);
    EXPECT_EQ(right, 0);
}
