#include "host/audio/PullModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The pace a device is taken to play at before it was measured (frames per nanosecond), and how
// far from it a measure may lie.
constexpr double nominalRate = 44100.0 / 1e9;
constexpr double rateRange = 8.0;
// A pull belongs to the burst in hand when it starts within this share of the pull before's
// length after that one ended, or within this share of it after that one started: it came before
// the device could have played the one before.
constexpr double backToBackShare = 0.25;
constexpr double aheadShare = 0.4;
// The pace of the pulls is taken over this long, once they span this much.
constexpr int64_t pullPaceTime = 1000000000;
constexpr int64_t pullPaceSpan = 200000000;
// The line is fitted to the bursts of about this long, and at least this many. After it moved or
// turned it keeps its pace until the bursts on it span this long.
constexpr int64_t windowTime = 2000000000;
constexpr int fewestPoints = 3;
constexpr int windowPoints = 32;
constexpr int64_t slopeSpan = 1000000000;
// A burst is on the line within this time of the device's play, or within this many times the
// scatter of the recent bursts about it (the median distance, as a standard deviation), though
// never by half a pull or more.
constexpr double minimumTolerance = 0.002e9;
constexpr double scatterFactor = 5.0;
constexpr double medianToDeviation = 1.4826;
constexpr double largestToleranceShare = 0.5;
// The scatter is told by at least this many bursts; a few that came late do not make it.
constexpr int knownScatter = 5;
// This many bursts off the line that lie on a line of their own tell what happened; a line of
// their own alone, with no part of the line before, takes one more.
constexpr int toldBy = 3;
// Bursts below the line tell that it moved only once they stayed below this long, and so many
// in a row that pulls as late as the recent ones would have left them all below this seldom.
constexpr int64_t stayBelowTime = 250000000;
constexpr double seldom = 0.001;
// The share of the bursts on the line is taken over about 1 / shareBlend bursts.
constexpr double shareBlend = 1.0 / 32.0;
// Bursts held above the line older than this before the newest are let go.
constexpr int64_t heldAboveTime = 1000000000;
// A line that went down comes back as it went within this long.
constexpr int64_t openTime = 3000000000;
// A burst that comes this many times later than the pace would take comes after a stall.
constexpr double stallFactor = 2.5;
// The line is laid by the bursts of at least this long after where the device started, or where
// it ran dry then.
constexpr int64_t laidSpan = 250000000;
// The lead is told from where the device started while its line is younger than this.
constexpr int64_t youngTime = 2000000000;
// While it starts, its pace is fitted to all its bursts once this many tell it: fewer tell their
// scatter no nearer than the hull does.
constexpr int youngFit = 12;
// A first burst that holds this much more than the line says at the start is a device that waited
// before it started to play: its queue is that burst less a usual one.
constexpr double startWait = 0.02e9;

double clampSlope(double slope) { return std::clamp(slope, nominalRate / rateRange, nominalRate * rateRange); }

// The least-squares slope of `count` points, `slope` where they tell none.
template <typename At>
double fittedSlope(int count, At at, double slope)
{
    if (count < 2) return slope;
    const int64_t reference = at(count - 1).time;
    double meanTime = 0.0, meanFrames = 0.0;
    for (int i = 0; i < count; ++i) {
        meanTime += double(at(i).time - reference) * 1e-9;
        meanFrames += at(i).frames;
    }
    meanTime /= count;
    meanFrames /= count;
    double xx = 0.0, xy = 0.0;
    for (int i = 0; i < count; ++i) {
        double x = double(at(i).time - reference) * 1e-9 - meanTime;
        xx += x * x;
        xy += x * (at(i).frames - meanFrames);
    }
    return xx > 0.0 ? clampSlope(xy / xx * 1e-9) : slope;
}

} // namespace

void PullModel::Held::add(const Point& point)
{
    if (count == int(points.size())) {
        std::copy(points.begin() + 1, points.end(), points.begin());
        --count;
    }
    points[size_t(count++)] = point;
}

