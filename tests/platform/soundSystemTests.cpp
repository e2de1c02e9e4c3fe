#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "host/audio/mp3Fixture.h"
#include "platform/SoundSystem.h"
#include "platform/Timer.h"
#include "platformFixture.h"
#include "support/captureLog.h"
#include "support/pulseServer.h"

namespace {

using namespace std::chrono_literals;

using SoundSystemTest = PlatformTest;

TEST_F(SoundSystemTest, DriverListPutsNoSoundFirst)
{
    AudioOutput outputs;
    ASSERT_GE(outputs.outputCount(), 1);
    EXPECT_EQ(soundSystem.getDriverCount(), outputs.outputCount() + 1);
    EXPECT_EQ(soundSystem.getDriverName(0), "NoSound");
    EXPECT_EQ(soundSystem.getDriverName(1), outputs.outputName(0));
}

TEST_F(SoundSystemTest, NoSoundIsSilentAndTheClockRunsOnItsCounter)
{
    CaptureLog log;
    soundSystem.initSetSoundDriver(0);
    EXPECT_TRUE(soundSystem.isSoundOff());
    soundSystem.setMP3Source("nothing-here", false);
    soundSystem.play();
    soundSystem.seek(1000);
    soundSystem.setVolume(0.5f);
    EXPECT_EQ(soundSystem.getTime(), 0u);
    EXPECT_FALSE(soundSystem.getStream().isOpen());
    EXPECT_TRUE(log.lines().empty()) << log.joined();
    EXPECT_FALSE(log.quit());

    EXPECT_DOUBLE_EQ(Timer::getTime(), 0.0);
    clock.advance(1.5);
    EXPECT_DOUBLE_EQ(Timer::getTime(), 1.5);
    clock.advance(2.25);
    EXPECT_DOUBLE_EQ(Timer::getTime(), 3.75);
}

TEST_F(SoundSystemTest, ADriverThatDoesNotStartIsReportedAndLeavesSoundOff)
{
    CaptureLog log;
    soundSystem.initSetSoundDriver(soundSystem.getDriverCount() + 3);
    EXPECT_TRUE(log.contains("SoundSystem::initSetSoundDriver - Error initializing output device."));
    EXPECT_TRUE(log.quit());
    EXPECT_TRUE(soundSystem.isSoundOff());
}

TEST_F(SoundSystemTest, ErrorTextsFollowTheLibraryTable)
{
    EXPECT_STREQ(SoundSystem::getErrorText(0), "No errors");
    EXPECT_STREQ(SoundSystem::getErrorText(12), "Not enough memory ");
    EXPECT_STREQ(SoundSystem::getErrorText(18), "Required Mediaplayer codec is not installed");
    EXPECT_STREQ(SoundSystem::getErrorText(19), "Unknown error");
    EXPECT_STREQ(SoundSystem::getErrorText(-1), "Unknown error");
}

class SoundSystemPlaying : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        soundSystem.initSetSoundDriver(1);
        ASSERT_FALSE(soundSystem.isSoundOff());
    }
};

TEST_F(SoundSystemPlaying, AMissingOrBrokenSoundtrackOpensNoStream)
{
    CaptureLog log;
    soundSystem.setMP3Source("missing", false);
    EXPECT_TRUE(log.contains("SoundSystem::setMP3Source - file not found:missing"));
    EXPECT_TRUE(log.quit());
    EXPECT_FALSE(soundSystem.getStream().isOpen());

    log.clear();
    writeFile("empty.mp3", {});
    writeFile("text.mp3", {'n', 'o', ' ', 'm', 'u', 's', 'i', 'c'});
    for (const char* name : {"empty", "text"}) {
        soundSystem.setMP3Source(name, false);
        EXPECT_TRUE(log.contains(std::string("SoundSystem::setMP3Source - couldn't open stream:") + name));
        EXPECT_FALSE(soundSystem.getStream().isOpen());
    }
    soundSystem.play();
    EXPECT_EQ(soundSystem.getTime(), 0u);
    EXPECT_FALSE(log.quit());
}

