// The zoom feedback layer on the GL device: the known picture added back as zoomed copies, whose
// trails run outwards from the middle of the screen.

#include "bases/MainPart.h"
#include "layerPictureSupport.h"
#include "liveshow/FeedbackLayer.h"

namespace {

class ZoomFeedbackGl : public PictureLayerGlTest {
protected:
    void TearDown() override
    {
        controllerParameters = ControllerParameters();
        PictureLayerGlTest::TearDown();
    }
};

} // namespace

TEST_F(ZoomFeedbackGl, TrailsRunOutwardsAndGrowWithTheIntensity)
{
    FeedbackLayer layer(renderer.get());
    layer.init(20);
    int previousRedTrail = -1, previousBarTrail = -1;
    for (float intensity : {0.0f, 0.1f, 0.2f}) {
        controllerParameters.set(10, 1);
        controllerParameters.set(11, intensity);
        controllerParameters.set(12, 0.5f);
        controllerParameters.set(13, 0.5f);
        drawPicture();
        layer.render(nullptr, passNormal);
        std::string name = "ZoomFeedback" + std::to_string(int(intensity * 10));
        Ref<Image> picture = frame(name.c_str());
        // Right of the red block (grey in the picture) the zoomed copies bring red in; left of
        // the white bar they bring white. The middle of the screen samples itself in every
        // copy and only brightens.
        const uint32_t rightOfRed = at(*picture, 0.92f, 0.2f);
        const uint32_t leftOfBar = at(*picture, 0.14f, 0.5f);
        const uint32_t middle = at(*picture, 0.5f, 0.5f);
        const int redTrail = channel(rightOfRed, 16) - channel(rightOfRed, 8);
        const int barTrail = brightness(leftOfBar) - brightness(middle);
        if (intensity == 0) {
            EXPECT_NEAR(redTrail, 0, 4);
            EXPECT_NEAR(barTrail, 0, 6);
            EXPECT_NEAR(brightness(middle), 3 * 128, 8);
        } else {
            EXPECT_GT(redTrail, previousRedTrail + 8) << intensity;
            EXPECT_GT(barTrail, previousBarTrail + 8) << intensity;
            // Up to 2.1 k of the grey added in the middle (each small add rounds down a little).
            EXPECT_GT(brightness(middle), 3 * 128 * (1 + 2.1f * intensity * 0.6f)) << intensity;
            EXPECT_LE(brightness(middle), 3 * 128 * (1 + 2.1f * intensity) + 6) << intensity;
        }
        // Above the red block towards the top right corner the trail is red too; the blue
        // block's trail runs down and left, never up into the red one.
        if (intensity > 0) {
            EXPECT_GT(channel(at(*picture, 0.75f, 0.05f), 16), channel(at(*picture, 0.75f, 0.05f), 0) + 8);
            EXPECT_GT(channel(at(*picture, 0.06f, 0.95f), 0), channel(at(*picture, 0.06f, 0.95f), 16) + 8);
        }
        previousRedTrail = redTrail;
        previousBarTrail = barTrail;
    }
}
