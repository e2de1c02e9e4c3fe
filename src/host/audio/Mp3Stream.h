#pragma once

#include <cstdint>
#include <mutex>

struct mpg123_handle_struct;

// One MP3 soundtrack decoded from memory: 44100 Hz, stereo, signed 16-bit, whatever the
// file's own rate and channels. The audio device's callback thread calls pull() while the
// main thread plays, pauses, seeks and asks for the time, so one mutex guards the decoder and
// every field below it; pull() holds it for one buffer, the other calls only briefly.
class Mp3Stream {
public:
    // The seekable view of the caller's bytes through which the decoder reads.
    struct Reader {
        const uint8_t* data = nullptr;
        long long size = 0;
        long long position = 0;
    };

    static constexpr int sampleRate = 44100;
    static constexpr int channels = 2;
    // Frames the device asks for per callback.
    static constexpr int bufferFrames = 1024;

    Mp3Stream();
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // The caller keeps the bytes until close(). False when there are no bytes or they do not
    // decode; the stream is then closed.
    bool open(const void* bytes, long long size, bool loop);
    void close();
    bool isOpen();

    // Starts from the beginning, unpaused.
    void play();
    void setPaused(bool paused);
    // 0..255, clamped; the gain is volume / 255.
    void setVolume(int volume);
    int getVolume();
    bool isPaused();
    bool isPlaying();

    // Position in milliseconds: where the device plays now, as near as the stream can know it.
    // A device plays what it pulled from the start of its pull until its next one, and it may
    // pull several buffers back to back (a burst, as a sound server with a large period does):
    // the position is the one before the last burst plus the wall-clock time since it began, at
    // the device's pace, spread over the time until the next burst is due (measured from burst
    // to burst). It is never ahead of what was pulled, never decreases while playing, and is
    // frozen while paused; after a play, a seek or a resume it stands where the stream was put
    // until the next pull.
    uint32_t timeMs();
    // Clamped to 0..length; the length in milliseconds, or more, is the end itself.
    void setTimeMs(long long ms);
    uint32_t lengthMs();
    long long lengthFrames();
    // A stream that does not loop has been played to its end (it then gives silence).
    bool hasEnded();

    // Fills frames interleaved stereo frames: silence while paused, not playing or closed.
    // At the end a looping stream starts again from 0, another fills silence and stays at
    // its length. The end is the length the open counted, even where a damaged file would
    // decode more.
    void pull(int16_t* out, int frames);

    // The wall clock of the time advance, in nanoseconds; null restores the steady clock.
    void setTimeSource(int64_t (*nowNanoseconds)());

private:
    void closeLocked();
    uint32_t timeMsLocked();
    // Where the device plays now, in frames of the stream; below 0 while it still plays the end
    // of the stream before a loop started again.
    long long heardFramesLocked();
    int64_t now() const;
    // Decodes up to frames frames into out; 0 at the end of the data.
    int decodeLocked(int16_t* out, int frames);
    void seekFramesLocked(long long frame);
    uint32_t framesToMs(long long frames) const { return uint32_t(frames * 1000 / sampleRate); }

    std::mutex mutex;
    mpg123_handle_struct* decoder = nullptr;
    Reader reader;
    bool looping = false;
    bool playing = false;
    bool paused = false;
    int volume = 255;
    long long length = 0;
    // Frames consumed so far: the position of the decoder in output frames.
    long long position = 0;
    // The device's pulls, timed whether or not the stream plays: the wall-clock end of the last
    // pull (0 before the first), the start of the burst it belonged to and the frames the burst
    // has pulled, and the device's pace in frames per nanosecond, measured from burst to burst.
    int64_t lastPull = 0;
    int64_t burstStart = 0;
    long long burstFrames = 0;
    double pace = 0.0;
    // Where the device plays: the frames of the stream before what it pulled in its current
    // burst, and when that began to play; heardStart 0 while nothing was pulled since the last
    // play, seek or resume, and the device plays at heardBase.
    long long heardBase = 0;
    int64_t heardStart = 0;
    // The smallest time the next timeMs may report, so that it never goes back; a looping
    // stream that started again lets it go back once the device plays the new start.
    uint32_t floorMs = 0;
    bool loopPending = false;
    int64_t (*timeSource)() = nullptr;
};
