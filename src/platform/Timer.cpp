#include "platform/Timer.h"

#include <algorithm>
#include <cstdint>

#include "host/process/hostClock.h"
#include "platform/SoundSystem.h"

namespace {

// How the steps follow the stream. A difference between the show and the stream is spread over
// the following steps: each step is the stream's rate times the counter's step, corrected by
// the difference divided by correctionTime, but by no more than maxCorrection of itself, so the
// picture runs a little slower or faster and never stands still for it. Only what lies beyond
// spreadLimit (a device that stalled or jumped for longer) is taken at once: a lag in one step,
// a lead by standing still down to the limit.
constexpr double correctionTime = 0.5;
constexpr double maxCorrection = 0.5;
constexpr double spreadLimit = 0.3;
constexpr double rateInterval = 0.5;
constexpr int rateSlots = 6;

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

    // The frame steps following the stream. stepTime is where the steps have brought the show,
    // on the stream's scale, since the following began.
    bool following = false;
    double stepTime = 0.0;
    // The elapsed counter time and the demo time of the last advancing reading; the latter is
    // where a show that adds up the steps stands when the following begins.
    double lastElapsed = 0.0;
    double lastReading = 0.0;
    // The stream's rate against the counter, measured over intervals of at least rateInterval
    // counter seconds; the estimate is the median of the last rateSlots of them. The interval
    // in progress began at (rateBaseTime, rateBasePosition), or none began while rateBaseTime is
    // negative.
    double rateBaseTime = -1.0;
    double rateBasePosition = 0.0;
    double lastPosition = 0.0;
    double rates[rateSlots] = {};
    int rateCount = 0;
    int rateNext = 0;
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
                state.lastResync = t;
                state.offset = stream().getTime() * 0.001 - t;
            }
        } else if (state.resyncPending) {
            state.offset = -t;
        }
        state.resyncPending = false;
    }
    if (advance) {
        state.lastElapsed = t;
        state.lastReading = state.offset + t;
    }
    return state.offset + t;
}

// The median of the measured rates; the counter's own rate before any was measured.
double streamRate()
{
    if (state.rateCount == 0) return 1.0;
    int count = std::min(state.rateCount, rateSlots);
    double sorted[rateSlots];
    std::copy(state.rates, state.rates + count, sorted);
    int middle = count / 2;
    std::nth_element(sorted, sorted + middle, sorted + count);
    if (count % 2) return sorted[middle];
    return 0.5 * (*std::max_element(sorted, sorted + middle) + sorted[middle]);
}

void measureRate(double elapsed, double position)
{
    bool moved = position != state.lastPosition;
    state.lastPosition = position;
    if (state.rateBaseTime < 0.0 || elapsed < state.rateBaseTime) {
        // An interval begins once the stream moves: a device that starts late, or the frames
        // after a stand, would count its wait as a slow rate.
        if (!moved) return;
        state.rateBaseTime = elapsed;
        state.rateBasePosition = position;
        return;
    }
    double span = elapsed - state.rateBaseTime;
    if (span < rateInterval) return;
    state.rates[state.rateNext] = (position - state.rateBasePosition) / span;
    state.rateNext = (state.rateNext + 1) % rateSlots;
    state.rateCount = std::min(state.rateCount + 1, rateSlots);
    state.rateBaseTime = elapsed;
    state.rateBasePosition = position;
}

} // namespace

namespace Timer {

void reset() { state = ClockState(); }

double getTime() { return reading(true); }

double peekTime() { return reading(false); }

double getFrameTime()
{
    double before = state.lastReading;
    reading(true);
    if (state.fixed || state.paused) return state.frameTime;
    if (!stream().isPlaying() || stream().hasEnded()) {
        state.following = false;
        return state.frameTime;
    }
    double counterStep = state.frameTime;
    double position = stream().getTime() * 0.001;
    double elapsed = state.lastElapsed;
    if (!state.following) {
        // The steps start from the demo time of the reading before this one.
        state.following = true;
        state.stepTime = before;
        state.rateBaseTime = -1.0;
    }

    double nominal = streamRate() * counterStep;
    double difference = position - (state.stepTime + nominal);
    double limit = maxCorrection * nominal;
    double correction = std::clamp(difference * counterStep / correctionTime, -limit, limit);
    double rest = difference - correction;
    double step = nominal + correction;
    bool stood = false;
    if (rest > spreadLimit) {
        step += rest - spreadLimit;
    } else if (rest < -spreadLimit) {
        step = std::max(0.0, step + rest + spreadLimit);
        stood = true;
    }
    state.stepTime += step;
    // While the show stands for the stream the stream is not at its rate; that interval would
    // only spoil the estimate.
    if (stood)
        state.rateBaseTime = -1.0;
    else
        measureRate(elapsed, position);
    return step;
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
    // The stream's rate is measured afresh from the resume.
    state.rateBaseTime = -1.0;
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
        // The steps go on from the new position, owing nothing for the jump nor for any
        // difference before it; the interval of the rate in progress spans the jump and is
        // dropped.
        state.following = true;
        state.stepTime = stream().getTime() * 0.001 - (elapsed - state.lastElapsed);
        state.rateBaseTime = -1.0;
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
