#include "host/audio/PulseOutput.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <SDL.h>
#include <pulse/pulseaudio.h>

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int bytesPerFrame = Mp3Stream::channels * int(sizeof(int16_t));
// The server answers a connection or a new stream in milliseconds; one that takes longer is
// stopped, hung or far away, and the program goes on without it.
constexpr auto connectLimit = std::chrono::seconds(2);
constexpr auto streamLimit = std::chrono::seconds(2);
// A few device buffers, about 90 ms: short enough that a pause or a seek is soon heard, long
// enough that a machine whose cores are all busy drawing (a software renderer) does not run it
// dry; half of it did, now and then. The picture keeps to what the server says is heard, so the
// length costs no sync. The server may give more (PULSE_LATENCY_MSEC asks for more through libpulse
// itself); what it gives is what it then reports.
constexpr uint32_t targetFrames = 4 * Mp3Stream::bufferFrames;
// The server's timing is run on from its last report; a fresh report this often keeps that from
// drifting from the sink's clock.
constexpr int64_t timingInterval = 100'000'000;

double usecToFrames(pa_usec_t usec) { return double(usec) * Mp3Stream::sampleRate / 1e6; }

int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch()).count();
}

// With the loop locked, lets its thread run until settled() holds or the limit has passed, and
// returns whether it holds. The state is polled: a server that never answers must not leave us
// waiting for a signal that never comes.
template <class Settled>
bool waitFor(pa_threaded_mainloop* loop, Settled settled, SteadyClock::duration limit)
{
    auto until = SteadyClock::now() + limit;
    while (!settled()) {
        if (SteadyClock::now() >= until) return false;
        pa_threaded_mainloop_unlock(loop);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pa_threaded_mainloop_lock(loop);
    }
    return true;
}

// A mainloop with its thread and a context connected to the default server, never spawning
// one; false when it is not ready within the limit (the parts made so far are left for
// disconnect to end).
bool connectServer(pa_threaded_mainloop*& loop, pa_context*& context, pa_context_notify_cb_t changed, void* user)
{
    loop = pa_threaded_mainloop_new();
    if (!loop) return false;
    context = pa_context_new(pa_threaded_mainloop_get_api(loop), "show");
    if (!context) return false;
    if (changed) pa_context_set_state_callback(context, changed, user);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    if (pa_threaded_mainloop_start(loop) < 0) return false;
    pa_threaded_mainloop_lock(loop);
    bool ready = waitFor(loop,
                         [&] {
                             pa_context_state_t state = pa_context_get_state(context);
                             return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
                         },
                         connectLimit) &&
                 pa_context_get_state(context) == PA_CONTEXT_READY;
    pa_threaded_mainloop_unlock(loop);
    return ready;
}

// Ends what connectServer and the stream made, without waiting for the server: the stream and
// the context are disconnected (which only closes our end), the thread stopped, then everything
// freed. No callback of ours runs afterwards.
void disconnect(pa_threaded_mainloop*& loop, pa_context*& context, pa_stream*& stream)
{
    if (loop) pa_threaded_mainloop_lock(loop);
    if (stream) {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        if (pa_stream_get_state(stream) != PA_STREAM_UNCONNECTED) pa_stream_disconnect(stream);
    }
    if (context) {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
    }
    if (loop) {
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
    }
    if (stream) pa_stream_unref(stream);
    if (context) pa_context_unref(context);
    if (loop) pa_threaded_mainloop_free(loop);
    stream = nullptr;
    context = nullptr;
    loop = nullptr;
}

struct ServerAnswer {
    bool done = false;
    std::string name;
    bool sink = false;
};

void serverInfoArrived(pa_context*, const pa_server_info* info, void* user)
{
    auto* answer = static_cast<ServerAnswer*>(user);
    if (info && info->server_name) answer->name = info->server_name;
    answer->sink = info && info->default_sink_name && *info->default_sink_name;
    answer->done = true;
}

} // namespace

bool PulseOutput::allowed()
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (!driver || !*driver) return true;
    // SDL takes a list of drivers to try in turn; the first is the one asked for.
    std::string first(driver, std::strcspn(driver, ","));
    for (char& c : first) c = char(std::tolower((unsigned char)c));
    return first == "pulseaudio" || first == "pipewire";
}

