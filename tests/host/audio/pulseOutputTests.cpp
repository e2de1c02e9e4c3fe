#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <pulse/pulseaudio.h>

#include "host/audio/AudioOutput.h"
#include "host/audio/Mp3Stream.h"
#include "host/audio/PulseOutput.h"
#include "host/audio/mp3Fixture.h"
#include "support/captureLog.h"
#include "support/pulseServer.h"

// The server output against a private PulseAudio server with a null sink, which the tests start
// and end themselves. The limits on the waits only keep a test from hanging; nothing is timed.
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr int channels = Mp3Stream::channels;

// Waits, up to a guard, until done() holds, and says whether it does.
template <class Done>
bool waitUntil(Done done, std::chrono::seconds guard = 60s)
{
    auto until = SteadyClock::now() + guard;
    while (!done()) {
        if (SteadyClock::now() >= until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Records the null sink's monitor through libpulse, at the sink's own format, so what is
// recorded is what the sink played, sample for sample.
class MonitorRecording {
public:
    ~MonitorRecording()
    {
        if (!loop) return;
        pa_threaded_mainloop_lock(loop);
        if (stream) pa_stream_disconnect(stream);
        if (context) pa_context_disconnect(context);
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
        if (stream) pa_stream_unref(stream);
        if (context) pa_context_unref(context);
        pa_threaded_mainloop_free(loop);
    }

    // Connected and recording when it returns true.
    bool start()
    {
        loop = pa_threaded_mainloop_new();
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "monitor recording");
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        pa_threaded_mainloop_start(loop);
        if (!settles([&] { return pa_context_get_state(context) == PA_CONTEXT_READY; },
                     [&] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context)); }))
            return false;
        pa_sample_spec spec{PA_SAMPLE_S16LE, Mp3Stream::sampleRate, uint8_t(channels)};
        pa_threaded_mainloop_lock(loop);
        stream = pa_stream_new(context, "monitor", &spec, nullptr);
        pa_stream_set_read_callback(stream, readable, this);
        pa_buffer_attr attributes{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1),
                                  uint32_t(Mp3Stream::bufferFrames * channels * 2)};
        int connected = pa_stream_connect_record(stream, "nul.monitor", &attributes, PA_STREAM_ADJUST_LATENCY);
        pa_threaded_mainloop_unlock(loop);
        return connected == 0 && settles([&] { return pa_stream_get_state(stream) == PA_STREAM_READY; },
                                         [&] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream)); });
    }

    std::vector<int16_t> samples()
    {
        pa_threaded_mainloop_lock(loop);
        std::vector<int16_t> copy = recorded;
        pa_threaded_mainloop_unlock(loop);
        return copy;
    }

    size_t frames()
    {
        pa_threaded_mainloop_lock(loop);
        size_t n = recorded.size() / channels;
        pa_threaded_mainloop_unlock(loop);
        return n;
    }

private:
    template <class Ready, class Failed>
    bool settles(Ready ready, Failed failed)
    {
        bool ok = false;
        waitUntil([&] {
            pa_threaded_mainloop_lock(loop);
            ok = ready();
            bool over = ok || failed();
            pa_threaded_mainloop_unlock(loop);
            return over;
        }, 30s);
        return ok;
    }

    static void readable(pa_stream* stream, size_t, void* user)
    {
        auto* self = static_cast<MonitorRecording*>(user);
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
            const auto* samples = static_cast<const int16_t*>(data);
            // A hole (no data) is a gap in what was heard; it is kept as silence, so that it
            // breaks the run the test looks for.
            if (samples)
                self->recorded.insert(self->recorded.end(), samples, samples + bytes / 2);
            else
                self->recorded.insert(self->recorded.end(), bytes / 2, int16_t(0));
            pa_stream_drop(stream);
        }
    }

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::vector<int16_t> recorded;
};

// The stream's own decode of the whole MP3, pulled through a stream of its own.
std::vector<int16_t> decodeWhole(const std::vector<uint8_t>& bytes)
{
    Mp3Stream reference;
    if (!reference.open(bytes.data(), (long long)bytes.size(), false)) return {};
    reference.play();
    std::vector<int16_t> samples(size_t(reference.lengthFrames()) * channels);
    for (long long at = 0; at < reference.lengthFrames(); at += Mp3Stream::bufferFrames) {
        int frames = int(std::min<long long>(Mp3Stream::bufferFrames, reference.lengthFrames() - at));
        reference.pull(samples.data() + at * channels, frames);
    }
    return samples;
}