double PullModel::pullPace() const
{
    if (pullCount < 2) return 0.0;
    auto at = [&](int back) -> const Point& { return pulls[size_t((nextPull + 2 * int(pulls.size()) - 1 - back) % int(pulls.size()))]; };
    const Point& newest = at(0);
    for (int back = pullCount - 1; back >= 1; --back) {
        const Point& oldest = at(back);
        if (newest.time - oldest.time > pullPaceTime) continue;
        if (newest.time - oldest.time < pullPaceSpan) return 0.0;
        return (newest.frames - oldest.frames) / double(newest.time - oldest.time);
    }
    return 0.0;
}

void PullModel::pulled(int64_t start, int64_t end, long long frames)
{
    if (frames <= 0) return;
    if (line.slope <= 0.0) line.slope = nominalRate;
    // Measured at the fastest pace the device may have: taken too slow, the pulls that come one by
    // one would make one burst and hide the pace for good.
    double length = lastFrames / std::max({nominalRate, line.slope, pullPace()});
    bool inBurst = total > 0 && (double(start - lastEnd) < backToBackShare * length || double(start - lastStart) < aheadShare * length);
    pulls[size_t(nextPull)] = Point{start, double(total)};
    nextPull = (nextPull + 1) % int(pulls.size());
    pullCount = std::min(pullCount + 1, int(pulls.size()));
    if (!inBurst) {
        burstBegan(Point{start, double(total)}, length);
        burst = Point{start, double(total)};
        burstFrames = 0.0;
        burstPulls = 0;
    }
    burstFrames += double(frames);
    burstLast = start;
    ++burstPulls;
    total += frames;
    lastStart = start;
    lastEnd = std::max(end, start);
    lastFrames = double(frames);
}

double PullModel::estimate(int64_t time) const
{
    if (!isLaid) return anchor.frames - waitedQueue + line.slope * double(time - anchor.time);
    double along = line.at(time) - leadAt(time);
    // A device found dry twice in a row may have gone slower: until the next burst tells, it is
    // taken to play at the slower of the two paces, so that where it plays is not put ahead of
    // where it is heard, unless the gap was a stall, many times what the pace would take, or a
    // burst between came on the line it played on from the first: it played on at its pace and
    // stood again.
    if (afterDry && dryCount >= 2 && dryConfirmed == 0 && !playedOnBetween && burst.time == lastDry.time && lastDry.time > previousDry.time) {
        double recentPace = (lastDry.frames - previousDry.frames) / double(lastDry.time - previousDry.time);
        if (recentPace < line.slope && recentPace * stallFactor >= line.slope)
            along = std::min(along, lastDry.frames + recentPace * double(time - lastDry.time));
    }
    // Nor has it played more than it was given before the last burst began, and since then no
    // faster than its pace.
    if (bursts > 0) along = std::min(along, burst.frames + line.slope * double(time - burst.time));
    return along;
}

double PullModel::usualBurst() const
{
    if (burstSizeCount == 0) return lastFrames;
    std::array<double, 9> sorted = burstSizes;
    auto middle = sorted.begin() + burstSizeCount / 2;
    std::nth_element(sorted.begin(), middle, sorted.begin() + burstSizeCount);
    return *middle;
}

double PullModel::tolerance() const
{
    // Until the scatter is told, as wide as it may be.
    double largest = largestToleranceShare * lastFrames;
    double scatter = largest;
    if (scatterCount >= knownScatter) {
        std::array<double, 31> sorted = scatters;
        auto middle = sorted.begin() + scatterCount / 2;
        std::nth_element(sorted.begin(), middle, sorted.begin() + scatterCount);
        scatter = scatterFactor * medianToDeviation * *middle;
    }
    return std::max(minimumTolerance * line.slope, std::min(scatter, largest));
}

