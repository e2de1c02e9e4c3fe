#pragma once

#include <cstdint>

// Where a sound device plays, told from its pulls alone, for a device whose server does not say.
// A device plays at its own pace from its first pull; what it pulled beyond what it played waits
// in its queue, and it pulls again as the queue runs down, one buffer or a burst of several back
// to back. So the starts of its bursts run on a line whose slope is its pace (followed by a
// delay-locked loop, as sound servers follow a device's clock), ahead of where it plays by the
// queue it keeps. How far ahead is told from where it started: there it had played nothing of
// its first pull. A device that ran dry stood where its pulls ended and plays the next pull from
// when it comes. Times are nanoseconds of one steady clock; frames are the device's, counted over
// every pull, silent or not.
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
    void startBurst(int64_t start);
    // The line of the bursts starts afresh at `start` from `at`, at the pace it had.
    void restartLine(int64_t start, double at);
    // Where the line of the bursts stands at `time`.
    double front(int64_t time) const { return frontFrames + rate * double(time - frontTime); }
    // Where the device plays at `time` by the model alone, before the cap of what it pulled.
    double unbounded(int64_t time) const;

    long long total = 0;
    int64_t lastEnd = 0;
    // The burst in hand: when it began, the frames pulled before it and the frames it has.
    int64_t burstStart = 0;
    long long burstFrom = 0;
    long long burstFrames = 0;
    // The loop: the line of the bursts at its last burst, its slope (frames per nanosecond), and
    // the bursts it has taken in since it started, which it weighs more the fewer they are.
    int64_t frontTime = 0;
    double frontFrames = 0.0;
    double rate = 0.0;
    int bursts = 0;
    // The mean distance of the bursts from the line, and the time a frame of them takes as
    // they come.
    double scatter = 0.0;
    double spacing = 0.0;
    bool stalledBefore = false;
    // Where the device started: while it is young it plays from there at its pace, until its
    // queue, the lead of the line over where it plays, is known.
    int64_t anchorTime = 0;
    long long anchorFrames = 0;
    bool young = true;
    int youngCount = 0;
    // The young bursts' frames and times since the start, summed.
    double youngFrames = 0.0;
    double youngTimes = 0.0;
    double lead = 0.0;
    // The device keeps a queue: its line runs ahead of where it plays by more than a share of
    // a burst.
    bool queued = false;
    double floor = 0.0;
};
