// The pointer-lattice scene on the recording device: the pointers move on by the last frame
// step in every render call, the three coloured lights, the slow orbit and the glow.

#include "effects/Effect1.h"
#include "effects/Effect4.h"
#include "liveshow/PartSTD12.h"
#include "render/RenderLight.h"
#include "scenePartTestSupport.h"

namespace {

// Checks which calls move the pointer scene on and what a render leaves in the lights and the
// camera. Updates advance the lattice's clock and set the frame step, while the pointers' clocks
// take that step in render, so the tests count render calls as well as seconds. The camera test
// combines the orbit with the set-up key and a glow filter that notes the passes it is called for.
class PointerLattice : public RecordingSceneTest {
protected:
    void SetUp() override
    {
        RecordingSceneTest::SetUp();
        if (HasFatalFailure()) return;
        part = std::make_unique<PartSTD12>(owner.get());
        part->init();
        ASSERT_FALSE(log.quit()) << log.joined();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when part may still be empty; reset accepts
        // that. The part goes before the base fixture it was built on.
        part.reset();
        RecordingSceneTest::TearDown();
    }
    std::unique_ptr<PartSTD12> part;
};

} // namespace

TEST_F(PointerLattice, PointersAdvanceByTheLastStepInEveryRenderCall)
{
    ASSERT_EQ(part->getPointerCount(), 4);
    part->update(0.1);
    for (int i = 0; i < 4; i++) EXPECT_EQ(part->getPointer(i)->getTime(), 0) << "not advanced by the update";
    // The lattice follows the update directly, which shows that the step did arrive although the
    // pointers are still at 0.
    EXPECT_NEAR(part->getLattice()->getTime(), 0.1, 1e-9);
    part->render(nullptr, passNormal);
    EXPECT_NEAR(part->getPointer(0)->getTime(), 0.1, 1e-6);
    // A glow re-render in the same frame grows them once more; so does any other pass.
    part->render(nullptr, passScreenFilter);
    part->render(nullptr, passReflection);
    // Three renders after one update of 0.1 give 3 * 0.1 = 0.3.
    EXPECT_NEAR(part->getPointer(3)->getTime(), 0.3, 1e-6);
    part->update(0.05);
    part->render(nullptr, passNormal);
    // The new step replaces the old one: 0.3 + 0.05 = 0.35, where a summed step of 0.15 would give
    // 0.45.
    for (int i = 0; i < 4; i++) EXPECT_NEAR(part->getPointer(i)->getTime(), 0.35, 1e-6) << i;
}

TEST_F(PointerLattice, RedGreenAndBlueLightsOnAfterEveryRender)
{
    ASSERT_EQ(part->getLightCount(), 3);
    // Colours and directions are paired by index: red along +x, green along -y, blue along +z.
    const Color colours[3] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
    const Vector3 directions[3] = {Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, 1)};
    part->render(nullptr, passNormal);
    for (int i = 0; i < 3; i++) {
        DirectionalRenderLight& light = *part->getLight(i);
        EXPECT_TRUE(light.isEnabled()) << i;
        EXPECT_EQ(light.diffuse.toARGB(), colours[i].toARGB()) << i;
        EXPECT_EQ(light.specular.toARGB(), Color(1, 1, 1, 1).toARGB());
        EXPECT_FLOAT_EQ(light.direction.x, directions[i].x);
        EXPECT_FLOAT_EQ(light.direction.y, directions[i].y);
        EXPECT_FLOAT_EQ(light.direction.z, directions[i].z);
    }
}

TEST_F(PointerLattice, SlowOrbitReleaseFormAndGlow)
{
    Ref<NotingGlow> glow(new NotingGlow(gfx.renderer.get()));
    part->setGlowFilter(glow);
    // The orbit parameter advances by one in seven seconds, so 14 s is the 2 passed to at() below.
    part->update(14);
    owner->press(ScenePart::setupKey);
    part->render(nullptr, passNormal);
    EXPECT_EQ(part->getCameraSetup(), 0);
    expectMatrixNear(renderer().getViewTransform(),
                     ScenePart::lookAt(sharedOrbitSetups[0].at(2), Vector3(0, 0, 0)), 1e-4f);
    owner->release(ScenePart::setupKey);
    // The release is noticed in the glow pass too, and the same render already uses set-up 1, at
    // the same orbit parameter.
    part->render(nullptr, passGlow);
    EXPECT_EQ(part->getCameraSetup(), 1);
    expectMatrixNear(renderer().getViewTransform(),
                     ScenePart::lookAt(sharedOrbitSetups[1].at(2), Vector3(0, 0, 0)), 1e-4f);
    part->render(nullptr, passMirror);
    // Three renders were made since the filter was set; the mirror pass left no entry.
    EXPECT_EQ(glow->passes, (std::vector<int>{passNormal, passGlow}));
}
