#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/IniFile.h"
#include "modes/player/AktionsSkript.h"
#include "modes/player/ScriptTimeLine.h"
#include "scriptFolder.h"
#include "support/captureLog.h"

namespace {

// Notes every call: "S word", "U word", "E word", with "*" after U and E when
// startedThisFrame was set for the call.
struct RecordingHandler : ScriptTimeLineHandler {
    std::string calls;
    bool started = false;
    void note(const char* kind, const Aktion& c, bool withStarted)
    {
        if (!calls.empty()) calls += ' ';
        calls += std::string(kind) + c.word.getText() + (withStarted && started ? "*" : "");
    }
    void startCommand(const Aktion& c, float) override { note("S", c, false); }
    void updateCommand(const Aktion& c, float) override { note("U", c, true); }
    void endCommand(const Aktion& c, float) override { note("E", c, true); }
    void setStartedThisFrame(bool s) override { started = s; }
};

struct Case {
    const char* name;
    const char* script;
    bool seek;
    std::vector<float> frames;
    // The calls of each frame, in order.
    std::vector<std::string> expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ScriptTimeLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptTimeLineTest, callsTheHandlersInOrder)
{
    const Case& c = GetParam();
    CaptureLog log;
    demoConfig.clear();
    ScriptFolder folder;
    folder.use();
    lyricsInGerman = false;
    folder.write("eng", c.script);
    AktionsSkript script;
    script.read();
    ScriptTimeLine line;
    RecordingHandler handler;
    ASSERT_EQ(c.frames.size(), c.expected.size());
    for (size_t i = 0; i < c.frames.size(); i++) {
        handler.calls.clear();
        if (c.seek)
            line.seek(script, handler, c.frames[i]);
        else
            line.play(script, handler, c.frames[i]);
        EXPECT_EQ(handler.calls, c.expected[i]) << c.name << " frame " << i << " at " << c.frames[i];
    }
    EXPECT_FALSE(log.quit()) << log.joined();
    demoConfig.clear();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptTimeLineTest,
    ::testing::Values(
        // Started, updated in the same frame, updated later, ended in the frame that reaches the
        // end; startedThisFrame only in the frame whose interval since the previous call holds
        // the start: a start on a frame's time is not seen again in the next frame.
        Case{"play", "1 2 a()", false, {0, 1, 2, 3.5f}, {"", "Sa Ua*", "Ua", "Ea"}},
        // The first call covers its own instant: a command at 0 starts there, once.
        Case{"play from 0", "0 0 z() 0 2 a()", false, {0, 0.04f, 2}, {"Sz Sa Ez* Ua*", "Ua", "Ea"}},
        // A span that lies between two frames: start and end in the same frame, no update.
        Case{"zero duration", "1 0 z()", false, {0, 1.5f, 2}, {"", "Sz Ez*", ""}},
        // The first command in the future holds back the ones after it, even earlier ones.
        Case{"future blocks", "10 1 a() 5 1 b()", false, {7, 9.9f, 10}, {"", "", "Sa Sb Ua* Eb"}},
        // "=" commands start and end as soon as the command before them starts; they never
        // see startedThisFrame.
        Case{"equals form", "20 1 a() = x() = y()", false, {19, 20, 21}, {"", "Sa Sx Sy Ua* Ex Ey", "Ea"}},
        // Several running commands are walked in the order they started.
        Case{"overlap", "0 4 a() 1 1 b() 2 5 c()", false, {0, 1.5f, 2.5f, 4},
             {"Sa Ua*", "Sb Ua Ub*", "Sc Ua Eb Uc*", "Ea Uc"}},
        // Seek: every start handler, the last first, then ends and updates in file order up to
        // the first command in the future.
        Case{"seek", "1 2 a() 2 0 b() 5 1 c()", true, {0, 2.5f, 10},
             {"Sc Sb Sa", "Sc Sb Sa Ua* Eb*", "Sc Sb Sa Ea Eb Ec*"}},
        // Seek sees a start once as well: on a frame's time, at 0 in the first call, and not
        // again while the time stands (paused).
        Case{"seek once", "0 0 z() 1 2 a()", true, {0, 0.5f, 1, 1, 1.5f},
             {"Sa Sz Ez*", "Sa Sz Ez", "Sa Sz Ez Ua*", "Sa Sz Ez Ua", "Sa Sz Ez Ua"}},
        // The walk stops at a command in the future: the earlier command after it gets no call.
        Case{"seek stops", "10 1 a() 5 1 b()", true, {7}, {"Sb Sa"}},
        // Moving back before a start returns the command to its start state only.
        Case{"seek back", "1 2 a()", true, {1.5f, 0.5f}, {"Sa Ua", "Sa"}}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

} // namespace
