// The stop signals' handler, with real signals raised in the test process: SIGINT and SIGTERM
// post the quit and are remembered, and a signal the process was started with ignored stays
// ignored. How the program then ends by the signal is shown by the program-level tests.

#include <gtest/gtest.h>

#include <csignal>

#include "core/diagnostics.h"
#include "host/process/hostSignals.h"

namespace {

class HostSignals : public ::testing::Test {
protected:
    void SetUp() override { clearQuit(); }
    void TearDown() override
    {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        clearQuit();
    }
};

TEST_F(HostSignals, StopSignalPostsTheQuitAndTheFirstIsKept)
{
    installStopSignalHandlers();
    std::raise(SIGTERM);
    EXPECT_TRUE(quitPosted());
    EXPECT_EQ(quitSignal(), SIGTERM);
    std::raise(SIGINT);
    EXPECT_EQ(quitSignal(), SIGTERM);
    EXPECT_STREQ(stopSignalName(quitSignal()), "SIGTERM");
    // A new run forgets it.
    clearQuit();
    EXPECT_EQ(quitSignal(), 0);
}

TEST_F(HostSignals, IgnoredSignalStaysIgnored)
{
    std::signal(SIGINT, SIG_IGN);
    installStopSignalHandlers();
    std::raise(SIGINT);
    EXPECT_FALSE(quitPosted());
    EXPECT_EQ(quitSignal(), 0);
    std::raise(SIGTERM);
    EXPECT_EQ(quitSignal(), SIGTERM);
}

} // namespace
