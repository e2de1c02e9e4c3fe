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
// The line is fitted to the bursts of about this long, and at least this many; the start ends with
// that many.
constexpr int64_t windowTime = 2000000000;
constexpr int fewestPoints = 3;
// A burst is on the line within this time of the device's play, or within this many times the
// scatter of the recent bursts about it (the median distance, as a standard deviation).
constexpr double minimumTolerance = 0.002e9;
constexpr double scatterFactor = 5.0;
constexpr double medianToDeviation = 1.4826;
// The scatter is told by at least this many bursts; a few that came late do not make it.
constexpr int knownScatter = 5;
// This many bursts off the line that lie on a line of their own tell what happened; a line of
// their own alone, with no part of the line before, takes one more.
constexpr int toldBy = 3;
// A burst that comes this many times later than the one before could play comes after a stall;
// within it the device may be playing slower.
constexpr double stallFactor = 2.5;
// The lead is told from where the device started while its line is younger than this.
constexpr int64_t youngTime = 2000000000;
// A device whose pulls go on this much later than it could have played its first pulls waited
// before it started.
constexpr double startWait = 0.2e9;

// How far bursts lie from a line: the sum of the squares and the largest distance.
struct Misfit {
    double squares = 0.0;
    double largest = 0.0;
};

double clampSlope(double slope) { return std::clamp(slope, nominalRate / rateRange, nominalRate * rateRange); }

} // namespace

PullModel::Line PullModel::fitted(const Point* points, int count, double slope)
{
    const int64_t reference = points[count - 1].time;
    // In seconds from the newest, so that the sums keep their precision.
    double meanTime = 0.0, meanFrames = 0.0;
    for (int i = 0; i < count; ++i) {
        meanTime += double(points[i].time - reference) * 1e-9;
        meanFrames += points[i].frames;
    }
    meanTime /= count;
    meanFrames /= count;
    if (count >= 2) {
        double xx = 0.0, xy = 0.0;
        for (int i = 0; i < count; ++i) {
            double x = double(points[i].time - reference) * 1e-9 - meanTime;
            xx += x * x;
            xy += x * (points[i].frames - meanFrames);
        }
        if (xx > 0.0) slope = clampSlope(xy / xx * 1e-9);
    }
    return Line{reference, meanFrames - slope * 1e9 * meanTime, slope};
}

void PullModel::pulled(int64_t start, int64_t end, long long frames)
{
    if (frames <= 0) return;
    if (rate <= 0.0) rate = nominalRate;
    // Measured by the nominal pace where the device seems slower: a pace taken too slow must not
    // make the pulls that come one by one a burst, which would hide the pace for good.
    double length = double(frames) / std::max(rate, nominalRate);
    if (lastEnd == 0 || double(start - lastEnd) > burstShare * length) {
        if (afterStart.time != 0 && burstStart == afterStart.time) afterStartFrames = burstFrames;
        burstBegan(Point{start, double(total)});
        burstStart = start;
        burstFrames = 0.0;
    }
    burstFrames += double(frames);
    total += frames;
    lastEnd = std::max(end, start);
}

double PullModel::estimate(int64_t time) const
{
    if (anchored) return anchor.frames + anchorPace * double(time - anchor.time);
    return line.at(time) - lead;
}

