#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"
#include "host/audio/AudioOutput.h"
#include "host/audio/Mp3Stream.h"

// The one MP3 player of the program. The set-up dialog lists its drivers ("NoSound" first),
// the chosen one is started, and the soundtrack is read whole into memory and streamed from
// there. While sound is off every operation but the driver list does nothing, and the demo
// clock runs on its counter alone.
class SoundSystem {
public:
    SoundSystem();
    virtual ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Version check and output selection; sound is off afterwards.
    void init();
    int getDriverCount();
    // "NoSound" for 0, else the name of output index - 1.
    String getDriverName(int index);
    // Starts driver index; 0 keeps sound off. A driver that does not start is a fatal report
    // and leaves sound off.
    void initSetSoundDriver(int index);
    // Reads name.mp3 from the music folder and opens the stream; not playing yet.
    void setMP3Source(const String& name, bool loop);
    // Starts the stream from its beginning.
    void play();
    void setPaused(bool paused);
    // 0..1, clamped.
    void setVolume(float volume);
    bool isSoundOff() const { return soundOff; }
    // Stream position in milliseconds; 0 while sound is off, without a stream or before play.
    unsigned getTime();
    // Moves the position by ms (clamped to the stream) and re-anchors the demo clock.
    void seek(int ms);
    // Puts the position at ms (clamped to the stream) and re-anchors the demo clock.
    void seekTo(long long ms);
    // Sound is on and an open stream was started (it may stand paused or at its end).
    bool isPlaying();
    // The stream was started, does not loop and has played to its end.
    bool hasEnded();
    // Closes the stream and the output; sound is off afterwards.
    void close();

    // The stream that plays, for inspection.
    Mp3Stream& getStream() { return stream; }
    // The sound library's text for an error code.
    static const char* getErrorText(int code);

private:
    // An output that goes away during the run (SDL's device, or the sound server that plays), or a
    // server that ends the stream, costs the sound, not the run: the loss is reported once, naming
    // which, and sound is off from then on, so the demo clock runs on its counter.
    bool outputLost();

    bool soundOff = false;
    Array<uint8_t> mp3Data;
    bool streamOpen = false;
    int channel = -1;
    bool paused = true;
    bool playing = false;
    // The output is declared last so that it stops its callback before the stream goes.
    Mp3Stream stream;
    AudioOutput output;
};

extern SoundSystem soundSystem;
