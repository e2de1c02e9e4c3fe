#include "platform/Timer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "host/process/hostClock.h"
#include "platform/SoundSystem.h"

namespace {

// How the frame steps follow the stream. The readings of the stream's position are fitted with
// a line against the counter, by least squares over the readings since the fit last locked on,
// the older ones fading over fitMemory: a fresh fit follows the stream from its first readings,
// a fit that stays locked averages the jitter of many. The line gives the stream's rate; where
// the stream stands follows an offset of the readings from the line sooner, as far as their
// jitter lets it, since a device loses a few milliseconds now and then. A reading far from the
// line (beyond outlierFactor times the error expected of it, and at least minimumOutlier) is
// held back: alone it was a stray reading and counts as any other; a second one on the same
// side means that the stream jumped or goes at another pace, and the fit locks on afresh from
// the two. A reading that stands is a stream that stands: the line waits there and goes on from
// it at the rate it had, so a stall is not taken for a slower pace.
//
// The steps run at the line's rate and close the gap between their sum and the stream over
// about followTime, a share of the gap below 1 whatever the length of the frame, so the picture
// runs a little slower or faster and never stands still for it; only what lies beyond
// spreadLimit is taken at once: a lag in one step, a lead by standing still down to the limit.
constexpr double spreadLimit = 0.3;
constexpr double followTime = 0.3;
// While the show leads within the limit, a step is at least this share of the rate's.
constexpr double minimumStepShare = 0.1;
constexpr double fitMemory = 8.0;
// How far, as a variance per second, the stream's position is expected to wander off the line.
constexpr double positionDrift = 0.002 * 0.002;
constexpr double outlierFactor = 4.0;
constexpr double minimumOutlier = 0.008;
// The readings' spread (root mean square error) assumed before any was measured, and the time
// over which the measured one follows them.
constexpr double initialSpread = 0.01;
constexpr double spreadTime = 1.0;
// How far the rate is known before the fit has readings: the rate the fit locked on with weighs
// as much as readings of this spread of rates.
constexpr double rateUncertainty = 0.25;
// The spread of readings in whole milliseconds.
constexpr double millisecondVariance = 0.001 * 0.001 / 12.0;
// A reading that stands while the line would have moved this far is a stream that stands.
constexpr double standingDistance = 0.02;

// A weighted least-squares line through readings (u, p), u the counter time relative to the
// last reading, with a prior rate weighing priorWeight.
struct LineFit {
    double weight = 0.0;  // sum of w
    double sumU = 0.0;    // sum of w u
    double sumUU = 0.0;   // sum of w u^2
    double sumP = 0.0;    // sum of w p
    double sumUP = 0.0;   // sum of w u p
    double priorRate = 1.0;
    double priorWeight = 0.0;

    // Time moves on by `step`: every reading is that much older and weighs `fade` of before.
    void age(double step, double fade)
    {
        sumUU = (sumUU - 2.0 * step * sumU + step * step * weight) * fade;
        sumUP = (sumUP - step * sumP) * fade;
        sumU = (sumU - step * weight) * fade;
        weight *= fade;
        sumP *= fade;
        priorWeight *= fade;
    }
    void add(double u, double p)
    {
        weight += 1.0;
        sumU += u;
        sumUU += u * u;
        sumP += p;
        sumUP += u * p;
    }
    // Every reading moved by `distance`: the line moves, its rate stays.
    void shift(double distance)
    {
        sumP += distance * weight;
        sumUP += distance * sumU;
    }
    // Of the normal equations; 0 or less while the readings tell no rate.
    double determinant() const { return weight > 0.0 ? weight * (sumUU + priorWeight) - sumU * sumU : 0.0; }
    double rate() const
    {
        if (determinant() <= 0.0) return priorRate;
        return std::max(0.0, (weight * (sumUP + priorWeight * priorRate) - sumU * sumP) / determinant());
    }
    // How far the rate is known, for readings of the mean square error `spread`.
    double rateVariance(double spread) const
    {
        if (determinant() <= 0.0) return 1.0;
        return spread * weight / determinant();
    }
    // The line at the last reading.
    double position(double lineRate) const { return (sumP - lineRate * sumU) / weight; }
};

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
    // The millisecond clock unwrapped past its 32 bits.
    bool millisecondsRead = false;
    uint32_t lastMilliseconds = 0;
    int64_t millisecondWraps = 0;

