/*
 * Checks how a timing script is turned into a list of timed commands with typed parameters, and
 * how those parameters are read out again. The grammar and getter tests feed text through a
 * Tokenizer straight into readNextCommand, which moves a position on by one command per call. The
 * file tests call read on a temporary program folder instead, with one script per language. Those
 * depend on global settings, so ScriptFolder has to exist before the script is read, and it resets
 * them when it goes. CaptureLog collects the messages, and shows whether a mistake is only logged
 * or also asks the program to quit.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bases/appGlobals.h"
#include "core/wFile.h"
#include "io/IniFile.h"
#include "io/Tokenizer.h"
#include "io/dataPath.h"
#include "io/wContainer.h"
#include "modes/player/AktionsSkript.h"
#include "support/captureLog.h"

namespace fs = std::filesystem;

namespace {

// A program folder whose misc folder holds the two language files of the script.
struct ScriptFolder {
    fs::path root;
    ScriptFolder()
    {
        // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/skriptXXXXXX";
        root = mkdtemp(pattern);
        setenv("SHOW_PROGRAM_DIR", root.c_str(), 1);
        initFileIO();
        containerInUse = false;
        // Put back here too, so that a test which switched recording on does not affect the next
        // one.
        recordOpenedFiles = false;
        demoConfig.clear();
        demoConfig.setString("miscPath", "misc/");
        fs::create_directories(root / "misc");
        lyricsInGerman = false;
    }
    // Besides removing the folder, this empties the configuration and the container, which would
    // otherwise carry entries into later tests.
    ~ScriptFolder()
    {
        fs::remove_all(root);
        demoConfig.clear();
        dataContainer = wContainer();
        lyricsInGerman = false;
        unsetenv("SHOW_PROGRAM_DIR");
    }
    void write(const char* extension, const std::string& text) const
    {
        // Binary mode keeps the line breaks as given. The stream is a temporary, so the file is
        // closed by the end of the statement and can be read at once.
        std::ofstream(root / "misc" / (std::string("remix.") + extension), std::ios::binary) << text;
    }
};

// A command in the "=" form has no times of its own; its start and duration are both expected as
// -2.
struct Expected {
    float start, duration;
    bool equalsForm;
    std::string word;
    std::vector<Parameter> parameters;
};

// Like the two helpers below, this sets the type and the one field that belongs to it. The others
// keep their defaults, and since expectCommands compares every field, a reader that filled a
// second one would be noticed.
Parameter number(float v)
{
    Parameter p;
    p.type = Parameter::Number;
    p.value = v;
    return p;
}
Parameter flag(bool f)
{
    Parameter p;
    p.type = Parameter::Bool;
    p.flag = f;
    return p;
}
// The text keeps its leading "&", as the script stores it; only getParameterString takes it off.
Parameter text(const char* t)
{
    Parameter p;
    p.type = Parameter::Text;
    p.text = t;
    return p;
}

void expectCommands(const AktionsSkript& script, const std::vector<Expected>& expected, const std::string& source)
{
    // Both counts are asserted before anything is indexed. A failed ASSERT leaves only this
    // function, so the caller goes on with its next case.
    ASSERT_EQ(script.getCount(), int(expected.size())) << source;
    for (int i = 0; i < script.getCount(); ++i) {
        const Aktion& a = script[i];
        const Expected& e = expected[size_t(i)];
        // Exact comparison works for the times and values used, since numbers such as 12.5 and
        // -0.5 have no rounding error.
        EXPECT_EQ(a.start, e.start) << source << " #" << i;
        EXPECT_EQ(a.duration, e.duration) << source << " #" << i;
        EXPECT_EQ(a.equalsForm, e.equalsForm) << source << " #" << i;
        EXPECT_EQ(std::string(a.word.getText()), e.word) << source << " #" << i;
        ASSERT_EQ(a.getParameterCount(), int(e.parameters.size())) << source << " #" << i;
        for (int k = 0; k < a.getParameterCount(); ++k) {
            const Parameter& got = (*a.parameters)[k];
            const Parameter& want = e.parameters[size_t(k)];
            EXPECT_EQ(got.type, want.type) << source << " #" << i << "." << k;
            EXPECT_EQ(got.value, want.value) << source << " #" << i << "." << k;
            EXPECT_EQ(got.flag, want.flag) << source << " #" << i << "." << k;
            EXPECT_EQ(std::string(got.text.getText()), std::string(want.text.getText())) << source << " #" << i;
        }
    }
}

// Broken input never stops the reading; it only shifts which token plays which part. In "0 1 a ( (
// 2 ) ) 3 4 b ( )" the first ")" closes a. The second becomes the start time 0, 3 the duration and
// 4 the word; b is dropped where "(" was due, which is the one error, and the real "(" reads as
// the number 0.
TEST(AktionsSkript, ReadsCommandsByTheirRules)
{
    struct Case {
        std::string script;
        std::vector<Expected> commands;
        // Each error writes two messages, so this number is expected of both.
        int errorLines;
    } cases[] = {
        {"0 1 setKey ( 3 )", {{0, 1, false, "setKey", {number(3)}}}, 0},
        {"= end ( )", {{-2, -2, true, "end", {}}}, 0},
        {"12.5 4 drawText(&Hello_World, 1e1, -0.5)", {{12.5f, 4, false, "drawText", {text("&Hello_World"), number(10), number(-0.5f)}}}, 0},
        {"1 2 w ( TRUE false 3 True FALSE Yes )",
         {{1, 2, false, "w", {flag(true), flag(false), number(3), flag(true), flag(false), number(0)}}}, 0},
        // Several commands on one line, one over several lines, comments between them.
        {"0 1 a(1) = b(2) # note\n3\n4\nc\n(\n&x#y\n)",
         {{0, 1, false, "a", {number(1)}}, {-2, -2, true, "b", {number(2)}}, {3, 4, false, "c", {text("&x#y")}}}, 0},
        // A missing "(" drops the token in its place.
        {"0 1 word 5 6 )", {{0, 1, false, "word", {number(6)}}}, 1},
        // Unbalanced parentheses: the extra "(" is a number, the extra ")" starts the next command.
        {"0 1 a ( ( 2 ) ) 3 4 b ( )",
         {{0, 1, false, "a", {number(0), number(2)}}, {0, 3, false, "4", {number(0)}}}, 1},
        // Stray brackets become numbers; a word that is not a number reads as 0.
        {"x y w ( [ { )", {{0, 0, false, "w", {number(0), number(0)}}}, 0},
        // A file that ends inside the list keeps what was read before the last token.
        {"0 1 w ( 1 2 3", {{0, 1, false, "w", {number(1), number(2)}}}, 0},
        // A trailing comment gives one more command with an empty word.
        {"0 1 w ( ) # the end", {{0, 1, false, "w", {}}, {0, 0, false, "", {}}}, 1},
        {"", {}, 0},
    };
    for (const Case& c : cases) {
        Tokenizer tokens;
        tokens.setText(c.script.data(), int(c.script.size()));
        AktionsSkript script;
        CaptureLog log;
        int p = 0;
        while (p < tokens.getLength()) script.readNextCommand(tokens, p);
        expectCommands(script, c.commands, c.script);
        EXPECT_EQ(log.count("AktionsSkript::readNextCommand - error"), c.errorLines) << c.script;
        EXPECT_EQ(log.count("AktionsSkript::debugOutSkript - processing"), c.errorLines) << c.script;
        EXPECT_FALSE(log.quit());
    }
}

// The first reading parses only the English file, yet with recording on both files must end up in
// the container.
TEST(AktionsSkript, ReadPicksTheLanguageAndReplacesTheList)
{
    ScriptFolder folder;
    folder.write("eng", "0 1 drawText(&Hello)\n2 1 end()");
    folder.write("ger", "0 1 drawText(&Hallo)");
    recordOpenedFiles = true;
    CaptureLog log;
    AktionsSkript script;
    script.read();
    ASSERT_EQ(script.getCount(), 2);
    EXPECT_STREQ(AktionsSkript::getParameterString(script[0], 0).getText(), "Hello");
    // Both language files go into a container being generated.
    bool ger = false, eng = false;
    for (int i = 0; i < dataContainer.getCount(); ++i) {
        std::string name = dataContainer.getEntry(i).getName().getText();
        ger |= name == "misc/remix.ger";
        eng |= name == "misc/remix.eng";
    }
    EXPECT_TRUE(ger && eng);

    germanLyrics = true;
    script.read();
    // One command, not three: read empties the list before it fills it.
    ASSERT_EQ(script.getCount(), 1);
    EXPECT_STREQ(AktionsSkript::getParameterString(script[0], 0).getText(), "Hallo");
    EXPECT_FALSE(log.quit());
}

// A missing file asks the program to quit whichever language is chosen, but commands are lost only
// when the missing file is the chosen one: the first case lacks the German file and still reads
// its one English command.
TEST(AktionsSkript, BothLanguageFilesMustExist)
{
    struct Case {
        bool german;
        const char* present;
        const char* message;
        int commands;
    } cases[] = {
        {false, "eng", "germanDemoFileNotFound:", 1},
        {false, "ger", "englishDemoFileNotFound:", 0},
        {true, "eng", "germanDemoFileNotFound:", 0},
    };
    for (const Case& c : cases) {
        // A new folder per case, so the file of the case before is gone. It also resets the
        // language, which is why that is set afterwards.
        ScriptFolder folder;
        folder.write(c.present, "0 1 w(1)");
        lyricsInGerman = c.german;
        CaptureLog log;
        AktionsSkript script;
        script.read();
        // The path stops before the extension, so the same text finds the message for either
        // language.
        std::string full = (folder.root / "misc" / "remix.").string();
        EXPECT_TRUE(log.contains(c.message + full)) << c.message;
        EXPECT_TRUE(log.quit());
        EXPECT_EQ(script.getCount(), c.commands) << c.message;
        if (c.commands == 0) {
            EXPECT_TRUE(log.contains("TimingScriptFile::read - file not found:" + full));
            // The missing file is not read.
            EXPECT_FALSE(log.contains("wFile::size - file not opened"));
        }
    }
}

TEST(AktionsSkript, Getters)
{
    std::string source = "0 1 w(&name 2.6 true -1 1e12 -1e12)";
    Tokenizer tokens;
    tokens.setText(source.data(), int(source.size()));
    AktionsSkript script;
    int p = 0;
    script.readNextCommand(tokens, p);
    const Aktion& a = script[0];
    CaptureLog log;
    EXPECT_STREQ(AktionsSkript::getParameterString(a, 0).getText(), "name");
    EXPECT_EQ(AktionsSkript::getParameterFloat(a, 1), 2.6f);
    // Rounding fits adding a half and cutting off the fraction: 2.6 becomes 3.1 and then 3, while
    // -1 becomes -0.5 and then 0. Values too large for an int stop at its limits, and a NaN gives
    // 0.
    EXPECT_EQ(AktionsSkript::getParameterInt(a, 1), 3);
    EXPECT_EQ(AktionsSkript::getParameterInt(a, 3), 0);
    EXPECT_EQ(AktionsSkript::getParameterInt(a, 4), INT_MAX);
    EXPECT_EQ(AktionsSkript::getParameterInt(a, 5), INT_MIN);
    EXPECT_EQ(AktionsSkript::toInt(std::nanf("")), 0);
    EXPECT_FALSE(log.quit());

    // The command has six parameters, 0 to 5, so 6 is the first index past the end. Both cases
    // still return a usable placeholder.
    struct Case {
        int index;
        const char* message;
    } wrong[] = {{6, "AktionsSkript::getParameter - parameter not defined"},
                 {-1, "AktionsSkript::getParameter - parameter not defined"}};
    for (const Case& c : wrong) {
        CaptureLog bad;
        Parameter none = AktionsSkript::getParameter(a, c.index);
        EXPECT_TRUE(bad.contains(c.message));
        EXPECT_TRUE(bad.quit());
        EXPECT_EQ(none.type, Parameter::None);
        EXPECT_EQ(none.value, -1.0f);
        EXPECT_STREQ(none.text.getText(), "none");
    }
    {
        CaptureLog bad;
        // Parameter 2 is a Bool; it is not converted, the getter logs and answers -1.
        EXPECT_EQ(AktionsSkript::getParameterFloat(a, 2), -1.0f);
        EXPECT_TRUE(bad.contains("AktionsSkript::getParameterFloat - float expected"));
    }
    {
        CaptureLog bad;
        // The getter cuts off the first character, normally the "&"; "one" is the placeholder
        // "none" shortened in the same way.
        EXPECT_STREQ(AktionsSkript::getParameterString(a, 1).getText(), "one");
        EXPECT_TRUE(bad.contains("AktionsSkript::getParameterString - String expected"));
    }
    // Copies share the parameter list and outlive a new reading of the script.
    Aktion copy = a;
    EXPECT_EQ(copy.parameters.get(), a.parameters.get());
    // This ends the life of the command that a refers to, so from here on only the copy may be
    // used.
    script.clear();
    EXPECT_EQ(copy.getParameterCount(), 6);
    EXPECT_EQ(AktionsSkript::getParameterFloat(copy, 1), 2.6f);
}

} // namespace