String PulseOutput::probeServerName(bool* stalled, bool* sinkless)
{
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* none = nullptr;
    ServerAnswer answer;
    bool connected = connectServer(loop, context, nullptr, nullptr);
    if (stalled) *stalled = false;
    if (stalled && !connected && loop && context) {
        // Refused or without a socket, the context has failed by now; one still connecting met
        // a server that does not answer.
        pa_threaded_mainloop_lock(loop);
        pa_context_state_t state = pa_context_get_state(context);
        *stalled = PA_CONTEXT_IS_GOOD(state) && state != PA_CONTEXT_UNCONNECTED;
        pa_threaded_mainloop_unlock(loop);
    }
    if (connected) {
        pa_threaded_mainloop_lock(loop);
        pa_operation* asking = pa_context_get_server_info(context, serverInfoArrived, &answer);
        if (asking) {
            waitFor(loop,
                    [&] { return answer.done || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)); },
                    connectLimit);
            // An answer that comes after the deadline finds nobody to tell.
            if (!answer.done) pa_operation_cancel(asking);
            pa_operation_unref(asking);
        }
        pa_threaded_mainloop_unlock(loop);
    }
    disconnect(loop, context, none);
    if (stalled && connected && !answer.done) *stalled = true;
    if (sinkless) *sinkless = answer.done && !answer.sink;
    if (!answer.done) return String();
    return shortServerName(answer.name.c_str());
}

String PulseOutput::shortServerName(const char* name)
{
    std::string text = name ? name : "";
    size_t on = text.find("(on ");
    if (on != std::string::npos) {
        size_t end = text.find(')', on);
        text = text.substr(on + 4, end == std::string::npos ? std::string::npos : end - on - 4);
    }
    // Words from the first that starts with a digit are the version.
    std::string shown;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        if (!word.empty() && std::isdigit((unsigned char)word[0])) break;
        if (!word.empty()) shown += (shown.empty() ? "" : " ") + word;
        at = end + 1;
    }
    // A server that gives no name is still a server.
    return String(shown.empty() ? "PulseAudio" : shown.c_str());
}

PulseOutput::PulseOutput() = default;

PulseOutput::~PulseOutput() { close(); }