    // The frame steps following the stream. stepTime is where the steps have brought the show,
    // on the stream's scale, since the following began.
    bool following = false;
    double stepTime = 0.0;
    // The elapsed counter time and the demo time of the last advancing reading; the latter is
    // where a show that adds up the steps stands when the following begins.
    double lastElapsed = 0.0;
    double lastReading = 0.0;
    // The line fitted to the stream's readings; where the stream stood at the last advancing
    // reading and its rate; the mean of the errors of the readings taken in, and their mean
    // square about it.
    LineFit fit;
    double position = 0.0;
    double rate = 1.0;
    double spread = initialSpread * initialSpread;
    double errorMean = 0.0;
    // The readings' offset from the line, and how far it is known as a variance.
    double lineOffset = 0.0;
    double offsetVariance = 0.0;
    // The last reading, and how long it has stood; standing: the stream stands there.
    unsigned lastMs = 0;
    double stoodFor = 0.0;
    bool standing = false;
    // A reading held back as an outlier: its side (0: none) and position.
    int outlierSide = 0;
    double outlierPosition = 0.0;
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
// clock when there is none, counted on across its wrap every 49.7 days.
Count readCounter()
{
    int64_t ticks = 0;
    int64_t frequency = 0;
    if (clock().queryCounter(ticks) && clock().queryFrequency(frequency) && frequency > 0)
        return {ticks, double(frequency)};
    uint32_t ms = clock().milliseconds();
    if (state.millisecondsRead && ms < state.lastMilliseconds) state.millisecondWraps += 1;
    state.millisecondsRead = true;
    state.lastMilliseconds = ms;
    return {(state.millisecondWraps << 32) + int64_t(ms), 1000.0};
}

double reading(bool advance)
{
    if (state.fixed) return state.fixedTime;
    Count counter = readCounter();
    int64_t now = state.paused ? state.pausedCount : counter.value;
    if (advance) {
        // While paused nothing elapses: the part of a frame before the pause stays to be
        // stepped after it. A counter that went back gives a step of 0 and counts on from there.
        state.frameTime = state.paused ? 0.0 : double(std::max<int64_t>(0, now - state.lastCount)) / counter.ticksPerSecond;
        if (!state.paused) state.lastCount = now;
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
    if (advance && !state.paused) {
        state.lastElapsed = t;
        state.lastReading = state.offset + t;
    }
    return state.offset + t;
}

// The fit locks on afresh: no reading of before counts, nothing is held back. The rate it had
// counts as readings of the mean square error `readingVariance` would that give it within
// rateUncertainty: at the start or after a seek the readings' spread, after a change of pace
// no more than the readings' resolution, so that readings too close together to tell a rate
// (whole milliseconds a millisecond apart) cannot throw it.
void lockOn(double readingVariance)
{
    state.fit = LineFit();
    state.fit.priorRate = state.rate;
    state.fit.priorWeight = std::max(readingVariance, millisecondVariance) / (rateUncertainty * rateUncertainty);
    state.lineOffset = 0.0;
    state.offsetVariance = 0.0;
    state.outlierSide = 0;
}

// The following goes on from the reading `ms`: no stand and no reading held back before it.
void followFrom(unsigned ms)
{
    state.following = true;
    state.lastMs = ms;
    state.stoodFor = 0.0;
    state.standing = false;
    state.outlierSide = 0;
}

// The line moves to `reading`, keeping its rate.
void moveLineTo(double reading)
{
    if (state.fit.weight > 0.0) state.fit.shift(reading - state.fit.position(state.rate));
    state.position = reading;
    state.lineOffset = 0.0;
    state.offsetVariance = 0.0;
}

// Takes in the reading at the end of a frame of `step` counter seconds.
void followReading(double step, unsigned ms)
{
    double reading = ms * 0.001;
    double predicted = state.position + state.rate * step;
    state.position = predicted;
    state.fit.age(step, std::exp(-step / fitMemory));
    bool stood = ms == state.lastMs;
    state.lastMs = ms;
    if (stood) {
        // A reading that stands says nothing of the rate. Once it has stood longer than the
        // readings jitter, the stream stands there; till then the line runs on.
        state.stoodFor += step;
        if (state.standing || state.stoodFor * state.rate >= standingDistance) {
            state.standing = true;
            moveLineTo(reading);
        }
        return;
    }
    state.stoodFor = 0.0;
    if (state.standing) {
        // The stream moves again from where it stood, at the rate it had.
        state.standing = false;
        moveLineTo(reading);
        state.fit.add(0.0, reading);
        state.outlierSide = 0;
        return;
    }
    double error = reading - predicted;
    int side = error > 0.0 ? 1 : -1;
    if (std::abs(error) > spreadLimit) {
        // A jump: the stream is where it reads. The reading is held back, so that the next one
        // tells whether the stream goes on from here at another pace.
        moveLineTo(reading);
        state.outlierSide = side;
        state.outlierPosition = reading;
        return;
    }
    // The error expected of a reading: its own spread and how far the line is known.
    double expected = state.spread + state.offsetVariance + state.fit.rateVariance(state.spread) * step * step;
    if (state.fit.weight > 0.0) expected += state.spread / state.fit.weight;
    double limit = std::max(minimumOutlier, outlierFactor * std::sqrt(expected));
    if (std::abs(error) > limit) {
        if (side != state.outlierSide) {
            // Held back until the next reading tells a disturbance from a stray reading.
            state.outlierSide = side;
            state.outlierPosition = reading;
            return;
        }
        // Two on one side: the stream jumped or goes at another pace. The fit locks on afresh
        // from the two, at the rate between them.
        lockOn(millisecondVariance);
        state.fit.add(-step, state.outlierPosition);
        state.fit.add(0.0, reading);
        state.rate = state.fit.rate();
        state.position = reading;
        return;
    }
    // A reading held back was a stray one: it counts as it was, so that the readings on one
    // side of the line do not count less than those on the other.
    if (state.outlierSide != 0) state.fit.add(-step, state.outlierPosition);
    state.outlierSide = 0;
    // The spread is taken about the errors' mean: errors that stay on one side are the line
    // losing the stream, not jitter, and must not raise the limit that would catch it.
    double blend = 1.0 - std::exp(-step / spreadTime);
    state.errorMean += (error - state.errorMean) * blend;
    double deviation = error - state.errorMean;
    state.spread = std::max(millisecondVariance, state.spread + (deviation * deviation - state.spread) * blend);
    state.fit.add(0.0, reading);
    state.rate = state.fit.rate();
    // The position follows the readings faster than the line, as a stream that loses a few
    // milliseconds now and then (a late device) is expected to: an offset of the readings from
    // the line is followed, the less the more the readings jitter.
    double line = state.fit.position(state.rate);
    state.offsetVariance += positionDrift * step;
    double share = state.offsetVariance / (state.offsetVariance + state.spread);
    state.lineOffset += share * (reading - line - state.lineOffset);
    state.offsetVariance *= 1.0 - share;
    state.position = line + state.lineOffset;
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
    unsigned ms = stream().getTime();
    if (!state.following) {
        // The steps start from the demo time of the reading before this one; the fit locks on
        // from this reading, at the rate it last had.
        followFrom(ms);
        state.stepTime = before;
        state.position = ms * 0.001;
        lockOn(state.spread);
        state.fit.add(0.0, state.position);
    } else if (counterStep > 0.0) {
        followReading(counterStep, ms);
    }

    double nominal = state.rate * counterStep;
    double gap = state.position - (state.stepTime + nominal);
    double share = 1.0 - std::exp(-counterStep / followTime);
    double step;
    if (gap > spreadLimit)
        step = nominal + (gap - spreadLimit) + share * spreadLimit;
    else if (gap < -spreadLimit)
        step = std::max(0.0, nominal + gap + spreadLimit);
    else
        step = std::max(nominal + share * gap, minimumStepShare * nominal);
    state.stepTime += step;
    return step;
}

void pause(bool paused)
{
    if (paused) {
        if (state.paused) return;
        // Reading first re-anchors the clock to the music just before it stops, when that is due.
        peekTime();
        state.pausedCount = readCounter().value;
        state.paused = true;
        soundSystem.setPaused(true);
        return;
    }
    if (!state.paused) return;
    state.paused = false;
    // The paused interval leaves the elapsed time before anything is read from it: a reading
    // taken first would see the whole pause as elapsed and re-anchor the music with it. The
    // part of the frame before the pause is still to be stepped.
    int64_t pausedFor = readCounter().value - state.pausedCount;
    state.startCount += pausedFor;
    state.lastCount += pausedFor;
    peekTime();
    soundSystem.setPaused(false);
}

bool isPaused() { return state.paused; }

void resync(double elapsed)
{
    if (stream().isPlaying()) {
        state.resyncPending = false;
        unsigned ms = stream().getTime();
        state.offset = ms * 0.001 - elapsed;
        state.lastResync = elapsed;
        // The steps go on from the new position, owing nothing for the jump nor for any
        // difference before it; the line moves there with the rate it had.
        double position = ms * 0.001 - state.rate * (elapsed - state.lastElapsed);
        if (state.following) {
            moveLineTo(position);
        } else {
            lockOn(state.spread);
            state.position = position;
        }
        followFrom(ms);
        state.stepTime = position;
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
