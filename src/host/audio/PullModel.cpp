#include "host/audio/PullModel.h"

#include <algorithm>
#include <cmath>

namespace {

// The pace a device is taken to play at before it was measured (frames per nanosecond), and how
// far from it a measure may lie.
constexpr double nominalRate = 44100.0 / 1e9;
constexpr double rateRange = 8.0;
// A pull that starts within this share of its own length after the one before belongs to its
// burst.
constexpr double burstShare = 0.25;
// A burst later than this many times the time the burst before takes to play comes after a stall:
// the device stood, and the gap tells nothing of its pace. A later burst within it is the device
// playing slower.
constexpr double stallFactor = 4.0;
// The time a frame of the bursts takes, as they come, follows over about this many bursts.
constexpr double spacingBlend = 1.0 / 8.0;
// A burst that comes later than where the model has the device by more than this share of the
// burst before, or this time, finds the device run dry.
constexpr double lateShare = 0.1;
constexpr double lateLimit = 0.002e9;
// A device keeps a queue when the line runs ahead of where it plays by more than this share of a
// burst.
constexpr double queueShare = 0.5;
// A burst off the line by more than this many times the bursts' mean distance from it, and by more
// than this share of the burst before, starts the loop afresh; the mean follows over about this
// many bursts.
constexpr double offFactor = 6.0;
constexpr double offShare = 0.2;
constexpr double scatterBlend = 1.0 / 16.0;
// The loop's time constant in nanoseconds: how long it takes to follow a change of pace.
constexpr double loopTime = 0.25e9;
// How long after it started the device's queue is measured, and over at least how many bursts.
constexpr double youngTime = 0.5e9;
constexpr int youngBursts = 3;

} // namespace

void PullModel::pulled(int64_t start, int64_t end, long long frames)
{
    if (frames <= 0) return;
    if (rate <= 0.0) rate = nominalRate;
    double length = double(frames) / rate;
    if (lastEnd == 0 || double(start - lastEnd) > burstShare * length) startBurst(start);
    burstFrames += frames;
    total += frames;
    lastEnd = std::max(end, start);
}

void PullModel::startBurst(int64_t start)
{
    bool first = lastEnd == 0;
    double interval = double(start - burstStart);
    double frames = double(burstFrames);
    double predicted = unbounded(start);
    burstStart = start;
    burstFrom = total;
    burstFrames = 0;
    if (first) {
        anchorTime = start;
        anchorFrames = total;
        return;
    }
    double at = double(total);
    // The device ran dry before this burst when the model has it past what it pulled.
    double tolerance = std::min(lateShare * frames, lateLimit * rate);
    bool ranDry = predicted > at + tolerance;
    // A burst far later than the one before would play, at the pace the bursts came at, comes
    // after a stall: the gap tells nothing of the device's pace. Two such in a row are the
    // device's own pace, and the first burst after the start, which filled the queue, tells
    // nothing of it.
    double perFrame = interval / frames;
    bool stalled = spacing > 0.0 && perFrame > stallFactor * spacing && !stalledBefore;
    stalledBefore = stalled;
    if (bursts > 0 && !stalled) {
        spacing = spacing > 0.0 && perFrame <= stallFactor * spacing ? spacing + (perFrame - spacing) * spacingBlend
                                                                      : perFrame;
    }
    bool keepsQueue = !young && queued;
    if (bursts == 0) {
        // The line starts at the second burst: the first filled the queue, or played until now.
        // Until the line has a slope of its own the device is taken to play at the slower of
        // the two, so that where it plays is not put ahead of where it is heard.
        restartLine(start, at);
        if (interval > 0.0) rate = std::clamp(frames / interval, nominalRate / rateRange, rate);
    } else if (stalled) {
        // The line starts afresh here, at the pace it had.
        restartLine(start, at);
    } else {
        double step = double(start - frontTime);
        double error = at - front(start);
        if (bursts >= 2 && std::abs(error) > std::max(offFactor * scatter, offShare * frames)) {
            // A burst far off a line that has a slope of its own, beyond what the bursts scatter:
            // the device changed its pace or stood. The line starts afresh: from here at the pace it had where the device
            // keeps a queue, whose pulls follow what it plays only from here on; through the
            // burst before and this one where it plays each burst until the next.
            if (keepsQueue) {
                restartLine(start, at);
                step = 0.0;
            } else {
                bursts = 1;
            }
        } else {
            scatter += (std::abs(error) - scatter) * scatterBlend;
        }
        if (step > 0.0) {
            // The loop: the line moves towards this burst and turns towards its slope, the more the
            // fewer bursts it has taken in since it started, as a line fitted through them all
            // would, down to its time constant.
            ++bursts;
            double k = double(bursts);
            double fitted = 2.0 * (2.0 * k - 1.0) / (k * (k + 1.0));
            double alpha = std::min(1.0, std::max(fitted, 1.0 - std::exp(-step / loopTime)));
            double beta = std::max(6.0 / (k * (k + 1.0)), alpha * alpha / (2.0 - alpha));
            frontFrames = front(start) + alpha * error;
            rate = std::clamp(rate + beta * error / step, nominalRate / rateRange, nominalRate * rateRange);
            frontTime = start;
        }
    }
    if (young) {
        if (ranDry) {
            // It stood and plays this burst from now.
            anchorTime = start;
            anchorFrames = total;
            youngCount = 0;
            youngFrames = 0.0;
            youngTimes = 0.0;
            return;
        }
        youngFrames += at - double(anchorFrames);
        youngTimes += double(start - anchorTime);
        ++youngCount;
        if (double(start - anchorTime) < youngTime || youngCount < youngBursts) return;
        // At the pace now known.
        lead = std::max(0.0, (youngFrames - rate * youngTimes) / youngCount);
        queued = lead > queueShare * frames;
        young = false;
    }
    if (ranDry) {
        // The device stood where its pulls ended and plays this burst from now: the line is its
        // queue ahead of there.
        frontTime = start;
        frontFrames = at + lead;
    }
}

void PullModel::restartLine(int64_t start, double at)
{
    frontTime = start;
    frontFrames = at;
    bursts = 1;
}

double PullModel::unbounded(int64_t time) const
{
    if (young) return double(anchorFrames) + rate * double(time - anchorTime);
    // A device that keeps no queue plays each burst from when it pulled it: its bursts tell where
    // it plays, the loop only its pace.
    if (!queued) return double(burstFrom) + rate * double(time - burstStart);
    return front(time) - lead;
}

double PullModel::played(int64_t now)
{
    if (total == 0) return 0.0;
    double at = std::clamp(unbounded(now), floor, double(total));
    floor = at;
    return at;
}
