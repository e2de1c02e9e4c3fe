#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "host/process/hostClock.h"

namespace {

TEST(HostClock, CountsNanosecondsAndNeverFails)
{
    HostClock& clock = hostClock();
    int64_t frequency = 0, first = 0, second = 0;
    EXPECT_TRUE(clock.queryFrequency(frequency));
    EXPECT_EQ(frequency, 1000000000LL);
    EXPECT_TRUE(clock.queryCounter(first));
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(5)) {
    }
    EXPECT_TRUE(clock.queryCounter(second));
    EXPECT_GE(second - first, 5000000LL);
    EXPECT_LT(second - first, 5000000000LL);
    EXPECT_NEAR(double(clock.milliseconds()), double(HostClock::counter() / 1000000), 2.0);
}

TEST(ManualClock, MovesOnlyWhenToldAndCanLoseItsCounter)
{
    ManualClock clock(1000);
    int64_t ticks = -1, frequency = 0;
    clock.advance(2.5);
    EXPECT_TRUE(clock.queryCounter(ticks));
    EXPECT_EQ(ticks, 2500);
    EXPECT_EQ(clock.milliseconds(), 2500u);
    clock.setCounterFails(true);
    EXPECT_FALSE(clock.queryCounter(ticks));
    EXPECT_FALSE(clock.queryFrequency(frequency));
    clock.advance(0.0014);
    EXPECT_EQ(clock.milliseconds(), 2501u);
}

TEST(hostSleep, HookReplacesTheWaitAndEmptyHookRestoresIt)
{
    std::vector<int> calls;
    setSleepHook([&](int ms) { calls.push_back(ms); });
    auto start = std::chrono::steady_clock::now();
    hostSleep(5000);
    hostSleep(-3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(calls, (std::vector<int>{5000, 0}));

    setSleepHook(nullptr);
    start = std::chrono::steady_clock::now();
    hostSleep(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(calls.size(), 2u);
}

} // namespace