TEST_F(SoundSystemPlaying, PlaysARealMp3ThroughTheDevice)
{
    writeFile("track.mp3", makeToneMp3(44100 * 2));
    soundSystem.setMP3Source("track", false);
    ASSERT_TRUE(soundSystem.getStream().isOpen());
    EXPECT_EQ(soundSystem.getTime(), 0u);
    soundSystem.seek(500);  // before play: nothing
    // The music is not ahead of the time since the start by more than a device buffer, however
    // long a loaded machine took to come back from the start.
    auto started = std::chrono::steady_clock::now();
    soundSystem.play();
    unsigned playedFor = soundSystem.getTime();
    auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_LT(playedFor, 100u + unsigned(since.count()));
    // The deadline only keeps a device that never plays from hanging the test: a loaded machine
    // may be slow to get there.
    auto until = std::chrono::steady_clock::now() + 60s;
    while (soundSystem.getTime() < 300 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
    EXPECT_GE(soundSystem.getTime(), 300u);
    EXPECT_FALSE(soundSystem.hasEnded());
}

TEST_F(SoundSystemPlaying, SeekIsRelativeAndClampedToTheStream)
{
    writeFile("track.mp3", makeToneMp3(44100 * 4));
    soundSystem.setMP3Source("track", false);
    soundSystem.play();
    soundSystem.setPaused(true);
    soundSystem.seek(-100000);
    struct Case {
        int by;
        unsigned reached;
    } cases[] = {{3000, 3000}, {-5000, 0}, {250, 250}, {10000, 4000}, {-1, 3999}};
    for (const Case& c : cases) {
        soundSystem.seek(c.by);
        EXPECT_EQ(soundSystem.getTime(), c.reached) << c.by;
    }
}

TEST_F(SoundSystemPlaying, VolumeMapsZeroToOneOntoTheClampedLevel)
{
    writeFile("track.mp3", makeToneMp3(44100));
    soundSystem.setMP3Source("track", true);
    soundSystem.setVolume(0.5f);  // no channel before play: no effect
    EXPECT_EQ(soundSystem.getStream().getVolume(), 255);
    soundSystem.play();
    struct Case {
        float volume;
        int level;
    } cases[] = {{0.5f, 127}, {1.0f, 255}, {0.0f, 0}, {2.0f, 255}, {-1.0f, 0}, {1e30f, 255},
                 {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        soundSystem.setVolume(c.volume);
        EXPECT_EQ(soundSystem.getStream().getVolume(), c.level) << c.volume;
    }
}

// SDL's audio, started to list the drivers, takes SDL's own driver for a sound server where one
// runs, which stays connected to it while SDL's audio runs: once NoSound is chosen from the list,
// or the sound system closes, the process is no client of the server.
TEST_F(SoundSystemTest, WithoutSoundTheProcessIsNoClientOfTheSoundServer)
{
    if (!PulseServer::available()) GTEST_SKIP() << "no pulseaudio binary";
    PulseServer server;
    ASSERT_TRUE(server.start()) << server.log();
    ScopedEnv driver("SDL_AUDIODRIVER", nullptr);
    struct Case {
        const char* what;
        void (*leave)(SoundSystem&);
    } cases[] = {
        {"NoSound chosen", [](SoundSystem& sound) { sound.initSetSoundDriver(0); }},
        {"closed", [](SoundSystem& sound) { sound.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SoundSystem sound;
        sound.init();
        ASSERT_GT(sound.getDriverCount(), 2);
        auto listing = server.clientsOf(getpid());
        ASSERT_TRUE(listing.has_value()) << server.log();
        c.leave(sound);
        EXPECT_TRUE(sound.isSoundOff());
        auto clients = server.clientsOf(getpid());
        ASSERT_TRUE(clients.has_value()) << server.log();
        EXPECT_EQ(clients->size(), 0u) << "while listing: " << listing->size();
    }
}

// A sound server that goes away mid-run, or that stays up and ends the stream: one report that
// names which, then sound is off as if it had never been on, and nothing waits for the server.
// Through SDL's ALSA output, which reaches the server through ALSA's plugin for it, the program
// sees only SDL's device go. A player of its own, so that its output asks for the server afresh.
TEST_F(SoundSystemTest, AServerThatGoesAwayOrEndsTheStreamIsReportedOnceAndSoundIsOffFromThen)
{
    if (!PulseServer::available()) GTEST_SKIP() << "no pulseaudio binary";
    const std::string wentAway =
        "SoundSystem::outputLost - the sound server went away, sound is off for the rest of the run";
    const std::string endedStream =
        "SoundSystem::outputLost - the sound server ended the stream, sound is off for the rest of the run";
    const std::string deviceWentAway =
        "SoundSystem::outputLost - the sound device went away, sound is off for the rest of the run";
    // The server output is offered; SDL's own driver for the server, which leaks operations of
    // libpulse at each change of the server's sink, stays out (see the audio tests).
    const char* const serverOutput = "pipewire,dummy";
    auto kill = [](PulseServer& server) { server.kill(); return true; };
    auto terminate = [](PulseServer& server) { server.terminate(); return true; };
    struct Case {
        const char* what;
        const char* driver;
        bool (*end)(PulseServer&);
        const std::string& report;
    } cases[] = {
        {"killed", serverOutput, kill, wentAway},
        {"ended", serverOutput, terminate, wentAway},
        {"its sink unloaded", serverOutput,
         [](PulseServer& server) { return server.endStreams(PulseServer::StreamEnd::sinkUnloaded); }, endedStream},
        {"the stream killed", serverOutput,
         [](PulseServer& server) { return server.endStreams(PulseServer::StreamEnd::killed); }, endedStream},
        {"killed under SDL's ALSA output", "alsa", kill, deviceWentAway},
        {"ended under SDL's ALSA output", "alsa", terminate, deviceWentAway},
    };
    writeFile("track.mp3", makeToneMp3(44100 * 3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        PulseServer server;
        ASSERT_TRUE(server.start()) << server.log();
        CaptureLog log;
        SoundSystem sound;
        sound.init();
        bool serverFirst = std::string(sound.getDriverName(1).getText()).rfind("Sound server: ", 0) == 0;
        ASSERT_EQ(serverFirst, c.driver == serverOutput);
        sound.initSetSoundDriver(1);
        ASSERT_FALSE(sound.isSoundOff()) << log.joined();
        sound.setMP3Source("track", false);
        sound.play();
        auto until = std::chrono::steady_clock::now() + 60s;
        while (sound.getTime() < 200 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
        ASSERT_GE(sound.getTime(), 200u) << server.log();

        ASSERT_TRUE(c.end(server)) << server.log();
        until = std::chrono::steady_clock::now() + 60s;
        while (sound.isPlaying() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
        EXPECT_FALSE(sound.isPlaying());
        EXPECT_EQ(sound.getTime(), 0u);
        EXPECT_FALSE(sound.hasEnded());
        EXPECT_TRUE(sound.isSoundOff());
        sound.play();
        sound.setPaused(true);
        EXPECT_FALSE(sound.isPlaying());
        EXPECT_EQ(log.count(c.report), 1) << log.joined();
        EXPECT_EQ(log.count("SoundSystem::outputLost"), 1) << log.joined();
        EXPECT_FALSE(log.quit());
        sound.close();
    }
}

} // namespace
