#include "platform/Timer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/process/hostClock.h"
#include "platform/SoundSystem.h"

namespace {

// How the frame steps follow the stream. The readings of the stream's position are fitted with
// a line against the counter, by least squares over the readings since the fit last locked on,
// the older ones fading over fitMemory: a fresh fit follows the stream from its first readings,
// a fit that stays locked averages the jitter of many. The line gives the stream's rate; where
// the stream stands follows an offset of the readings from the line sooner, as far as their
// jitter lets it, since a device loses a few milliseconds now and then.
//
// The rules that look at single readings work at the scale the readings show. A reading far from
// the line (beyond outlierFactor times the error expected of it, and at least minimumOutlier) is
// held back with the others that follow it on the same side. While the readings come back within
// the limit, the run was the readings' own scatter: each of its readings counts as any other,
// and their errors widen the limit to that scatter. A run that goes on until it tells a rate of
// its own (known within confirmedRateError) means that the stream jumped or goes at another pace,
// and the fit locks on afresh from its readings. A reading that stands while the line runs on
// past a stall distance is a stream that stands: what the stand's readings told is undone, and
// the line waits there and goes on from it at the rate it had. When the readings then make up
// the stand at once, it was the readings' granularity (a device that pulls its sound in bursts
// reads as a staircase): the stand's readings count after all, and stands up to that length are
// not taken for a stall while they keep coming.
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
// An error of a held-back reading counts towards the spread up to this many times the limit.
constexpr double heldErrorLimit = 2.0;
// The readings' spread (root mean square error) assumed before any was measured, and the time
// over which the measured one follows them.
constexpr double initialSpread = 0.01;
constexpr double spreadTime = 1.0;
// The offset follows the readings at least over this time.
constexpr double offsetFollowTime = 4.0;
// How far the rate is known before the fit has readings: the rate the fit had weighs as much as
// readings of the spread would that give it within rateUncertainty.
constexpr double rateUncertainty = 0.25;
// A run of held-back readings is a disturbance when they lie on a line of their own that tells
// its rate this well, or when it lasts confirmedSpan.
constexpr double confirmedRateError = 0.05;
constexpr double confirmedSpan = 0.25;
// The spread of readings in whole milliseconds.
constexpr double millisecondVariance = 0.001 * 0.001 / 12.0;
// A reading that stands while the line would have moved this far is a stream that stands; after
// stands that the readings made up at once, it must also stand stallShare times as long as those,
// which are remembered over grainMemory.
constexpr double standingDistance = 0.02;
constexpr double stallShare = 1.5;
constexpr double grainMemory = 8.0;
// The readings a run or a stand keeps at most; a stand that outlasts them is a stall.
constexpr size_t heldReadings = 1024;
// A gap this small is closed: after the stream's end the steps are the counter's again.
constexpr double closedGap = 1e-9;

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
    // Takes in the readings of another fit over the same times.
    void merge(const LineFit& other)
    {
        weight += other.weight;
        sumU += other.sumU;
        sumUU += other.sumUU;
        sumP += other.sumP;
        sumUP += other.sumUP;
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

// A reading kept for later: how long before the latest reading it was taken (counter seconds),
// where the stream stood, its error against the line then, and the frame it ended.
struct HeldReading {
    double age;
    double position;
    double error;
    double step;
};

// What the steps know of the stream: the line fitted to its readings, where the stream stood at
// the last reading and its rate, the mean of the errors of the readings taken in and their mean
// square about it, the readings' offset from the line and how far it is known as a variance, and
// a run of readings held back on one side of the line (runSide 0: none).
struct Estimate {
    LineFit fit;
    double position = 0.0;
    double rate = 1.0;
    double spread = initialSpread * initialSpread;
    double errorMean = 0.0;
    double lineOffset = 0.0;
    double offsetVariance = 0.0;
    int runSide = 0;
    std::vector<HeldReading> run;
    // Where the line put the run's first reading and the rate it had; whether the run holds a
    // jump beyond the spread limit.
    double runFrom = 0.0;
    double runRate = 1.0;
    bool runJumped = false;
    // Counter time since the fit locked on, and the fit as it was before, while a jump that the
    // readings make again can show that the lock-on was their granularity.
    double locked = 0.0;
    LineFit former;

    // Time moves on by `step`: the line runs on, every reading is older.
    void age(double step)
    {
        locked += step;
        fit.age(step, std::exp(-step / fitMemory));
        former.age(step, std::exp(-step / fitMemory));
        position += rate * step;
        runFrom += runRate * step;
        for (HeldReading& held : run) held.age += step;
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
    // estimate of the stream, or where it stands while it stalls.
    bool following = false;
    double stepTime = 0.0;
    double position = 0.0;
    // The elapsed counter time and the demo time of the last advancing reading; the latter is
    // where a show that adds up the steps stands when the following begins.
    double lastElapsed = 0.0;
    double lastReading = 0.0;
    // The elapsed time of a re-anchoring since the last advancing reading, -1 when none: the show
    // stood where the stream was put, so the step after it runs from there.
    double resyncedAt = -1.0;
    // The position a re-anchoring put the stream at, while the stream still stands there (-1
    // otherwise), and how long it has stood since: the device plays what it took before until it
    // takes the stream from there, and the show waits with it.
    long long putAt = -1;
    double waitedFor = 0.0;
    // The stream has ended while the steps followed it: they still close the gap that was open,
    // with the stream's place running on with the counter.
    bool closing = false;
    Estimate estimate;
    // The last reading, and how long it has stood; the readings of the stand, and the estimate
    // as it was before it, run on to now. standing: the stand is taken for a stall.
    unsigned lastMs = 0;
    double stoodFor = 0.0;
    bool standing = false;
    std::vector<HeldReading> stand;
    // The longest stand, as a distance on the line, that the readings made up at once, and the
    // largest jump of the stream that a run locked on to, fading over grainMemory.
    double grainStand = 0.0;
    double grainJump = 0.0;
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
// rateUncertainty.
void lockOn(double readingVariance)
{
    Estimate& e = state.estimate;
    e.fit = LineFit();
    e.fit.priorRate = e.rate;
    e.fit.priorWeight = std::max(readingVariance, millisecondVariance) / (rateUncertainty * rateUncertainty);
    e.lineOffset = 0.0;
    e.offsetVariance = 0.0;
    e.errorMean = 0.0;
    e.run.clear();
    e.runSide = 0;
    e.locked = 0.0;
}

// The following goes on from the reading `ms`: no stand and no reading held back before it.
void followFrom(unsigned ms)
{
    state.following = true;
    state.closing = false;
    state.lastMs = ms;
    state.stoodFor = 0.0;
    state.standing = false;
    state.stand.clear();
    state.estimate.run.clear();
    state.estimate.runSide = 0;
}

// The line moves to `reading`, keeping its rate.
void moveLineTo(Estimate& e, double reading)
{
    if (e.fit.weight > 0.0) e.fit.shift(reading - e.fit.position(e.rate));
    e.position = reading;
    e.lineOffset = 0.0;
    e.offsetVariance = 0.0;
}

// The error expected of a reading `step` after the last one: its own spread and how far the line
// is known; a reading beyond the limit is held back.
double outlierLimit(const Estimate& e, double step, bool withJumps = true)
{
    double expected = e.spread + e.offsetVariance + e.fit.rateVariance(e.spread) * step * step;
    if (e.fit.weight > 0.0) expected += e.spread / e.fit.weight;
    double limit = std::max(minimumOutlier, outlierFactor * std::sqrt(expected));
    return withJumps ? std::max(limit, stallShare * state.grainJump) : limit;
}

// Takes a reading into the spread and the offset and, unless it stood, into the line.
void takeIn(Estimate& e, const HeldReading& reading, bool intoLine = true)
{
    // The spread is taken about the errors' mean: errors that stay on one side are the line
    // losing the stream, not jitter, and must not raise the limit that would catch it.
    double blend = 1.0 - std::exp(-reading.step / spreadTime);
    e.errorMean += (reading.error - e.errorMean) * blend;
    double deviation = reading.error - e.errorMean;
    e.spread = std::max(millisecondVariance, e.spread + (deviation * deviation - e.spread) * blend);
    if (intoLine) {
        e.fit.add(-reading.age, reading.position);
        e.rate = e.fit.rate();
    }
    // The position follows the readings faster than the line, as a stream that loses a few
    // milliseconds now and then (a late device) is expected to: an offset of the readings from
    // the line is followed, the less the more the readings jitter. The readings that stood in a
    // staircase, which the line does not take in, count as much as the others: the offset is at
    // least the mean of the readings' offsets since the fit locked on, or over offsetFollowTime.
    double line = e.fit.position(e.rate);
    e.offsetVariance += positionDrift * reading.step;
    double share = e.offsetVariance / (e.offsetVariance + e.spread);
    share = std::max(share, reading.step / std::clamp(e.locked, reading.step, offsetFollowTime));
    e.lineOffset += share * (reading.position - (line - e.rate * reading.age) - e.lineOffset);
    e.offsetVariance *= 1.0 - share;
    e.position = line + e.lineOffset;
}

// The run held back was the readings' own scatter: each of its readings counts as it was, so
// that the readings on one side of the line do not count less than those on the other.
void releaseRun(Estimate& e)
{
    for (const HeldReading& held : e.run) takeIn(e, held);
    e.run.clear();
    e.runSide = 0;
}

// The line through the held-back run: its rate, where it stands at the latest reading, and the
// mean square of the run's readings about it.
struct RunLine {
    double rate = 0.0;
    double position = 0.0;
    double scatter = 0.0;
    double span = 0.0;
    double spanUU = 0.0;
};

RunLine lineThrough(const std::vector<HeldReading>& run)
{
    RunLine line;
    double n = double(run.size());
    double meanU = 0.0, meanP = 0.0;
    for (const HeldReading& held : run) {
        meanU -= held.age / n;
        meanP += held.position / n;
    }
    double spanUU = 0.0, spanUP = 0.0;
    for (const HeldReading& held : run) {
        spanUU += (-held.age - meanU) * (-held.age - meanU);
        spanUP += (-held.age - meanU) * (held.position - meanP);
    }
    line.spanUU = spanUU;
    line.rate = spanUU > 0.0 ? spanUP / spanUU : 0.0;
    line.position = meanP - line.rate * meanU;
    for (const HeldReading& held : run) {
        double residual = held.position - meanP - line.rate * (-held.age - meanU);
        line.scatter += residual * residual / std::max(1.0, n - 2.0);
    }
    line.span = run.front().age - run.back().age;
    return line;
}

// The run is a disturbance: three readings or more on a line of their own that tells its rate
// within confirmedRateError, as a stream that jumped or goes at another pace gives, or a run
// that lasts confirmedSpan whatever its shape, as readings do that a line in the wrong place
// leaves on one side.
bool runIsADisturbance(const Estimate& e)
{
    if (e.run.size() < 2) return false;
    RunLine line = lineThrough(e.run);
    if (line.span >= confirmedSpan) return true;
    return e.run.size() >= 3 &&
           std::max(line.scatter, millisecondVariance) <= confirmedRateError * confirmedRateError * line.spanUU;
}

// The stream jumped or goes at another pace: the fit locks on afresh from the run, with the rate
// it had weighing as readings of the run's scatter would.
void lockOnToRun(Estimate& e)
{
    std::vector<HeldReading> run = std::move(e.run);
    RunLine line = lineThrough(run);
    // How far the stream jumped at the reading before the run, against the line as it was
    // then: readings that jump by as much again are taken for their granularity while such
    // jumps keep coming. A change of pace between the two jumps by nothing; a jump beyond the
    // spread limit is the stream's own.
    if (!e.runJumped) {
        double age = run.front().age + run.front().step;
        double jumped = (line.position - line.rate * age) - (e.runFrom - e.runRate * age);
        state.grainJump = std::max(state.grainJump, std::abs(jumped));
    }
    LineFit former = e.runJumped ? LineFit() : e.fit;
    lockOn(line.scatter);
    e.former = former;
    for (const HeldReading& r : run) e.fit.add(-r.age, r.position);
    e.rate = e.fit.rate();
    e.position = e.fit.position(e.rate);
}

// A run starts on `side`: the line as it stood there is kept.
void startRun(Estimate& e, int side)
{
    e.run.clear();
    e.runSide = side;
    e.runFrom = e.position;
    e.runRate = e.rate;
    e.runJumped = false;
}

// A reading of a stream that moves or stands within the stall distance, against the line.
void compare(double step, double reading)
{
    Estimate& e = state.estimate;
    double error = reading - e.position;
    int side = error > 0.0 ? 1 : -1;
    if (std::abs(error) > spreadLimit) {
        // A jump: the stream is where it reads. The reading is held back with those before it on
        // its side, so that the next ones tell whether the stream goes on from here at another
        // pace.
        if (side != e.runSide) startRun(e, side);
        e.runJumped = true;
        moveLineTo(e, reading);
        if (e.run.size() < heldReadings) e.run.push_back(HeldReading{0.0, reading, 0.0, step});
        if (runIsADisturbance(e)) lockOnToRun(e);
        return;
    }
    double limit = outlierLimit(e, step);
    if (std::abs(error) > limit && side != e.runSide && e.runSide != 0) {
        // The readings crossed the line: the run on the other side was scatter.
        releaseRun(e);
        error = reading - e.position;
        limit = outlierLimit(e, step);
    }
    if (std::abs(error) > limit) {
        double held = std::clamp(error, -heldErrorLimit * limit, heldErrorLimit * limit);
        if (side != e.runSide) startRun(e, side);
        if (e.run.size() < heldReadings) e.run.push_back(HeldReading{0.0, reading, held, step});
        if (runIsADisturbance(e)) lockOnToRun(e);
        return;
    }
    if (e.runSide != 0) {
        releaseRun(e);
        error = reading - e.position;
    }
    if (e.former.weight > 0.0 && std::abs(error) > outlierLimit(e, step, false)) {
        // A jump as large as the one the fit last locked on to: that was the readings'
        // granularity, and the readings before it count again.
        e.fit.merge(e.former);
        e.former = LineFit();
        e.rate = e.fit.rate();
    }
    takeIn(e, HeldReading{0.0, reading, error, step});
}

// A reading that stands.
void standStill(double step, double reading)
{
    Estimate& e = state.estimate;
    if (state.stand.empty() && !state.standing) state.stoodFor = 0.0;
    state.stoodFor += step;
    if (state.stand.size() < heldReadings) state.stand.push_back(HeldReading{0.0, reading, 0.0, step});
    if (state.standing) return;
    // A stall once the stand has lasted the stall distance and the line has run on from it past
    // what the readings' scatter allows.
    double stallDistance = std::max(standingDistance, stallShare * state.grainStand);
    bool behind = e.position - reading > outlierLimit(e, 0.0);
    if ((state.stoodFor * e.rate >= stallDistance && behind) || state.stand.size() >= heldReadings) {
        // The stream stands: the line waits here.
        state.standing = true;
    }
}

// The readings of a stand that the stream made up or that did not last to a stall: they count
// towards the offset and the spread, not the rate, against the line that ran on.
void takeInStand(Estimate& e, const std::vector<HeldReading>& stand, double limit)
{
    for (HeldReading held : stand) {
        double error = held.position - (e.position - e.rate * held.age);
        held.error = std::clamp(error, -heldErrorLimit * limit, heldErrorLimit * limit);
        takeIn(e, held, false);
    }
}

// The first reading that moves after a stand.
void endStand(double step, double reading)
{
    Estimate& e = state.estimate;
    bool wasStall = state.standing;
    double stood = state.stoodFor;
    std::vector<HeldReading> stand = std::move(state.stand);
    state.stand.clear();
    state.standing = false;
    state.stoodFor = 0.0;
    // Made up when the reading lies nearer the line that ran on than the stand it would go on
    // from, and within the limit.
    double limit = outlierLimit(e, stood + step);
    double fromStand = stand.back().position + e.rate * step;
    bool madeUp = std::abs(reading - e.position) <= std::min(limit, std::abs(reading - fromStand));
    if (!wasStall || (madeUp && stand.size() < heldReadings)) {
        // A stand that did not last to a stall, or that the readings made up at once: its
        // readings count after all, and a stand made up at once was the readings' granularity,
        // whose length is not taken for a stall.
        if (madeUp) state.grainStand = std::max(state.grainStand, stood * e.rate);
        takeInStand(e, stand, limit);
        compare(step, reading);
        return;
    }
    // The stream moves again from where it stood, at the rate it had.
    moveLineTo(e, reading);
    e.fit.add(0.0, reading);
    e.run.clear();
    e.runSide = 0;
}

// Takes in the reading at the end of a frame of `step` counter seconds.
void followReading(double step, unsigned ms)
{
    double reading = ms * 0.001;
    state.estimate.age(step);
    for (HeldReading& held : state.stand) held.age += step;
    double fade = std::exp(-step / grainMemory);
    state.grainStand *= fade;
    state.grainJump *= fade;
    bool stood = ms == state.lastMs;
    state.lastMs = ms;
    if (stood)
        standStill(step, reading);
    else if (!state.stand.empty() || state.standing)
        endStand(step, reading);
    else
        compare(step, reading);
    state.position = state.standing ? reading : state.estimate.position;
}

// The step that brings the show from stepTime towards position: the rate's step over `span`
// counter seconds, and a share of the gap.
double stepTowards(double rate, double span, double counterStep)
{
    double nominal = rate * span;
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

// After a re-anchoring, the stream stands where it was put until the device takes it from there
// (up to a burst of pulls later). While it does, and no longer than a lead could be spread, the
// show and the line wait there with it; they go on with the stream's first move, the show to
// where the stream then stands, so that picture and sound start together. A stream that moves at
// once, or stands longer, is followed as any other.
double waitForPutStream(double span, double counterStep, unsigned ms)
{
    Estimate& e = state.estimate;
    double reading = ms * 0.001;
    bool stands = ms == state.putAt;
    bool waits = stands && state.waitedFor + counterStep < spreadLimit;
    bool waited = state.waitedFor > 0.0;
    if (!waits) {
        state.putAt = -1;
        state.waitedFor = 0.0;
        if (!waited || stands) {
            followReading(counterStep, ms);
            return stepTowards(e.rate, span, counterStep);
        }
    }
    // The line stands at the reading, or goes on from where the stream first moved to.
    e.age(counterStep);
    moveLineTo(e, reading);
    state.position = reading;
    state.lastMs = ms;
    if (waits) {
        state.waitedFor += counterStep;
        return 0.0;
    }
    double step = std::clamp(reading - state.stepTime, 0.0, e.rate * counterStep);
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
            // The stream ended within this frame: where it stood is the estimate, run on to now.
            state.closing = true;
            state.position = state.standing ? state.position : state.estimate.position + state.estimate.rate * counterStep;
        } else {
            state.position += counterStep;
        }
        double step = stepTowards(1.0, span, counterStep);
        if (std::abs(state.position - state.stepTime) < closedGap) state.following = false;
        return step;
    }
    unsigned ms = stream().getTime();
    if (!state.following || state.closing) {
        // The steps start from the demo time of the reading before this one; the fit locks on
        // from this reading, at the rate it last had.
        bool wasClosing = state.closing;
        followFrom(ms);
        if (!wasClosing) state.stepTime = before;
        state.estimate.position = ms * 0.001;
        lockOn(state.estimate.spread);
        state.estimate.fit.add(0.0, state.estimate.position);
        state.position = state.estimate.position;
    } else if (counterStep > 0.0) {
        if (state.putAt >= 0) return waitForPutStream(span, counterStep, ms);
        followReading(counterStep, ms);
    }
    return stepTowards(state.estimate.rate, span, counterStep);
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
        // from now. The line moves there with the rate it had, as it stood at the last reading.
        Estimate& e = state.estimate;
        double position = ms * 0.001 - e.rate * (elapsed - state.lastElapsed);
        if (state.following && !state.closing) {
            moveLineTo(e, position);
        } else {
            lockOn(e.spread);
            e.position = position;
            e.fit.add(0.0, position);
        }
        followFrom(ms);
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
