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
    // What re-anchorings moved the demo time by that no frame step has taken yet; negative
    // while the steps stand ahead of the stream.
    double stepOwed = 0.0;
};

// The sound system's stream.
class SoundSystemStream final : public StreamClock {
public:
    bool isPlaying() override { return soundSystem.isPlaying(); }
    bool hasEnded() override { return soundSystem.hasEnded(); }
    unsigned getTime() override { return soundSystem.getTime(); }
};

ClockState state;
ClockSource* source = nullptr;
StreamClock* streamSource = nullptr;

ClockSource& clock() { return source ? *source : static_cast<ClockSource&>(hostClock()); }

StreamClock& stream()
{
    static SoundSystemStream soundSystemStream;
    return streamSource ? *streamSource : soundSystemStream;
}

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
        if (stream().isPlaying()) {
            // A stream that has ended stands at its length: anchoring to it again would set the
            // time back by up to a second every second.
            if (!stream().hasEnded()) {
                double offset = stream().getTime() * 0.001 - t;
                // The first anchoring sets where the steps start; every later one is what the
                // stream lost or gained against the counter, owed to the steps.
                if (!state.resyncPending) state.stepOwed += offset - state.offset;
                state.lastResync = t;
                state.offset = offset;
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
    if (state.fixed || state.paused) return state.frameTime;
    // The owed time goes into this step at once; a lead is taken out of the steps to come,
    // since a step never goes back.
    state.frameTime += state.stepOwed;
    state.stepOwed = 0.0;
    if (state.frameTime < 0.0) {
        state.stepOwed = state.frameTime;
        state.frameTime = 0.0;
    }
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
    if (stream().isPlaying()) {
        state.resyncPending = false;
        state.offset = stream().getTime() * 0.001 - elapsed;
        state.lastResync = elapsed;
        state.stepOwed = 0.0;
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

void setStream(StreamClock* clockStream) { streamSource = clockStream; }

} // namespace Timer
