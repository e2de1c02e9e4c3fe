// The show player's update with the authoring keys, its effects run backwards, and which
// steps of its picture each pass draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bases/MainPart.h"
#include "effects/Effect.h"
#include "effects/Effect20.h"
#include "effects/Effect23.h"
#include "effects/Effect3.h"
#include "liveshow/RemixFader.h"
#include "liveshow/ScreenFilter4.h"
#include "modes/player/DisplayMatrix.h"
#include "modes/player/ImageEntry.h"
#include "modes/player/PlayerEffects.h"
#include "modes/player/SceneEntry.h"
#include "platform/SoundSystem.h"
#include "playerTestSupport.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"

namespace {

enum : int {
    space = 0x20,
    pageUp = 0x21,
    pageDown = 0x22,
    home = 0x24,
    key1 = 0x31,
    key2 = 0x32,
    key3 = 0x33,
    key4 = 0x34,
    keyS = 0x53,
    keyT = 0x54,
    f5 = 0x74,
    f6 = 0x75,
};

class PlayerUpdate : public PlayerTest {
protected:
    static void press(int key) { player->onKey(key, 0); }
    static void release(int key) { player->onKey(key, 1); }
};

TEST_F(PlayerUpdate, authoringKeys)
{
    CaptureLog log;
    useScript("0 0 loadScene(1, &showobject) 0 100 displayScene(1) 2 1 setKey(3)", 2);
    player->update(0.5);
    EXPECT_DOUBLE_EQ(player->showTime, 0.5);

    // Space pauses on key down (key up does nothing) and resumes on the next key down.
    press(space);
    release(space);
    player->update(1.0);
    EXPECT_DOUBLE_EQ(player->showTime, 0.5);
    press(space);
    player->update(0.25);
    EXPECT_DOUBLE_EQ(player->showTime, 0.75);

    // Page Down at 0.4 with step 1: the show stops at 0.
    runTo(0.4);
    press(pageDown);
    player->update(0.04);
    EXPECT_DOUBLE_EQ(player->showTime, 0.0);
    // Page Up wins over Page Down, Home over both.
    press(pageUp);
    player->update(0.04);
    EXPECT_DOUBLE_EQ(player->showTime, 1.0);
    press(home);
    player->update(0.04);
    EXPECT_DOUBLE_EQ(player->showTime, 0.0);
    release(home);
    release(pageDown);
    // Steps: on key down and key up alike.
    press(key4);
    EXPECT_EQ(player->step, 5.0f);
    release(key1);
    EXPECT_EQ(player->step, 0.01f);
    release(key3);
    EXPECT_EQ(player->step, 1.0f);
    player->update(0.04);
    player->update(0.04);
    EXPECT_DOUBLE_EQ(player->showTime, 2.0);
    release(pageUp);
    // The seek time line rebuilt the state at 2: the key is set, the scene shown.
    player->update(0.5);
    EXPECT_EQ(player->getKey(3), 1);
    EXPECT_TRUE(player->getSceneEntry(1)->displayed);

    // S toggles the music on key down only; T toggles the time overlay.
    press(keyS);
    release(keyS);
    EXPECT_FALSE(player->musicVolumeOn);
    press(keyS);
    EXPECT_TRUE(player->musicVolumeOn);
    bool overlay = player->overlayOn;
    press(keyT);
    release(keyT);
    EXPECT_NE(player->overlayOn, overlay);
    press(keyT);

    // F6 reads the new script, F5 also loads again; both set keys and controllers 0-19 to 0.
    SceneEntry* before = player->getSceneEntry(1);
    // Held, so that a new entry cannot take the old one's address after a reload.
    Ref<SceneEntry> keepBefore(before);
    controllerParameters.set(7, 3.0f);
    folder->write("eng", "0 0 loadScene(1, &showcams) 0 100 updateScene(1)");
    press(f6);
    EXPECT_EQ(player->getKey(3), 0);
    EXPECT_EQ(controllerParameters.get(7), 0.0f);
    EXPECT_EQ(player->script->getCount(), 2);
    EXPECT_EQ(player->getSceneEntry(1), before);
    press(f5);
    SceneEntry* loaded = player->getSceneEntry(1);
    ASSERT_NE(loaded, nullptr);
    Ref<SceneEntry> keepLoaded(loaded);
    EXPECT_NE(loaded, before);
    release(f5);
    EXPECT_NE(player->getSceneEntry(1), loaded);
    EXPECT_DOUBLE_EQ(player->showTime, 2.5);
    EXPECT_FALSE(log.quit()) << log.joined();
}

// The sample soundtrack on SDL's dummy device, standing paused so that only the test moves it:
// between frames it plays on by the frame's time, as the music does while the show draws.
class PlayerMusic : public PlayerUpdate {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        soundSystem.init();
        soundSystem.initSetSoundDriver(1);
        soundSystem.setMP3Source(demoConfig.getString("musicFileName"), false);
        soundSystem.play();
        soundSystem.setPaused(true);
        ASSERT_TRUE(soundSystem.isPlaying());
        useScript("0 100 setKey(3)", 2);
    }
    void TearDown() override
    {
        soundSystem.close();
        for (int key : {space, pageUp, pageDown, home}) release(key);
        if (player->paused) press(space);
        player->step = 1.0f;
        PlayerUpdate::TearDown();
    }

