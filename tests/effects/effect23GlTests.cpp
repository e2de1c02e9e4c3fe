// The spike tunnel on the GL device with the sample show's spike picture.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <cmath>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect23.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class SpikeTunnelGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        seedRandom(23);
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
        renderer->setViewTransform(Matrix());
    }
};

} // namespace

TEST_F(SpikeTunnelGl, SpikesRingTheViewAndMoveAsItFlies)
{
    Effect23 tunnel(renderer.get());
    tunnel.init();
    auto draw = [&](const char* name) {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        tunnel.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> first = draw("SpikeTunnelStart");
    tunnel.advanceTime(0.1);
    Ref<Image> later = draw("SpikeTunnelLater");
    tunnel.advanceTime(5);
    Ref<Image> deep = draw("SpikeTunnelDeep");
    int covered = 0, bright = 0, grey = 0, moved = 0, movedDeep = 0;
    for (int i = 0; i < width * height; i++) {
        uint32_t p = first->pixels[i];
        int b = brightness(p);
        covered += b > 12;
        bright += b > 450;
        int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), bl = int(p & 0xFF);
        grey += b > 12 && std::abs(r - g) < 24 && std::abs(g - bl) < 24;
        moved += std::abs(b - brightness(later->pixels[i])) > 24;
        movedDeep += std::abs(b - brightness(deep->pixels[i])) > 24;
    }
    // Seen along the axis, the spikes close in from every side and cover most of the picture;
    // the metallic sphere map keeps them grey, with bright highlights where the light shines.
    EXPECT_GT(covered, width * height * 3 / 4);
    EXPECT_GT(grey, covered * 9 / 10);
    EXPECT_GT(bright, width * height / 20);
    // A tenth of a second of flight is 200 units: the near spikes have moved on.
    EXPECT_GT(moved, width * height / 3);
    EXPECT_GT(movedDeep, width * height / 3);
}
