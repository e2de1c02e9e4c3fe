// The cloud dissolve on the GL device over the known picture: just below 0.5 the low alpha of
// the middle darkens, at 0.5 the rule flips and everything but the middle darkens, above it
// only the high alpha towards the edges.

#include "layerPictureSupport.h"
#include "liveshow/AlphaMapLayer.h"

namespace {

class CloudDissolveGl : public PictureLayerGlTest {};

} // namespace

TEST_F(CloudDissolveGl, TheDarkenedRegionJumpsAtOneHalf)
{
    AlphaMapLayer layer(owner.get());
    layer.init();
    layer.setActive(true);
    drawPicture();
    Ref<Image> plain = frame("CloudPlain");
    struct Step {
        float amount;
        bool middleDark;
    } steps[] = {{0.45f, true}, {0.5f, false}, {0.75f, false}};
    int darkened[3] = {};
    for (int s = 0; s < 3; s++) {
        layer.setAmount(steps[s].amount);
        for (int i = 0; i < 30; i++) layer.render(nullptr, passScreenFilter);
        drawPicture();
        layer.render(nullptr, passNormal);
        std::string name = "Cloud" + std::to_string(int(steps[s].amount * 100 + 0.5f));
        Ref<Image> picture = frame(name.c_str());
        int brightened = 0;
        for (int i = 0; i < width * height; i++) {
            const int before = brightness(plain->pixels[i] & 0xFFFFFF), after = brightness(picture->pixels[i] & 0xFFFFFF);
            darkened[s] += after < before - 20;
            brightened += after > before + 6;
        }
        EXPECT_EQ(brightened, 0) << steps[s].amount;
        const uint32_t middle = at(*picture, 0.5f, 0.5f), plainMiddle = at(*plain, 0.5f, 0.5f);
        EXPECT_EQ(brightness(middle) < brightness(plainMiddle) - 20, steps[s].middleDark) << steps[s].amount;
        // Darkened parts are multiplied by 0.55 once per covering copy.
        if (steps[s].middleDark) {
            EXPECT_LT(brightness(middle), brightness(plainMiddle) * 0.56f + 4);
        }
    }
    const int all = width * height;
    EXPECT_GT(darkened[0], all / 10);
    EXPECT_GT(darkened[1], all * 8 / 10);
    // Above 0.5 the darkened texels are a part of those at 0.5.
    EXPECT_GT(darkened[2], all / 50);
    EXPECT_LT(darkened[2], darkened[1] - all / 10);
}
