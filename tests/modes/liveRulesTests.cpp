// The rules by which the live show's keys and controllers choose its scene part, drive its
// layers, and switch the end screen, the black start screen and the greetings.

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>

#include "bases/PartSTDFunctions.h"
#include "modes/live/LiveRules.h"

namespace {

// Key slots and controller values as the MIDI input hands them to the mode.
struct Input : PartSTDFunctions {
    // Empty because the tests call LiveRules directly; what the rules learn about the input comes
    // from the two getters below.
    void render(Object*, int) override {}
    void update(double) override {}
    // An index outside 0 to 49 reads as 0, a released key, so the array is not indexed out of
    // range here.
    int getKey(int index) override { return index >= 0 && index < 50 ? keys[index] : 0; }
    float getController(int index) override
    {
        // Looks the index up with find, since operator[] would insert an entry for each controller
        // that is merely read. A controller the test has not set reads 0.
        auto found = controllers.find(index);
        return found == controllers.end() ? 0.0f : found->second;
    }
    // Replaces the whole keyboard state instead of adding to it: every key is cleared before the
    // listed ones go to 100, so hold({}) releases everything. The slots index the array directly
    // and must lie in 0 to 49.
    void hold(std::initializer_list<int> slots)
    {
        for (int& key : keys) key = 0;
        for (int slot : slots) keys[slot] = 100;
    }
    int keys[50] = {};
    std::map<int, float> controllers;
};

// Part index 0 is PartSTD1.
TEST(LiveRules, theHeldSlotLatestInTheTestOrderChoosesThePart)
{
    struct Case {
        std::initializer_list<int> held;
        int part;
    };
    // The part numbers run through the white keys first (slots 0, 2, 4, 5, 7, 9, 11 give 0 to 6),
    // then through the black ones (1, 3, 6, 8, 10 give 7 to 11). So {2, 11} gives 6, while {11, 1}
    // gives 7 although slot 1 is the lower key.
    const Case cases[] = {
        {{0}, 0},  {{2}, 1},  {{4}, 2},   {{5}, 3},     {{7}, 4},     {{9}, 5},      {{11}, 6},
        {{1}, 7},  {{3}, 8},  {{6}, 9},   {{8}, 10},    {{10}, 11},
        // Any black key over any white key, a higher key over a lower one of the same colour.
        {{0, 1}, 7}, {{2, 11}, 6}, {{11, 1}, 7}, {{1, 10}, 11}, {{3, 8}, 10}, {{0, 2, 4}, 2},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11},
    };
    for (const Case& c : cases) {
        Input input;
        input.hold(c.held);
        // Each row must hold at least one slot, because the message dereferences the start of the
        // list.
        EXPECT_EQ(LiveRules::choosePart(input, 4), c.part) << "first held slot " << *c.held.begin();
    }
}

TEST(LiveRules, withoutAHeldPartSlotTheSelectionStays)
{
    LiveRules rules;
    rules.reset(false);
    Input input;
    rules.apply(input);
    EXPECT_EQ(rules.getCurrentPart(), 0) << "no key ever pressed shows PartSTD1";

    // Slot 3 selects part 8, which differs from the 0 after a reset, so a kept selection can be
    // told from a lost one below.
    input.hold({3});
    rules.apply(input);
    EXPECT_EQ(rules.getCurrentPart(), 8);
    // Slots 12 to 24 are no part slots.
    for (int other : {12, 14, 17, 23, 24}) {
        // This also releases slot 3, so the 8 expected next can come only from the remembered
        // selection.
        input.hold({other});
        rules.apply(input);
        EXPECT_EQ(rules.getCurrentPart(), 8) << other;
    }
    input.hold({});
    rules.apply(input);
    EXPECT_EQ(rules.getCurrentPart(), 8);

    // The input is still empty here, so the return to 0 is the work of reset alone.
    rules.reset(false);
    EXPECT_EQ(rules.getCurrentPart(), 0);
}

