#include "host/audio/AudioOutput.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/diagnostics.h"
#include "host/audio/Mp3Stream.h"
#include "host/audio/PulseOutput.h"

namespace {

std::string lowered(const char* text)
{
    std::string lower = text ? text : "";
    for (char& c : lower) c = char(std::tolower((unsigned char)c));
    return lower;
}

bool isServerDriver(const char* name) { return lowered(name) == "pulseaudio"; }

// The drivers SDL_AUDIODRIVER names, in its order; empty when it is unset or empty.
std::vector<std::string> namedDrivers()
{
    const char* named = std::getenv("SDL_AUDIODRIVER");
    std::vector<std::string> names;
    if (!named || !*named) return names;
    std::string list = named;
    for (size_t start = 0; start <= list.size();) {
        size_t end = std::min(list.find(',', start), list.size());
        names.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// SDL_AUDIODRIVER names only the dummy and the disk writer (the tests' and tools' drivers), which
// reach no sound server: such a run needs no answer from one.
bool onlyDriversWithoutServer()
{
    std::vector<std::string> names = namedDrivers();
    return !names.empty() && std::all_of(names.begin(), names.end(), [](const std::string& name) {
        std::string lower = lowered(name.c_str());
        return lower == "dummy" || lower == "disk";
    });
}

// A server that took the connection and does not answer holds every client of libpulse until
// libpulse's reply deadline, half a minute. Not only SDL's own driver for it: ALSA's default
// device is routed to the server by ALSA's plugin whenever the server's socket takes a
// connection, so SDL's ALSA output would wait as long. This process's libpulse clients, ALSA's
// plugin among them, are pointed for the rest of the run at an address no server can have
// (a path under a file), where each fails at once as without a server: ALSA's default device is
// then the one it is without a server, and the run goes on as it would without one. Only this
// process's environment changes, never the server or the system's configuration, and the
// program starts no other programs that would inherit it.
void keepClientsFromServer() { setenv("PULSE_SERVER", "unix:/dev/null/no-sound-server", 1); }

} // namespace

AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput()
{
    close();
    quitAudio();
}

bool AudioOutput::initAudio()
{
    if (audioInitialised) return true;
    // The drivers named in the environment are overridden only by a hint of that priority.
    if (!sdlDrivers.empty()) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, sdlDrivers.c_str(), SDL_HINT_OVERRIDE);
    audioInitialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!sdlDrivers.empty()) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return audioInitialised;
}

void AudioOutput::quitAudio()
{
    if (audioInitialised && SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioInitialised = false;
}

bool AudioOutput::listsDrivers() { return !initAudio() || SDL_GetNumAudioDevices(0) <= 0; }

int AudioOutput::serverOutputs()
{
    // The answer stands for the run: asking again would cost a connection each time the list
    // is read, and the list must not change under the set-up dialog.
    if (!serverProbed) {
        serverProbed = true;
        // The server is asked also where SDL alone plays: SDL's own driver for the server, started
        // by SDL's choice or as a listed driver, meets the same server.
        if (!onlyDriversWithoutServer()) {
            bool stalled = false, sinkless = false;
            String name = PulseOutput::probeServerName(&stalled, &sinkless);
            if (PulseOutput::allowed()) serverName = name;
            serverAvoided = stalled || sinkless;
            if (stalled) keepClientsFromServer();
            if (serverAvoided && !audioInitialised) avoidSdlServerDriver();
        }
    }
    return serverName.isEmpty() ? 0 : 1;
}

void AudioOutput::avoidSdlServerDriver()
{
    // SDL's own driver for the server would wait for a stopped one half a minute, and falls over
    // one with no sink at all. It is left out of SDL's choice: out of the drivers named, or, where
    // none are, out of all but those that play only when named (the dummy and the disk writer).
    // Where it was the only one named, SDL starts none.
    std::vector<std::string> choice = namedDrivers();
    if (choice.empty()) {
        for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
            std::string name = SDL_GetAudioDriver(i) ? SDL_GetAudioDriver(i) : "";
            if (name != "dummy" && name != "disk") choice.push_back(name);
        }
    }
    sdlDrivers.clear();
    for (std::string& name : choice) {
        if (name.empty() || isServerDriver(name.c_str())) continue;
        sdlDrivers += (sdlDrivers.empty() ? "" : ",") + name;
    }
    if (sdlDrivers.empty()) sdlDrivers = "none";
    initAudio();
}

