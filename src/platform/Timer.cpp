#include "platform/Timer.h"

#include <cstdint>

#include "host/process/hostClock.h"
#include "platform/SoundSystem.h"

namespace {

struct ClockState {
    bool fixed = false;
    double fixedTime = 0.0;
    bool resyncPending = true;
    double offset = 0.0;
    double resyncInterval = 1.0;
    double lastResync = 0.0;
    int64_t startCount = 0;
    int64_t pausedCount = 0;
    bool paused = false;
    int64_t lastCount = 0;
    double frameTime = 0.0;
};

ClockState state;
ClockSource* source = nullptr;

ClockSource& clock() { return source ? *source : static_cast<ClockSource&>(hostClock()); }

struct Count {
    int64_t value;
    double ticksPerSecond;
};

// The high-resolution counter with its frequency, asked on every reading; the millisecond
// clock when there is none.
Count readCounter()
{
    int64_t ticks = 0;
    int64_t frequency = 0;
    if (clock().queryCounter(ticks) && clock().queryFrequency(frequency) && frequency > 0)
        return {ticks, double(frequency)};
    return {int64_t(clock().milliseconds()), 1000.0};
}

double reading(bool advance)
{
    if (state.fixed) return state.fixedTime;
    Count counter = readCounter();
    int64_t now = state.paused ? state.pausedCount : counter.value;
    if (advance) {
        state.frameTime = double(now - state.lastCount) / counter.ticksPerSecond;
        state.lastCount = now;
    }
    double t = double(now - state.startCount) / counter.ticksPerSecond;

    if (t - state.lastResync >= state.resyncInterval || state.resyncPending) {
        if (soundSystem.isPlaying()) {
            // A stream that has ended stands at its length: anchoring to it again would set the
            // time back by up to a second every second.
            if (!soundSystem.hasEnded()) {
                state.lastResync = t;
                state.offset = soundSystem.getTime() * 0.001 - t;
            }
        } else if (state.resyncPending) {
            state.offset = -t;
        }
        state.resyncPending = false;
    }
    return state.offset + t;
}

} // namespace

namespace Timer {

void reset() { state = ClockState(); }

double getTime() { return reading(true); }

double peekTime() { return reading(false); }

double getFrameTime()
{
    reading(true);
    return state.frameTime;
}

void pause(bool paused)
{
    if (paused) {
        if (state.paused) return;
        getTime();
        state.pausedCount = state.lastCount;
        state.paused = true;
        soundSystem.setPaused(true);
        return;
    }
    if (!state.paused) return;
    state.paused = false;
    // The paused interval leaves the elapsed time before anything is read from it: a reading
    // taken first would see the whole pause as elapsed and re-anchor the music with it.
    state.lastCount = readCounter().value;
    state.startCount += state.lastCount - state.pausedCount;
    getTime();
    soundSystem.setPaused(false);
}

bool isPaused() { return state.paused; }

void resync(double elapsed)
{
    if (soundSystem.isPlaying()) {
        state.resyncPending = false;
        state.offset = soundSystem.getTime() * 0.001 - elapsed;
        state.lastResync = elapsed;
    } else if (state.resyncPending) {
        state.offset = -elapsed;
        state.resyncPending = false;
    }
}

double getElapsed()
{
    Count counter = readCounter();
    int64_t now = state.paused ? state.pausedCount : counter.value;
    return double(now - state.startCount) / counter.ticksPerSecond;
}

void setFixedTime(double seconds)
{
    state.fixed = true;
    state.fixedTime = seconds;
}

void setClock(ClockSource* clockSource) { source = clockSource; }

} // namespace Timer
