#include "host/audio/AudioOutput.h"

#include <cstring>

#include <SDL.h>

#include "host/audio/Mp3Stream.h"

AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput()
{
    close();
    if (audioInitialised && SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::initAudio()
{
    if (!audioInitialised) audioInitialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return audioInitialised;
}

bool AudioOutput::listsDrivers() { return !initAudio() || SDL_GetNumAudioDevices(0) <= 0; }

int AudioOutput::outputCount()
{
    if (listsDrivers()) return SDL_GetNumAudioDrivers();
    return SDL_GetNumAudioDevices(0);
}

String AudioOutput::outputName(int index)
{
    if (index < 0 || index >= outputCount()) return String();
    const char* name = listsDrivers() ? SDL_GetAudioDriver(index) : SDL_GetAudioDeviceName(index, 0);
    return String(name ? name : "");
}

bool AudioOutput::open(int index)
{
    close();
    if (index < 0 || index >= outputCount()) return false;

    SDL_AudioSpec wanted;
    std::memset(&wanted, 0, sizeof wanted);
    wanted.freq = Mp3Stream::sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Mp3Stream::channels;
    wanted.samples = Mp3Stream::bufferFrames;
    wanted.callback = callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained;

    const char* deviceName = nullptr;
    if (listsDrivers()) {
        // Without a device list the entries are drivers: start that driver, open its default.
        const char* driver = SDL_GetAudioDriver(index);
        if (!driver || SDL_AudioInit(driver) != 0) return false;
    } else {
        deviceName = SDL_GetAudioDeviceName(index, 0);
        if (!deviceName) return false;
    }
    // No change is allowed: SDL converts to whatever the hardware takes.
    device = SDL_OpenAudioDevice(deviceName, 0, &wanted, &obtained, 0);
    if (device == 0) return false;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void AudioOutput::close()
{
    if (device != 0) SDL_CloseAudioDevice(device);
    device = 0;
    attached = nullptr;
}

void AudioOutput::attach(Mp3Stream* stream)
{
    if (device == 0) {
        attached = stream;
        return;
    }
    // SDL holds this lock while the callback runs.
    SDL_LockAudioDevice(device);
    attached = stream;
    SDL_UnlockAudioDevice(device);
}

void AudioOutput::callback(void* userData, unsigned char* bytes, int length)
{
    auto* self = static_cast<AudioOutput*>(userData);
    int frames = length / (Mp3Stream::channels * int(sizeof(int16_t)));
    if (self->attached) {
        self->attached->pull(reinterpret_cast<int16_t*>(bytes), frames);
        int rest = length - frames * Mp3Stream::channels * int(sizeof(int16_t));
        if (rest > 0) std::memset(bytes + length - rest, 0, size_t(rest));
    } else {
        std::memset(bytes, 0, size_t(length));
    }
}
