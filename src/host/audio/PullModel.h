#pragma once

#include <array>
#include <cstdint>

// Where a sound device plays, told from its pulls alone, for a device whose server does not say.
// A device plays at its own pace; what it pulled beyond what it played waits in its queue, and it
// pulls again as the queue runs down to a level of its own, one buffer or a burst of several back
// to back. So the starts of its bursts lie on a line whose slope is its pace, ahead of where it
// plays by that level, the lead; a pull that comes late lies below the line. The line is fitted
// to the recent bursts that lie on it. Bursts off it are held until those after them tell what
// happened: one late pull (the next are on the line again), the device going at another pace
// (the line turns where the device was last on it), its queue growing or shrinking (the line
// moves, the device plays on), or the device standing (it ran dry, and plays on from the pull
// that came). Only where the device started is the lead told: there it had played nothing. A
// device that waits after its first pulls starts playing them when its pulls go on. Times are
// nanoseconds of one steady clock; frames are the device's, counted over every pull, silent or
// not.
class PullModel {
public:
    // A pull of `frames` frames that began at `start` and ended at `end`.
    void pulled(int64_t start, int64_t end, long long frames);
    // The frames the device has played by `now`: never more than it pulled, never fewer than a
    // reading before.
    double played(int64_t now);
    long long pulledFrames() const { return total; }
    // The device's pace in frames per nanosecond.
    double pace() const { return rate; }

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

    void burstBegan(const Point& point);
    // Where the device plays at `time` by the model, before the bounds of what it pulled.
    double estimate(int64_t time) const;
    // How far a burst may lie from the line and still be on it.
    double tolerance() const;
    void addScatter(const Point& point);
    // The line fitted through `count` points, oldest first, at `slope` where there is one.
    static Line fitted(const Point* points, int count, double slope);
    // The line through the points on it.
    void fit();
    // A burst on the line is kept, the oldest let go where there is no room.
    void keep(const Point& point);
    void accept(const Point& point);
    // The bursts held off the line are told by a line they lie on, where one is found.
    void resolve();
    // How the held bursts left the line: it moved (the queue changed or the device stood), it
    // turned where the device was last on it (another pace), or they lie on a line of their own.
    enum class Change { moved, turned, anew };
    // The device goes on along `next` from the held bursts on, the first `firstHeld` of them only
    // where they lie on it.
    void follow(const Line& next, Change change, int firstHeld);
    // The lead as told from where the device started.
    void leadFromStart();

    long long total = 0;
    int64_t lastEnd = 0;
    // The burst in hand: when it began and the frames it has.
    int64_t burstStart = 0;
    double burstFrames = 0.0;

    // The recent bursts on the line, oldest first, and the line through them.
    std::array<Point, 64> points{};
    int firstPoint = 0;
    int pointCount = 0;
    Line line;
    double rate = 0.0;
    // How far the line runs ahead of where the device plays.
    double lead = 0.0;
    // Bursts off the line, oldest first, and the last burst on it before them.
    std::array<Point, 8> held{};
    int heldCount = 0;
    Point lastOn{0, 0.0};
    // How far the recent bursts lay from the line through their neighbours, for the tolerance,
    // and the last two bursts after the start.
    std::array<double, 31> scatters{};
    int scatterCount = 0;
    int nextScatter = 0;
    std::array<Point, 2> recent{};
    int recentCount = 0;
    // Until the line tells the lead the device plays from its start at its pace; after it ran dry,
    // until the line takes it in again, from the pull that came.
    bool starting = true;
    Point start{0, 0.0};
    // The first burst after the start, and its frames.
    Point afterStart{0, 0.0};
    double afterStartFrames = 0.0;
    Point lastBurst{0, 0.0};
    bool young = true;
    bool anchored = false;
    bool anchoredDry = false;
    Point anchor{0, 0.0};
    double anchorPace = 0.0;
    double floor = 0.0;
};
