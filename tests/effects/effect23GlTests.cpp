// The spike tunnel on the GL device with the sample show's spike picture.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <cmath>
#include <memory>

#include "app/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect23.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class SpikeTunnelGl : public ::testing::Test {
protected:
    static constexpr int width = 160;
    static constexpr int height = 120;

    void SetUp() override
    {
        useSampleShow();
        initMath();
        seedRandom(23);
        ASSERT_TRUE(startGlRenderer(renderer, window, "spike tunnel test", width, height));
        rmTexture.setRenderer(renderer.get());
        renderer->beginScene();
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
        renderer->setViewTransform(Matrix());
    }
    void TearDown() override
    {
        EXPECT_FALSE(log.quit()) << log.joined();
        rmTexture.clear();
        rmTexture.setRenderer(nullptr);
        renderer.reset();
        window.destroy();
    }
    Ref<Image> frame(const char* name)
    {
        renderer->endScene();
        Ref<Image> picture = renderer->getTarget()->getImage(0);
        writeTestPicture(name, *picture);
        renderer->beginScene();
        return picture;
    }
    static int brightness(uint32_t p) { return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF); }

    CaptureLog log;
    HostWindow window;
    std::unique_ptr<Renderer> renderer;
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