// The frame of the recording from which the whole reference follows, bit for bit; -1 if none.
long long findRun(const std::vector<int16_t>& recording, const std::vector<int16_t>& reference)
{
    size_t frames = reference.size() / channels;
    size_t recorded = recording.size() / channels;
    for (size_t at = 0; at + frames <= recorded; ++at) {
        if (std::memcmp(recording.data() + at * channels, reference.data(), reference.size() * 2) == 0)
            return (long long)at;
    }
    return -1;
}

bool startsWith(const String& text, const char* prefix)
{
    return std::strncmp(text.getText(), prefix, std::strlen(prefix)) == 0;
}

class PulseOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!PulseServer::available()) GTEST_SKIP() << "no pulseaudio binary";
    }

    // SDL is told to try pipewire first, so the server output is offered, and plays on its dummy
    // where no PipeWire runs. SDL's own driver for the server stays out of the tests that play
    // through the server: it leaks two operations of libpulse at each change of the server's
    // sink, which the leak checker would report.
    ScopedEnv anyDriver{"SDL_AUDIODRIVER", "pipewire,dummy"};
    // libpulse's default buffers: long ones asked for by the environment let the sink take back
    // what it had already given the monitor when the stream starts, so the recording would miss
    // the stream's first frames.
    ScopedEnv defaultLatency{"PULSE_LATENCY_MSEC", nullptr};
};

TEST_F(PulseOutputTest, TheServerComesFirstWhereSdlMayUseIt)
{
    PulseServer server;
    ASSERT_TRUE(server.start()) << server.log();
    struct Case {
        const char* driver;
        bool offered;
    } cases[] = {{nullptr, true}, {"pulseaudio", true}, {"PipeWire,dummy", true}, {"dummy", false}, {"disk", false},
                 {"dummy,pulseaudio", false}};
    for (const Case& c : cases) {
        ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        AudioOutput output;
        String first = output.outputName(0);
        EXPECT_EQ(startsWith(first, "Sound server: "), c.offered) << (c.driver ? c.driver : "unset") << ": " << first.getText();
        if (c.offered) {
            EXPECT_STREQ(first.getText(), "Sound server: pulseaudio");
        }
    }
}

// SDL's audio, started to list SDL's entries, takes its own driver for the server where SDL
// chooses or is told to try it first; while the server output plays, that driver is no client of
// the server beside it: the process has one, the one that plays.
TEST_F(PulseOutputTest, WhileTheServerOutputPlaysItIsTheProcesssOnlyClientOfTheServer)
{
    PulseServer server;
    ASSERT_TRUE(server.start()) << server.log();
    std::vector<uint8_t> bytes = makeToneMp3(44100 * 2);
    for (const char* named : {static_cast<const char*>(nullptr), "pulseaudio"}) {
        SCOPED_TRACE(named ? named : "SDL_AUDIODRIVER unset");
        ScopedEnv driver("SDL_AUDIODRIVER", named);
        AudioOutput output;
        ASSERT_TRUE(startsWith(output.outputName(0), "Sound server: "));
        // SDL's entries are listed beside it as before.
        EXPECT_GT(output.outputCount(), 1);
        ASSERT_TRUE(output.open(0)) << server.log();
        ASSERT_NE(output.serverOutput(), nullptr);
        Mp3Stream stream;
        ASSERT_TRUE(stream.open(bytes.data(), (long long)bytes.size(), false));
        output.attach(&stream);
        stream.play();
        ASSERT_TRUE(waitUntil([&] { return stream.timeMs() >= 200; })) << server.log();

        auto clients = server.clientsOf(getpid());
        EXPECT_TRUE(clients.has_value()) << server.log();
        if (clients) {
            EXPECT_EQ(clients->size(), 1u);
            EXPECT_TRUE(std::all_of(clients->begin(), clients->end(), [](const auto& client) { return client.plays; }));
        }
        output.attach(nullptr);
        output.close();
    }
}

