#pragma once

#include <cstdint>
#include <functional>

// The counters the demo clock reads: a high-resolution counter that may fail, its frequency,
// and a 32-bit millisecond clock as the fall-back. The demo clock takes them through this
// interface so that tests can drive time by hand and make the counter fail.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    // False when there is no high-resolution counter.
    virtual bool queryCounter(int64_t& ticks) = 0;
    // Ticks per second; false (or a value of 0 or less) when there is none.
    virtual bool queryFrequency(int64_t& ticksPerSecond) = 0;
    // Milliseconds since an arbitrary start, wrapping at 32 bits.
    virtual uint32_t milliseconds() = 0;
};

// The real clock: std::chrono::steady_clock in nanoseconds, which never fails.
class HostClock final : public ClockSource {
public:
    static int64_t counter();
    static int64_t frequency() { return 1000000000LL; }

    bool queryCounter(int64_t& ticks) override;
    bool queryFrequency(int64_t& ticksPerSecond) override;
    uint32_t milliseconds() override;
};

HostClock& hostClock();

// A clock that only moves when told to. Both counters advance together; the high-resolution
// counter can be made to fail, so that readers fall back to the milliseconds.
class ManualClock final : public ClockSource {
public:
    explicit ManualClock(int64_t ticksPerSecond = 1000000000LL) : ticksPerSecond(ticksPerSecond) {}

    void advance(double seconds);
    void setSeconds(double seconds);
    void setCounterFails(bool fails) { counterFails = fails; }
    int64_t ticks() const { return now; }

    bool queryCounter(int64_t& ticks) override;
    bool queryFrequency(int64_t& value) override;
    uint32_t milliseconds() override;

private:
    int64_t ticksPerSecond;
    int64_t now = 0;
    bool counterFails = false;
};

// Sleeps the calling thread; with a hook installed the hook is called instead and nothing
// waits, so code that pauses between loads costs tests no time.
void hostSleep(int milliseconds);
using SleepHook = std::function<void(int milliseconds)>;
// An empty hook restores the real sleep.
void setSleepHook(SleepHook hook);
