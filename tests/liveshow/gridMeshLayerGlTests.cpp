// The scan-line jitter on the GL device: the known picture, re-rendered small, added over
// itself with every row shifted right by its own random amount.

#include <set>

#include "core/mathHelpers.h"
#include "layerPictureSupport.h"
#include "liveshow/GridMeshLayer.h"

namespace {

class ScanLineJitterGl : public PictureLayerGlTest {};

} // namespace

TEST_F(ScanLineJitterGl, RowsOfTheCopyShiftByTheirOwnAmounts)
{
    GridMeshLayer layer(owner.get());
    layer.init();
    layer.setActive(true);
    seedRandom(99);
    for (float amount : {0.4f, 0.8f}) {
        layer.setAmount(amount);
        for (int i = 0; i < 30; i++) layer.render(nullptr, passScreenFilter);
        drawPicture();
        layer.render(nullptr, passNormal);
        std::string name = "ScanLineJitter" + std::to_string(int(amount * 10));
        Ref<Image> picture = frame(name.c_str());
        ASSERT_EQ(mode->passes.back(), passGlow);
        // The grey between the bar and the blocks gains the copy's grey times the amount.
        EXPECT_NEAR(brightness(at(*picture, 0.5f, 0.55f)), 3 * 128 * (1 + amount), 14) << amount;
        // Right of the white bar, the copy's bar lands shifted: the bright band there ends at
        // a different column from row to row, never more than the jitter range away.
        const int barRight = px(layerPicture::bar.right);
        const float greyWithCopy = 3 * 128 * (1 + amount), greyWithBar = std::min(765.0f, 3 * (128 + 255 * amount));
        const float threshold = (greyWithCopy + greyWithBar) / 2;
        std::set<int> ends;
        for (int y = 4; y < height - 4; y += 3) {
            int end = barRight - 3;
            for (int x = barRight - 3; x < barRight + 20; x++)
                if (float(brightness(rgbAt(*picture, x, y))) > threshold) end = x;
            EXPECT_LE(end, barRight + int(GridMeshLayer::jitterRange * float(width)) + 4) << y;
            ends.insert(end);
        }
        EXPECT_GE(ends.size(), 4u) << amount;
    }
}
