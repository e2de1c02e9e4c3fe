#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Where a sound device plays, told from its pulls alone, for a device whose server does not say.
// A device plays at its own pace; what it pulled beyond what it played waits in its queue, and it
// pulls again as the queue runs down to a level of its own, one buffer or a burst of several back
// to back. So the starts of its bursts lie on a line whose slope is its pace, ahead of where it
// plays by that level, the lead. Its thread can wake late for a pull, never early: a late burst
// lies below the line, and the bursts on time are the upper edge of them all. When a burst starts
// the device has played no more than it was given: a burst that finds the model past that tells
// that the device ran dry and stood, and it plays on from that pull. Bursts above the line are the
// queue that grew or the pace that rose; bursts below tell nothing until they stay below, and then
// that the queue shrank, the pace fell, or, after the device stood, that it waited. A line that
// went down comes back up as it went: a stretch of late pulls that comes back to its period leaves
// the device where it was. The lead is told where the device started, from the line there or from
// its first burst, which holds its queue. Times are nanoseconds of one steady clock; frames are
// the device's, counted over every pull, silent or not.
class PullModel {
public:
    // A pull of `frames` frames that began at `start` and ended at `end`.
    void pulled(int64_t start, int64_t end, long long frames);
    // The frames the device has played by `now`: never more than it pulled, never fewer than a
    // reading before.
    double played(int64_t now);
    long long pulledFrames() const { return total; }
    // The device's pace in frames per nanosecond.
    double pace() const { return line.slope; }

private:
    // A burst's start: when it began and the frames pulled before it.
    struct Point {
        int64_t time;
        double frames;
    };
    // A line of the bursts: the frames at a time and the slope.
    struct Line {
        int64_t time = 0;
        double frames = 0.0;
        double slope = 0.0;
        double at(int64_t t) const { return frames + slope * double(t - time); }
    };
    // Bursts off the line, oldest first; the oldest let go where there is no room.
    struct Held {
        std::array<Point, 12> points{};
        int count = 0;
        void add(const Point& point);
        void clear() { count = 0; }
        const Point& operator[](int i) const { return points[std::size_t(i)]; }
    };

    // The pace of the pulls over the last second, whatever their bursts; 0 before they tell it.
    double pullPace() const;
    void burstBegan(const Point& point, double length);
    // Where the device plays at `time` by the model, before the bounds of what it pulled.
    double estimate(int64_t time) const;
    // How far a burst may lie from the line and still be on it.
    double tolerance() const;
    void addScatter(const Point& point);
    // The frames of a usual burst: the median of the recent ones.
    double usualBurst() const;
    Point& pointAt(int i);
    const Point& pointAt(int i) const { return points[size_t((firstPoint + i + int(points.size())) % int(points.size()))]; }
    // Whether the line is laid: until then the device plays from where it started, or where it ran
    // dry then, at the pace of the bursts so far.
    bool laid();
    // A burst is kept for the line, those older than the window let go.
    void keep(const Point& point);
    // A burst on the line is kept and tells the line.
    void accept(const Point& point);
    // The line is told again by the bursts kept; where it rises, it comes back from where it went
    // down.
    void refit();
    // The line along the upper edge of the bursts kept, at their pace where they span long enough.
    void fit();
    // The pace while the device starts, fitted to all its bursts since; `slope` the hull's.
    double startingPace(double slope) const;
    // The bursts held above or below the line are told by a line they lie on, where one is found.
    void resolve(const Held& held, bool isAbove);
    // A line through where the device was last on `before`, at the pace of the held bursts, all of
    // which lie close to it.
    bool turnedFrom(const Held& held, const Line& before, const Point& last, Line& turned) const;
    // How the device's line changed: it moved with its queue, turned with its pace, or both.
    enum class Change { moved, turned, both };
    // The device goes on along `next` from the held bursts on.
    void follow(const Line& next, const Held& held, Change kind);
    // How much of a rise of the line by `up` frames the lead takes.
    double leadTakes(double up);
    // How far a line lies above where it went down to for the last drop, up to how far it went.
    double cameBack(const Line& through, int64_t time) const;
    // How far the line runs ahead of where the device plays at `time`.
    double leadAt(int64_t time) const;
    // The device ran dry before the burst at `point`, the model `past` frames past what it was
    // given, and plays on from it.
    void ranDry(const Point& point, double past);
    // The burst that began where the device ran dry held `frames`.
    void refilled(double frames);
    // The bursts since the device seemed to run dry tell that it went slower from where it was
    // last on the line before: the line turns there, and it did not stand.
    bool wentSlower();
    // The burst at `point`, `off` from the line, tells that the device did not go slower.
    bool playedOnAtPace(const Point& point, double off, double tol);
    // While the device starts, its oldest bursts that lie above the line of those after them came
    // before it stood: the line is told by those after.
    void dropBeforeStand();
    // The lead as told from where the device started.
    void leadFromStart();

