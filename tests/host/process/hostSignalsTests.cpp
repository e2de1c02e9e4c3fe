// The stop signals' handler, with real signals raised in the test process: SIGINT, SIGTERM and
// SIGHUP post the quit and are remembered, and a signal the process was started with ignored
// stays ignored. A second SIGINT or SIGTERM while the run is ending in order ends the process at
// once by that signal (seen in a child process), a hang-up never does; once the run's work is
// done, a signal is only recorded.
// How the program ends by the signal is shown by the program-level tests.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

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

// The ending order when the second signal comes: the first one's orderly end is cut short by a
// second SIGINT or SIGTERM, and the process dies of it after saying what that costs. A hang-up
// is never such a request.
struct SecondSignal {
    int first;
    int second;
};

TEST_F(HostSignals, SecondStopSignalEndsTheProcessAtOnce)
{
    for (auto [first, second] : {SecondSignal{SIGINT, SIGINT}, SecondSignal{SIGTERM, SIGINT},
                                 SecondSignal{SIGINT, SIGTERM}, SecondSignal{SIGHUP, SIGINT},
                                 SecondSignal{SIGHUP, SIGTERM}}) {
        SCOPED_TRACE(std::string(stopSignalName(first)) + " then " + stopSignalName(second));
        std::string line = std::string("WinMain - stopped at once by a second stop signal \\(") +
                           stopSignalName(second) + "\\): what was not yet written is lost";
        EXPECT_EXIT(
            {
                installStopSignalHandlers();
                std::raise(first);
                std::raise(second);
                std::exit(0);
            },
            ::testing::KilledBySignal(second), line);
    }
}

// A terminal that closes hangs up twice, and a service stop or a closing session can send a
// hang-up after SIGTERM: the run goes on ending in order, and by the first signal.
TEST_F(HostSignals, AHangUpAfterAStopSignalIsOnlyRecorded)
{
    for (int first : {SIGHUP, SIGINT, SIGTERM}) {
        SCOPED_TRACE(std::string(stopSignalName(first)) + " then SIGHUP");
        EXPECT_EXIT(
            {
                installStopSignalHandlers();
                std::raise(first);
                std::raise(SIGHUP);
                std::_Exit(quitPosted() && quitSignal() == first ? 0 : 1);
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