void PullModel::addScatter(const Point& point)
{
    // How far the burst before lies from the line through the one before it and this one: the
    // scatter of the bursts, whatever line they are on. Its variance is 1.5 times that of one
    // burst's where they come evenly.
    const Point a = recent[0];
    const Point b = recent[1];
    recent[0] = b;
    recent[1] = point;
    if (++recentCount < 3 || point.time <= a.time) return;
    double share = double(b.time - a.time) / double(point.time - a.time);
    double off = b.frames - (a.frames + (point.frames - a.frames) * share);
    scatters[size_t(nextScatter)] = std::abs(off) / std::sqrt(1.5);
    nextScatter = (nextScatter + 1) % int(scatters.size());
    scatterCount = std::min(scatterCount + 1, int(scatters.size()));
}

void PullModel::burstBegan(const Point& point, double length)
{
    if (bursts == 0) {
        // Its first pull: the device plays from here at its pace until its line is known. It
        // filled its queue there, off the line of the bursts after.
        start = point;
        anchor = point;
        bursts = sinceAnchor = 1;
        return;
    }
    // The burst before has ended. The first tells the queue where its pulls came back to back, and
    // so does one that found the device dry.
    if (refilling) refilled(burstFrames);
    if (bursts == 1) {
        firstBurst = burstFrames;
        firstBurstWhole = double(burstLast - burst.time) <= aheadShare * length * double(burstPulls - 1);
        // A device that pulled again later than all it was given would take to play stood for
        // part of that time: it waited to start, or ran dry.
        stoodAtStart = double(point.time - start.time) * line.slope > firstBurst + startWait * line.slope;
    } else {
        burstSizes[size_t(nextBurstSize)] = burstFrames;
        nextBurstSize = (nextBurstSize + 1) % int(burstSizes.size());
        burstSizeCount = std::min(burstSizeCount + 1, int(burstSizes.size()));
    }
    ++bursts;
    ++sinceAnchor;
    addScatter(point);
    if (!laid()) {
        // The first two bursts after the start lay the line; until it is laid the device plays
        // from where it started at its pace, or from a pull that found it dry: it stood, or it
        // plays slower, which the line tells. Where it stood, the bursts before lie on its line
        // as it was before: the line is told from there on once two more lay it.
        if (estimate(point.time) - point.frames > tolerance()) {
            anchor = point;
            sinceAnchor = 1;
        }
        accept(point);
        dropBeforeStand();
        leadFromStart();
        return;
    }
    if (point.time > openUntil) {
        lead = leadAt(point.time);
        standOpen = depth = 0.0;
    }
    const double tol = tolerance();
    // The device has played no more than it was given: one the model has past it ran dry.
    double past = estimate(point.time) - point.frames;
    // A burst long after the one before may have found it dry by less than the scatter of its
    // bursts: it stood as far as the model is past it, and the bursts after tell how long.
    const bool afterStall = double(point.time - burst.time) >= 2.0 * usualBurst() / line.slope;
    if (past > tol || (afterStall && past > 0.0)) {
        ranDry(point, past);
        return;
    }
    if (young && !afterDry) {
        // While the device starts every burst that finds it playing tells the line, along whose
        // upper edge its bursts on time lie, and the start tells the lead, or the last pull that
        // found it dry.
        accept(point);
        dropBeforeStand();
        leadFromStart();
        return;
    }
    double off = point.frames - line.at(point.time);
    if (slowerUntold && playedOnAtPace(point, off, tol)) return;
    onLineShare += ((std::abs(off) <= tol ? 1.0 : 0.0) - onLineShare) * shareBlend;
    if (std::abs(off) <= tol) {
        // On the line: what was held below came late, and what was held a little above tells the
        // upper edge of the bursts with those kept. After the device ran dry, the bursts on the
        // line it plays on from tell that it stood.
        Held farAbove;
        for (int i = 0; i < above.count; ++i) {
            if (above[i].frames - line.at(above[i].time) <= 2.0 * tol) keep(above[i]);
            else farAbove.add(above[i]);
        }
        above = farAbove;
        accept(point);
        if (afterDry && ++dryConfirmed < toldBy - 1) return;
        afterDry = false;
        refillRoom = 0.0;
        below.clear();
        dry.clear();
        return;
    }
    if (off > tol) {
        // Above the line: never a stray. The queue grew or the pace rose.
        above.add(point);
        resolve(above, true);
        return;
    }
    // Below the line: late, or the queue shrank or the pace fell. The line's upper edge passes
    // above it, unless it stays below long enough to become that edge.
    keep(point);
    refit();
    if (below.count == 0) {
        belowSince = point.time;
        belowRun = 0;
        shareBefore = onLineShare;
    }
    ++belowRun;
    below.add(point);
    if (afterDry) {
        dry.add(point);
        if (wentSlower()) return;
    }
    resolve(below, false);
}