bool PulseOutput::open()
{
    close();
    broken.store(false);
    gone.store(false);
    dryRuns.store(0);
    threadRaised = false;
    attached = nullptr;
    written = 0;
    attachPulled = 0;
    attachWritten = 0;
    lastTimingRequest = 0;
    if (!connectServer(loop, context, contextChanged, this)) {
        close();
        return false;
    }

    pa_threaded_mainloop_lock(loop);
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_S16NE;
    spec.rate = Mp3Stream::sampleRate;
    spec.channels = Mp3Stream::channels;
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    stream = pa_stream_new(context, "Soundtrack", &spec, &map);
    bool ready = stream != nullptr;
    if (ready) {
        pa_stream_set_state_callback(stream, streamChanged, this);
        pa_stream_set_write_callback(stream, writeRequested, this);
        pa_stream_set_underflow_callback(stream, ranDry, this);
        pa_buffer_attr attributes;
        attributes.maxlength = uint32_t(-1);
        attributes.tlength = targetFrames * bytesPerFrame;
        attributes.prebuf = uint32_t(-1);
        attributes.minreq = uint32_t(-1);
        attributes.fragsize = uint32_t(-1);
        // The latency asked for is the whole way to the ear, the sink's included; the server's
        // reports of its timing come by themselves, and more often while it plays.
        auto flags = pa_stream_flags_t(PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        ready = pa_stream_connect_playback(stream, nullptr, &attributes, flags, nullptr, nullptr) == 0;
    }
    ready = ready &&
            waitFor(loop,
                    [&] {
                        pa_stream_state_t state = pa_stream_get_state(stream);
                        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
                    },
                    streamLimit) &&
            pa_stream_get_state(stream) == PA_STREAM_READY && !broken.load();
    pa_threaded_mainloop_unlock(loop);
    if (!ready) close();
    return ready;
}

void PulseOutput::close()
{
    disconnect(loop, context, stream);
    attached = nullptr;
}

void PulseOutput::attach(Mp3Stream* next)
{
    if (!loop) {
        attached = next;
        return;
    }
    // The server's thread holds this lock while it pulls.
    pa_threaded_mainloop_lock(loop);
    attached = next;
    attachPulled = next ? next->pulledDeviceFrames() : 0;
    attachWritten = written;
    pa_threaded_mainloop_unlock(loop);
}

bool PulseOutput::playable() const
{
    return stream && !broken.load() && pa_context_get_state(context) == PA_CONTEXT_READY &&
           pa_stream_get_state(stream) == PA_STREAM_READY;
}

double PulseOutput::streamFrames(double serverFrames) const
{
    // Before the attached stream's first frame is heard, the frames written before it play.
    return double(attachPulled) + std::max(0.0, serverFrames - double(attachWritten));
}

bool PulseOutput::serverHeard(double& heard)
{
    if (!playable()) return false;
    const pa_timing_info* info = pa_stream_get_timing_info(stream);
    if (!info) return false;
    // A report says where the stream stood when it was current: what the server took of it less
    // what its sink still holds. Before the server starts the stream (it fills its buffer first,
    // and a sink may hold seconds of what it took before), while it runs dry and while its sink is
    // suspended, nothing moves; otherwise the sink has played on since, at its pace, and what it
    // plays was written. Each reading is taken from the newest report as it is: libpulse's own
    // smoothing of them lags behind a stall or a restart of the sink for seconds, and the clock
    // that reads the stream averages the readings itself.
    double taken = info->read_index > 0 ? double(info->read_index) / bytesPerFrame : 0.0;
    heard = std::max(0.0, taken - usecToFrames(info->sink_usec));
    if (info->playing && pa_stream_is_suspended(stream) == 0) {
        heard += usecToFrames(pa_timeval_age(&info->timestamp));
        heard = std::min(heard, double(written));
    }
    refreshTiming();
    return true;
}

bool PulseOutput::heardServerFrames(double& frames)
{
    double heard = 0.0;
    if (!serverHeard(heard)) return false;
    frames = streamFrames(heard);
    return true;
}

bool PulseOutput::heardFrames(double& frames)
{
    if (!loop) return false;
    pa_threaded_mainloop_lock(loop);
    bool known = heardServerFrames(frames);
    pa_threaded_mainloop_unlock(loop);
    return known;
}

bool PulseOutput::timing(Timing& reading)
{
    if (!loop) return false;
    pa_threaded_mainloop_lock(loop);
    double heard = 0.0;
    const pa_timing_info* info = playable() ? pa_stream_get_timing_info(stream) : nullptr;
    bool known = info && serverHeard(heard);
    if (known) {
        reading.written = attachPulled + (written - attachWritten);
        reading.latency = double(written) - heard;
        reading.playing = info->playing != 0;
    }
    pa_threaded_mainloop_unlock(loop);
    return known;
}

void PulseOutput::contextChanged(pa_context* context, void* user)
{
    if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) return;
    // libpulse reports the end of the connection before it ends the streams on it: by the time
    // the stream's end is seen, a server that went away is known to have gone.
    auto* self = static_cast<PulseOutput*>(user);
    self->gone.store(true);
    self->broken.store(true);
}

void PulseOutput::streamChanged(pa_stream* stream, void* user)
{
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) static_cast<PulseOutput*>(user)->broken.store(true);
}

void PulseOutput::ranDry(pa_stream*, void* user) { static_cast<PulseOutput*>(user)->dryRuns.fetch_add(1); }

void PulseOutput::writeRequested(pa_stream* stream, size_t bytes, void* user)
{
    auto* self = static_cast<PulseOutput*>(user);
    if (!self->threadRaised) {
        // The server's buffer is a few tens of milliseconds: on a loaded machine a thread of
        // ordinary priority comes back too late for it now and then, and the server plays
        // silence and drops what comes late. SDL raises its own audio thread the same way (where
        // the system allows it; elsewhere nothing changes).
        self->threadRaised = true;
        SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL);
    }
    // Written where the last write ended, never over what the server holds: every frame the
    // server plays is one the stream pulled, in order.
    size_t frames = bytes / bytesPerFrame;
    while (frames > 0) {
        int now = int(std::min<size_t>(frames, Mp3Stream::bufferFrames));
        if (self->attached)
            self->attached->pull(self->buffer.data(), now);
        else
            std::memset(self->buffer.data(), 0, size_t(now) * bytesPerFrame);
        if (pa_stream_write(stream, self->buffer.data(), size_t(now) * bytesPerFrame, nullptr, 0, PA_SEEK_RELATIVE) <
            0)
            break;
        self->written += now;
        frames -= size_t(now);
    }
    self->refreshTiming();
}

void PulseOutput::refreshTiming()
{
    int64_t now = steadyNanoseconds();
    if (lastTimingRequest != 0 && now - lastTimingRequest < timingInterval) return;
    lastTimingRequest = now;
    if (pa_operation* request = pa_stream_update_timing_info(stream, nullptr, nullptr)) pa_operation_unref(request);
}
