// The live show on the GL device with the sample show's assets: what init makes, how the keys
// and controllers reach its layers, the glow option, the black start screen and the greetings.

#include <gtest/gtest.h>

#include <memory>

#include "bases/MainPart.h"
#include "effects/effectsTestSupport.h"
#include "io/IniFile.h"
#include "liveshow/AlphaMapLayer.h"
#include "liveshow/EffectLayer.h"
#include "liveshow/EinblendLayer.h"
#include "liveshow/FadeGlowLayer.h"
#include "liveshow/FotoLayer.h"
#include "liveshow/GreetingsLayer.h"
#include "liveshow/GridMeshLayer.h"
#include "liveshow/LyricsLayer.h"
#include "liveshow/ScenePart.h"
#include "liveshow/ScreenFilter1.h"
#include "liveshow/TextureLayer.h"
#include "modes/live/LivePart.h"
#include "support/configText.h"
#include "tools/sampleTestSupport.h"

namespace {

using L = LiveRules;

// One loaded live show per test: init and the glow option.
class LivePartGl : public SampleGlTest {
protected:
    LivePartGl() : SampleGlTest(160, 120) {}
    void SetUp() override
    {
        // The base fixture can stop with a fatal failure, which only ends its own SetUp, so this
        // one checks for it before going on.
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        // The controller values live outside the fixture, so the first 20 are zeroed before and
        // after each test; otherwise a value set by one test would carry over into the next.
        for (int c = 0; c < 20; ++c) controllerParameters.set(c, 0.0f);
    }
    void TearDown() override
    {
        // The show was built on the raw renderer pointer, so it is destroyed before the base class
        // tears down, and currentMode is cleared so that it cannot point at a destroyed mode.
        live.reset();
        currentMode = nullptr;
        for (int c = 0; c < 20; ++c) controllerParameters.set(c, 0.0f);
        loadDemoConfig();
        SampleGlTest::TearDown();
    }
    void load(bool glow)
    {
        // On a second call the new show is constructed before the assignment destroys the old one.
        // A test that loads twice and wants only one alive at a time resets live first.
        live = std::make_unique<LivePart>(renderer.get());
        live->init();
        live->setGlow(glow);
    }
    template <class T>
    T* layer(L::Layer which)
    {
        // The cast is unchecked: T has to be the class that really sits in that slot, since a
        // wrong pairing is undefined behaviour and not a failed expectation.
        return static_cast<T*>(live->getLayer(which));
    }
    // One frame as the application draws it.
    Ref<Image> drawFrame(const char* name)
    {
        // Time moves on only here, by 0.04 seconds a frame. Tests that call render directly look
        // at the show without any step between.
        live->update(0.04);
        live->render(nullptr, passNormal);
        return frame(name);
    }

