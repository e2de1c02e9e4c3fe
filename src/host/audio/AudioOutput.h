#pragma once

#include <memory>
#include <string>

#include "core/String.h"

class Mp3Stream;
class PulseOutput;

// The sound output. Where a sound server runs (PulseAudio, or PipeWire serving its clients) its
// output comes first, so that a desktop plays through it by default: only the server knows when
// what it was given is heard, and it says so to the stream. Then SDL's playback devices, or its
// audio drivers when SDL cannot list devices. One output at a time, 44100 Hz, signed 16-bit
// stereo; SDL's has 1024-frame buffers and converts when the hardware differs. The attached
// stream is pulled on the output's own thread.
class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    int outputCount();
    String outputName(int index);

    // Opens output index and starts its callback (silence until a stream plays). A server that
    // refuses the stream gives SDL's default output instead. False when nothing opens.
    bool open(int index);
    void close();
    // Closes the output and ends SDL's audio where this output started it to list SDL's entries:
    // SDL's driver for a sound server stays connected to it as long as SDL's audio runs, and a run
    // without sound holds no client of the server. The next list starts it again.
    void end();
    bool isOpen() const;
    // The output went away during the run (SDL's device, or the sound server that plays), or the
    // server ended the stream: nothing is heard any more.
    bool isLost() const;
    // Lost because the server itself went away, not only the stream.
    bool isServerGone() const;
    // Lost because SDL's device went away: its driver lost it (unplugged, or its writes failed
    // for good, as through ALSA's plugin for a sound server that went away).
    bool isDeviceGone() const;

    // The stream the callback pulls; null gives silence. Returns once a running callback has
    // finished, so the previous stream is no longer touched afterwards.
    void attach(Mp3Stream* stream);

    // The server's output while it plays, else null: for inspection.
    PulseOutput* serverOutput() { return server.get(); }

private:
    static void callback(void* userData, unsigned char* bytes, int length);
    bool initAudio();
    // Ends SDL's audio where this output started it.
    void quitAudio();
    bool listsDrivers();
    // 1 when a sound server answered and may play, asked once.
    int serverOutputs();
    // Starts SDL's audio past its driver for a sound server that does not answer or has no sink.
    void avoidSdlServerDriver();
    // SDL's audio drivers as listed when SDL cannot list devices; null past the end.
    const char* listedDriver(int index);
    int listedDriverCount();
    int sdlCount();
    String sdlName(int index);
    bool openSdl(int index);
    bool openSdlDefault();

    unsigned device = 0;
    bool audioInitialised = false;
    // The drivers SDL may choose from when its audio starts; empty: SDL's own choice.
    std::string sdlDrivers;
    Mp3Stream* attached = nullptr;
    bool serverProbed = false;
    // The server took the connection but did not answer, or has no sink: it is left alone.
    bool serverAvoided = false;
    String serverName;
    std::unique_ptr<PulseOutput> server;
};