TEST(LiveRules, controllersTenToSeventeenSetTheLayerAmounts)
{
    using L = LiveRules;
    struct Case {
        int controller;
        float value;
        L::Layer layer;
        float amount;
    };
    const Case cases[] = {
        // The photo wipe: 2 - 2 x c10, so the controller at 0 hides it and at 1 shows it.
        {10, 0.0f, L::fotoLayer, 2.0f},
        {10, 1.0f, L::fotoLayer, 0.0f},
        {10, 0.25f, L::fotoLayer, 1.5f},
        {11, 0.3f, L::effectLayer, 0.3f},
        {12, 0.4f, L::textureLayer, 0.4f},
        {13, 0.5f, L::fadeGlowLayer, 0.5f},
        {14, 0.6f, L::alphaMapLayer, 0.6f},
        {15, 0.7f, L::gridMeshLayer, 0.7f},
        {16, 0.8f, L::lyricsLayer0, 0.8f},
        {16, 0.8f, L::lyricsLayer1, 0.8f},
        // The logo: 2 x c17.
        {17, 0.5f, L::logoLayer, 1.0f},
        {17, 1.0f, L::logoLayer, 2.0f},
    };
    for (const Case& c : cases) {
        Input input;
        input.controllers[c.controller] = c.value;
        LiveRules rules;
        rules.reset(false);
        // The amount is read without a preceding apply: after a reset, the controller value in the
        // input is enough to determine it.
        EXPECT_FLOAT_EQ(rules.amount(c.layer, input), c.amount) << "c" << c.controller << " = " << c.value;
        // No other controller moves this layer.
        Input others;
        // Sets the other controllers from 0 to 254 to 0.9, so a layer that also read one of them
        // would leave its resting amount.
        for (int n = 0; n < 255; ++n)
            if (n != c.controller) others.controllers[n] = 0.9f;
        // With its own controller at 0 the photo layer rests at 2 - 2 x 0 = 2, the other layers of
        // the table at 0.
        float untouched = c.layer == L::fotoLayer ? 2.0f : 0.0f;
        EXPECT_FLOAT_EQ(rules.amount(c.layer, others), untouched) << "layer " << c.layer;
    }
    Input none;
    LiveRules rules;
    rules.reset(false);
    EXPECT_FLOAT_EQ(rules.amount(L::endScreenLayer, none), 0.0f);
    EXPECT_FLOAT_EQ(rules.amount(L::greetingsLayer, none), 0.0f);
}

// Each step: the slots held, then the rules of one render call, then whether the selected part
// drew; afterwards the end screen's latches and amount.
TEST(LiveRules, drawingPartFourArmsTheEndScreenAndReleasingSlotFiveShowsItForGood)
{
    // The fields after held are the values expected once the step is over, except drawn, which
    // decides whether partDrawn is called.
    struct Step {
        std::initializer_list<int> held;
        bool drawn;
        int part;
        bool armed;
        bool shown;
    };
    struct Scenario {
        const char* name;
        std::initializer_list<Step> steps;
    };
    // Arming takes a draw while part 3 is selected; showing takes an armed latch and slot 5
    // released. In the last scenario {5, 7} selects part 4 but still holds slot 5, so the end
    // screen waits until {7}. In the third, part 7 draws instead of 3, nothing is armed, and the
    // release has no effect.
    const Scenario scenarios[] = {
        {"pressed, drawn, released",
         {{{5}, true, 3, true, false}, {{5}, true, 3, true, false}, {{}, true, 3, true, true},
          {{0}, true, 0, true, true}, {{1}, true, 7, true, true}, {{}, true, 7, true, true}}},
        {"pressed but never drawn (black screen or pixel fade in its place)",
         {{{5}, false, 3, false, false}, {{}, false, 3, false, false}, {{2}, true, 1, false, false}}},
        {"slot 5 under a black key: PartSTD8 draws",
         {{{5, 1}, true, 7, false, false}, {{}, true, 7, false, false}}},
        {"another part draws while slot 5 is still held",
         {{{5}, true, 3, true, false}, {{5, 7}, true, 4, true, false}, {{7}, true, 4, true, true}}},
    };
    for (const Scenario& scenario : scenarios) {
        // Rules and input live for a whole scenario, so the latches carry over from step to step
        // but not into the next scenario.
        LiveRules rules;
        rules.reset(false);
        Input input;
        int n = 0;
        for (const Step& step : scenario.steps) {
            input.hold(step.held);
            rules.apply(input);
            // Comes after apply, so that the draw counts for the part this step has just selected.
            if (step.drawn) rules.partDrawn();
            EXPECT_EQ(rules.getCurrentPart(), step.part) << scenario.name << ", step " << n;
            EXPECT_EQ(rules.isEndScreenArmed(), step.armed) << scenario.name << ", step " << n;
            EXPECT_EQ(rules.isEndScreenShown(), step.shown) << scenario.name << ", step " << n;
            // The amount follows the shown latch, not the armed one, and jumps from 0 to 2 without
            // values between.
            EXPECT_FLOAT_EQ(rules.amount(LiveRules::endScreenLayer, input), step.shown ? 2.0f : 0.0f);
            ++n;
        }
    }
}

