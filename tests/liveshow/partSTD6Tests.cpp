// The metaball scene on the recording device: the fog colour behind the normal picture and
// black behind every other pass, its fixed eyes and the order of its effects.

#include "effects/Effect20.h"
#include "effects/Effect23.h"
#include "effects/Effect9.h"
#include "liveshow/PartSTD6.h"
#include "render/NormalMapTexture.h"
#include "render/RenderStates.h"
#include "render/SphereMapTexture.h"
#include "scenePartTestSupport.h"

namespace {

// The base fixture supplies the owner, whose key slots the tests set, and the recording device,
// whose calls they read back.
class MetaballScene : public RecordingSceneTest {
protected:
    void SetUp() override
    {
        RecordingSceneTest::SetUp();
        if (HasFatalFailure()) return;
        part = std::make_unique<PartSTD6>(owner.get());
        part->init();
        ASSERT_FALSE(log.quit()) << log.joined();
    }
    void TearDown() override
    {
        // The scene goes first because the base tear-down destroys the owner it was given as a raw
        // pointer.
        part.reset();
        RecordingSceneTest::TearDown();
    }
    std::unique_ptr<PartSTD6> part;
};

} // namespace

TEST_F(MetaballScene, FogColourBehindTheNormalPictureBlackBehindEveryOtherPass)
{
    const uint32_t fogColour = part->getFog()->getFogColor().toARGB();
    // With the alpha byte masked off, a black fog would give 0, and the normal row could no longer
    // be told from the black ones.
    ASSERT_NE(fogColour & 0xFFFFFFu, 0u);
    struct Case {
        int pass;
        uint32_t colour;
    } cases[] = {{passNormal, fogColour},       {passGlow, 0xFF000000u},   {passScreenFilter, 0xFF000000u},
                 {passReflection, 0xFF000000u}, {passMirror, 0xFF000000u}, {passProjector, 0xFF000000u}};
    for (const Case& c : cases) {
        size_t mark = device().mark();
        part->render(nullptr, c.pass);
        std::vector<Clear> clears = clearsSince(mark);
        ASSERT_EQ(clears.size(), 1u) << c.pass;
        EXPECT_EQ(clears[0].colour, c.colour) << c.pass;
        EXPECT_EQ(clears[0].flags & 7u, 7u);
        EXPECT_EQ(renderer().getRenderState(RS::fogEnable), 1) << c.pass;
    }
}

TEST_F(MetaballScene, FourFixedEyesAndAllEffectsRunningInTheirOrder)
{
    const Vector3 eyes[4] = {{0, 0, -300}, {0, 30, -300}, {0, 0, 300}, {0, -30, 300}};
    part->update(0.25);
    for (int setup = 0; setup < 4; setup++) {
        part->render(nullptr, passNormal);
        EXPECT_EQ(part->getCameraSetup(), setup);
        expectMatrixNear(renderer().getViewTransform(), ScenePart::lookAt(eyes[setup], Vector3(0, 0, 0)), 1e-5f);
        owner->press(ScenePart::setupKey);
        // This render sees the key down and moves the set-up on, 0 to 1 and at last 3 back to 0.
        // The release needs no render of its own: the next normal picture sees the key up.
        part->render(nullptr, passMirror);
        owner->release(ScenePart::setupKey);
    }
    EXPECT_EQ(part->getCameraSetup(), 0);
    // Eight renders have passed since the update, yet the clock stands at 0.25: drawing does not
    // advance it.
    EXPECT_NEAR(part->getMetaballs()->getTime(), 0.25, 1e-9);
    EXPECT_NEAR(part->getSpikeTunnel()->getTime(), 0.25, 1e-9);
    EXPECT_TRUE(part->getFog()->isEnabled());

    // Fog, spike tunnel, metaballs: every draw fogged, the tunnel's before the metaballs'.
    renderer().setRenderState(RS::fogEnable, 0);
    size_t first = device().draws().size();
    part->render(nullptr, passNormal);
    renderer().drawDeferred();
    const GfxBaseTexture* sphereMap = part->getMetaballs()->getSphereMap()->getD3DTexture().get();
    const GfxBaseTexture* normalMap = part->getMetaballs()->getNormalMap()->getD3DTexture().get();
    std::string order;
    for (size_t i = first; i < device().draws().size(); i++) {
        const DrawRecord& draw = device().draws()[i];
        // Stage 0 tells the effects apart: either of the metaballs' two maps gives M, and anything
        // else counts as T.
        const char drawn = draw.textures[0] == sphereMap || draw.textures[0] == normalMap ? 'M' : 'T';
        // Runs collapse to one letter, so T, T, M, M gives TM, while a tunnel draw after a
        // metaball would give TMT and fail.
        if (order.empty() || order.back() != drawn) order += drawn;
        EXPECT_EQ(draw.renderState(RenderState::FogEnable), 1u) << i;
    }
    EXPECT_EQ(order, "TM");
}