TEST(PulseOutput, TheServerIsNamedAsItNamesItselfInTheRoomOfAListEntry)
{
    struct Case {
        const char* given;
        const char* shown;
    } cases[] = {{"pulseaudio", "pulseaudio"},
                 {"PulseAudio (on PipeWire 0.3.65)", "PipeWire"},
                 {"PulseAudio (on PipeWire", "PipeWire"},
                 {"Some Server 2.1 beta", "Some Server"},
                 {"", "PulseAudio"},
                 {nullptr, "PulseAudio"}};
    for (const Case& c : cases) EXPECT_STREQ(PulseOutput::shortServerName(c.given).getText(), c.shown) << c.shown;
}

TEST_F(PulseOutputTest, NoServerOrAStoppedOneIsNotOffered)
{
    // A socket nobody serves, and a server that does not answer: neither is listed, and asking
    // does not hang.
    {
        PulseServer absent;
        AudioOutput output;
        EXPECT_FALSE(startsWith(output.outputName(0), "Sound server: "));
    }
    PulseServer server;
    ASSERT_TRUE(server.start()) << server.log();
    server.pause();
    AudioOutput output;
    EXPECT_FALSE(startsWith(output.outputName(0), "Sound server: "));
    server.resume();
}

TEST_F(PulseOutputTest, PlaysWholeAndInOrderAndTheTimeIsWhatTheServerSaysIsHeard)
{
    PulseServer server;
    ASSERT_TRUE(server.start()) << server.log();
    MonitorRecording recording;
    ASSERT_TRUE(recording.start()) << server.log();

    std::vector<uint8_t> bytes = makeToneMp3(44100 * 2, 44100, 2, 440.0, 0.8);
    std::vector<int16_t> reference = decodeWhole(bytes);
    ASSERT_FALSE(reference.empty());

    // A roomy buffer, so that a machine loaded by the rest of the suite does not run it dry: the
    // server then plays silence and drops what comes late, and the sound is no longer whole.
    ScopedEnv roomy("PULSE_LATENCY_MSEC", "400");
    AudioOutput output;
    ASSERT_TRUE(startsWith(output.outputName(0), "Sound server: "));
    ASSERT_TRUE(output.open(0)) << server.log();
    PulseOutput* pulse = output.serverOutput();
    ASSERT_NE(pulse, nullptr);

    Mp3Stream stream;
    ASSERT_TRUE(stream.open(bytes.data(), (long long)bytes.size(), false));
    long long length = stream.lengthFrames();
    // Started before it is attached, so that its first pulled frame is its frame 0.
    stream.play();
    output.attach(&stream);

    // While it plays, the time is what was pulled less the latency the server reports. Each
    // reading of the stream's time is bracketed by two of the server's, so that the time it
    // takes to ask does not count. A newer report may put the sink a little back; the stream's
    // time does not go back with it, and is then as far as the server had said before.
    int readings = 0;
    double worstEarly = 0.0, worstLate = 0.0, largestLatency = 0.0, smallestLatency = 1e9;
    double furthest = 0.0;
    ASSERT_TRUE(waitUntil([&] {
        PulseOutput::Timing before, after;
        if (!pulse->timing(before)) return false;
        uint32_t ms = stream.timeMs();
        if (!pulse->timing(after)) return false;
        double earliest = (double(before.written) - before.latency) * 1000.0 / 44100.0;
        double latest = (double(after.written) - after.latency) * 1000.0 / 44100.0;
        furthest = std::max(furthest, latest);
        // While the server plays it, away from the start (which stands until the server plays)
        // and the end (which stands at the length).
        if (before.playing && after.playing && earliest > 100.0 && latest < double(length) * 1000.0 / 44100.0 - 100.0) {
            ++readings;
            worstEarly = std::max(worstEarly, earliest - double(ms));
            worstLate = std::max(worstLate, double(ms) - furthest);
            largestLatency = std::max({largestLatency, before.latency, after.latency});
            smallestLatency = std::min({smallestLatency, before.latency, after.latency});
        }
        return stream.hasEnded();
    })) << server.log();
    EXPECT_GT(readings, 10);
    // Within the millisecond the time is given in, and one more.
    EXPECT_LE(worstEarly, 2.0);
    EXPECT_LE(worstLate, 2.0);
    // The server holds what was pulled for a while before it is heard.
    EXPECT_GT(smallestLatency, 0.0);
    RecordProperty("timeBehindServerMsMax", std::to_string(worstEarly));
    RecordProperty("timeAheadOfServerMsMax", std::to_string(worstLate));
    RecordProperty("latencyFramesMin", std::to_string(smallestLatency));
    RecordProperty("latencyFramesMax", std::to_string(largestLatency));

    // Once it was heard to the end, the monitor has it too, after its own short delay.
    size_t heardAtEnd = recording.frames();
    ASSERT_TRUE(waitUntil([&] { return recording.frames() >= heardAtEnd + 44100 / 2; }));
    RecordProperty("underflows", std::to_string(pulse->underflows()));
    output.attach(nullptr);
    output.close();

    std::vector<int16_t> recorded = recording.samples();
    long long at = findRun(recorded, reference);
    EXPECT_GE(at, 0) << "the stream's decode of " << length << " frames is not in the " << recorded.size() / 2
                     << " recorded frames as one run";
}

