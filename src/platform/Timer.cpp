#include "platform/Timer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "host/process/hostClock.h"
#include "platform/SoundSystem.h"

namespace {

// How the frame steps follow the stream. A tracking filter (a Kalman filter on the stream's
// position and rate against the counter) takes in the readings of the stream's position. How far a
// reading scatters is measured from the readings themselves, robustly, from their second
// differences: clean readings are followed closely and a change of pace within a fraction of a
// second, jittering ones are averaged over seconds. A stream that stands (a stall of the device) is
// not taken in: once it has stood longer than its scatter explains, the filter goes back to where
// it was when the stand began, the steps wait with the stream, and the stream is followed on from
// where it stood at the rate it had. A reading far off the filter is the stream jumping: the filter
// goes there, and the rate, which a change of pace also starts with such a reading, is learnt again
// from what follows.
//
// The steps run at the filter's rate and close the gap between their sum and the stream over
// about followTime, a share of the gap below 1 whatever the length of the frame, so the picture
// runs a little slower or faster and never stands still for it; only what lies beyond
// spreadLimit is taken at once: a lag in one step, a lead by standing still down to the limit.
constexpr double spreadLimit = 0.3;
constexpr double followTime = 0.3;
// While the show leads by no more than the limit, a step is at least this share of the rate's.
constexpr double minimumStepShare = 0.1;
// How far, as a variance per second, the stream's position and its rate are expected to wander.
constexpr double positionDrift = 0.002 * 0.002;
constexpr double rateDrift = 0.00001;
// How far the rate is known when the following begins or the stream jumped.
constexpr double rateUncertainty = 0.25;
// The variance of readings in whole milliseconds, the least scatter there is.
constexpr double millisecondVariance = 0.001 * 0.001 / 12.0;
// The scatter is the median of this many readings' second differences; the median of the square
// of a normal error is this share of its variance.
constexpr size_t scatterReadings = 31;
constexpr double medianShare = 0.455;
// The scatter assumed before this many readings told it.
constexpr double initialSpread = 0.01;
constexpr size_t knownScatter = 8;
// A reading further from the filter than this many times the error expected of it, and than
// minimumJump, is the stream jumping.
constexpr double jumpFactor = 5.0;
constexpr double minimumJump = 0.008;
// The readings' errors are averaged over about 1 / biasBlend readings; a mean beyond biasLimit
// times the error expected of a reading, and beyond minimumBias, is the filter's rate off the
// stream's.
constexpr double biasBlend = 0.2;
constexpr double biasLimit = 2.0;
constexpr double minimumBias = 0.004;
// The slowest pace the clock follows: two readings far off the filter tell none slower, and no
// reading takes the filter's rate below it. A stream slower than that stands, which its stand
// tells.
constexpr double leastRate = 0.05;
// A stream that stands while the filter would have moved this far, and beyond what the scatter
// explains, stalls.
constexpr double standingDistance = 0.02;
// A gap this small is closed: after the stream's end the steps are the counter's again.
constexpr double closedGap = 1e-9;

// The filter: where the stream stood at the last reading and its rate, with their covariance.
struct Filter {
    double position = 0.0;
    double rate = 1.0;
    double positionVariance = 0.0;
    double covariance = 0.0;
    double rateVariance = rateUncertainty * rateUncertainty;