    std::unique_ptr<LivePart> live;
};

TEST_F(LivePartGl, initMakesTheTwelvePartsTheElevenActiveLayersAndTheGlowFilter)
{
    load(true);
    for (int i = 0; i < L::partCount; ++i) EXPECT_NE(live->getPart(i), nullptr) << "PartSTD" << i + 1;
    // Nothing has been rendered yet, so the photo layer is still active although controller 10 is
    // at 0; the first render with that value switches it off.
    EXPECT_TRUE(layer<FotoLayer>(L::fotoLayer)->isActive());
    EXPECT_TRUE(layer<EffectLayer>(L::effectLayer)->isActive());
    EXPECT_TRUE(layer<TextureLayer>(L::textureLayer)->isActive());
    EXPECT_TRUE(layer<FadeGlowLayer>(L::fadeGlowLayer)->isActive());
    EXPECT_TRUE(layer<AlphaMapLayer>(L::alphaMapLayer)->isActive());
    EXPECT_TRUE(layer<GridMeshLayer>(L::gridMeshLayer)->isActive());
    EXPECT_TRUE(layer<LyricsLayer>(L::lyricsLayer0)->isActive());
    EXPECT_TRUE(layer<LyricsLayer>(L::lyricsLayer1)->isActive());
    EXPECT_TRUE(layer<GreetingsLayer>(L::greetingsLayer)->isActive());
    EXPECT_TRUE(layer<EinblendLayer>(L::logoLayer)->isActive());
    EXPECT_TRUE(layer<EinblendLayer>(L::endScreenLayer)->isActive());
    ASSERT_NE(live->getGlowFilter(), nullptr);
    EXPECT_EQ(live->getCurrentPart(), 0);
    EXPECT_FALSE(live->getRules().getWaitForFader());
}

// The parts that take the filter: PartSTD2 to PartSTD8 and PartSTD12.
TEST_F(LivePartGl, theGlowOptionReachesExactlyThePartsThatTakeTheFilterAndOffLeavesNone)
{
    // Index i stands for PartSTD i+1, so the true entries are indices 1 to 7 and 11.
    const bool takes[L::partCount] = {false, true, true, true, true, true, true, true, false, false, false, true};
    for (bool glow : {true, false}) {
        load(glow);
        EXPECT_EQ(live->isGlowOn(), glow);
        EXPECT_EQ(live->getGlowFilter() != nullptr, glow);
        for (int i = 0; i < L::partCount; ++i) {
            auto* part = dynamic_cast<ScenePart*>(live->getPart(i));
            ASSERT_NE(part, nullptr) << i;
            EXPECT_EQ(part->isGlowOn(), glow && takes[i]) << "PartSTD" << i + 1;
            // The condition groups as (glow and takes[i]): a part that takes no filter, such as
            // index 8, must hold null even while the show has one.
            EXPECT_EQ(part->getGlowFilter(), glow && takes[i] ? live->getGlowFilter() : nullptr) << "PartSTD" << i + 1;
        }
        live.reset();
    }
}

TEST_F(LivePartGl, everyRenderSetsTheLayerAmountsFromTheControllers)
{
    load(false);
    struct Case {
        float c10, c11, c12, c13, c14, c15, c16, c17;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {1, 0.25f, 0.5f, 0.75f, 0.1f, 0.2f, 0.3f, 0.4f},
        {0.5f, 1, 1, 0, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const float values[8] = {c.c10, c.c11, c.c12, c.c13, c.c14, c.c15, c.c16, c.c17};
        // Field order matters: values[i] goes to controller 10 + i.
        for (int i = 0; i < 8; ++i) live->setController(10 + i, values[i]);
        // A re-render pass sets them as well.
        live->render(nullptr, passScreenFilter);
        // The photo amount runs against its controller: 0 gives 2, 0.5 gives 1 and 1 gives 0.
        EXPECT_FLOAT_EQ(layer<FotoLayer>(L::fotoLayer)->getTargetAmount(), 2 - 2 * c.c10);
        EXPECT_FLOAT_EQ(layer<EffectLayer>(L::effectLayer)->getTargetAmount(), c.c11);
        EXPECT_FLOAT_EQ(layer<TextureLayer>(L::textureLayer)->getTargetAmount(), c.c12);
        // This layer is read by its current amount, not its target: no update runs in this test,
        // so the controller value has to arrive within the render itself.
        EXPECT_FLOAT_EQ(layer<FadeGlowLayer>(L::fadeGlowLayer)->getCurrentAmount(), c.c13);
        EXPECT_FLOAT_EQ(layer<AlphaMapLayer>(L::alphaMapLayer)->getTargetAmount(), c.c14);
        EXPECT_FLOAT_EQ(layer<GridMeshLayer>(L::gridMeshLayer)->getTargetAmount(), c.c15);
        EXPECT_FLOAT_EQ(layer<LyricsLayer>(L::lyricsLayer0)->getTargetAmount(), c.c16);
        EXPECT_FLOAT_EQ(layer<LyricsLayer>(L::lyricsLayer1)->getTargetAmount(), c.c16);
        EXPECT_FLOAT_EQ(layer<EinblendLayer>(L::logoLayer)->getTargetAmount(), 2 * c.c17);
        // No controller from 10 to 17 moves the end screen, not even at full value.
        EXPECT_FLOAT_EQ(layer<EinblendLayer>(L::endScreenLayer)->getTargetAmount(), 0.0f);
        // The lyrics stay active whatever their amount; the photo wipe is off at amount 2.
        EXPECT_TRUE(layer<LyricsLayer>(L::lyricsLayer1)->isActive());
        EXPECT_EQ(layer<FotoLayer>(L::fotoLayer)->isActive(), c.c10 > 0);
    }
}

TEST_F(LivePartGl, theEndScreenComesWithTheReleaseOfSlotFiveAfterPartFourDrew)
{
    load(false);
    auto* endScreen = layer<EinblendLayer>(L::endScreenLayer);
    // A value of 100 holds a slot and 0 releases it. The frame between the two is needed, because
    // the end screen depends on part index 3 having drawn before the release.
    live->setKey(5, 100);
    drawFrame("live-part4");
    EXPECT_EQ(live->getCurrentPart(), 3);
    EXPECT_FLOAT_EQ(endScreen->getTargetAmount(), 0.0f);
    live->setKey(5, 0);
    drawFrame("live-endscreen-1");
    EXPECT_FLOAT_EQ(endScreen->getTargetAmount(), 2.0f);
    // Another part takes over, index 7, and the end screen must keep its amount of 2 regardless.
    live->setKey(1, 100);
    Ref<Image> later = drawFrame("live-endscreen-2");
    EXPECT_EQ(live->getCurrentPart(), 7);
    EXPECT_FLOAT_EQ(endScreen->getTargetAmount(), 2.0f);
}

TEST_F(LivePartGl, waitForFaderDrawsBlackWithoutLayersUntilControllerThirteenRises)
{
    // The setting has to be in place before load, because the rules are asked for it right after
    // init.
    configure("waitForFader true\n" + readSampleFile("demo.cfg"));
    load(false);
    EXPECT_TRUE(live->getRules().getWaitForFader());
    // A full flash would turn the picture white.
    live->setController(12, 1.0f);
    Ref<Image> black = drawFrame("live-black");
    for (int y = 0; y < height; y += 7)
        for (int x = 0; x < width; x += 7) ASSERT_EQ(rgbAt(*black, x, y), 0u) << x << "," << y;
    // A rise of 0.01 is enough, but a frame has to be drawn while it is up. The flash goes back to
    // 0 first, so that the light counted below comes from the part and not from a white picture.
    live->setController(13, 0.01f);
    live->setController(12, 0.0f);
    drawFrame("live-fade");
    // With the controller at 0 again the picture must stay lit: the black start ends once and does
    // not return.
    live->setController(13, 0.0f);
    Ref<Image> shown = drawFrame("live-after-black");
    int lit = 0;
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4) lit += brightness(rgbAt(*shown, x, y)) > 30;
    EXPECT_GT(lit, 20) << "PartSTD1 after the black start";
}

TEST_F(LivePartGl, theGreetingsDrawAndPageOnlyWhileSlotTwentyThreeIsHeld)
{
    load(false);
    auto* greetings = layer<GreetingsLayer>(L::greetingsLayer);
    struct Step {
        bool show;
        bool page;
        int pageAfter;
    };
    // A page turns when slot 24 goes from released to held while slot 23 is held. The third step
    // turns to 1, the fourth keeps holding and stays at 1, and the sixth, after a release, turns
    // to 2. The last press comes with the greetings hidden and leaves the page at 2.
    const Step steps[] = {
        {false, true, 0}, {false, false, 0}, {true, true, 1}, {true, true, 1},
        {true, false, 1}, {true, true, 2},   {false, false, 2}, {false, true, 2},
    };
    int n = 0;
    for (const Step& step : steps) {
        live->setKey(23, step.show ? 100 : 0);
        live->setKey(24, step.page ? 100 : 0);
        drawFrame("live-greetings");
        // Re-render passes never draw them.
        live->render(nullptr, passScreenFilter);
        // Read after both passes, so a page turned again by the re-render would show up as a
        // number too high.
        EXPECT_EQ(greetings->getPage(), step.pageAfter) << "step " << n++;
    }
}

} // namespace
