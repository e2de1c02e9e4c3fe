#include <gtest/gtest.h>

#include <cstdlib>

#include <chrono>
#include <thread>
#include <vector>

#include "host/audio/AudioOutput.h"
#include "host/audio/Mp3Stream.h"
#include "host/audio/mp3Fixture.h"

// These run on SDL's dummy audio driver (SDL_AUDIODRIVER=dummy), whose callback thread pulls
// at the real rate without any hardware.
namespace {

using namespace std::chrono_literals;

// SDL's dummy audio driver unless the environment names one, before anything starts SDL.
const bool dummyAudio = setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

TEST(AudioOutput, ListsTheOutputsAndRefusesAnIndexOutOfRange)
{
    AudioOutput output;
    ASSERT_GE(output.outputCount(), 1);
    EXPECT_FALSE(output.outputName(0).isEmpty());
    EXPECT_TRUE(output.outputName(output.outputCount()).isEmpty());
    EXPECT_FALSE(output.open(output.outputCount()));
    EXPECT_FALSE(output.open(-1));
    EXPECT_FALSE(output.isOpen());
}

TEST(AudioOutput, PlaysAStreamWhileTheMainThreadPausesAndSeeks)
{
    std::vector<uint8_t> bytes = makeToneMp3(44100 * 3);
    Mp3Stream stream;
    ASSERT_TRUE(stream.open(bytes.data(), (long long)bytes.size(), false));
    AudioOutput output;
    ASSERT_TRUE(output.open(0));
    output.attach(&stream);
    stream.play();

    // The time advances with the device's callbacks and never decreases. The deadlines only keep
    // a device that never plays from hanging the test: a loaded machine may be slow to get there.
    uint32_t last = 0;
    auto until = std::chrono::steady_clock::now() + 60s;
    while (stream.timeMs() < 200 && std::chrono::steady_clock::now() < until) {
        uint32_t now = stream.timeMs();
        EXPECT_GE(now, last);
        last = now;
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_GE(stream.timeMs(), 200u);

    stream.setPaused(true);
    stream.setTimeMs(1500);
    EXPECT_EQ(stream.timeMs(), 1500u);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(stream.timeMs(), 1500u);

    stream.setPaused(false);
    until = std::chrono::steady_clock::now() + 60s;
    while (stream.timeMs() < 1600 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    EXPECT_GE(stream.timeMs(), 1600u);

    // Closing the stream under a running callback leaves the device giving silence.
    stream.close();
    std::this_thread::sleep_for(50ms);
    output.attach(nullptr);
    output.close();
    EXPECT_FALSE(output.isOpen());
}

} // namespace