bool PullModel::laid()
{
    isLaid = isLaid || (sinceAnchor > 3 && pointCount >= fewestPoints - 1 && pointAt(pointCount - 1).time - pointAt(0).time >= laidSpan);
    return isLaid;
}

PullModel::Point& PullModel::pointAt(int i) { return points[size_t((firstPoint + i + int(points.size())) % int(points.size()))]; }

void PullModel::keep(const Point& point)
{
    if (pointCount == int(points.size())) {
        firstPoint = (firstPoint + 1) % int(points.size());
        --pointCount;
    }
    // In the order of time: one held a while comes before those kept meanwhile.
    int at = pointCount++;
    for (; at > 0 && pointAt(at - 1).time > point.time; --at) pointAt(at) = pointAt(at - 1);
    pointAt(at) = point;
    while (pointCount > windowPoints && pointAt(pointCount - 1).time - pointAt(0).time > windowTime) {
        firstPoint = (firstPoint + 1) % int(points.size());
        --pointCount;
    }
}

void PullModel::accept(const Point& point)
{
    keep(point);
    lastOn = point;
    refit();
}

void PullModel::refit()
{
    fit();
}

double PullModel::cameBack(const Line& through, int64_t time) const
{
    return depth > 0.0 ? std::clamp(through.at(time) - dropped.at(time), 0.0, depth) : 0.0;
}

double PullModel::leadAt(int64_t time) const { return lead + cameBack(line, time); }

double PullModel::leadTakes(double up)
{
    // What the device refilled beyond its queue after it stood the lead takes first; as far as the
    // line came down for a stand, the device plays on as the line says; the rest is a queue that
    // grew, or one that comes back from a drop as it went.
    double grown = std::min(up, refillRoom);
    refillRoom -= grown;
    double stood = std::min(up - grown, standOpen);
    standOpen -= stood;
    return up - stood;
}

