// The orbit camera of the viewer modes under a left-button drag: every mode that zooms puts its
// camera at its base distance times the zoom that the same step's mouse left, as the object
// viewer does, so a drag shows in the very frame it changes the zoom.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/Projection.h"
#include "effects/effectsTestSupport.h"
#include "modes/BumpViewerPart.h"
#include "modes/EffectTestPart.h"
#include "modes/EffectViewerPart.h"
#include "modes/ViewerPart.h"
#include "scene/MeshContainer.h"
#include "support/configText.h"
#include "tools/sampleTestSupport.h"

namespace {

struct ZoomCase {
    const char* name;
    const char* config;
    std::function<std::unique_ptr<ViewerControls>(Renderer*)> make;
    // The distance at zoom 1 and the centre the camera looks at.
    std::function<BoundingBox(ViewerControls&)> orbit;
};

template <class Mode> BoundingBox sceneBox(ViewerControls& mode)
{
    MeshContainer* scene = static_cast<Mode&>(mode).getScene();
    return scene && scene->getBoundingBox() ? *scene->getBoundingBox() : BoundingBox();
}

BoundingBox aroundOrigin(float radius)
{
    BoundingBox box;
    box.radius = radius;
    return box;
}

template <class Mode> std::unique_ptr<ViewerControls> make(Renderer* renderer)
{
    return std::make_unique<Mode>(renderer);
}

class ViewerZoomGl : public SampleGlTest {
protected:
    ViewerZoomGl() : SampleGlTest(160, 120) {}
    void TearDown() override
    {
        mode.reset();
        ViewerControls::resetMark();
        useSampleShow();
        SampleGlTest::TearDown();
    }
    // The eye's distance from the centre after one update and render of pass 1.
    float distanceAfterStep(const Vector3& centre, const std::string& picture)
    {
        mode->update(0.04);
        mode->render(nullptr, passNormal);
        frame(picture.c_str());
        return (renderer->getViewTransform().getTranslation() - centre).length();
    }

    std::unique_ptr<ViewerControls> mode;
};

TEST_F(ViewerZoomGl, DragZoomsInTheFrameOfTheStep)
{
    const ZoomCase cases[] = {
        {"object viewer", "mode2-viewer", make<ViewerPart>, sceneBox<ViewerPart>},
        {"shadow viewer", "mode4-shadows", make<BumpViewerPart>, sceneBox<BumpViewerPart>},
        {"effect bench", "mode5-bench", make<EffectTestPart>, [](ViewerControls&) { return aroundOrigin(10); }},
        {"cloth viewer", "mode7-cloth", make<EffectViewerPart>, [](ViewerControls&) { return aroundOrigin(100); }},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        mode.reset();
        configure(std::string("useFirstFileCam false\nmouseScaleX 6\nmouseScaleY 3\nmouseScaleZ 4\n") +
                  readSampleFile(std::string("configs/") + c.config + ".cfg"));
        ViewerControls::resetMark();
        mode = c.make(renderer.get());
        mode->init();
        mode->preload();
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500.0f, false));
        ASSERT_FALSE(log.quit()) << log.joined();
        const BoundingBox orbit = c.orbit(*mode);
        ASSERT_GT(orbit.radius, 0);

        EXPECT_NEAR(distanceAfterStep(orbit.center, std::string(c.config) + "-zoom1"), orbit.radius,
                    1e-3f * orbit.radius);
        // y from 0 to 0.25 at scale 4 doubles the zoom; the same step's camera already shows it.
        mode->onLeftButton(0);
        mode->onMouseMove(0, 0.25f);
        const float dragged = distanceAfterStep(orbit.center, std::string(c.config) + "-zoom2");
        EXPECT_FLOAT_EQ(mode->getMouse().zoom, 2);
        EXPECT_NEAR(dragged, 2 * orbit.radius, 1e-3f * orbit.radius);
        mode->onLeftButton(1);
    }
}

} // namespace