double PullModel::tolerance() const
{
    double scatter = 0.0;
    if (scatterCount >= knownScatter) {
        std::array<double, 31> sorted = scatters;
        auto middle = sorted.begin() + scatterCount / 2;
        std::nth_element(sorted.begin(), middle, sorted.begin() + scatterCount);
        scatter = medianToDeviation * *middle;
    }
    return std::max(minimumTolerance * rate, scatterFactor * scatter);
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

void PullModel::burstBegan(const Point& point)
{
    if (total == 0) {
        // Its first pull: the device plays from here at its pace until its line is known. It
        // filled its queue there, off the line of the bursts after.
        start = point;
        lastBurst = point;
        anchor = point;
        anchorPace = rate;
        anchored = true;
        return;
    }
    addScatter(point);
    double tol = tolerance();
    bool dryBefore = anchoredDry;
    double recentPace = point.time > lastBurst.time ? (point.frames - lastBurst.frames) / double(point.time - lastBurst.time) : rate;
    lastBurst = point;
    bool onLine = pointCount < 2 && heldCount == 0;
    if (onLine) {
        // The first two bursts after the start lay the line.
        if (pointCount == 0) afterStart = point;
        accept(point);
    } else if (std::abs(point.frames - line.at(point.time)) <= tol) {
        // Back on the line: what was held was a pull that came late (or early).
        onLine = true;
        heldCount = 0;
        anchoredDry = false;
        if (!starting) anchored = false;
        accept(point);
    }
    // The model, with what this burst told of the pace, has the device past what it had pulled:
    // it ran dry and plays this pull from now.
    bool dry = (anchored || !onLine) && estimate(point.time) > point.frames + tol;
    if (dry) {
        anchor = point;
        anchored = true;
        anchoredDry = true;
    }
    if (!onLine) {
        if (heldCount == int(held.size())) {
            std::copy(held.begin() + 1, held.end(), held.begin());
            --heldCount;
        }
        held[size_t(heldCount++)] = point;
        resolve();
    }
    // Until the line tells more, the device plays from where it is anchored at the pace of its
    // line. One pull that came late tells nothing of that pace; a second that finds the device
    // dry again may be a device that went slower: it is taken to play at the slower of the two,
    // so that where it plays is not put ahead of where it is heard, unless the gap is a stall,
    // many times the burst before.
    anchorPace = rate;
    if (anchored && dry && dryBefore && recentPace * stallFactor >= rate) anchorPace = std::min(recentPace, rate);
}

void PullModel::keep(const Point& point)
{
    if (pointCount == int(points.size())) {
        firstPoint = (firstPoint + 1) % int(points.size());
        --pointCount;
    }
    points[size_t((firstPoint + pointCount) % int(points.size()))] = point;
    ++pointCount;
}

void PullModel::accept(const Point& point)
{
    keep(point);
    while (pointCount > fewestPoints && point.time - points[size_t(firstPoint)].time > windowTime) {
        firstPoint = (firstPoint + 1) % int(points.size());
        --pointCount;
    }
    lastOn = point;
    fit();
    if (young && pointCount >= fewestPoints) leadFromStart();
}

void PullModel::fit()
{
    if (pointCount == 0) return;
    std::array<Point, 64> ordered;
    for (int i = 0; i < pointCount; ++i) ordered[size_t(i)] = points[size_t((firstPoint + i) % int(points.size()))];
    line = fitted(ordered.data(), pointCount, rate);
    rate = line.slope;
}

void PullModel::leadFromStart()
{
    starting = false;
    if (!anchoredDry) anchored = false;
    // A device that started at its first pull has its line ahead of there by its lead. One whose
    // line lies below there cannot have played from then at its pace: it ran dry right after its
    // first pulls and played on from the pull that came, or, where that came long after, it
    // waited. It then started to play what it had pulled, and pulled again once it had played
    // a burst.
    double fromStart = line.at(start.time) - start.frames;
    if (fromStart >= -tolerance()) {
        lead = std::max(0.0, fromStart);
    } else {
        bool waited = double(afterStart.time - start.time) * rate - afterStart.frames > startWait * rate;
        lead = std::max(0.0, line.at(afterStart.time) - (waited ? afterStartFrames : afterStart.frames));
    }
    if (lastOn.time - start.time >= youngTime) young = false;
}

void PullModel::resolve()
{
    if (heldCount < toldBy) return;
    const double tol = tolerance();
    auto misfit = [&](const Line& through, int from) {
        Misfit m;
        for (int i = from; i < heldCount; ++i) {
            double off = held[size_t(i)].frames - through.at(held[size_t(i)].time);
            m.squares += off * off;
            m.largest = std::max(m.largest, std::abs(off));
        }
        return m;
    };
    // The held bursts are told with the first of them or, where that one is where the device ran
    // dry (below the line of those after) or a stray, without it.
    for (int skip = 0; skip <= 1; ++skip) {
        int n = heldCount - skip;
        if (n < toldBy) continue;
        // Moved: the queue grew or shrank, or the device stood; the pace is the same.
        double offset = 0.0;
        for (int i = skip; i < heldCount; ++i) offset += held[size_t(i)].frames - line.at(held[size_t(i)].time);
        Line moved = line;
        moved.frames += offset / n;
        // Turned: the device went at another pace from where it was last on the line.
        double xx = 0.0, xy = 0.0;
        for (int i = skip; i < heldCount; ++i) {
            double x = double(held[size_t(i)].time - lastOn.time) * 1e-9;
            xx += x * x;
            xy += x * (held[size_t(i)].frames - lastOn.frames);
        }
        Line turned{lastOn.time, lastOn.frames, xx > 0.0 ? clampSlope(xy / xx * 1e-9) : rate};
        Misfit byMoving = misfit(moved, skip);
        Misfit byTurning = misfit(turned, skip);
        bool movedFits = byMoving.largest <= tol, turnedFits = byTurning.largest <= tol;
        if (movedFits && (!turnedFits || byMoving.squares <= byTurning.squares)) {
            follow(moved, Change::moved, skip);
            return;
        }
        if (turnedFits) {
            follow(turned, Change::turned, skip);
            return;
        }
    }
    // A line of their own: the device moved and changed its pace at once.
    int from = heldCount - (toldBy + 1);
    if (from < 0) return;
    Line own = fitted(&held[size_t(from)], toldBy + 1, rate);
    if (misfit(own, from).largest <= tol) follow(own, Change::anew, from);
}

void PullModel::follow(const Line& next, Change change, int firstHeld)
{
    const Line before = line;
    const Point last = lastOn;
    const double tol = tolerance();
    // A line told by no more bursts than the start takes told no pace of its own: one that
    // turned from it mends the pace, as one that moved does.
    const bool mended = change == Change::moved || pointCount <= fewestPoints;
    auto at = [&](int i) -> Point& { return points[size_t((firstPoint + i) % int(points.size()))]; };
    if (change == Change::moved) {
        // The bursts before are where the device was on the line that moved.
        for (int i = 0; i < pointCount; ++i) at(i).frames += next.at(at(i).time) - before.at(at(i).time);
    } else {
        // The line turned at the last burst on it, or starts afresh.
        firstPoint = 0;
        pointCount = 0;
        if (change == Change::turned) points[size_t(pointCount++)] = last;
    }
    const std::array<Point, 8> told = held;
    const int toldCount = heldCount;
    heldCount = 0;
    for (int i = 0; i < toldCount; ++i) {
        if (i < firstHeld && std::abs(told[size_t(i)].frames - next.at(told[size_t(i)].time)) > tol) continue;
        keep(told[size_t(i)]);
    }
    lastOn = told[size_t(toldCount - 1)];
    anchoredDry = false;
    fit();
    if (starting && pointCount < fewestPoints) return;
    // The device's queue was never below empty: at each held pull the line ran ahead of where it
    // played by at least as much as the pull lies below it.
    double least = 0.0;
    for (int i = 0; i < toldCount; ++i) least = std::max(least, line.at(told[size_t(i)].time) - told[size_t(i)].frames);
    if (starting || (young && mended)) {
        // While the device starts, the held bursts mend the pace it was taken to play at, and the
        // start still tells the lead, unless the device stood on the way.
        leadFromStart();
        if (lead < least - tol) {
            lead = least;
            young = false;
        }
    } else {
        // A line that moved moved the queue, and the device played on from where it was last on
        // the line before, unless the queue would have run dry for that: it stood on the way and
        // filled its queue again as it was, or larger where the pulls tell so. (A sound server
        // waits to fill its buffer before it plays again, which its pulls do not show.) Another
        // pace keeps the queue.
        double onward = change == Change::moved ? lead + line.at(last.time) - before.at(last.time) : lead;
        young = false;
        lead = onward >= least ? onward : std::max(least, lead);
    }
    anchored = false;
}

double PullModel::played(int64_t now)
{
    if (total == 0) return 0.0;
    double at = std::clamp(estimate(now), floor, double(total));
    floor = at;
    return at;
}
