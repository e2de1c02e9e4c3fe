// The L-system plant on the GL device with the sample show's sphere picture.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect29.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"

namespace {

class LSystemPlantGl : public SampleGlTest {
protected:
    LSystemPlantGl() : SampleGlTest(160, 160) {}

    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        // The plant's angles are random: one fixed plant, so that its lit area is always the same.
        seedRandom(29);
        renderer->setProjection(Projection(-0.5f, -0.5f, 0.5f, 0.5f, 1, 5000, false));
    }
};

} // namespace

TEST_F(LSystemPlantGl, ColourfulBushThatSways)
{
    Effect29 plant(renderer.get());
    plant.init();
    // Looking at the bush from the front, far enough to see it whole: its three copies turn
    // about the y axis, so it lies within the plant's largest distance from that axis. The plant
    // that is drawn is the swayed one.
    plant.generate();
    float low = 1e9f, high = -1e9f, radius = 1;
    Mesh& mesh = *plant.getMesh();
    for (int v = 0; v < mesh.getNumVertices(); v++) {
        const Vector3& p = mesh.vertices[v];
        low = std::min(low, p.y);
        high = std::max(high, p.y);
        radius = std::max(radius, std::sqrt(p.x * p.x + p.z * p.z));
    }
    const float reach = std::max(2 * radius, high - low);
    Matrix camera;
    camera.setTranslation(0, (low + high) / 2, -radius - reach);
    renderer->setViewTransform(camera);

    auto draw = [&](const char* name) {
        renderer->clear(3, Color(0, 0, 0, 1), 0, 1.0f);
        plant.render(nullptr, passNormal);
        renderer->drawDeferred();
        return frame(name);
    };
    Ref<Image> first = draw("LSystemPlantFirst");
    plant.advanceTime(2.0);
    Ref<Image> later = draw("LSystemPlantLater");

    int lit = 0, coloured = 0, changed = 0;
    int left = width, right = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t p = first->pixels[y * width + x];
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            changed += (p & 0xFFFFFF) != (later->pixels[y * width + x] & 0xFFFFFF);
            if (r + g + b < 30) continue;
            lit++;
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 40;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    // The bush covers a good part of the middle, in the sphere picture's colours, and moves.
    EXPECT_GT(lit, width * height / 40);
    EXPECT_GT(coloured, lit / 5);
    EXPECT_LT(left, width / 3);
    EXPECT_GT(right, 2 * width / 3);
    EXPECT_GT(changed, lit / 10);
}
