/*
 * Supplies time from the steady clock or from a hand-driven counter, and pauses that a hook can
 * replace. ManualClock derives its milliseconds from the same tick count as its counter, so the
 * two agree, and the milliseconds keep working when the counter is made to fail.
 */
#include "host/process/hostClock.h"

#include <chrono>
#include <cmath>
#include <thread>

int64_t HostClock::counter()
{
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

bool HostClock::queryCounter(int64_t& ticks)
{
    ticks = counter();
    return true;
}

bool HostClock::queryFrequency(int64_t& ticksPerSecond)
{
    ticksPerSecond = frequency();
    return true;
}

// The cast keeps the low 32 bits, so the value wraps about every 49.7 days.
uint32_t HostClock::milliseconds() { return uint32_t(counter() / 1000000LL); }

HostClock& hostClock()
{
    static HostClock clock;
    return clock;
}

// Each step is rounded to the nearest tick by itself: at 10 ticks a second, advance(0.04) moves
// nothing however often it is called.
void ManualClock::advance(double seconds) { now += int64_t(std::llround(seconds * double(ticksPerSecond))); }

void ManualClock::setSeconds(double seconds) { now = int64_t(std::llround(seconds * double(ticksPerSecond))); }

bool ManualClock::queryCounter(int64_t& ticks)
{
    if (counterFails) return false;
    ticks = now;
    return true;
}

bool ManualClock::queryFrequency(int64_t& value)
{
    if (counterFails) return false;
    value = ticksPerSecond;
    return true;
}

uint32_t ManualClock::milliseconds()
{
    // Whole milliseconds, as the system's millisecond clock gives them.
    return uint32_t(int64_t(double(now) * 1000.0 / double(ticksPerSecond)));
}

namespace {
SleepHook& sleepHook()
{
    // Built on first use, so a hook can be set even during static initialisation.
    static SleepHook hook;
    return hook;
}
} // namespace

void hostSleep(int milliseconds)
{
    if (milliseconds < 0) milliseconds = 0;
    if (sleepHook()) {
        sleepHook()(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void setSleepHook(SleepHook hook) { sleepHook() = std::move(hook); }