    long long total = 0;
    // The last pull, and the recent pulls' starts with the frames before them.
    int64_t lastStart = 0;
    int64_t lastEnd = 0;
    double lastFrames = 0.0;
    std::array<Point, 64> pulls{};
    int pullCount = 0;
    int nextPull = 0;
    // The burst in hand: where it began, its frames, its pulls and its last pull's start.
    Point burst{0, 0.0};
    double burstFrames = 0.0;
    int burstPulls = 0;
    int64_t burstLast = 0;
    // The frames of the recent bursts after the first.
    std::array<double, 9> burstSizes{};
    int burstSizeCount = 0;
    int nextBurstSize = 0;

    // The recent bursts for the line, oldest first, and the line along their upper edge; it keeps
    // the pace it was told until the bursts since it moved or turned span long enough.
    std::array<Point, 256> points{};
    int firstPoint = 0;
    int pointCount = 0;
    Line line;
    bool keepSlope = false;
    // How far the line runs ahead of where the device plays.
    double lead = 0.0;
    // Of the lead, the queue a device that waited before it started held beyond where it started.
    double waitedQueue = 0.0;
    // The last burst on the line, and the bursts held above and below it.
    Point lastOn{0, 0.0};
    Held above;
    Held below;
    // When the first of the bursts held below came, how many have come since, and the share of
    // the bursts that came on the line, as it was then and as it is.
    int64_t belowSince = 0;
    int belowRun = 0;
    double shareBefore = 1.0;
    double onLineShare = 1.0;
    // Until `openUntil`: how far the line went down lately for stands, and for drops, where it went
    // down to and how far. Where it comes back up from a drop, so does the lead, and the device
    // plays on as before it.
    double standOpen = 0.0;
    Line dropped;
    double depth = 0.0;
    int64_t openUntil = 0;
    // The device ran dry and stood: until bursts on the line it plays on from tell so, bursts below
    // it are a device that waited to fill its queue, not a queue that shrank, and those since the
    // line before may tell that it went slower instead. Before it ran dry: the line, the last burst
    // on it, and how far the line has moved down since; the bursts below since then, and how many
    // have come on the line since.
    bool afterDry = false;
    // The burst in hand began where the device ran dry; how far its queue may have grown then.
    bool refilling = false;
    double refillRoom = 0.0;
    Line beforeDry;
    Point lastOnBeforeDry{0, 0.0};
    double dryShift = 0.0;
    Held dry;
    int dryConfirmed = 0;
    // The last two bursts found dry and how many were, since the line was last told, and whether
    // a burst between the two came on the line.
    Point lastDry{0, 0.0};
    Point previousDry{0, 0.0};
    int dryCount = 0;
    bool playedOnBetween = false;
    // The line turned slower for bursts found dry, and fewer than three came on it since: how many
    // did, and the pace before.
    bool slowerUntold = false;
    int slowerOn = 0;
    double slopeBefore = 0.0;
    // How far the recent bursts lay from the line through their neighbours, for the tolerance,
    // and the last two bursts.
    std::array<double, 31> scatters{};
    int scatterCount = 0;
    int nextScatter = 0;
    std::array<Point, 2> recent{};
    int recentCount = 0;
    // Where the device started, the frames of its first burst, whether they came back to back and
    // whether it stood before the burst after, the bursts so far, and whether the lead is still
    // told from the start.
    Point start{0, 0.0};
    // Where the device plays from before its line is laid: its start, or a pull that found it dry.
    Point anchor{0, 0.0};
    double firstBurst = 0.0;
    bool firstBurstWhole = false;
    bool stoodAtStart = false;
    int bursts = 0;
    int sinceAnchor = 0;
    bool isLaid = false;
    bool young = true;
    double floor = 0.0;
};
