/*
 * Checks how named groups of timed text lines are read from a script, without drawing them. One
 * test feeds text through a token list into TextObjects and compares groups, lines and numbers
 * with a table. The other reads a file by name and shows that a file that cannot be found leaves
 * the groups already read in place and asks for quit. Both watch the log, where a failed read
 * shows up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modes/viewers/TextLine.h"
#include "modes/viewers/TextObject.h"
#include "modes/viewers/TextObjects.h"
#include "support/captureLog.h"
#include "viewerTestSupport.h"

namespace {

// texts[l] and numbers[l] describe the same line, so both lists need the same length. In numbers,
// x is the start, y the duration and z the extra value.
struct Group {
    std::string name;
    std::vector<std::string> texts;
    std::vector<V3> numbers;
};

TEST(TextObjects, GroupsAndLines)
{
    struct Case {
        std::string text;
        std::vector<Group> groups;
    };
    // In the case without quotes, HELLO itself is taken as the first number and gives 0, so 1
    // becomes the duration and 2 the extra value. Group B opens with a square bracket and is still
    // read.
    const std::vector<Case> cases = {
        {"", {}},
        {"# nothing but a comment\n  \n", {}},
        {"Sign01 {\n \"HELLO\" 2 1.5 0\n \"WORLD\" 6 1.5 7\n}\n",
         {{"Sign01", {"HELLO", "WORLD"}, {{2, 1.5f, 0}, {6, 1.5f, 7}}}}},
        {"A { \"TWO WORDS\" 1 2 3 } B [ \"X\" 4 5 6 }  # trailing comment\n\n",
         {{"A", {"TWO WORDS"}, {{1, 2, 3}}}, {"B", {"X"}, {{4, 5, 6}}}}},
        // A line without its quotes reads "-empty-" and takes the following tokens as numbers.
        {"A { HELLO 1 2 }", {{"A", {"-empty-"}, {{0, 1, 2}}}}},
        // A group without lines holds none, and the next group is read whole.
        {"Empty { } Full { \"Y\" 1 1 0 }", {{"Empty", {}, {}}, {"Full", {"Y"}, {{1, 1, 0}}}}},
        // Names are compared exactly, so they keep their case.
        {"sign01 { \"a\" 0 0 0 }", {{"sign01", {"a"}, {{0, 0, 0}}}}},
        // A text longer than any screen shows is cut, so that drawing it cannot stall a frame.
        {"Long { \"" + std::string(5000, 'M') + "\" 1 2 3 }",
         {{"Long", {std::string(TextLine::maxLength, 'M')}, {{1, 2, 3}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        CaptureLog log;
        TextObjects objects;
        Tokens t(c.text);
        objects.readTokens(t.tokens);
        // Has to end the test on a mismatch, because g also indexes c.groups below.
        ASSERT_EQ(objects.getCount(), int(c.groups.size()));
        for (int g = 0; g < objects.getCount(); ++g) {
            const TextObject* group = objects.get(g);
            const Group& e = c.groups[g];
            EXPECT_EQ(std::string(group->name.getText()), e.name);
            EXPECT_EQ(group->currentLine, 0);
            ASSERT_EQ(group->getLineCount(), int(e.texts.size()));
            for (int l = 0; l < group->getLineCount(); ++l) {
                const TextLine* line = group->getLine(l);
                EXPECT_EQ(std::string(line->text.getText()), e.texts[l]);
                EXPECT_FLOAT_EQ(line->start, e.numbers[l].x);
                EXPECT_FLOAT_EQ(line->duration, e.numbers[l].y);
                EXPECT_FLOAT_EQ(line->extra, e.numbers[l].z);
            }
        }
        EXPECT_FALSE(log.quit());
    }
}

TEST(TextObjects, ReadsTheMiscFileAndReportsAMissingOne)
{
    MiscFolder folder;
    folder.write("texte", "Sign01 { \"HELLO\" 2 1.5 0 }\n");
    CaptureLog log;
    TextObjects objects;
    objects.read("texte");
    ASSERT_EQ(objects.getCount(), 1);
    // Checked before the missing file is asked for, since that read sets the same flag.
    EXPECT_FALSE(log.quit());
    objects.read("missing");
    EXPECT_EQ(objects.getCount(), 1);
    EXPECT_EQ(log.count("TextObjects::read - file not found:missing"), 1) << log.joined();
    EXPECT_TRUE(log.quit());
}

} // namespace