void PullModel::fit()
{
    if (pointCount == 0) return;
    auto at = [&](int i) -> const Point& { return pointAt(i); };
    const Point& oldest = at(0);
    const Point& newest = at(pointCount - 1);
    // The line along the upper edge of the bursts at a pace.
    auto edgeAt = [&](double slope) {
        double highest = -std::numeric_limits<double>::infinity();
        for (int i = 0; i < pointCount; ++i) highest = std::max(highest, at(i).frames - slope * double(at(i).time - newest.time));
        return Line{newest.time, highest, slope};
    };
    // The bursts on time are the upper edge of them all, and late ones lie below it: the line lies
    // on the upper hull of the bursts, along its side over their middle, where it lies closest to
    // them all. The pace is told so once they span long enough, or while the device starts; until
    // then the line keeps the pace it has.
    const int64_t span = newest.time - oldest.time;
    const bool longEnough = span >= slopeSpan || pointCount == int(points.size());
    double slope = line.slope;
    if (span > 0 && pointCount >= 2 && (young || (pointCount >= 3 && (longEnough || !keepSlope)))) {
        std::array<int, 256> hull;
        int sides = 0;
        auto x = [&](int i) { return double(at(i).time - oldest.time); };
        double middle = 0.0;
        for (int i = 0; i < pointCount; ++i) {
            middle += x(i);
            // The hull bends down: a burst on or above the line through the last two ends the
            // last.
            while (sides >= 2) {
                int a = hull[size_t(sides - 2)], b = hull[size_t(sides - 1)];
                if ((at(b).frames - at(a).frames) * (x(i) - x(a)) > (at(i).frames - at(a).frames) * (x(b) - x(a))) break;
                --sides;
            }
            hull[size_t(sides++)] = i;
        }
        middle /= pointCount;
        double middleAlong = 0.0;
        for (int k = 0; k + 1 < sides; ++k) {
            int a = hull[size_t(k)], b = hull[size_t(k + 1)];
            if (x(b) <= x(a) || x(a) > middle) continue;
            middleAlong = (at(b).frames - at(a).frames) / (x(b) - x(a));
            if (x(b) >= middle) break;
        }
        if (middleAlong != 0.0) slope = clampSlope(middleAlong);
        if (young && pointCount >= youngFit) slope = startingPace(slope);
        if (longEnough) keepSlope = false;
    }
    line = edgeAt(slope);
}

double PullModel::startingPace(double slope) const
{
    // While the device starts its lead is told from where it started by the pace since, which a
    // side of the hull, told by two bursts, tells no nearer than they came on time: the pace is
    // fitted to all the bursts instead, less those off the line of the others by more than their
    // scatter tells.
    auto at = [&](int i) -> const Point& { return pointAt(i); };
    const int64_t newest = at(pointCount - 1).time;
    std::array<int, 256> kept;
    int keptCount = pointCount;
    for (int i = 0; i < pointCount; ++i) kept[size_t(i)] = i;
    auto keptAt = [&](int k) -> const Point& { return at(kept[size_t(k)]); };
    double told = fittedSlope(keptCount, keptAt, slope);
    for (int pass = 0; pass < 3 && keptCount >= 3; ++pass) {
        std::array<double, 256> off;
        double mean = 0.0;
        for (int k = 0; k < keptCount; ++k) {
            off[size_t(k)] = keptAt(k).frames - told * double(keptAt(k).time - newest);
            mean += off[size_t(k)];
        }
        mean /= keptCount;
        std::array<double, 256> spread;
        for (int k = 0; k < keptCount; ++k) spread[size_t(k)] = std::abs(off[size_t(k)] - mean);
        std::nth_element(spread.begin(), spread.begin() + keptCount / 2, spread.begin() + keptCount);
        const double limit = std::max(minimumTolerance * told, 4.0 * spread[size_t(keptCount / 2)]);
        int to = 0;
        for (int k = 0; k < keptCount; ++k)
            if (std::abs(off[size_t(k)] - mean) <= limit) kept[size_t(to++)] = kept[size_t(k)];
        if (to == keptCount || to < 3) break;
        keptCount = to;
        told = fittedSlope(keptCount, keptAt, told);
    }
    return told;
}

void PullModel::dropBeforeStand()
{
    // A burst found dry, or one that came long after the one before, may have found the device
    // dry: the bursts before it lie above the line of it and those since, once three tell it,
    // where the device stood there; where it played slower than it was taken to, they lie on it.
    // The line is told from the last such burst on, and the device plays on from there.
    const double tol = tolerance();
    const double longGap = 2.0 * usualBurst() / line.slope;
    const Line was = line;
    const bool keptSlope = keepSlope;
    for (int from = pointCount - fewestPoints; from >= 1; --from) {
        if (pointAt(from).time != anchor.time && double(pointAt(from).time - pointAt(from - 1).time) < longGap) continue;
        firstPoint = (firstPoint + from) % int(points.size());
        pointCount -= from;
        fit();
        bool stood = true;
        for (int i = 1; i <= from && stood; ++i) {
            const Point& p = pointAt(-i);
            stood = p.frames - line.at(p.time) > tol;
        }
        if (stood) {
            if (pointAt(0).time > anchor.time) anchor = pointAt(0);
            return;
        }
        firstPoint = (firstPoint + int(points.size()) - from) % int(points.size());
        pointCount += from;
        line = was;
        keepSlope = keptSlope;
    }
}