    static double musicSeconds() { return soundSystem.getTime() * 0.001; }
    // One frame of the given step, the music having played for it first.
    static void frame(double seconds = 1.0 / 60.0)
    {
        soundSystem.getStream().setTimeMs(soundSystem.getTime() + (long long)(seconds * 1000.0));
        player->update(seconds);
    }
};

// Whenever the keys move the show, and when a pause ends, the music stands where the show stands.
TEST_F(PlayerMusic, theKeysPutTheMusicAtTheShowTime)
{
    struct Case {
        const char* what;
        std::function<void()> before; // brings the show to where the key is tried
        int stepKey;
        std::vector<int> held;        // held for the frames, in this order
        int frames;
        bool pauseAround;             // paused before the frames, resumed after them
    } cases[] = {
        {"Page Up held", [] {}, key1, {pageUp}, 120, false},
        {"Page Down held past 0", [] { for (int i = 0; i < 30; i++) frame(); }, key2, {pageDown}, 10, false},
        {"Home after Page Up", [] {}, key2, {pageUp, home}, 20, false},
        {"a seek while paused, then resume", [] { for (int i = 0; i < 30; i++) frame(); }, key2, {pageUp}, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useScript("0 100 setKey(3)", 2);
        soundSystem.seekTo(0);
        c.before();
        press(c.stepKey);
        if (c.pauseAround) {
            press(space);
            for (int i = 0; i < 30; i++) frame(); // the music plays on during the pause
            EXPECT_GT(musicSeconds(), player->showTime + 0.4);
        }
        for (int key : c.held) {
            press(key);
            for (int i = 0; i < c.frames; i++) {
                frame();
                if (std::abs(musicSeconds() - player->showTime) > 0.002) {
                    ADD_FAILURE() << "frame " << i << ": music at " << musicSeconds() << " s, show at "
                                  << player->showTime << " s";
                    break;
                }
            }
        }
        for (int key : c.held) release(key);
        if (c.pauseAround) {
            frame();
            press(space);
            EXPECT_NEAR(musicSeconds(), player->showTime, 0.002) << "after the resume";
        }
        EXPECT_GE(player->showTime, 0.0);
    }
}

// Only T is a key outside the authoring revision.
TEST_F(PlayerUpdate, revisionOneTakesOnlyTheOverlayKey)
{
    useScript("0 0 loadScene(1, &showobject)", 1);
    player->update(0.5);
    press(space);
    press(pageUp);
    press(key4);
    player->update(0.5);
    EXPECT_DOUBLE_EQ(player->showTime, 1.0);
    EXPECT_FALSE(player->paused);
    EXPECT_EQ(player->step, 1.0f);
    bool overlay = player->overlayOn;
    press(keyT);
    EXPECT_NE(player->overlayOn, overlay);
    press(keyT);
}

// Revision 0 runs no handler, not even at the start, but the clocks move.
TEST_F(PlayerUpdate, revisionZeroRunsNoCommand)
{
    useScript("0 0 loadScene(1, &showobject) 1 5 setKey(4) 1 5 displayScene(1)", 0);
    SceneEntry& scene = *player->getSceneEntry(1);
    scene.animated = true;
    scene.timeScale = -2;
    scene.time = 1;
    Effect3& effect = *player->effects->effect3;
    effect.setEnabled(true);
    double time = effect.getTime();
    runTo(2);
    EXPECT_EQ(player->getKey(4), 0);
    EXPECT_FALSE(scene.displayed);
    EXPECT_DOUBLE_EQ(effect.getTime(), time + 2);
    // A negative time scale runs the scene backwards; it stops at 0.
    EXPECT_EQ(scene.time, 0.0f);
    effect.setEnabled(false);
}

// Rewinding runs every effect backwards by the show's step; the whole set stays sound: finite
// clocks, and every pass draws afterwards without a memory fault.
TEST_F(PlayerUpdate, theEffectSetRunsBackwards)
{
    CaptureLog log;
    useScript("", 2);
    runTo(3);
    player->setAllEffectsEnabled(true);
    player->effects->effect23->setEnabled(true);
    player->effects->advanceTime(0.5);
    double before = player->effects->effect3->getTime();
    press(key1);
    press(pageDown);
    for (int frame = 0; frame < 60; frame++) {
        player->update(0.04);
        if (frame % 20 == 0)
            for (int pass : {1, 2, 4, 8, 16, 32}) player->render(nullptr, pass);
    }
    release(pageDown);
    press(key3);
    EXPECT_NEAR(player->showTime, 2.4, 1e-6);
    EXPECT_NEAR(player->effects->effect3->getTime(), before - 0.6, 1e-6);
    for (int pass : {1, 2, 4, 8, 16, 32}) player->render(nullptr, pass);
    player->setAllEffectsEnabled(false);
    EXPECT_FALSE(log.quit()) << log.joined();
}

// Each step of the picture in the passes it belongs to: the clear with the fog colour while the
// fog is on, in every pass; the pictures behind in 1, 2, 4 and 16; the fader in 1 and 16; those
// in front, the colour multiplication (with half the colour, which its blend doubles) and the
// redirection into T5 in the normal pass only.
TEST_F(PlayerUpdate, picturePassGating)
{
    CaptureLog log;
    useScript("0 0 loadImages(0, &slide1) 0 0 loadImages(1, &slide2)", 1);
    ImageEntry& behind = *player->getImageEntry(0);
    ImageEntry& front = *player->getImageEntry(1);
    behind.enabled = front.enabled = front.inFront = true;
    player->colourQuadOn = true;
    player->multiplyColor = Color(1, 0.5f, 0.5f, 1);
    player->glowOn = true;
    player->glowKind = 3;
    player->overblend = true;
    player->overblendMode = 0;
    player->overblendAmount = 0.5f;
    const Color fogColour = player->fogSwitch->getFogColor();
    player->fogSwitch->setFogColor(Color(0.25f, 0.5f, 0.75f, 1));
    const GfxBaseTexture* behindTexture = behind.textures[0]->getD3DTexture().get();
    const GfxBaseTexture* frontTexture = front.textures[0]->getD3DTexture().get();
    const GfxSurface* frameTarget = player->targets[4]->getColorSurface().get();
    const GfxBaseTexture* frameTexture = player->targets[4]->getD3DTexture().get();
    const uint32_t faderVertices = uint32_t(player->fader->getGrid()->getNumVertices());

    struct Expected {
        int pass;
        bool behind, front, multiply, redirected, fader;
    };
    for (const Expected& e : std::vector<Expected>{{1, true, true, true, true, true},
                                                  {2, true, false, false, false, false},
                                                  {4, true, false, false, false, false},
                                                  {8, false, false, false, false, false},
                                                  {16, true, false, false, false, true},
                                                  {32, false, false, false, false, false}}) {
        // The normal pass switches the fog off at its end; the show's enableFog switches it on
        // again before every picture.
        player->fogSwitch->setEnabled(true);
        size_t first = gfx->device()->draws().size();
        size_t mark = gfx->device()->mark();
        player->render(nullptr, e.pass);
        // The first clear: target and depth, with the fog colour.
        std::vector<GfxCall> calls = gfx->device()->callsSince(mark);
        auto clear = std::find_if(calls.begin(), calls.end(), [](const GfxCall& call) { return call.name == "clear"; });
        if (clear == calls.end()) {
            ADD_FAILURE() << "no clear in pass " << e.pass;
        } else {
            EXPECT_EQ(uint32_t(clear->args[0]) & 3u, 3u) << e.pass;
            EXPECT_EQ(uint32_t(clear->args[1]), Color(0.25f, 0.5f, 0.75f, 1).toARGB()) << e.pass;
        }
        bool sawBehind = false, sawFront = false, sawMultiply = false, sawRedirect = false, sawFader = false;
        const auto& draws = gfx->device()->draws();
        for (size_t i = first; i < draws.size(); i++) {
            const DrawRecord& d = draws[i];
            sawBehind = sawBehind || d.textures[0] == behindTexture;
            sawFront = sawFront || d.textures[0] == frontTexture;
            const bool multiply = d.renderState(RenderState::SrcBlend) == gfxValue(Blend::DestColor) &&
                                  d.renderState(RenderState::DestBlend) == gfxValue(Blend::SrcColor);
            const uint8_t* vertex = d.vertex(d.minIndex);
            const int diffuse = fvfLayout(d.fvf).diffuse;
            if (multiply && !sawMultiply && (!vertex || diffuse < 0)) ADD_FAILURE() << "the multiplying quad has no colour";
            if (multiply && !sawMultiply && vertex && diffuse >= 0) {
                uint32_t colour = 0;
                std::memcpy(&colour, vertex + diffuse, 4);
                EXPECT_NEAR(float(colour >> 16 & 255) / 255, 0.5f, 0.01f);
                EXPECT_NEAR(float(colour >> 8 & 255) / 255, 0.25f, 0.01f);
                EXPECT_NEAR(float(colour & 255) / 255, 0.25f, 0.01f);
            }
            sawMultiply = sawMultiply || multiply;
            sawRedirect = sawRedirect || d.colourTarget == frameTarget;
            sawFader = sawFader || (d.textures[0] == frameTexture && d.numVertices == faderVertices);
        }
        EXPECT_EQ(sawBehind, e.behind) << e.pass;
        EXPECT_EQ(sawFront, e.front) << e.pass;
        EXPECT_EQ(sawMultiply, e.multiply) << e.pass;
        EXPECT_EQ(sawRedirect, e.redirected) << e.pass;
        EXPECT_EQ(sawFader, e.fader) << e.pass;
    }
    player->fogSwitch->setEnabled(false);
    player->fogSwitch->setFogColor(fogColour);
    player->overblend = false;
    player->glowOn = false;
    player->colourQuadOn = false;
    behind.enabled = front.enabled = false;
    EXPECT_FALSE(log.quit()) << log.joined();
}

} // namespace