const char* AudioOutput::listedDriver(int index)
{
    // SDL's driver for a server left alone is not offered either: started by name it would meet
    // that server all the same.
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const char* name = SDL_GetAudioDriver(i);
        if (!name || (serverAvoided && isServerDriver(name))) continue;
        if (index-- == 0) return name;
    }
    return nullptr;
}

int AudioOutput::listedDriverCount()
{
    int count = 0;
    while (listedDriver(count)) ++count;
    return count;
}

int AudioOutput::sdlCount()
{
    if (listsDrivers()) return listedDriverCount();
    return SDL_GetNumAudioDevices(0);
}

String AudioOutput::sdlName(int index)
{
    if (index < 0 || index >= sdlCount()) return String();
    const char* name = listsDrivers() ? listedDriver(index) : SDL_GetAudioDeviceName(index, 0);
    return String(name ? name : "");
}

int AudioOutput::outputCount()
{
    // The server is asked first: what it answers decides how SDL is started.
    int servers = serverOutputs();
    return servers + sdlCount();
}

String AudioOutput::outputName(int index)
{
    int servers = serverOutputs();
    if (index >= 0 && index < servers) return String("Sound server: ") + serverName;
    return sdlName(index - servers);
}

bool AudioOutput::open(int index)
{
    close();
    int servers = serverOutputs();
    if (index < 0 || index >= servers + sdlCount()) return false;
    if (index >= servers) return openSdl(index - servers);

    // SDL's audio was started to list SDL's entries. Its driver for the server (SDL's choice
    // where the server answers) holds a connection of its own, which would stay beside the
    // server output for the whole run as a second client that plays nothing, and which leaks
    // libpulse's operations at each change of the server's sink. SDL's audio is ended before the
    // output connects, and started again only for SDL's default output below.
    quitAudio();
    server = std::make_unique<PulseOutput>();
    if (server->open()) return true;
    server.reset();
    debugLog("AudioOutput::open - the sound server refused the stream, playing through SDL's default output");
    return openSdlDefault();
}

namespace {

void describeSdlBuffer(SDL_AudioSpec& wanted, SDL_AudioCallback callback, void* user)
{
    std::memset(&wanted, 0, sizeof wanted);
    wanted.freq = Mp3Stream::sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Mp3Stream::channels;
    wanted.samples = Mp3Stream::bufferFrames;
    wanted.callback = callback;
    wanted.userdata = user;
}

} // namespace

bool AudioOutput::openSdl(int index)
{
    const char* deviceName = nullptr;
    if (listsDrivers()) {
        // Without a device list the entries are drivers: start that driver, open its default.
        const char* driver = listedDriver(index);
        if (!driver || SDL_AudioInit(driver) != 0) return false;
    } else {
        deviceName = SDL_GetAudioDeviceName(index, 0);
        if (!deviceName) return false;
    }
    SDL_AudioSpec wanted;
    describeSdlBuffer(wanted, callback, this);
    SDL_AudioSpec obtained;
    // No change is allowed: SDL converts to whatever the hardware takes.
    device = SDL_OpenAudioDevice(deviceName, 0, &wanted, &obtained, 0);
    if (device == 0) return false;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

bool AudioOutput::openSdlDefault()
{
    if (!initAudio()) return false;
    SDL_AudioSpec wanted;
    describeSdlBuffer(wanted, callback, this);
    SDL_AudioSpec obtained;
    device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) return false;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void AudioOutput::end()
{
    close();
    quitAudio();
}

bool AudioOutput::isOpen() const { return device != 0 || server != nullptr; }

bool AudioOutput::isLost() const { return (server && server->lost()) || isDeviceGone(); }

bool AudioOutput::isDeviceGone() const
{
    // SDL marks a device whose driver has lost it (unplugged, or writes that fail for good, as
    // ALSA's do when the sound server behind its plugin went away) as stopped; it goes on pulling
    // the stream at the buffer's pace, and what it pulls is heard nowhere. Opened devices are
    // never stopped otherwise: they play from the open on, or stand paused.
    return device != 0 && SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}

bool AudioOutput::isServerGone() const { return server && server->serverGone(); }

void AudioOutput::close()
{
    // The stream stops asking the server before the server's output goes.
    if (server && attached) attached->setHeardClock(nullptr);
    if (server) server->close();
    server.reset();
    if (device != 0) SDL_CloseAudioDevice(device);
    device = 0;
    attached = nullptr;
}

void AudioOutput::attach(Mp3Stream* stream)
{
    if (server) {
        if (attached && attached != stream) attached->setHeardClock(nullptr);
        server->attach(stream);
        attached = stream;
        if (stream) stream->setHeardClock(server.get());
        return;
    }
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