    // Time moves on by `step` counter seconds.
    void predict(double step)
    {
        position += rate * step;
        positionVariance += 2.0 * step * covariance + step * step * rateVariance + positionDrift * step +
                            rateDrift * step * step * step / 3.0;
        covariance += step * rateVariance + rateDrift * step * step / 2.0;
        rateVariance += rateDrift * step;
    }
    // Takes in a reading of variance `noise`.
    void update(double reading, double noise)
    {
        double innovation = reading - position;
        double total = positionVariance + noise;
        double positionGain = positionVariance / total;
        double rateGain = covariance / total;
        position += positionGain * innovation;
        rate = std::max(leastRate, rate + rateGain * innovation);
        rateVariance -= rateGain * covariance;
        covariance -= positionGain * covariance;
        positionVariance -= positionGain * positionVariance;
    }
    // The stream is at `reading` without doubt of its place; its rate is as known as `variance`
    // says.
    void moveTo(double reading, double noise, double variance)
    {
        position = reading;
        positionVariance = noise;
        covariance = 0.0;
        rateVariance = std::max(rateVariance, variance);
    }
};

// The readings' scatter, from the second differences of the readings taken in. It is the
// device's and stays over jumps, stalls and re-anchorings; until enough readings told it, it is
// taken to be at least initialSpread.
struct Scatter {
    std::array<double, scatterReadings> samples{};
    size_t count = 0;
    size_t next = 0;
    // The last three readings taken in since the stream last jumped: counter time and position.
    double times[3] = {0.0, 0.0, 0.0};
    double readings[3] = {0.0, 0.0, 0.0};
    int taken = 0;
    double variance = initialSpread * initialSpread;

