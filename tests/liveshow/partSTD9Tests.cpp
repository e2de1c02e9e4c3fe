// The ripple-room scene on the recording device: half speed, the picture-in-picture window
// that slides while key slot 14 is held and is placed anew on each press, nothing drawn in
// re-render passes, and two scenes that keep their windows apart.

#include <cmath>

#include "core/mathHelpers.h"
#include "effects/Effect15.h"
#include "effects/Effect25.h"
#include "liveshow/PartSTD7.h"
#include "liveshow/PartSTD9.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"
#include "scenePartTestSupport.h"

namespace {

class RippleRoom : public RecordingSceneTest {
protected:
    void SetUp() override
    {
        RecordingSceneTest::SetUp();
        if (HasFatalFailure()) return;
        part = std::make_unique<PartSTD9>(owner.get());
        part->init();
        ASSERT_FALSE(log.quit()) << log.joined();
    }
    void TearDown() override
    {
        part.reset();
        RecordingSceneTest::TearDown();
    }
    std::unique_ptr<PartSTD9> part;
};

} // namespace

TEST_F(RippleRoom, EverythingRunsAtHalfSpeed)
{
    part->update(1);
    part->update(0.5);
    EXPECT_DOUBLE_EQ(part->getTime(), 0.75);
    EXPECT_NEAR(part->getRipples()->getTime(), 0.75, 1e-9);
    EXPECT_NEAR(part->getFuzzy()->getTime(), 0.75, 1e-9);
    EXPECT_DOUBLE_EQ(part->getInner()->getTime(), 0.75);
    // The inner scene reads the same owner's keys.
    EXPECT_EQ(part->getInner()->getOwner(), owner.get());
    EXPECT_EQ(part->getPictureTarget()->getWidth(), 256);
}

TEST_F(RippleRoom, NothingDrawnInReflectionFilterMirrorOrProjectorPasses)
{
    owner->press(PartSTD9::pictureKey);
    owner->press(PartSTD9::crowdKey);
    Matrix before = renderer().getViewTransform();
    for (int pass : {passReflection, passScreenFilter, passMirror, passProjector}) {
        size_t draws = device().draws().size();
        size_t mark = device().mark();
        part->render(nullptr, pass);
        renderer().drawDeferred();
        EXPECT_EQ(device().draws().size(), draws) << pass;
        EXPECT_TRUE(clearsSince(mark).empty()) << pass;
        EXPECT_TRUE(renderer().getViewTransform().equals(before)) << pass;
    }
    EXPECT_FALSE(part->isPictureHeld());
    size_t draws = device().draws().size();
    part->render(nullptr, passGlow);
    EXPECT_GT(device().draws().size(), draws);
}

TEST_F(RippleRoom, WindowSlidesRightWhileHeldAndIsPlacedAnewOnEachPress)
{
    const float phase = 1234.5677f;
    owner->press(PartSTD9::pictureKey);
    part->update(2);
    part->render(nullptr, passNormal);
    EXPECT_FLOAT_EQ(part->getPicturePhase(), phase);
    EXPECT_NEAR(part->getPictureOffset(), 0.2f * fastSin(phase) - 0.2f, 1e-6f);
    const float start = part->getPictureOffset();

    // One third of a unit per second of part time: 3 s of frame time are 1.5 s here.
    part->update(3);
    part->render(nullptr, passNormal);
    EXPECT_NEAR(part->getPictureOffset(), start + 0.5f, 1e-5f);
    Matrix place = part->pictureTransform();
    EXPECT_NEAR(place.m41, start + 0.5f, 1e-5f);
    EXPECT_NEAR(place.m42, 0.2f * fastSin(phase), 1e-6f);

    // Released: the window goes; the time it was away does not move it.
    owner->release(PartSTD9::pictureKey);
    part->render(nullptr, passNormal);
    EXPECT_FALSE(part->isPictureHeld());
    part->update(4);
    owner->press(PartSTD9::pictureKey);
    part->render(nullptr, passNormal);
    EXPECT_FLOAT_EQ(part->getPicturePhase(), phase + phase);
    EXPECT_NEAR(part->getPictureOffset(), 0.2f * fastSin(phase + phase) - 0.2f, 1e-6f);
}

TEST_F(RippleRoom, WindowShowsTheInnerSceneInAFrameFixedOnTheScreen)
{
    owner->press(PartSTD9::pictureKey);
    part->update(1);
    std::shared_ptr<GfxSurface> backBuffer = device().renderTarget();
    size_t first = device().draws().size();
    part->render(nullptr, passNormal);
    EXPECT_EQ(device().renderTarget(), backBuffer);
    const GfxSurface* picture = part->getPictureTarget()->getColorSurface().get();
    const GfxBaseTexture* frameTexture = part->getFrameTexture()->getD3DTexture().get();
    const GfxBaseTexture* pictureTexture = part->getPictureTarget()->getD3DTexture().get();
    int innerDraws = 0, frames = 0, pictures = 0;
    for (size_t i = first; i < device().draws().size(); i++) {
        const DrawRecord& draw = device().draws()[i];
        if (draw.colourTarget == picture) innerDraws++;
        if (draw.colourTarget != backBuffer.get() || draw.numVertices != 4) continue;
        if (draw.textures[0] == frameTexture) frames++;
        if (draw.textures[0] == pictureTexture) {
            pictures++;
            EXPECT_EQ(frames, 1) << "the frame is drawn under the picture";
        }
    }
    EXPECT_GT(innerDraws, 0);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(pictures, 1);
    // The picture's placement is the window offset times the camera; the projection is back.
    expectMatrixNear(renderer().getObjectTransform(0), part->pictureTransform() * renderer().getViewTransform(), 1e-4f);
    EXPECT_FALSE(renderer().getProjection().orthographic);
}

TEST_F(RippleRoom, TwoScenesKeepTheirWindowsApart)
{
    owner->press(PartSTD9::pictureKey);
    part->render(nullptr, passNormal);
    part->update(2);
    part->render(nullptr, passNormal);
    ASSERT_TRUE(part->isPictureHeld());

    // A second scene (a restarted mode, say) starts with its own window state: its first
    // press is a new press, at the first phase and with its own clock.
    owner->release(PartSTD9::pictureKey);
    PartSTD9 second(owner.get());
    second.init();
    EXPECT_FALSE(second.isPictureHeld());
    EXPECT_EQ(second.getPicturePhase(), 0);
    EXPECT_EQ(second.getPictureOffset(), 0);
    second.update(6);
    owner->press(PartSTD9::pictureKey);
    second.render(nullptr, passNormal);
    EXPECT_TRUE(second.isPictureHeld());
    EXPECT_FLOAT_EQ(second.getPicturePhase(), 1234.5677f);
    EXPECT_NEAR(second.getPictureOffset(), 0.2f * fastSin(1234.5677f) - 0.2f, 1e-6f);
    EXPECT_FLOAT_EQ(part->getPicturePhase(), 1234.5677f);
}
