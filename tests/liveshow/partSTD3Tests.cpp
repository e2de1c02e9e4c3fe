// The torus-knot scene on the recording device: key slots 14, 15 and 16, its lights and its
// own warm-up.

#include "effects/Effect20.h"
#include "effects/Effect21.h"
#include "effects/Effect3.h"
#include "effects/SkyBox.h"
#include "liveshow/PartSTD3.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RenderLight.h"
#include "render/RenderStates.h"
#include "render/Texture.h"
#include "scenePartTestSupport.h"

namespace {

// Checks the torus-knot scene by what reaches the device rather than by flags alone. A helper runs
// a call, flushes the deferred draws and counts the new draw records whose first texture belongs
// to the knot or to the sky. The key test and the warm-up test share it, so a normal render and a
// warm-up are measured the same way. The light test reads the light objects and render states
// after one render.
class TorusKnotScene : public RecordingSceneTest {
protected:
    void SetUp() override
    {
        RecordingSceneTest::SetUp();
        if (HasFatalFailure()) return;
        part = std::make_unique<PartSTD3>(owner.get());
        part->init();
        ASSERT_FALSE(log.quit()) << log.joined();
    }
    void TearDown() override
    {
        part.reset();
        RecordingSceneTest::TearDown();
    }
    // What one call drew: draws with the knot's cube map and draws with the sky's texture.
    struct Drawn {
        int knot = 0;
        int sky = 0;
    };
    // Takes any callable, so the caller decides what is measured; draws recorded before the call
    // are left out by starting at the old record count.
    template <class F>
    Drawn drawnBy(F call)
    {
        size_t first = device().draws().size();
        call();
        // Deferred draws reach the record only when they are flushed. Without this line they would
        // be missing from the counts.
        renderer().drawDeferred();
        const GfxBaseTexture* cube = part->getTorusKnot()->getCubeMap()->getD3DTexture().get();
        const GfxBaseTexture* sky = rmTexture.getTexture("farbverl1")->getD3DTexture().get();
        Drawn drawn;
        for (size_t i = first; i < device().draws().size(); i++) {
            // Draws are told apart by the texture object in stage 0, not by name or order; draws
            // with another texture count for neither.
            if (device().draws()[i].textures[0] == cube) drawn.knot++;
            if (device().draws()[i].textures[0] == sky) drawn.sky++;
        }
        return drawn;
    }
    std::unique_ptr<PartSTD3> part;
};

} // namespace

TEST_F(TorusKnotScene, KeysActIndependentlyAndOnlyWhileHeld)
{
    // One key at a time, then all three, then none: the single rows show that each key changes its
    // own effects alone, the last that nothing sticks.
    struct Case {
        bool knot, noSheets, black;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {false, false, true},
                 {true, true, true},    {false, false, false}};
    for (const Case& c : cases) {
        // A value of 1 is enough to count as held.
        owner->keys[PartSTD3::knotKey] = c.knot ? 1 : 0;
        owner->keys[PartSTD3::noSheetsKey] = c.noSheets ? 1 : 0;
        owner->keys[PartSTD3::blackKey] = c.black ? 1 : 0;
        Drawn drawn = drawnBy([&] { part->render(nullptr, passNormal); });
        EXPECT_EQ(drawn.knot > 0, c.knot) << c.knot << c.noSheets << c.black;
        // The black key removes the sky and the fog together, while the sheets depend on their own
        // key alone.
        EXPECT_EQ(drawn.sky > 0, !c.black) << c.knot << c.noSheets << c.black;
        EXPECT_EQ(part->getFog()->isEnabled(), !c.black);
        EXPECT_EQ(part->getDimensionFog()->isEnabled(), !c.noSheets);
    }
}

TEST_F(TorusKnotScene, StrongWhiteLightAlongZAndWhiteAmbient)
{
    part->render(nullptr, passNormal);
    EXPECT_EQ(renderer().getRenderState(RS::lighting), 1);
    EXPECT_TRUE(part->getLight()->isEnabled());
    EXPECT_FLOAT_EQ(part->getLight()->getIntensity(), 13.0f);
    EXPECT_FLOAT_EQ(part->getLight()->direction.z, 1);
    EXPECT_TRUE(part->getAmbient()->isEnabled());
    // The mask drops the top byte, so just the red, green and blue parts are compared.
    EXPECT_EQ(uint32_t(renderer().getRenderState(RS::ambient)) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST_F(TorusKnotScene, OwnWarmUpDrawsTheKnotOnceWithoutAnyKey)
{
    // No key is set here. A plain render in this state draws no knot, as the first row of the key
    // test shows, so these draws come from the warm-up itself.
    Drawn drawn = drawnBy([&] { part->warmUp(); });
    EXPECT_GT(drawn.knot, 0);
    EXPECT_GT(drawn.sky, 0);
    // The warm-up leaves the part's clock at 0, which is also the time the expected view is taken
    // at.
    EXPECT_EQ(part->getTime(), 0);
    // Set-up 0 of the table the box-cloud, wave-wall and pointer scenes share.
    expectMatrixNear(renderer().getViewTransform(), ScenePart::lookAt(sharedOrbitSetups[0].at(0), Vector3(0, 0, 0)),
                     1e-4f);
}
