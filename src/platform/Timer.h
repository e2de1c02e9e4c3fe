#pragma once

class ClockSource;

// The soundtrack as the demo clock sees it: whether it plays and where it stands.
class StreamClock {
public:
    virtual ~StreamClock() = default;
    // Sound is on and the stream was started (it may stand paused or at its end).
    virtual bool isPlaying() = 0;
    // A stream that does not loop has played to its end.
    virtual bool hasEnded() = 0;
    // The stream position in milliseconds.
    virtual unsigned getTime() = 0;
};

// The demo clock: the one show time in seconds on which animation, script commands and
// recorded MIDI are timed. It counts with the high-resolution counter (whole milliseconds when
// there is none, on across their 32-bit wrap) and, while the soundtrack plays, re-anchors itself
// to the stream position once a second, so the picture follows the sound. The frame steps follow
// the stream too, smoothly: they run at the stream's rate, estimated from its readings as a line
// against the counter that follows a device changing pace and is not taken in by a stall, and a
// difference between their sum and the stream is spread over the steps that follow, so a show
// that adds up its steps stands where the music stands without jerking to get there. Once a
// soundtrack that does not loop has ended, the steps still spread what is open and then count on
// from the counter, as with sound off. It
// pauses together with the music and can be pinned to a fixed time for render-out. One global
// state, main thread only.
namespace Timer {

// Starts the clock: the first reading afterwards anchors the demo time.
void reset();
// The demo time; advances: sets the frame time and the last count.
double getTime();
// The demo time without advancing.
double peekTime();
// Advances and returns the frame step. While the stream plays: the seconds since the previous
// advancing reading at the stream's rate, a little shorter or longer while the sum of the steps
// stands ahead of or behind the stream; only a difference too large to spread is taken at once
// (a lag in one step, a lead by steps of 0). Never negative. Otherwise (sound off, no stream,
// after its end once the gap is spread, pinned) the counter's seconds; while paused 0.
double getFrameTime();
// Freezes (true) or resumes (false) the clock together with the music; repeating either does
// nothing. The part of a frame before the pause is stepped with the first frame after it.
void pause(bool paused);
bool isPaused();
// Re-anchors now to the stream position, given the elapsed time of the current reading. This is
// the jump of a seek: the frame steps go on from the new position and owe nothing for the jump,
// nor for any difference before it.
void resync(double elapsed);
// The elapsed counter time of a reading now (paused: of the pause), without advancing.
double getElapsed();
// Pins the clock for the rest of the run.
void setFixedTime(double seconds);

// The counters the clock reads; null restores the host clock. For tests.
void setClock(ClockSource* clock);
// The stream the clock follows; null restores the sound system's. For tests.
void setStream(StreamClock* stream);

} // namespace Timer
