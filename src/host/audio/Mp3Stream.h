#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "host/audio/PullModel.h"

struct mpg123_handle_struct;

// A sound server's word on where its device plays: the frames heard by now, counted over all
// the stream's pulls since the output opened. False while it cannot tell.
class HeardClock {
public:
    virtual ~HeardClock() = default;
    virtual bool heardFrames(double& frames) = 0;
};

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

    // Position in milliseconds: where the sound is heard now. Where a sound server plays it, that
    // is what the server says; elsewhere where the device plays by a model of it from its pulls
    // (it plays at its pace from its first pull, what it pulled beyond waits in its queue). The
    // device's frames are mapped back to the stream's through what each pull gave. It is never
    // ahead of what was pulled, never decreases while playing, and is frozen while paused; after a
    // play or a seek it stands where the stream was put until the device plays what it pulled
    // from there.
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
    // The server that says where the sound is heard; null: the model of the device.
    void setHeardClock(HeardClock* clock) { heardClock.store(clock); }
    // The device frames pulled so far, silent or not, over every output: the count a HeardClock's
    // answer is on.
    long long pulledDeviceFrames();

private:
    // A stretch of the device's frames and what it holds of the stream: from `stream` on, or
    // standing at `stream` (silence).
    struct Piece {
        long long device;
        long long frames;
        long long stream;
        bool moves;
    };

    void closeLocked();
    // The server's word on what is heard, asked before the lock (the server's own lock is taken
    // while it calls pull); below 0 when there is none.
    double serverHeard();
    uint32_t timeMsLocked(double server);
    // The device's frame heard now, and the stream's frame it holds.
    long long heardDeviceLocked(double server);
    long long heardFramesLocked(double server);
    void addPiece(long long frames, long long stream, bool moves);
    int64_t now() const;
    // Decodes up to frames frames into out; 0 at the end of the data.
    int decodeLocked(int16_t* out, int frames);
    void seekFramesLocked(long long frame);
    // The stream is put at `position`: what the device pulled before plays on, and the time stands
    // there until the device plays what follows.
    void putLocked();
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
    // The device, whatever stream it plays: the frames it pulled, silent or not, the wall-clock
    // end of its last pull (0 before the first), the model of where it plays, and the last frame
    // of it heard, which never goes back.
    long long pulledFrames = 0;
    int64_t lastPull = 0;
    PullModel model;
    long long heardDevice = 0;
    // What the device's latest frames hold, oldest first, in a ring.
    std::array<Piece, 512> pieces{};
    int firstPiece = 0;
    int pieceCount = 0;
    // Where the stream was last put and the device frame from which it plays from there; -1 when
    // the device plays it.
    long long putDevice = -1;
    long long putFrame = 0;
    // The smallest time the next timeMs may report, so that it never goes back; a looping
    // stream that started again lets it go back once the device plays the new start, the device
    // frame loopDevice.
    uint32_t floorMs = 0;
    bool loopPending = false;
    long long loopDevice = 0;
    int64_t (*timeSource)() = nullptr;
    std::atomic<HeardClock*> heardClock{nullptr};
};