    // The readings go on from a jump: none before it makes a second difference with those after.
    void restart() { taken = 0; }
    void add(double time, double reading)
    {
        times[0] = times[1];
        times[1] = times[2];
        times[2] = time;
        readings[0] = readings[1];
        readings[1] = readings[2];
        readings[2] = reading;
        if (++taken < 3) return;
        double before = times[1] - times[0];
        double after = times[2] - times[1];
        if (before <= 0.0 || after <= 0.0) return;
        // The reading off the line through the two before, as a variance of one reading.
        double a = after / before;
        double off = readings[2] - readings[1] - a * (readings[1] - readings[0]);
        samples[next] = off * off / (1.0 + (1.0 + a) * (1.0 + a) + a * a);
        next = (next + 1) % samples.size();
        count = std::min(count + 1, samples.size());
        std::array<double, scatterReadings> sorted = samples;
        std::nth_element(sorted.begin(), sorted.begin() + long(count / 2), sorted.begin() + long(count));
        variance = std::max(millisecondVariance, sorted[count / 2] / medianShare);
        if (count < knownScatter) variance = std::max(variance, initialSpread * initialSpread);
    }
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
    // on the stream's scale, since the following began; position is where they head for: the
    // filter's stream, or where it stands while it stalls.
    bool following = false;
    double stepTime = 0.0;
    double position = 0.0;
    // The elapsed counter time and the demo time of the last advancing reading; the latter is
    // where a show that adds up the steps stands when the following begins.
    double lastElapsed = 0.0;
    double lastReading = 0.0;
    // After a re-anchoring: its elapsed time (-1 when none), the position it put the stream at
    // while the stream still stands there (-1 otherwise), and how long it has stood since: the
    // device plays what it took before until it takes the stream from there, and the show waits
    // with it.
    double resyncedAt = -1.0;
    long long putAt = -1;
    double waitedFor = 0.0;
    // The stream has ended while the steps followed it: they still close the gap that was open,
    // with the stream's place running on with the counter.
    bool closing = false;
    Filter filter;
    Scatter scatter;
    // The mean of the readings' errors against the filter.
    double bias = 0.0;
    // A reading held back far off the filter: its side (0: none), when and where.
    int heldSide = 0;
    double heldTime = 0.0;
    double heldReading = 0.0;
    // A rate told by two readings far off the filter, which the next must confirm: the rate, and
    // the time and place of the second.
    bool guessing = false;
    double guessRate = 0.0;
    double guessTime = 0.0;
    double guessReading = 0.0;
    // The counter time of the readings since the following began.
    double readingTime = 0.0;
    // The last reading, and how long it has stood; the filter as it was when the stand began.
    // standing: the stand is taken for a stall.
    unsigned lastMs = 0;
    double stoodFor = 0.0;
    bool standing = false;
    Filter beforeStand;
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

// A reading in whole milliseconds, truncated from where the stream plays: it stands for the middle
// of its millisecond.
double streamSeconds(unsigned ms) { return (ms + 0.5) * 0.001; }

// The following goes on from the reading `ms`, with the stream there: nothing of the readings
// before counts, the rate the filter had stays as a first guess.
void followFrom(unsigned ms)
{
    state.following = true;
    state.closing = false;
    state.lastMs = ms;
    state.stoodFor = 0.0;
    state.standing = false;
    state.heldSide = 0;
    state.guessing = false;
    state.scatter.restart();
    state.filter.moveTo(streamSeconds(ms), state.scatter.variance, 0.0);
    state.scatter.add(state.readingTime, streamSeconds(ms));
    state.position = streamSeconds(ms);
}

// The error expected of the next reading against the filter.
double expectedError()
{
    return std::sqrt(state.filter.positionVariance + state.scatter.variance);
}

// How far apart two readings may lie, beyond a line at the rate they are taken to go at, and still
// go together: as far as the readings scatter, however far the filter is from knowing where the
// stream stands.
double togetherLimit() { return std::max(minimumJump, jumpFactor * std::sqrt(2.0 * state.scatter.variance)); }

// The filter goes to the reading, where the stream jumped to; nothing of the readings before
// tells its scatter from here.
void jumpTo(double reading, double rateVariance)
{
    state.filter.moveTo(reading, state.scatter.variance, rateVariance);
    state.scatter.restart();
    state.scatter.add(state.readingTime, reading);
    state.heldSide = 0;
}

// A reading that moves, or stands within what the scatter explains, against the filter. A reading
// far off the filter is held until the next one tells what it was: a reading of its own, when the
// next is back with the filter; the stream jumping, when the next is off to the same side, and the
// filter then goes there at the rate it had. Where the two do not go together at that rate, the
// stream may go at another pace: the rate the two tell is a guess that the reading after them must
// confirm, by going on from them at that rate while the filter's is off. A rate is never taken
// from two readings alone.
void takeIn(double reading, bool stands)
{
    Filter& f = state.filter;
    double noise = state.scatter.variance;
    double limit = std::max(minimumJump, jumpFactor * expectedError());
    double error = reading - f.position;
    if (state.guessing && !stands) {
        state.guessing = false;
        double fromGuess = reading - (state.guessReading + state.guessRate * (state.readingTime - state.guessTime));
        if (std::abs(error) > limit && std::abs(fromGuess) <= togetherLimit()) {
            // Confirmed: the filter takes the pace, and learns it closer from the readings that follow.
            jumpTo(reading, rateUncertainty * rateUncertainty);
            f.rate = state.guessRate;
            return;
        }
    }
    double since = state.readingTime - state.heldTime;
    double fromHeld = reading - (state.heldReading + f.rate * since);
    bool jumped = state.heldSide != 0 && !stands && std::abs(fromHeld) <= std::min(togetherLimit(), std::abs(error));
    if (std::abs(error) <= limit && !jumped) {
        state.heldSide = 0;
        // Errors that keep to one side, beyond what the readings' scatter explains, are the stream
        // going at another pace by a little: its rate is learnt again from the readings. Where the
        // stream stands is then known no better than the errors were off, so one reading does not
        // tell the rate by how far it lies from the filter (a frame of a few milliseconds: to 0),
        // the readings that follow tell it by how they go on.
        state.bias += (error - state.bias) * biasBlend;
        if (std::abs(state.bias) > std::max(minimumBias, biasLimit * expectedError())) {
            f.rateVariance = std::max(f.rateVariance, rateUncertainty * rateUncertainty);
            f.positionVariance = std::max(f.positionVariance, state.bias * state.bias);
            state.bias = 0.0;
        }
        f.update(reading, noise);
        state.scatter.add(state.readingTime, reading);
        return;
    }
    // A stand tells nothing of a jump; the stall it may be is told by how long it lasts.
    if (stands) return;
    int side = error > 0.0 ? 1 : -1;
    if (state.heldSide != 0 && (jumped || side == state.heldSide)) {
        // Two that went back or stood tell a jump, not a pace: a stream at rest is told by its
        // stand. Read in whole milliseconds a few frames apart, the slowest pace tells a little
        // less or more than it is: what the two readings' scatter leaves of it still counts.
        double told = since > 0.0 ? (reading - state.heldReading) / since : 0.0;
        if (!jumped && told > 0.0 && told + std::sqrt(2.0 * state.scatter.variance) / since >= leastRate) {
            state.guessing = true;
            state.guessRate = std::max(told, leastRate);
            state.guessTime = state.readingTime;
            state.guessReading = reading;
        }
        jumpTo(reading, 0.0);
        return;
    }
    // The first far off, or off to the other side of the one held: this one is held.
    state.heldSide = side;
    state.heldTime = state.readingTime;
    state.heldReading = reading;
}

// Takes in the reading at the end of a frame of `step` counter seconds.
void followReading(double step, unsigned ms)
{
    double reading = streamSeconds(ms);
    double settledLimit = std::max(minimumJump, jumpFactor * expectedError());
    state.readingTime += step;
    state.filter.predict(step);
    bool stands = ms == state.lastMs;
    state.lastMs = ms;
    if (stands) {
        if (state.stoodFor == 0.0) state.beforeStand = state.filter;
        else state.beforeStand.predict(step);
        state.stoodFor += step;
        if (!state.standing && state.stoodFor * state.beforeStand.rate >= standingDistance &&
            state.beforeStand.position - reading > jumpFactor * expectedError()) {
            // A stall: what the stand's readings told is undone.
            state.standing = true;
            state.filter = state.beforeStand;
        }
        if (!state.standing) takeIn(reading, true);
    } else if (state.standing) {
        // The stream moves again from where it stood, at the rate it had.
        state.standing = false;
        state.stoodFor = 0.0;
        jumpTo(reading, 0.0);
    } else if (step >= spreadLimit && std::abs(reading - state.filter.position) > settledLimit) {
        // A frame as long as a gap is spread over, or longer (the program stopped, the machine
        // suspended): where the stream stands tells more than where the counter has it, off by
        // more than the filter was off before the frame. The stream jumped there; its rate is not
        // told by it.
        state.stoodFor = 0.0;
        jumpTo(reading, 0.0);
    } else {
        state.stoodFor = 0.0;
        takeIn(reading, false);
    }
    state.position = state.standing ? reading : state.filter.position;
}

// The step that brings the show from stepTime towards position: the rate's step over `span`
// counter seconds, and a share of the gap.
double stepTowards(double rate, double span, double counterStep)
{
    double nominal = rate * span;
    double gap = state.position - (state.stepTime + nominal);
    double share = 1.0 - std::exp(-counterStep / followTime);
    double step;
    // Beyond the limit the gap is taken at once, the part within it spread as any other; a lead
    // by standing still, and by as much more as a long frame leaves nothing to spread over.
    if (gap > spreadLimit) {
        step = nominal + (gap - spreadLimit) + share * spreadLimit;
    } else if (gap < -spreadLimit) {
        step = std::max(0.0, nominal + gap + (1.0 - share) * spreadLimit);
        // It stands only while it leads by more than the limit. Leading by less, where the rate's
        // step would take it beyond, it still moves by the least step, no further than the limit;
        // over a frame longer than the limit the rate's step is not what the stream moved, and
        // the least step is a share of the rate's over the limit.
        double lead = state.stepTime - state.position;
        double least = minimumStepShare * std::min(nominal, rate * spreadLimit);
        if (lead <= spreadLimit) step = std::max(step, std::min(least, spreadLimit - lead));
    } else {
        step = std::max(nominal + share * gap, minimumStepShare * nominal);
    }
    state.stepTime += step;
    return step;
}

// After a re-anchoring the stream stands where it was put until the device takes it from there
// (up to a burst of pulls, or a server's latency, later). While it does, and no longer than a
// lead could be spread, the show and the filter wait there with it; they go on with the stream's
// first move, the show to where the stream then stands, so that picture and sound start together.
// A stream that stands longer is followed as any other.
double waitForPutStream(double span, double counterStep, unsigned ms)
{
    double reading = streamSeconds(ms);
    bool stands = ms == state.putAt;
    if (stands && state.waitedFor + counterStep < spreadLimit) {
        state.waitedFor += counterStep;
        state.lastMs = ms;
        return 0.0;
    }
    state.putAt = -1;
    state.waitedFor = 0.0;
    if (stands) {
        followReading(counterStep, ms);
        return stepTowards(state.filter.rate, span, counterStep);
    }
    // The stream moved: the filter goes on from here, the show to here.
    state.readingTime += counterStep;
    jumpTo(reading, 0.0);
    state.lastMs = ms;
    state.position = reading;
    double step = std::clamp(reading - state.stepTime, 0.0, state.filter.rate * span);
    state.stepTime += step;
    return step;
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
    double counterStep = state.frameTime;
    // The first step after a re-anchoring runs from it: the show stood where the stream was put.
    double span = counterStep;
    if (state.resyncedAt >= 0.0) {
        span = std::clamp(state.lastElapsed - state.resyncedAt, 0.0, counterStep);
        state.resyncedAt = -1.0;
    }
    if (!stream().isPlaying() || stream().hasEnded()) {
        if (!state.following) return state.frameTime;
        // The stream has ended (or stopped) while the steps followed it. What was open between
        // the steps and the stream is still spread, with the stream's place running on with the
        // counter from where it ended; then the steps are the counter's.
        if (!state.closing) {
            state.closing = true;
            // Where it stood at the last reading (the filter's place, or where it stands), run on to
            // now. A stream that ended within this frame reached its end from there at its rate: by
            // the frame's end where the end lies beyond the frame's run by no more than a reading
            // may be off (an end on the frame's end, read in whole milliseconds); where it lies
            // further, so that it could not have reached it in the frame's time (it stood, then
            // jumped), at the frame's start. It runs on from there with the counter.
            double from = state.standing ? state.position : state.filter.position;
            state.position = state.standing ? from : from + state.filter.rate * counterStep;
            if (stream().isPlaying()) {
                double end = streamSeconds(stream().getTime());
                double toEnd = state.filter.rate > 0.0 ? (end - from) / state.filter.rate : counterStep;
                double beyond = end - (from + state.filter.rate * counterStep);
                if (toEnd > counterStep && beyond <= std::max(minimumJump, jumpFactor * expectedError()))
                    toEnd = counterStep;
                if (toEnd < 0.0 || toEnd > counterStep) toEnd = 0.0;
                state.position = end + (counterStep - toEnd);
            }
        } else {
            state.position += counterStep;
        }
        double step = stepTowards(1.0, span, counterStep);
        if (std::abs(state.position - state.stepTime) < closedGap) state.following = false;
        return step;
    }
    unsigned ms = stream().getTime();
    if (!state.following || state.closing) {
        // The steps start from the demo time of the reading before this one, the filter from
        // this reading.
        bool wasClosing = state.closing;
        followFrom(ms);
        if (!wasClosing) state.stepTime = before;
    } else if (counterStep > 0.0) {
        if (state.putAt >= 0) return waitForPutStream(span, counterStep, ms);
        followReading(counterStep, ms);
    }
    // While the stream stalls the show waits with it: it has nothing to run on to.
    return stepTowards(state.standing ? 0.0 : state.filter.rate, span, counterStep);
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
        // difference before it: the show stands where the stream was put, and the next step runs
        // from now. The filter starts there afresh, as it stood at the last reading.
        double position = streamSeconds(ms) - state.filter.rate * (elapsed - state.lastElapsed);
        followFrom(ms);
        state.filter.position = position;
        state.position = position;
        state.stepTime = ms * 0.001;
        state.resyncedAt = elapsed;
        state.putAt = ms;
        state.waitedFor = 0.0;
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