void PullModel::leadFromStart()
{
    // A device that started at its first pull has its line ahead of there by its lead; one whose
    // line lies below there ran dry right after its first pulls, or waited. A device that waited
    // holds in its first burst its queue and a usual burst.
    double fromStart = line.at(anchor.time) - anchor.frames;
    lead = std::max(0.0, fromStart);
    waitedQueue = 0.0;
    if (firstBurstWhole && burstSizeCount > 0) {
        double fromFirst = firstBurst - usualBurst();
        if (fromFirst > lead + startWait * line.slope) {
            // Until its line is laid the device is taken to play from where it started, unless
            // it stood there: then it held that queue from the start of its play.
            if (stoodAtStart) waitedQueue = fromFirst - lead;
            lead = fromFirst;
        }
    }
    if (lastOn.time - start.time >= youngTime) young = false;
}

void PullModel::ranDry(const Point& point, double past)
{
    // It stood from where it had played all it was given until this pull came, and plays on from
    // it with the queue it had: the line moves down by the time it stood. Unless the bursts after
    // tell that it went slower from where it was last on the line before: those held below since
    // then tell so too.
    if (!afterDry) {
        beforeDry = line;
        lastOnBeforeDry = lastOn;
        dryShift = 0.0;
        dryCount = 0;
        dry = below;
        above.clear();
    }
    // The line moves down to where it plays on from the pull with its queue, however far the
    // model was past it while it was taken to play slower.
    past = std::max(past, line.at(point.time) - leadAt(point.time) - point.frames);
    previousDry = lastDry;
    lastDry = point;
    ++dryCount;
    playedOnBetween = dryConfirmed > 0;
    dryConfirmed = 0;
    for (int i = 0; i < pointCount; ++i) pointAt(i).frames -= past;
    line.frames -= past;
    dropped.frames -= past;
    dryShift += past;
    standOpen += past;
    openUntil = point.time + openTime;
    lastOn = Point{point.time, line.at(point.time)};
    afterDry = true;
    refilling = true;
    refillRoom = 0.0;
    young = false;
    below.clear();
    dry.add(point);
    wentSlower();
}

void PullModel::refilled(double frames)
{
    refilling = false;
    // It filled its queue again and a usual burst: where that is more than the queue it had, its
    // queue may have grown while it stood, as far as the bursts after rise above the line.
    if (afterDry) refillRoom = std::max(0.0, frames - usualBurst() - leadAt(lastDry.time));
}

bool PullModel::wentSlower()
{
    Line turned;
    if (dry.count < toldBy || !turnedFrom(dry, beforeDry, lastOnBeforeDry, turned)) return false;
    for (int i = 0; i < pointCount; ++i) pointAt(i).frames += dryShift;
    line = beforeDry;
    lastOn = lastOnBeforeDry;
    standOpen = std::max(0.0, standOpen - dryShift);
    afterDry = false;
    const double paceBefore = beforeDry.slope;
    follow(turned, dry, Change::turned);
    slowerUntold = true;
    slowerOn = 0;
    slopeBefore = paceBefore;
    return true;
}

bool PullModel::playedOnAtPace(const Point& point, double off, double tol)
{
    // Until three bursts came on the line turned slower for bursts found dry, one above it tells
    // that the device did not go slower: it stood each time it was found dry and plays on at the
    // pace before, from where this burst lies at the least, as its pulls come late, never early.
    if (std::abs(off) <= tol && ++slowerOn >= toldBy) slowerUntold = false;
    if (!slowerUntold || off <= tol) return false;
    Held played;
    played.add(point);
    follow(Line{point.time, point.frames, slopeBefore}, played, Change::turned);
    return true;
}

