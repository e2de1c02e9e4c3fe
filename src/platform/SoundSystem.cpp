/*
 * Plays one MP3 from memory through the audio output and reports its position, which Timer uses to
 * anchor the demo clock. The working order is init(), initSetSoundDriver(), setMP3Source(), then
 * play(). The flags soundOff, streamOpen, playing and the channel number record how far that
 * sequence has come, and the other operations test them before acting. close() returns everything
 * to the silent state, whether for a new init(), a failed driver or a lost output. Loss is noticed
 * by polling, when isPlaying(), getTime() or hasEnded() is called.
 */
#include "platform/SoundSystem.h"

#include <cmath>
#include <cstdio>

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "io/dataPath.h"
#include "platform/Timer.h"

SoundSystem soundSystem;

namespace {

// The output layer stands for the sound library the program checks: it reports this fixed
// version, the oldest the program accepts.
constexpr float requiredVersion = 3.61f;
constexpr float libraryVersion = 3.61f;
// Index into the table in getErrorText(), so the order of the texts there matters.
constexpr int errorInitialisingOutput = 3;

} // namespace

SoundSystem::SoundSystem() = default;

SoundSystem::~SoundSystem() { close(); }

void SoundSystem::init()
{
    if (libraryVersion < requiredVersion) {
        char message[160];
        std::snprintf(message, sizeof message,
                      "SoundSystem::init - Using the wrong FMOD DLL version!  You should be using FMOD %.02f\n",
                      double(requiredVersion));
        fatalError(message);
        return;
    }
    close();
    soundOff = true;
    playing = false;
}

// The extra entry is "NoSound": two outputs give a count of 3, and indices 1 and 2 select outputs
// 0 and 1.
int SoundSystem::getDriverCount() { return output.outputCount() + 1; }

String SoundSystem::getDriverName(int index)
{
    if (index == 0) return String("NoSound");
    return output.outputName(index - 1);
}

void SoundSystem::initSetSoundDriver(int index)
{
    if (index == 0) {
        close();
        soundOff = true;
        return;
    }
    soundOff = false;
    if (!output.open(index - 1)) {
        fatalError(String("SoundSystem::initSetSoundDriver - ") + getErrorText(errorInitialisingOutput));
        close();
        soundOff = true;
        return;
    }
    // The output is given the stream member itself, so a later setMP3Source() can change the music
    // without attaching again.
    output.attach(&stream);
    playing = false;
}

void SoundSystem::setMP3Source(const String& name, bool loop)
{
    if (soundOff) return;
    String path;
    // A missing file returns before the old stream is touched, so music already loaded carries on.
    if (!makeDataPath(path, name, "mp3", "music")) {
        fatalError(String("SoundSystem::setMP3Source - file not found:") + name);
        return;
    }
    wFile file(path, false);
    int size = file.isOpen() ? file.size(true) : 0;

    // The old stream goes before its buffer is cleared, and channel -1 makes setPaused() and
    // setVolume() do nothing until play().
    stream.close();
    streamOpen = false;
    channel = -1;
    paused = true;
    playing = false;
    mp3Data.clear();

    if (size > 0) {
        mp3Data.allocate(size);
        file.read(mp3Data.data(), size);
    }
    if (file.isOpen()) file.close();
    // The decoder reads from mp3Data for as long as the stream is open.
    streamOpen = size > 0 && stream.open(mp3Data.data(), size, loop);
    if (!streamOpen) {
        mp3Data.clear();
        debugLog(String("SoundSystem::setMP3Source - couldn't open stream:") + name);
    }
}

void SoundSystem::play()
{
    if (soundOff || !streamOpen) return;
    stream.play();
    channel = 0;
    paused = false;
    playing = true;
}

void SoundSystem::setPaused(bool p)
{
    if (soundOff || channel < 0) return;
    stream.setPaused(p);
    paused = p;
}

void SoundSystem::setVolume(float volume)
{
    // A volume set before play() is dropped, not remembered for later.
    if (channel < 0) return;
    float scaled = volume * 255.0f;
    // NaN is tested first because it fails both comparisons and would reach the int conversion,
    // which is undefined for it. Fractions are cut off: 0.5 gives 127.5, hence 127.
    int level = std::isnan(scaled) ? 0 : scaled <= 0.0f ? 0 : scaled >= 255.0f ? 255 : int(scaled);
    stream.setVolume(level);
}

// outputLost() comes first because it may call close(), which changes the flags tested after it.
bool SoundSystem::isPlaying() { return !outputLost() && !soundOff && streamOpen && playing; }

bool SoundSystem::outputLost()
{
    if (soundOff || !output.isLost()) return false;
    if (output.isServerGone())
        debugLog("SoundSystem::outputLost - the sound server went away, sound is off for the rest of the run");
    else if (output.isDeviceGone())
        debugLog("SoundSystem::outputLost - the sound device went away, sound is off for the rest of the run");
    else
        debugLog("SoundSystem::outputLost - the sound server ended the stream, sound is off for the rest of the run");
    // close() sets soundOff, so the next call returns at the first test and the loss is logged
    // once.
    close();
    return true;
}

unsigned SoundSystem::getTime()
{
    if (outputLost() || soundOff || !streamOpen || !playing) return 0;
    return stream.timeMs();
}

void SoundSystem::seek(int ms)
{
    if (soundOff || !streamOpen || !playing) return;
    // The sum is made in long long so that it can go negative: 1000 ms moved by -3000 gives -2000,
    // which seekTo() raises to 0.
    seekTo((long long)stream.timeMs() + ms);
}

void SoundSystem::seekTo(long long ms)
{
    if (soundOff || !streamOpen || !playing) return;
    stream.setTimeMs(ms < 0 ? 0 : ms);
    // Timer reads the stream's position back while resyncing, so the move has to come first.
    Timer::resync(Timer::getElapsed());
}

bool SoundSystem::hasEnded()
{
    if (outputLost() || soundOff || !streamOpen || !playing) return false;
    return stream.hasEnded();
}

void SoundSystem::close()
{
    // The output lets go of the stream before the stream closes, and the stream closes before the
    // MP3 bytes it decodes from are cleared.
    output.attach(nullptr);
    output.end();
    stream.close();
    mp3Data.clear();
    streamOpen = false;
    channel = -1;
    paused = true;
    playing = false;
    soundOff = true;
}

const char* SoundSystem::getErrorText(int code)
{
    static const char* const texts[] = {
        "No errors",
        "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
        "This command failed because FSOUND_Init was not called or called properly",
        "Error initializing output device.",
        "The output device is already in use and cannot be reused.",
        "Playing the sound failed.",
        "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
        "Error setting cooperative level for hardware.",
        "Error creating hardware sound buffer.",
        "File not found",
        "Unknown file format",
        "Error loading file",
        "Not enough memory ",
        "The version number of this file format is not supported",
        "An invalid parameter was passed to this function",
        "Tried to use an EAX command on a non EAX enabled channel or output.",
        "Failed to allocate a new channel",
        "Recording not supported on this device",
        "Required Mediaplayer codec is not installed",
    };
    if (code < 0 || code >= int(sizeof texts / sizeof texts[0])) return "Unknown error";
    return texts[code];
}
