/*
 * Checks how a timing script turns into a list of entries, each with a time, a kind and the fields
 * of that kind. The tests go from the inside out: single entries read by TimeStamp, then whole
 * texts read by TimingScriptFile, then a script read from a file by name. An unknown command is
 * logged and asks for quit, yet its entry stays in the list. Reading adds to the entries already
 * there and does not touch the cursor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/viewers/TimeStamp.h"
#include "modes/viewers/TimingScriptFile.h"
#include "support/captureLog.h"
#include "viewerTestSupport.h"

namespace {

// The token list lives only as long as this call, so whatever the callers check afterwards has to
// be held by the script itself.
void readScript(TimingScriptFile& script, const std::string& text)
{
    Tokens t(text);
    script.readTokens(t.tokens);
}

// One entry per text: its kind and the fields of that kind.
TEST(TimeStamp, KindsAndTheirFields)
{
    // A row fills in just the fields its kind uses. The others keep their defaults and are not
    // compared, apart from an optional duration, where the default 0 is the expected result when
    // the text has no "time".
    struct Case {
        const char* text;
        int kind;
        float time;
        const char* name = "";
        float value = 0;
        V3 colour{0, 0, 0};
        float duration = 0;
    };
    // The fog plane is expected at a tenth of the number written: 300 in the text gives 30. For
    // ambientLight the mesh name comes last, after the optional duration, so "time 3 Box01" must
    // give both the 3 and the name.
    const std::vector<Case> cases = {
        {"0 cam = Camera01", TimeStamp::camera, 0, "Camera01"},
        {"1.5 camera = Camera02", TimeStamp::camera, 1.5f, "Camera02"},
        {"2 cam time 3.25", TimeStamp::cameraTime, 2, "", 3.25f},
        {"3 mycam scaling 0.5", TimeStamp::cameraScaling, 3, "", 0.5f},
        {"4 text color 1 0.5 0 time 2", TimeStamp::textColor, 4, "", 0, {1, 0.5f, 0}, 2},
        {"4 text color 1 0.5 0", TimeStamp::textColor, 4, "", 0, {1, 0.5f, 0}, 0},
        {"5 fogColour color 0.1 0.2 0.3 time 4", TimeStamp::fogColor, 5, "", 0, {0.1f, 0.2f, 0.3f}, 4},
        {"5 fog plane 300", TimeStamp::fogPlane, 5, "", 30},
        {"5 fog plane 300 time 2", TimeStamp::fogPlane, 5, "", 30, {0, 0, 0}, 2},
        {"8 ambientLight 1 0 0 Box01", TimeStamp::meshColor, 8, "Box01", 0, {1, 0, 0}, 0},
        {"8 ambientLight 1 0 0 time 3 Box01", TimeStamp::meshColor, 8, "Box01", 0, {1, 0, 0}, 3},
        {"60 end", TimeStamp::end, 60},
        {"61 theend", TimeStamp::end, 61},
        // "cam" is tested before "text": a word holding both is a camera word.
        {"7 camtext = C", TimeStamp::camera, 7, "C"},
        {"9 word 1 2", TimeStamp::unrecognised, 9},
        {"9 text colour 1 1 1", TimeStamp::unrecognised, 9},
        {"9 cam position 1", TimeStamp::unrecognised, 9},
        {"9 fog density 1", TimeStamp::unrecognised, 9},
        // The keyword test is case-sensitive.
        {"9 Cam = A", TimeStamp::unrecognised, 9},
        {"9 ambientlight 1 0 0 A", TimeStamp::unrecognised, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CaptureLog log;
        Tokens t(c.text);
        TimeStamp entry;
        int position = 0;
        entry.read(t.tokens, position);
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_FLOAT_EQ(entry.time, c.time);
        // Goes by the expected kind, not the one read, so a wrongly recognised entry also shows
        // which fields it failed to fill. The end and unrecognised kinds have no fields to compare
        // and fall to the default.
        switch (c.kind) {
        case TimeStamp::camera: EXPECT_EQ(std::string(entry.cameraName.getText()), c.name); break;
        case TimeStamp::cameraTime: EXPECT_FLOAT_EQ(entry.cameraTimeValue, c.value); break;
        case TimeStamp::cameraScaling: EXPECT_FLOAT_EQ(entry.cameraScalingValue, c.value); break;
        case TimeStamp::textColor:
            expectVector(entry.textColorValue, c.colour);
            EXPECT_FLOAT_EQ(entry.textColorDuration, c.duration);
            break;
        case TimeStamp::fogColor:
            expectVector(entry.fogColorValue, c.colour);
            EXPECT_FLOAT_EQ(entry.fogColorDuration, c.duration);
            break;
        case TimeStamp::meshColor:
            expectVector(entry.meshColorValue, c.colour);
            EXPECT_FLOAT_EQ(entry.meshColorDuration, c.duration);
            EXPECT_EQ(std::string(entry.meshName.getText()), c.name);
            break;
        case TimeStamp::fogPlane:
            EXPECT_FLOAT_EQ(entry.fogPlaneValue, c.value);
            EXPECT_FLOAT_EQ(entry.fogPlaneDuration, c.duration);
            break;
        default: break;
        }
        // Each unrecognised row starts at time 9, because the message searched for ends in that 9
        // directly after the command text. A new row of this kind needs the same time, or the
        // count stays at 0.
        bool unknown = c.kind == TimeStamp::unrecognised;
        EXPECT_EQ(log.count("TimeStamp::read - unknow scriptFileCommand9"), unknown ? 1 : 0) << log.joined();
        EXPECT_EQ(log.quit(), unknown);
    }
}

// Entries follow each other without line ends; an absent optional duration leaves its token to
// the next entry; file order is kept whatever the times; a bad entry is kept without a kind and
// reading goes on after it.
TEST(TimingScriptFile, EntriesInFileOrder)
{
    // kinds and times run in parallel, one element per expected entry. The kinds are plain
    // numbers, with -1 for an entry that was not recognised, so renumbering the enumerators of
    // TimeStamp breaks this table.
    struct Case {
        const char* text;
        std::vector<int> kinds;
        std::vector<float> times;
        int errors;
    };
    // In "1 fog plane 300 2 fog plane 100 time 1" the token after 300 is 2, not "time", so it is
    // left alone and becomes the time of the second entry. After "1 bogus" reading likewise picks
    // up at the 2.
    const std::vector<Case> cases = {
        {"", {}, {}, 0},
        {"  # only a comment\n\n", {}, {}, 0},
        {"3 text color 1 1 1 4 fog color 0 0 0", {3, 4}, {3, 4}, 0},
        {"10 end 2 cam = A\n5 cam time 1 # comment\n   \n", {7, 0, 1}, {10, 2, 5}, 0},
        {"1 fog plane 300 2 fog plane 100 time 1\n# trailing\n", {6, 6}, {1, 2}, 0},
        {"1 bogus 2 end", {-1, 7}, {1, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CaptureLog log;
        TimingScriptFile script;
        readScript(script, c.text);
        // Ends the test on a mismatch, since i indexes both expected lists below.
        ASSERT_EQ(script.getCount(), int(c.kinds.size()));
        for (int i = 0; i < script.getCount(); ++i) {
            EXPECT_EQ(script.get(i)->kind, c.kinds[i]) << i;
            EXPECT_FLOAT_EQ(script.get(i)->time, c.times[i]) << i;
        }
        EXPECT_EQ(log.count("unknow scriptFileCommand"), c.errors);
        EXPECT_EQ(script.cursor, 0);
    }
}

TEST(TimingScriptFile, ReadsTheMiscFileAndReportsAMissingOne)
{
    MiscFolder folder;
    folder.write("script", "0 cam = Camera01\n24 end\n");
    CaptureLog log;
    TimingScriptFile script;
    // Any value other than 0 would do: it shows that read leaves the cursor where it was instead
    // of rewinding it.
    script.cursor = 5;
    script.read("script");
    ASSERT_EQ(script.getCount(), 2);
    EXPECT_EQ(script.cursor, 5);
    // A second read of the same file appends, so two entries become four.
    script.read("script");
    EXPECT_EQ(script.getCount(), 4);
    EXPECT_FALSE(log.quit());

    // The failed read must neither drop nor add entries. It comes last because it sets the quit
    // flag that was just checked to be clear.
    script.read("nothere");
    EXPECT_EQ(script.getCount(), 4);
    EXPECT_EQ(log.count("TimingScriptFile::read - file not found:nothere"), 1) << log.joined();
    EXPECT_TRUE(log.quit());
}

} // namespace