bool PullModel::turnedFrom(const Held& held, const Line& before, const Point& last, Line& turned) const
{
    // Through where the device was last on the line, along the upper edge of the held bursts; they
    // all lie close to it, as bursts on time do and late ones do not.
    const double pivot = before.at(last.time);
    double slope = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < held.count; ++i)
        if (held[i].time > last.time) slope = std::max(slope, (held[i].frames - pivot) / double(held[i].time - last.time));
    turned = Line{last.time, pivot, std::isfinite(slope) ? clampSlope(slope) : before.slope};
    for (int i = 0; i < held.count; ++i)
        if (std::abs(held[i].frames - turned.at(held[i].time)) > minimumTolerance * before.slope) return false;
    return true;
}

void PullModel::resolve(const Held& held, bool isAbove)
{
    if (held.count < toldBy) return;
    const int n = held.count;
    const Point& newest = held[n - 1];
    if (isAbove && newest.time - held[0].time > heldAboveTime) {
        // The oldest came long before the others: they are told without it.
        Held recentOnes;
        for (int i = 0; i < n; ++i)
            if (newest.time - held[i].time <= heldAboveTime) recentOnes.add(held[i]);
        above = recentOnes;
        resolve(above, true);
        return;
    }
    // Bursts below the line tell something only once they stayed below, or where the device stood:
    // for a while, and for so many bursts that pulls as late as the recent ones would seldom
    // have left them all below.
    if (!isAbove && !afterDry) {
        if (newest.time - belowSince < stayBelowTime) return;
        double missed = std::clamp(1.0 - shareBefore, 0.01, 0.99);
        if (double(belowRun) < std::log(seldom) / std::log(missed)) return;
    }
    const double tol = tolerance();
    // How well a line tells the held bursts: none above it beyond the tolerance, and how many lie
    // on it, with the sum of the squares of how far they lie from it.
    struct Fit {
        bool fits = false;
        int on = 0;
        double squares = 0.0;
    };
    auto fitOf = [&](const Line& through) {
        Fit f;
        bool aboveIt = false;
        for (int i = 0; i < n; ++i) {
            double off = held[i].frames - through.at(held[i].time);
            aboveIt = aboveIt || off > tol;
            if (std::abs(off) <= tol) ++f.on;
            f.squares += off * off;
        }
        f.fits = !aboveIt && f.on >= 2;
        return f;
    };
    // Moved: the queue grew or shrank, or the device waited; the pace is the same. The line moves
    // to the upper edge of the held bursts.
    double shift = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < n; ++i) shift = std::max(shift, held[i].frames - line.at(held[i].time));
    Line moved = line;
    moved.frames += shift;
    Fit byMoving = fitOf(moved);
    // Turned: the device went at another pace from where it was last on the line.
    Line turned;
    bool turns = turnedFrom(held, line, lastOn, turned);
    Fit byTurning = fitOf(turned);
    byTurning.fits = byTurning.fits && turns;
    if (byMoving.fits && (!byTurning.fits || byMoving.on > byTurning.on ||
                          (byMoving.on == byTurning.on && byMoving.squares <= byTurning.squares))) {
        // A move by little more than the bursts scatter is told by the upper edge of the bursts
        // kept as it goes: so the bursts above join them, and those below wait for it.
        if (std::abs(shift) <= 2.0 * tol && !afterDry) {
            if (isAbove) {
                for (int i = 0; i < n; ++i) keep(held[i]);
                lastOn = newest;
                above.clear();
                refit();
            }
            return;
        }
        follow(moved, held, Change::moved);
        return;
    }
    if (byTurning.fits) {
        follow(turned, held, Change::turned);
        return;
    }
    // A line of their own: the queue and the pace changed at once. The newest held bursts lie on
    // it, or all of them below the line: pulls come late, never early, and a few late ones may lie
    // on a line by chance.
    const int from = isAbove ? n - (toldBy + 1) : 0;
    if (from < 0) return;
    auto heldAt = [&](int i) -> const Point& { return held[from + i]; };
    double slope = fittedSlope(n - from, heldAt, line.slope);
    double meanOff = 0.0;
    for (int i = from; i < n; ++i) meanOff += held[i].frames - slope * double(held[i].time - newest.time);
    Line own{newest.time, meanOff / (n - from), slope};
    for (int i = from; i < n; ++i)
        if (std::abs(held[i].frames - own.at(held[i].time)) > minimumTolerance * line.slope) return;
    follow(own, held, Change::both);
}

