// The stop signals' handler, with real signals raised in the test process: SIGINT, SIGTERM and
// SIGHUP post the quit and are remembered, and a signal the process was started with ignored
// stays ignored. A SIGINT or SIGTERM after an earlier one, while the run is ending in order, ends
// the process at once by that signal (seen in a child process); a hang-up never does, nor counts
// as the earlier one. Once the run's work is done, a signal is only recorded.
// How the program ends by the signal is shown by the program-level tests.

#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/diagnostics.h"
#include "host/process/hostSignals.h"

namespace {

class HostSignals : public ::testing::Test {
protected:
    void SetUp() override { clearQuit(); }
    void TearDown() override
    {
        for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) std::signal(signalNumber, SIG_DFL);
        clearQuit();
    }
};

TEST_F(HostSignals, StopSignalPostsTheQuit)
{
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        clearQuit();
        installStopSignalHandlers();
        std::raise(signalNumber);
        EXPECT_TRUE(quitPosted());
        EXPECT_EQ(quitSignal(), signalNumber);
    }
    EXPECT_STREQ(stopSignalName(SIGHUP), "SIGHUP");
    // A new run forgets it.
    clearQuit();
    EXPECT_EQ(quitSignal(), 0);
}

// How the signals of a run come: one after another, or pending together while the process
// cannot take them (a busy machine, a stopped job, a session or service that sends two at once),
// when the system delivers the lower-numbered one first, SIGHUP (1) before SIGINT (2) and
// SIGTERM (15).
struct SentSignals {
    std::vector<int> sent;
    bool pendingTogether;
};

std::string describe(const SentSignals& signals)
{
    std::string text;
    for (int signalNumber : signals.sent) text += std::string(text.empty() ? "" : ", ") + stopSignalName(signalNumber);
    return text + (signals.pendingTogether ? ", pending together" : "");
}

void send(const SentSignals& signals)
{
    sigset_t stop;
    sigemptyset(&stop);
    for (int signalNumber : signals.sent) sigaddset(&stop, signalNumber);
    if (signals.pendingTogether) pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    for (int signalNumber : signals.sent) std::raise(signalNumber);
    if (signals.pendingTogether) pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
}

// A SIGINT or SIGTERM after an earlier SIGINT or SIGTERM cuts the orderly end short, and the
// process dies of it after saying what that costs, whatever hang-ups came between.
TEST_F(HostSignals, SecondStopSignalEndsTheProcessAtOnce)
{
    for (const SentSignals& signals :
         {SentSignals{{SIGINT, SIGINT}, false}, SentSignals{{SIGTERM, SIGINT}, false},
          SentSignals{{SIGINT, SIGTERM}, false}, SentSignals{{SIGHUP, SIGTERM, SIGINT}, false},
          SentSignals{{SIGINT, SIGHUP, SIGTERM}, false}}) {
        SCOPED_TRACE(describe(signals));
        int second = signals.sent.back();
        std::string line = std::string("WinMain - stopped at once by a second stop signal \\(") +
                           stopSignalName(second) + "\\): what was not yet written is lost";
        EXPECT_EXIT(
            {
                installStopSignalHandlers();
                send(signals);
                std::exit(0);
            },
            ::testing::KilledBySignal(second), line);
    }
}

// A hang-up, before or after, never makes a signal "now": a terminal that closes hangs up twice,
// a service stop or a closing session sends one after SIGTERM, and one pending together with
// SIGINT or SIGTERM is delivered first. The run goes on ending in order, and by the SIGINT or
// SIGTERM when one came.
TEST_F(HostSignals, AHangUpNeverMakesASignalNow)
{
    struct Case {
        SentSignals signals;
        int endsBy;
    };
    for (const Case& c : {Case{{{SIGHUP, SIGHUP}, false}, SIGHUP}, Case{{{SIGINT, SIGHUP}, false}, SIGINT},
                          Case{{{SIGTERM, SIGHUP}, false}, SIGTERM}, Case{{{SIGHUP, SIGINT}, false}, SIGINT},
                          Case{{{SIGHUP, SIGTERM}, false}, SIGTERM}, Case{{{SIGTERM, SIGHUP}, true}, SIGTERM},
                          Case{{{SIGINT, SIGHUP}, true}, SIGINT}}) {
        SCOPED_TRACE(describe(c.signals));
        EXPECT_EXIT(
            {
                installStopSignalHandlers();
                send(c.signals);
                std::_Exit(quitPosted() && quitSignal() == c.endsBy ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// Once the run's work is done the process ends by the first signal, and a signal that comes
// after a run without one changes nothing but the record: its exit status stands.
TEST_F(HostSignals, AfterTheRunsWorkASignalIsOnlyRecorded)
{
    EXPECT_EXIT(
        {
            installStopSignalHandlers();
            std::raise(SIGTERM);
            endByStopSignal();
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");

    installStopSignalHandlers();
    endByStopSignal();
    std::raise(SIGINT);
    std::raise(SIGTERM);
    EXPECT_TRUE(quitPosted());
    EXPECT_EQ(quitSignal(), SIGINT);
}

TEST_F(HostSignals, IgnoredSignalStaysIgnored)
{
    for (int ignored : {SIGINT, SIGHUP}) {
        clearQuit();
        std::signal(ignored, SIG_IGN);
        installStopSignalHandlers();
        std::raise(ignored);
        EXPECT_FALSE(quitPosted());
        EXPECT_EQ(quitSignal(), 0);
    }
    std::raise(SIGTERM);
    EXPECT_EQ(quitSignal(), SIGTERM);
}

} // namespace