TEST(LiveRules, waitForFaderIsBlackUntilControllerThirteenFirstRisesAboveTheThreshold)
{
    struct Step {
        float c13;
        bool black;
    };
    // The second value is tiny but positive and still leaves the screen black; 0.02 ends the black
    // start. The two zeros after it check that lowering the fader does not bring the black back.
    const Step steps[] = {{0.0f, true},   {1.0000000116860974e-07f, true}, {0.02f, false},
                          {0.0f, false},  {0.0f, false}};
    LiveRules rules;
    rules.reset(true);
    EXPECT_TRUE(rules.getWaitForFader());
    Input input;
    for (const Step& step : steps) {
        input.controllers[13] = step.c13;
        rules.apply(input);
        EXPECT_EQ(rules.showsBlackStart(), step.black) << "c13 = " << step.c13;
    }
    // A new live show starts from a clean latch.
    rules.reset(true);
    // Checked before any apply, so the black start already holds directly after the reset.
    EXPECT_TRUE(rules.showsBlackStart());
    EXPECT_FALSE(rules.isFaderTouched());

    // Without the wait there is no black start, even though controller 13 has not moved.
    LiveRules noWait;
    noWait.reset(false);
    Input silent;
    noWait.apply(silent);
    EXPECT_FALSE(noWait.showsBlackStart());
}

TEST(LiveRules, thePixelFadeReplacesThePartAndTheGreetingsShowOnlyInTheNormalFrame)
{
    struct Case {
        int pass;
        bool fadeReplaces;
        bool greetings;
    };
    // Pass 1 is the one in which the fade may replace the part and the greetings may show; the
    // other passes refuse both.
    const Case cases[] = {{1, true, true}, {2, false, false}, {4, false, false},
                          {8, false, false}, {16, false, false}, {32, false, false}};
    for (const Case& c : cases) {
        // Both questions are asked without a LiveRules object, so the answers cannot depend on the
        // latches of a particular show.
        EXPECT_EQ(LiveRules::fadeReplacesPart(true, c.pass), c.fadeReplaces) << c.pass;
        EXPECT_FALSE(LiveRules::fadeReplacesPart(false, c.pass)) << c.pass;
        Input input;
        input.hold({23});
        EXPECT_EQ(LiveRules::showsGreetings(input, c.pass), c.greetings) << c.pass;
        // Holding slot 24 releases 23, so the greetings must be gone even in pass 1.
        input.hold({24});
        EXPECT_FALSE(LiveRules::showsGreetings(input, c.pass)) << c.pass;
    }
}

} // namespace