TEST_F(PulseOutputTest, AServerKilledWhilePlayingLeavesTheOutputLostAndClosing)
{
    PulseServer server;
    ASSERT_TRUE(server.start()) << server.log();
    std::vector<uint8_t> bytes = makeToneMp3(44100 * 3);
    Mp3Stream stream;
    ASSERT_TRUE(stream.open(bytes.data(), (long long)bytes.size(), false));
    AudioOutput output;
    ASSERT_TRUE(output.open(0)) << server.log();
    ASSERT_NE(output.serverOutput(), nullptr);
    output.attach(&stream);
    stream.play();
    ASSERT_TRUE(waitUntil([&] { return stream.timeMs() >= 200; }));
    EXPECT_FALSE(output.isLost());

    server.kill();
    ASSERT_TRUE(waitUntil([&] { return output.isLost(); }));
    // The time stands at what was pulled at most, and asking does not hang.
    uint32_t standing = stream.timeMs();
    EXPECT_LE(standing, stream.lengthMs());
    EXPECT_GE(stream.timeMs(), standing);
    output.attach(nullptr);
    output.close();
    EXPECT_FALSE(output.isOpen());
}

TEST_F(PulseOutputTest, AServerStoppedWhilePlayingHoldsNothingUp)
{
    PulseServer server;
    ASSERT_TRUE(server.start()) << server.log();
    std::vector<uint8_t> bytes = makeToneMp3(44100 * 4);
    Mp3Stream stream;
    ASSERT_TRUE(stream.open(bytes.data(), (long long)bytes.size(), false));
    struct Case {
        bool closeWhileStopped;
    } cases[] = {{false}, {true}};
    for (const Case& c : cases) {
        AudioOutput output;
        ASSERT_TRUE(output.open(0)) << server.log();
        output.attach(&stream);
        stream.play();
        ASSERT_TRUE(waitUntil([&] { return stream.timeMs() >= 200; }));

        server.pause();
        // The time never passes what was pulled and the calls come back while the server stands.
        uint32_t last = stream.timeMs();
        for (int i = 0; i < 200; ++i) {
            uint32_t now = stream.timeMs();
            EXPECT_GE(now, last);
            last = now;
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_LE(last, uint32_t(stream.pulledDeviceFrames() * 1000 / 44100));
        if (c.closeWhileStopped) {
            output.attach(nullptr);
            output.close();
            server.resume();
            continue;
        }
        server.resume();
        EXPECT_TRUE(waitUntil([&] { return stream.timeMs() >= last + 200; })) << server.log();
        EXPECT_FALSE(output.isLost());
        output.attach(nullptr);
        output.close();
    }
}

TEST_F(PulseOutputTest, AServerThatRefusesTheStreamGivesSdlsDefaultOutput)
{
    // A server with no sink takes a connection and refuses every playback stream. SDL's own
    // pulseaudio driver would meet the same server, so SDL is pointed past it at its dummy.
    PulseServer server(false);
    ASSERT_TRUE(server.start()) << server.log();
    ScopedEnv driver("SDL_AUDIODRIVER", "pipewire,dummy");
    CaptureLog log;
    std::vector<uint8_t> bytes = makeToneMp3(44100 * 2);
    Mp3Stream stream;
    ASSERT_TRUE(stream.open(bytes.data(), (long long)bytes.size(), false));
    AudioOutput output;
    ASSERT_TRUE(startsWith(output.outputName(0), "Sound server: "));
    ASSERT_TRUE(output.open(0));
    EXPECT_EQ(output.serverOutput(), nullptr);
    EXPECT_TRUE(log.contains("AudioOutput::open - the sound server refused the stream")) << log.joined();
    output.attach(&stream);
    stream.play();
    EXPECT_TRUE(waitUntil([&] { return stream.timeMs() >= 200; }));
    output.attach(nullptr);
    output.close();
}

// A server with no sink at all answers, and SDL's own driver for it falls over it: SDL is started
// without that driver, whether SDL was left to choose or told to try it first.
TEST_F(PulseOutputTest, AServerWithNoSinkKeepsSdlFromItsOwnDriverForIt)
{
    PulseServer server(false);
    ASSERT_TRUE(server.start()) << server.log();
    for (const char* named : {static_cast<const char*>(nullptr), "pulseaudio,dummy"}) {
        SCOPED_TRACE(named ? named : "SDL_AUDIODRIVER unset");
        ScopedEnv driver("SDL_AUDIODRIVER", named);
        CaptureLog log;
        AudioOutput output;
        ASSERT_TRUE(startsWith(output.outputName(0), "Sound server: "));
        EXPECT_GT(output.outputCount(), 1);
        // Without a device that SDL can open on this machine the open may fail; it must not crash.
        bool opened = output.open(0);
        EXPECT_EQ(output.serverOutput(), nullptr);
        EXPECT_TRUE(log.contains("AudioOutput::open - the sound server refused the stream")) << log.joined();
        if (named) {
            EXPECT_TRUE(opened);
        }
        output.close();
    }
}

// A server left alone, one with no sink or one that takes the connection and never answers, is
// reached by no output: SDL's own driver for it (which falls over the one and waits half a minute
// for the other) is neither chosen nor listed, also where the entries are SDL's drivers because it
// cannot start those named, and SDL's ALSA output, whose default device ALSA's plugin routes to
// the server, does not wait for it either. The stopped server costs the probe's short deadline;
// libpulse's own deadline for an answer is half a minute.
TEST_F(PulseOutputTest, AServerWithNoSinkOrStoppedIsReachedByNoOutput)
{
    struct Case {
        bool sink;
        bool stopped;
        const char* driver;
    } cases[] = {{true, true, nullptr}, {true, true, "alsa"}, {true, true, "nonsense"}, {false, false, "nonsense"},
                 {false, false, "pulseaudio"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sink ? "" : "no sink, ") + (c.stopped ? "stopped, " : "") +
                     (c.driver ? c.driver : "SDL_AUDIODRIVER unset"));
        PulseServer server(c.sink);
        ASSERT_TRUE(server.start()) << server.log();
        if (c.stopped) server.pause();
        ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        auto started = SteadyClock::now();
        AudioOutput output;
        std::vector<std::string> names;
        bool serverDriverListed = false;
        for (int i = 0; i < output.outputCount(); ++i) {
            names.push_back(output.outputName(i).getText());
            std::string lower = names.back();
            for (char& ch : lower) ch = char(std::tolower((unsigned char)ch));
            serverDriverListed = serverDriverListed || lower == "pulseaudio";
            if (c.stopped) {
                EXPECT_FALSE(startsWith(output.outputName(i), "Sound server: "));
            }
        }
        EXPECT_FALSE(serverDriverListed);
        // Each opens or fails at once; the disk writer, which would write a file here, aside, and
        // SDL's driver for the server, which would crash the test, where it is listed.
        for (size_t i = 0; i < names.size() && !serverDriverListed; ++i) {
            if (names[i] == "disk") continue;
            output.open(int(i));
            output.close();
        }
        EXPECT_LT(SteadyClock::now() - started, 10s);
        server.resume();
    }
}

} // namespace
