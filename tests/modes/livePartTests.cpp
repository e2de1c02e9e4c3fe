// The live show's answers to its parts and layers, and what it keeps of the MIDI input.

#include <gtest/gtest.h>

#include <memory>

#include "app/modeFactory.h"
#include "bases/MainPart.h"
#include "bases/resourceRenderer.h"
#include "effects/effectsTestSupport.h"
#include "modes/live/LivePart.h"
#include "support/captureLog.h"

namespace {

TEST(LivePart, modeOneMakesALivePart)
{
    EXPECT_STREQ(modeClassName(1), "LivePart");
    CaptureLog log;
    std::unique_ptr<MainPart> mode(createMode(1, nullptr));
    ASSERT_NE(mode, nullptr);
    EXPECT_NE(dynamic_cast<LivePart*>(mode.get()), nullptr);
    EXPECT_EQ(MainPart::getCurrent(), mode.get());
    EXPECT_FALSE(log.quit()) << log.joined();
    mode.reset();
    currentMode = nullptr;
}

TEST(LivePart, keySlotsOutsideTheFiftyReadZeroAndAreNotStored)
{
    LivePart live(nullptr);
    struct Case {
        int slot;
        bool kept;
    };
    const Case cases[] = {{-1, false}, {0, true}, {5, true}, {49, true}, {50, false}, {1000, false}, {-1000, false}};
    for (const Case& c : cases) live.setKey(c.slot, 77);
    for (const Case& c : cases) EXPECT_EQ(live.getKey(c.slot), c.kept ? 77 : 0) << c.slot;
    live.setKey(5, 0);
    EXPECT_EQ(live.getKey(5), 0);
    currentMode = nullptr;
}

TEST(LivePart, controllersReadZeroUntilTheyArriveAndTheFloatValueStaysZero)
{
    LivePart live(nullptr);
    EXPECT_EQ(live.getLastKey(), 0);
    live.setLastKey(60);
    EXPECT_EQ(live.getLastKey(), 60);
    EXPECT_FLOAT_EQ(live.getController(-1), 0.0f);
    EXPECT_FLOAT_EQ(live.getController(100000), 0.0f);
    int beyond = controllerParameters.getCount() + 3;
    EXPECT_FLOAT_EQ(live.getController(beyond), 0.0f);
    live.setController(beyond, 0.5f);
    EXPECT_FLOAT_EQ(live.getController(beyond), 0.5f);
    EXPECT_FLOAT_EQ(controllerParameters.get(beyond), 0.5f);
    EXPECT_FLOAT_EQ(live.getController(beyond - 1), 0.0f) << "slots added by the growth hold 0";
    live.setController(beyond, 0.0f);
    EXPECT_FLOAT_EQ(live.getFloatValue(), 0.0f);
    currentMode = nullptr;
}

// The latches belong to each live show: a second one starts with part 0, no end screen and
// no fader touched, whatever the first saw.
TEST(LivePart, aSecondLiveShowStartsFromCleanLatches)
{
    RecordingRenderer gfx;
    ASSERT_TRUE(gfx.start());
    auto first = std::make_unique<LivePart>(gfx.renderer.get());
    EXPECT_EQ(first->getCurrentPart(), 0);
    // Without init every slot is empty: a render clears to black, and the rules still run.
    first->setKey(5, 100);
    first->render(nullptr, passNormal);
    first->setKey(5, 0);
    first->setKey(3, 100);
    first->render(nullptr, passNormal);
    EXPECT_EQ(first->getCurrentPart(), 8);
    EXPECT_TRUE(first->getRules().isEndScreenShown());
    first.reset();
    LivePart second(gfx.renderer.get());
    EXPECT_EQ(second.getCurrentPart(), 0);
    EXPECT_FALSE(second.getRules().isEndScreenArmed());
    EXPECT_FALSE(second.getRules().isEndScreenShown());
    EXPECT_FALSE(second.getRules().isFaderTouched());
    EXPECT_FALSE(second.isGlowOn());
    EXPECT_EQ(second.getGlowFilter(), nullptr);
    currentMode = nullptr;
    setResourceRenderer(nullptr);
}

} // namespace
