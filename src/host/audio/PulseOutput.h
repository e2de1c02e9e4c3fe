#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "core/String.h"
#include "host/audio/Mp3Stream.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

// A playback stream on a PulseAudio server (PipeWire serves the same clients): 44100 Hz, signed
// 16-bit stereo, a few buffers of target length. The server's thread asks for what it wants and
// the attached stream is pulled for it, in order from the stream's first frame on, never
// rewritten, so the frames written are the frames pulled. Only the server knows when what it was
// given is heard, its buffer and the sink's latency (a Bluetooth headset's) included, so the
// output is the stream's HeardClock too.
//
// Every wait on the server has a deadline: a server that is stopped or gone never holds the
// program up. A server that goes away while it plays marks the output lost; the server's thread
// only sets the mark, the program's thread reports it.
class PulseOutput final : public HeardClock {
public:
    // One reading of the server's timing: the frames of the attached stream's pulls written to
    // it, counted as heardFrames counts them, the latency the server reports between the last of
    // them and the one heard now, in frames, and whether the server plays the stream (it does
    // not while it fills its buffer at the start, or when the stream ran dry).
    struct Timing {
        long long written = 0;
        double latency = 0.0;
        bool playing = false;
    };

    // A server may play only when SDL is not told to use a driver of its own: SDL_AUDIODRIVER
    // unset or naming "pulseaudio" or "pipewire" first. The tests' and tools' dummy and disk
    // drivers, and ALSA, keep SDL's output.
    static bool allowed();
    // Connects to the server (never starting one) and asks its name, as it names itself; empty
    // when no server answers within a short deadline. stalled, when given, tells whether a
    // server took the connection but did not answer (stopped or hung), as opposed to none there;
    // sinkless whether one that answered has no sink to play on (it refuses every stream).
    static String probeServerName(bool* stalled = nullptr, bool* sinkless = nullptr);
    // The name a server gives itself as a list entry has room for it: a server that stands in for
    // another ("PulseAudio (on PipeWire 0.3.65)") is named after what it is, and versions go.
    static String shortServerName(const char* name);

    PulseOutput();
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // Connects and starts the stream (silence until a stream is attached). False when the server
    // cannot be reached or refuses the stream within the deadlines.
    bool open();
    // Disconnects without waiting for the server.
    void close();
    bool isOpen() const { return loop != nullptr; }
    // The server or the stream went away after the open.
    bool lost() const { return broken.load(); }
    // The server itself went away after the open (killed, or ended), as opposed to a server that
    // stays up and ended the stream (its sink unloaded, the stream killed).
    bool serverGone() const { return gone.load(); }
    // The times the server ran out of what was written (it then plays silence and drops what
    // comes late), since the open.
    int underflows() const { return dryRuns.load(); }

    // The stream pulled for the server; null gives silence. Returns once a running pull has
    // finished, so the previous stream is no longer touched afterwards.
    void attach(Mp3Stream* stream);

    bool heardFrames(double& frames) override;
    bool timing(Timing& reading);

private:
    static void contextChanged(pa_context* context, void* self);
    static void streamChanged(pa_stream* stream, void* self);
    static void writeRequested(pa_stream* stream, size_t bytes, void* self);
    static void ranDry(pa_stream* stream, void* self);
    void refreshTiming();
    // The device frames of the attached stream's pulls for a frame of the server's stream.
    double streamFrames(double serverFrames) const;
    bool playable() const;
    // Where the server's stream is heard now, in its own frames, with the loop locked.
    bool serverHeard(double& heard);
    // heardFrames with the loop locked.
    bool heardServerFrames(double& frames);

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::atomic<bool> broken{false};
    std::atomic<bool> gone{false};
    std::atomic<int> dryRuns{0};
    // Guarded by the mainloop's lock, which the server's thread holds in its callbacks.
    Mp3Stream* attached = nullptr;
    long long written = 0;
    // Where the attached stream came in: its own count of device frames pulled, and the frames
    // written to the server before it.
    long long attachPulled = 0;
    long long attachWritten = 0;
    int64_t lastTimingRequest = 0;
    bool threadRaised = false;
    std::array<int16_t, Mp3Stream::bufferFrames * Mp3Stream::channels> buffer{};
};
