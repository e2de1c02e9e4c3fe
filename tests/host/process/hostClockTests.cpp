/*
 * Checks the real clock, a manually driven clock and the replaceable sleep. The real clock is held
 * between std::chrono::steady_clock readings, while the manual one is compared with exact values
 * because only advance() moves it in its test. The sleep hook is state shared by the whole
 * process, so the last test clears it before its captured vector goes away.
 */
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
    // Bounds from readings around the same interval, so that a loaded machine, which stretches
    // it, moves them alike.
    auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(clock.queryCounter(first));
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(5)) {
    }
    EXPECT_TRUE(clock.queryCounter(second));
    auto after = std::chrono::steady_clock::now();
    EXPECT_GE(second - first, 5000000LL);
    EXPECT_LE(second - first, std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count());
    // Nanoseconds divided by 1000000 give whole milliseconds. The readings on either side bracket
    // the call, and narrowing them to uint32_t matches the type that milliseconds() returns into.
    int64_t earliest = HostClock::counter() / 1000000;
    uint32_t milliseconds = clock.milliseconds();
    int64_t latest = HostClock::counter() / 1000000;
    EXPECT_GE(milliseconds, uint32_t(earliest));
    EXPECT_LE(milliseconds, uint32_t(latest));
}

TEST(ManualClock, MovesOnlyWhenToldAndCanLoseItsCounter)
{
    // With 1000 ticks a second, advancing by 2.5 seconds gives 2500 ticks, which is also 2500 ms.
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
    // 2500 ms plus 1.4 ms reads as 2501, and milliseconds() keeps working while the counter
    // reports failure.
    EXPECT_EQ(clock.milliseconds(), 2501u);
}

TEST(hostSleep, HookReplacesTheWaitAndEmptyHookRestoresIt)
{
    std::vector<int> calls;
    setSleepHook([&](int ms) { calls.push_back(ms); });
    auto start = std::chrono::steady_clock::now();
    hostSleep(5000);
    hostSleep(-3);
    // A wait would take the whole 5000 ms, however fast the machine; the hook takes none.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
    // The wait of -3 reaches the hook as 0.
    EXPECT_EQ(calls, (std::vector<int>{5000, 0}));

    setSleepHook(nullptr);
    start = std::chrono::steady_clock::now();
    hostSleep(20);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(calls.size(), 2u);
}

} // namespace
