#pragma once

class ClockSource;

// The demo clock: the one show time in seconds on which animation, script commands and
// recorded MIDI are timed. It counts with the high-resolution counter (whole milliseconds when
// there is none) and, while the soundtrack plays, re-anchors itself to the stream position once
// a second, so the picture follows the sound. Once a soundtrack that does not loop has ended it
// counts on from the counter, as with sound off. It pauses together with the music and can be
// pinned to a fixed time for render-out. One global state, main thread only.
namespace Timer {

// Starts the clock: the first reading afterwards anchors the demo time.
void reset();
// The demo time; advances: sets the frame time and the last count.
double getTime();
// The demo time without advancing.
double peekTime();
// Advances and returns the seconds since the previous advancing reading.
double getFrameTime();
// Freezes (true) or resumes (false) the clock together with the music; repeating either does
// nothing.
void pause(bool paused);
bool isPaused();
// Re-anchors now to the stream position, given the elapsed time of the current reading.
void resync(double elapsed);
// The elapsed counter time of a reading now (paused: of the pause), without advancing.
double getElapsed();
// Pins the clock for the rest of the run.
void setFixedTime(double seconds);

// The counters the clock reads; null restores the host clock. For tests.
void setClock(ClockSource* clock);

} // namespace Timer