namespace {

TEST(PlayerTimeOverlay, minutesSecondsAndFrames)
{
    EXPECT_STREQ(timeOverlayText(125.5, 24.96f, 1234).getText(), "02:05;12    25.0 fps / 1234 Faces");
    // Minutes beyond two digits stay within the text.
    EXPECT_STREQ(timeOverlayText(100000.0, 0, 0).getText(), "1666:40;00    0.0 fps / 0 Faces");
}

// A camera matrix that is not finite leaves the view as it was; a collapsed (zero) one gives a
// finite view.
TEST_F(PlayerUpdate, noNaNReachesTheView)
{
    CaptureLog log;
    useScript("0 0 loadScene(0, &showcams)", 1);
    SceneEntry& scene = *player->getSceneEntry(0);
    scene.camera = 4;
    DisplayMatrix& m = *player->getDisplayMatrix(4);
    m.kind = 0;
    m.parent = -1;
    m.matrix = DisplayMatrix::zeroMatrix();
    player->render(nullptr, passNormal);
    Matrix view = gfx->renderer->getViewTransform();
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_TRUE(std::isfinite(view.get(r, c)));
    Matrix before = view;
    m.matrix.m11 = std::nanf("");
    player->render(nullptr, passNormal);
    EXPECT_TRUE(gfx->renderer->getViewTransform().equals(before));
    scene.camera = -1;
    EXPECT_FALSE(log.quit()) << log.joined();
}

// The radial blur while the frame goes into T5 (the fader on): it never samples the target it
// draws into, and its own targets are back afterwards.
TEST_F(PlayerUpdate, theRadialBlurNeverSamplesItsTarget)
{
    CaptureLog log;
    useScript("", 1);
    player->glowOn = true;
    player->glowKind = 2;
    player->overblend = true;
    player->overblendMode = 0;
    player->overblendAmount = 0.5f;
    size_t first = gfx->device()->draws().size();
    player->render(nullptr, passNormal);
    const GfxBaseTexture* frameTexture = player->targets[4]->getD3DTexture().get();
    const GfxSurface* frameSurface = player->targets[4]->getColorSurface().get();
    const auto& draws = gfx->device()->draws();
    int intoFrame = 0;
    for (size_t i = first; i < draws.size(); i++) {
        if (draws[i].colourTarget != frameSurface) continue;
        intoFrame++;
        for (const GfxBaseTexture* t : draws[i].textures) EXPECT_NE(t, frameTexture) << "draw " << i;
    }
    EXPECT_GT(intoFrame, 0);
    EXPECT_EQ(player->screenFilter4->getTargetB(), player->targets[4].get());
    EXPECT_EQ(player->screenFilter4->getSceneTarget(), player->targets[4].get());
    player->glowOn = false;
    player->overblend = false;
    EXPECT_FALSE(log.quit()) << log.joined();
}

} // namespace