void PullModel::follow(const Line& next, const Held& held, Change kind)
{
    const bool turned = kind != Change::moved;
    if (turned) slowerUntold = false;
    const Line before = line;
    const double tol = tolerance();
    const Point newest = held[held.count - 1];
    // A pace alone changes nothing of what the device holds: it plays what it held at the pace it
    // was pulled for and its queue stays, however its line turned. Where the queue changed too,
    // the change came with the last burst on the line, due at the old pace, whose first pull
    // plays at it; what the device pulled beyond that shows in the bursts after. Its play turns
    // once all that has played, and its queue changed by how far the new line runs from the old
    // one there.
    double change = 0.0;
    int64_t turn = lastOn.time;
    double effective = leadAt(turn);
    if (kind != Change::turned) {
        turn += int64_t((std::max(0.0, effective) + lastFrames) / before.slope);
        effective = leadAt(turn);
        change = next.at(turn) - before.at(turn);
    }
    if (change > 0.0) {
        // Up: back from a stand as the line says, back from a drop as it went, or with a queue
        // that grew as it played.
        effective += leadTakes(change);
    } else if (change < 0.0 && !afterDry) {
        // Down without a stand: the queue shrank, or the pulls came later for good; the device
        // plays on as it did, unless its queue would have run below empty for that. Until long
        // after, the line may come back up as far, and the device with it as it went.
        double taken = std::max(change, -effective);
        double open = depth - cameBack(before, turn);
        effective += taken;
        standOpen += taken - change;
        dropped = next;
        depth = open - taken;
        openUntil = newest.time + openTime;
    }
    // After it stood and filled its queue again it waited before it played on: its lead stays.
    // The line goes on from the held bursts on it. Where it moved, the bursts before, moved by as
    // much, still tell its pace; where it turned, it keeps the pace it was told until the bursts
    // on it span long enough to tell it again.
    int kept = 0;
    if (!turned) {
        const double by = next.at(held[0].time) - before.at(held[0].time);
        for (; kept < pointCount && pointAt(kept).time < held[0].time; ++kept) pointAt(kept).frames += by;
    }
    pointCount = kept;
    if (turned) {
        const Point last{lastOn.time, before.at(lastOn.time)};
        if (std::abs(next.at(last.time) - last.frames) <= tol) pointAt(pointCount++) = last;
    }
    for (int i = 0; i < held.count; ++i)
        if (std::abs(held[i].frames - next.at(held[i].time)) <= tol) keep(held[i]);
    keepSlope = turned;
    lastOn = newest;
    line = next;
    if (pointCount > 0) fit();
    lead = effective - cameBack(line, turn);
    above.clear();
    below.clear();
    dry.clear();
    bool stood = afterDry;
    afterDry = false;
    refillRoom = 0.0;
    // While the device starts, the held bursts mend the pace it was taken to play at, and the start
    // still tells the lead.
    if (young && !stood) leadFromStart();
}

double PullModel::played(int64_t now)
{
    if (total == 0) return 0.0;
    double at = std::clamp(estimate(now), floor, double(total));
    floor = at;
    return at;
}
