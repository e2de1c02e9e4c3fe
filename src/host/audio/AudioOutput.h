#pragma once

#include "core/String.h"

class Mp3Stream;

// The sound output: SDL's playback devices, or its audio drivers when SDL cannot list
// devices. One device at a time, 44100 Hz, signed 16-bit stereo, 1024-frame buffers; SDL
// converts when the hardware differs. The attached stream is pulled on SDL's audio thread.
class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    int outputCount();
    String outputName(int index);

    // Opens output index and starts its callback (silence until a stream plays). False when
    // the device or driver does not open.
    bool open(int index);
    void close();
    bool isOpen() const { return device != 0; }

    // The stream the callback pulls; null gives silence. Returns once a running callback has
    // finished, so the previous stream is no longer touched afterwards.
    void attach(Mp3Stream* stream);

private:
    static void callback(void* userData, unsigned char* bytes, int length);
    bool initAudio();
    bool listsDrivers();

    unsigned device = 0;
    bool audioInitialised = false;
    Mp3Stream* attached = nullptr;
};
