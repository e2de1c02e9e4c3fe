/*
 * Checks how configuration text is split into tokens and how those tokens become typed entries in
 * the global demoConfig. The Tokenizer tests run on strings in memory, while the IniFile tests
 * write demo.cfg into a ProgramFolder, load it by the name "demo" and read it back through the
 * getters. demoConfig, dataContainer and the container flags are shared by the whole program, so a
 * ProgramFolder comes first in each IniFile test to reset them and set the program folder before
 * the load. Where log lines or the quit state matter, a CaptureLog must be alive before the call
 * under test.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "io/Tokenizer.h"
#include "ioTestSupport.h"
#include "support/captureLog.h"

namespace {

// Collects tokens until p, which nextToken moves forward, reaches the end of the text. The end is
// tested before each read, so blanks or a comment after the last word cost one more read and give
// a final empty token: "c  " yields "c" and then "".
std::vector<std::string> tokensOf(const std::string& text)
{
    Tokenizer t;
    t.setText(text.data(), int(text.size()));
    std::vector<std::string> out;
    int p = 0;
    while (p < t.getLength()) {
        String token = t.nextToken(p);
        // The explicit length keeps a token whole even if it holds a zero byte.
        out.push_back(std::string(token.getText(), size_t(token.getLength())));
    }
    return out;
}

TEST(Tokenizer, SplitsTokens)
{
    std::string longWord(5000, 'x');
    // Brackets, commas and equals signs are tokens by themselves. A # opens a comment only where a
    // token would start, so a#b stays one word, and a lone \r ends a comment just as \n does.
    // Quotes mean nothing to nextToken, which keeps "q"x together with its quote characters.
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    } cases[] = {
        {"  a\tb\r\nc  ", {"a", "b", "c", ""}},
        {"f(1,2)=[x]{y}", {"f", "(", "1", ",", "2", ")", "=", "[", "x", "]", "{", "y", "}"}},
        {"# comment\nword # more\r next", {"word", "next"}},
        {"a#b \"q\"x", {"a#b", "\"q\"x"}},
        {"last # comment without a line end", {"last", ""}},
        {"#only", {""}},
        {longWord + " y", {longWord, "y"}},
    };
    // Only the first 40 characters go into a failure message, since one case is over 5000 long.
    for (const Case& c : cases) EXPECT_EQ(tokensOf(c.text), c.tokens) << c.text.substr(0, 40);
}

TEST(Tokenizer, ReadsQuotedStrings)
{
    std::string longText(3000, 'q');
    // The marker -empty- means that no quote came next; p then stays before the word, so nextToken
    // still returns plain. Blank text gives an empty string instead of the marker. A comment
    // before the opening quote is skipped, but # and line ends inside the quotes belong to the
    // string, and a missing closing quote lets it run to the end of the text.
    struct Case {
        std::string text;
        std::string quoted;
        std::string next;
    } cases[] = {
        {"  \"two words\" rest", "two words", "rest"},
        {"# c\n\"a # b\nc\" z", "a # b\nc", "z"},
        {"plain rest", "-empty-", "plain"},
        {"\"unterminated", "unterminated", ""},
        {"\"" + longText + "\"", longText, ""},
        {"   ", "", ""},
    };
    for (const Case& c : cases) {
        Tokenizer t;
        t.setText(c.text.data(), int(c.text.size()));
        int p = 0;
        String quoted = t.readQuotedString(p);
        EXPECT_EQ(std::string(quoted.getText()), c.quoted) << c.text.substr(0, 40);
        // Reading on from the same p shows where the quoted read stopped; at the end of the text
        // this must give an empty token.
        EXPECT_EQ(std::string(t.nextToken(p).getText()), c.next) << c.text.substr(0, 40);
    }
}

TEST(IniFile, ReadsEntriesByTheirRules)
{
    ProgramFolder folder;
    folder.write("demo.cfg",
                 "mode 8 # the show player\n"
                 "musicFileName \"sound track\"\n"
                 "unquoted sound track 4\n"
                 "fullScreen 1\n"
                 "isGlow true\n"
                 "isStencil FALSE\n"
                 "a 5\n"
                 "b a\n"
                 "c \"a\"\n"
                 "twice 1\n"
                 "twice 2\n"
                 "marker \"-empty-\" 7\n"
                 "equals = 3 x\n"
                 "ratio 2.5e1\n"
                 "copyBool isGlow\n"
                 "empty \"\"\n"
                 "  # trailing comment");
    CaptureLog log;
    demoConfig.loadIniFile("demo");
    EXPECT_FALSE(log.quit());

    // Type 1 is a number, 2 a string and 3 a bool. An unquoted word that names an earlier entry
    // copies it, so b becomes 5, while the quoted "a" stays text. Other words count as the number
    // 0. The first of two equal keys wins. A quoted -empty- looks like the no-quote marker, so
    // marker takes the 7 after it. In "equals = 3 x" the sign is the value and 3 becomes the next
    // key. The closing comment leaves one last entry with an empty key and an empty string.
    struct Case {
        const char* key;
        int type;
        float number;
        bool flag;
        const char* text;
    } cases[] = {
        {"mode", 1, 8, false, ""},
        {"musicFileName", 2, 0, false, "sound track"},
        {"unquoted", 1, 0, false, ""},
        {"track", 1, 4, false, ""}, // the second word of an unquoted value starts a new pair
        {"fullScreen", 1, 1, false, ""},
        {"isGlow", 3, 0, true, ""},
        {"isStencil", 3, 0, false, ""},
        {"b", 1, 5, false, ""},
        {"c", 2, 0, false, "a"},
        {"twice", 1, 1, false, ""},
        {"marker", 1, 7, false, ""},
        {"equals", 1, 0, false, ""},
        {"3", 1, 0, false, ""},
        {"ratio", 1, 25, false, ""},
        {"copyBool", 3, 0, true, ""},
        {"empty", 2, 0, false, ""},
        {"", 2, 0, false, ""},
    };
    for (const Case& c : cases) {
        int i = demoConfig.searchEntry(c.key);
        // Stops the test on a missing key, because getEntry must not be given a negative index.
        ASSERT_GE(i, 0) << c.key;
        const IniEntry& e = demoConfig.getEntry(i);
        EXPECT_EQ(e.type, c.type) << c.key;
        // A getter of another type than the entry's returns its default: 0, false or an empty
        // string.
        EXPECT_EQ(demoConfig.getFloat(c.key), c.type == 1 ? c.number : 0.0f) << c.key;
        EXPECT_EQ(demoConfig.getBool(c.key), c.flag) << c.key;
        EXPECT_EQ(std::string(demoConfig.getString(c.key).getText()), c.text) << c.key;
    }
    EXPECT_EQ(demoConfig.getInt("ratio"), 25);
    EXPECT_FALSE(log.contains("IniFile::searchEntry"));
}

TEST(IniFile, EveryKeyOfTheProgramReadsWithItsTypeAndDefault)
{
    const char* bools[] = {"fullScreen", "softwareVertex", "createMidi", "16BitTarget", "isGlow", "isStencil",
                           "isGerman", "16BitTextures", "musicOn", "fastStart", "generateContainer", "renderOut",
                           "stencilShadows", "waitForSyncSignal", "noRender", "useContainer", "extractContainer",
                           "saveDemo", "stencilSelfShadow", "stencilDirectional", "vrmlEveryTime", "generateQLN",
                           "ConvQLNWithShadowInformation", "checkQLN", "waitForFader", "useFirstFileCam",
                           "RGBDirLights"};
    const char* ints[] = {"screenWidth", "screenHeight", "antialias", "mode", "jpegQuality",
                          "frameRate", "renderOutX", "renderOutY", "fileCount", "revision"};
    const char* floats[] = {"ObjectBright", "mouseScaleX", "mouseScaleY", "mouseScaleZ"};
    const char* strings[] = {"containerFileName", "jpegPrefix", "demoFileName", "musicFileName", "midiInputPort",
                             "objectPath", "vrmlPath", "texturePath", "musicPath", "demoPath", "miscPath",
                             "loadedObject", "skyBoxFileName"};
    // 27 + 10 + 4 + 13 keys; the count of log lines after clear() relies on this sum.
    EXPECT_EQ(std::size(bools) + std::size(ints) + std::size(floats) + std::size(strings), 54u);

    ProgramFolder folder;
    std::string text;
    for (const char* k : bools) text += std::string(k) + " true\n";
    // The fraction shows that getInt cuts off: 42.9 reads as 42.
    for (const char* k : ints) text += std::string(k) + " 42.9\n";
    for (const char* k : floats) text += std::string(k) + " 0.25\n";
    // The value holds a blank, so it needs the quotes to stay one string.
    for (const char* k : strings) text += std::string(k) + " \"v " + k + "\"\n";
    folder.write("demo.cfg", text);
    CaptureLog log;
    loadDemoConfig();
    for (const char* k : bools) EXPECT_TRUE(demoConfig.getBool(k)) << k;
    for (const char* k : ints) EXPECT_EQ(demoConfig.getInt(k), 42) << k;
    for (const char* k : floats) EXPECT_FLOAT_EQ(demoConfig.getFloat(k), 0.25f) << k;
    for (const char* k : strings) EXPECT_EQ(std::string(demoConfig.getString(k).getText()), std::string("v ") + k);
    EXPECT_FALSE(log.contains("IniFile::searchEntry"));

    // A wrong type gives the default without a line; a missing key gives it with one line.
    EXPECT_FALSE(demoConfig.getBool("mode"));
    EXPECT_EQ(demoConfig.getInt("isGlow"), 0);
    EXPECT_TRUE(demoConfig.getString("mode").isEmpty());
    EXPECT_FALSE(log.contains("IniFile::searchEntry"));
    // Removes the entries, so from here each read is of a missing key.
    demoConfig.clear();
    for (const char* k : bools) EXPECT_FALSE(demoConfig.getBool(k));
    for (const char* k : ints) EXPECT_EQ(demoConfig.getInt(k), 0);
    for (const char* k : floats) EXPECT_EQ(demoConfig.getFloat(k), 0.0f);
    for (const char* k : strings) EXPECT_TRUE(demoConfig.getString(k).isEmpty());
    // One line for each of the 54 reads since clear(); the checks above make sure that none was
    // logged earlier.
    EXPECT_EQ(log.count("IniFile::searchEntry - IniFile variable not found:"), 54);
    EXPECT_TRUE(log.contains("IniFile::searchEntry - IniFile variable not found:RGBDirLights"));
    EXPECT_FALSE(log.quit());
}

// Values beyond the int range end at INT_MAX or INT_MIN, including 1e999, which is too large for a
// float. The five pairs share one line, as line ends separate entries no differently from blanks.
TEST(IniFile, IntsSaturateAndTruncateTowardZero)
{
    ProgramFolder folder;
    folder.write("demo.cfg", "big 1e30 small -1e30 up 2.9 down -2.9 inf 1e999");
    demoConfig.loadIniFile("demo");
    EXPECT_EQ(demoConfig.getInt("big"), INT_MAX);
    EXPECT_EQ(demoConfig.getInt("small"), INT_MIN);
    EXPECT_EQ(demoConfig.getInt("up"), 2);
    EXPECT_EQ(demoConfig.getInt("down"), -2);
    EXPECT_EQ(demoConfig.getInt("inf"), INT_MAX);
}

// A zero byte inside a name is part of it: such a name neither hides nor copies the name that
// ends at the zero.
TEST(IniFile, NamesWithAZeroByteStayApart)
{
    ProgramFolder folder;
    // Nine letters, the zero byte and x make 11; without the length the string would end at the
    // zero.
    const std::string zeroName("fastStart\0x", 11);
    const std::string otherZeroName("fastStart\0y", 11);
    folder.write("demo.cfg", zeroName + " true\nfastStart false\ncopy " + zeroName + "\nnoCopy " + otherZeroName +
                                 "\nextra \"a\"\n");
    CaptureLog log;
    demoConfig.loadIniFile("demo");
    EXPECT_FALSE(demoConfig.getBool("fastStart"));
    // Index 1 is the second pair in the file, so the lookup passed over the longer name at index
    // 0.
    EXPECT_EQ(demoConfig.searchEntry("fastStart"), 1);
    EXPECT_EQ(demoConfig.searchEntry(String(zeroName.data(), int(zeroName.size()))), 0);
    EXPECT_TRUE(demoConfig.getBool("copy"));
    // This name differs from the first key only after the zero. It matches no entry, so the word
    // is read as a number and not copied as a bool.
    EXPECT_EQ(demoConfig.getEntry(demoConfig.searchEntry("noCopy")).type, IniEntry::Number);
    const String zeroExtra("extra\0y", 7);
    // Must add a new entry; a comparison that stopped at the zero would overwrite extra.
    demoConfig.setString(zeroExtra, "b");
    EXPECT_EQ(std::string(demoConfig.getString("extra").getText()), "a");
    EXPECT_EQ(std::string(demoConfig.getString(zeroExtra).getText()), "b");
    EXPECT_FALSE(log.quit());
}

// An existing string is replaced and an unknown key is added with a log line, both without a quit.
// A key of another type keeps its value and requests a quit, so that case comes last, after the
// check that no quit has happened.
TEST(IniFile, SetString)
{
    ProgramFolder folder;
    folder.write("demo.cfg", "objectPath \"data/qln/\" mode 8");
    demoConfig.loadIniFile("demo");
    CaptureLog log;
    demoConfig.setString("objectPath", "scenes/");
    EXPECT_EQ(std::string(demoConfig.getString("objectPath").getText()), "scenes/");
    demoConfig.setString("loadedObject", "tree");
    EXPECT_TRUE(log.contains("IniFile::setString - var not found so adding new"));
    EXPECT_EQ(std::string(demoConfig.getString("loadedObject").getText()), "tree");
    EXPECT_FALSE(log.quit());
    demoConfig.setString("mode", "x");
    EXPECT_TRUE(log.contains("IniFile::setString - var is not string:mode"));
    EXPECT_TRUE(log.quit());
    EXPECT_EQ(demoConfig.getInt("mode"), 8);
}

TEST(IniFile, ReadsOnlyFromDiskAndIsNeverRecorded)
{
    ProgramFolder folder;
    {
        // The inner scope ends this log before the next one starts.
        CaptureLog log;
        loadDemoConfig();
        EXPECT_TRUE(log.contains("IniFile::loadIniFile - file not found:demo"));
        EXPECT_TRUE(log.quit());
        EXPECT_EQ(demoConfig.getCount(), 0);
    }
    // A configuration only in the container is not found.
    loadContainerRecord(containerRecord({{"demo.cfg", "mode 2"}}));
    // ProgramFolder switched both flags off, so they are set here to let the container and the
    // recording take part if the load allowed it.
    containerInUse = true;
    recordOpenedFiles = true;
    {
        // makeDataPath sees the entry, but the file layer reads the configuration from disk.
        CaptureLog log;
        demoConfig.loadIniFile("demo");
        EXPECT_TRUE(log.contains("wFile::size - file not opened"));
        EXPECT_TRUE(log.quit());
        EXPECT_EQ(demoConfig.getCount(), 0);
    }
    folder.write("demo.cfg", "mode 8");
    int before = dataContainer.getCount();
    demoConfig.loadIniFile("demo");
    // 8 comes from the disk file; the container's copy says 2.
    EXPECT_EQ(demoConfig.getInt("mode"), 8);
    // With recording on, an unchanged count shows that reading the configuration added no entry to
    // the container.
    EXPECT_EQ(dataContainer.getCount(), before);
    // Both flags must still be on after the load, since later file reads depend on them.
    EXPECT_TRUE(containerInUse);
    EXPECT_TRUE(recordOpenedFiles);
}

} // namespace
