#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/String.h"
#include "modes/viewers/SceneViewerPart.h"

namespace {

std::string roll(const char* previous, const char* text, float x)
{
    return SceneViewerPart::rollText(previous, text, x).getText();
}

// Each character rolls from the previous line's through the alphabet, one place per fiftieth
// of the line's time, and stops at the new one.
TEST(SceneViewerPart, LetterRoll)
{
    struct Case {
        const char* previous;
        const char* text;
        float x;
        const char* shown;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"AAAA", "EEEE", 0, "AAAA"},
        {"AAAA", "EEEE", 0.03f, "BBBB"},
        {"AAAA", "EEEE", 0.07f, "DDDD"},
        {"AAAA", "EEEE", 1, "EEEE"},
        // Downwards as well, each character on its own.
        {"EA", "AE", 0.05f, "CC"},
        // Outside 0 to 1 the new text shows as it is.
        {"AAAA", "EEEE", -0.1f, "EEEE"},
        {"AAAA", "EEEE", 1.5f, "EEEE"},
        {"AAAA", "EEEE", nan, "EEEE"},
        // Only the common length rolls; the rest of the new text shows at once.
        {"AB", "ZZZZ", 0.03f, "BCZZ"},
        {"ABCDEF", "ZZ", 0.03f, "BC"},
        {"", "HELLO", 0.5f, "HELLO"},
        // Through the digits and signs at the end of the alphabet.
        {"Z", "0", 0.05f, ")"},
        {"-", "A", 1, "A"},
        // A character outside the alphabet, old or new, shows the new one unchanged.
        {"a", "E", 0.03f, "E"},
        {"A", "e", 0.03f, "e"},
        {"A*C", "EEE", 0.03f, "BED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.previous) + " -> " + c.text + " at " + std::to_string(c.x));
        EXPECT_EQ(roll(c.previous, c.text, c.x), c.shown);
    }
    EXPECT_EQ(SceneViewerPart::alphabetIndex('A'), 0);
    EXPECT_EQ(SceneViewerPart::alphabetIndex('-'), SceneViewerPart::alphabetLength - 1);
    EXPECT_EQ(SceneViewerPart::alphabetIndex('a'), -1);
    EXPECT_EQ(std::string(SceneViewerPart::alphabet).size(), size_t(SceneViewerPart::alphabetLength));
}

// The value of a fade: linear from start over the duration; once run out, or without a duration,
// from becomes to. Nothing limits the factor below 0.
TEST(SceneViewerPart, FadeRule)
{
    struct Case {
        float from, to, start, duration, t;
        float value, fromAfter;
    };
    const std::vector<Case> cases = {
        {0, 10, 2, 4, 2, 0, 0},
        {0, 10, 2, 4, 3, 2.5f, 0},
        {0, 10, 2, 4, 6, 10, 10},
        {0, 10, 2, 4, 100, 10, 10},
        {0, 10, 2, 0, 2, 10, 10},
        {0, 10, 2, 1e-8f, 2, 10, 10},
        {0, 10, 2, 4, 0, -5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        SceneViewerPart::Fade<float> fade{c.from, c.to, c.start, c.duration};
        EXPECT_FLOAT_EQ(fade.valueAt(c.t), c.value);
        EXPECT_FLOAT_EQ(fade.from, c.fromAfter);
    }
    // A new fade starts from the old target, not from the value shown; a short one jumps.
    SceneViewerPart::Fade<float> fade{0, 10, 0, 4};
    EXPECT_FLOAT_EQ(fade.valueAt(1), 2.5f);
    fade.startTo(20, 1, 2);
    EXPECT_FLOAT_EQ(fade.from, 10);
    EXPECT_FLOAT_EQ(fade.valueAt(2), 15);
    fade.startTo(30, 2, 0);
    EXPECT_FLOAT_EQ(fade.from, 30);
    EXPECT_FLOAT_EQ(fade.valueAt(2), 30);
}

} // namespace
