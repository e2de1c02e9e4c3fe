// The fur shells on the GL device: the sample show's "furobject" under one light, drawn alone
// and then with its shells. Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect30.h"
#include "effectsTestSupport.h"
#include "render/RenderLight.h"
#include "scene/MeshContainer.h"

namespace {

class FurShellsGl : public SampleGlTest {
protected:
    FurShellsGl() : SampleGlTest(160, 120) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.4f, -0.3f, 0.4f, 0.3f, 1, 5000, false));
    }
};

} // namespace

TEST_F(FurShellsGl, SpecksOfFurCoverTheObject)
{
    Effect30 fur(renderer.get());
    fur.init("furObject");
    ASSERT_FALSE(log.quit()) << log.joined();
    BoundingBox& bounds = *fur.getObject()->getBoundingBox();
    Matrix camera;
    camera.setLookAtInverse(bounds.center + Vector3(0, 0, -2.2f * bounds.radius), bounds.center, Vector3(0, 1, 0));
    renderer->setViewTransform(camera);
    const Color grey(0.1f, 0.1f, 0.1f, 1);

    renderer->clear(3, grey, 0, 1.0f);
    fur.getObject()->setLightsOn(true);
    fur.getObject()->render(Matrix());
    Ref<Image> bare = frame("FurShellsBare");
    renderer->clear(3, grey, 0, 1.0f);
    fur.render(nullptr, passNormal);
    Ref<Image> furred = frame("FurShellsFurred");

    const int background = brightness(grey.toARGB());
    int object = 0, brighter = 0;
    for (int i = 0; i < width * height; i++) {
        const int a = brightness(bare->pixels[i]), b = brightness(furred->pixels[i]);
        if (std::abs(a - background) <= 3) continue;
        object++;
        brighter += b > a + 24;
    }
    // The object fills a good part of the picture; the shells lay specks over it.
    EXPECT_GT(object, width * height / 8);
    EXPECT_GT(brighter, object / 50);
    EXPECT_EQ(rgbAt(*furred, 0, 0), grey.toARGB() & 0xFFFFFF);

    renderer->clear(3, grey, 0, 1.0f);
    fur.render(nullptr, passScreenFilter);
    Ref<Image> filter = frame("FurShellsFilterPass");
    for (int i = 0; i < width * height; i++) ASSERT_EQ(filter->pixels[i] & 0xFFFFFF, grey.toARGB() & 0xFFFFFF);
}
