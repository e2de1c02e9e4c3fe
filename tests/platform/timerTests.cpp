#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "host/audio/Mp3Stream.h"
#include "host/audio/mp3Fixture.h"
#include "host/audio/simulatedDevice.h"
#include "platform/SoundSystem.h"
#include "platform/Timer.h"
#include "platformFixture.h"

namespace {

using namespace std::chrono_literals;

using TimerSoundOff = PlatformTest;

TEST_F(TimerSoundOff, CountsFromTheFirstReadingAndStepsBetweenAdvancingReadings)
{
    clock.setSeconds(7.0);
    Timer::reset();
    EXPECT_DOUBLE_EQ(Timer::getTime(), 0.0);
    clock.advance(0.25);
    EXPECT_DOUBLE_EQ(Timer::peekTime(), 0.25);
    clock.advance(0.25);
    EXPECT_DOUBLE_EQ(Timer::getFrameTime(), 0.5);  // the peek did not advance
    clock.advance(2.0);
    EXPECT_DOUBLE_EQ(Timer::getTime(), 2.5);  // nothing re-anchors with sound off
    EXPECT_DOUBLE_EQ(Timer::getElapsed(), 9.5);
}

TEST_F(TimerSoundOff, PauseFreezesAndTheFirstStepAfterResumeStartsAtTheResume)
{
    Timer::getTime();
    clock.advance(1.0);
    EXPECT_DOUBLE_EQ(Timer::getTime(), 1.0);
    Timer::pause(true);
    Timer::pause(true);
    EXPECT_TRUE(Timer::isPaused());
    clock.advance(5.0);
    EXPECT_DOUBLE_EQ(Timer::getTime(), 1.0);
    EXPECT_DOUBLE_EQ(Timer::getFrameTime(), 0.0);

    Timer::pause(false);
    Timer::pause(false);
    EXPECT_FALSE(Timer::isPaused());
    EXPECT_DOUBLE_EQ(Timer::getFrameTime(), 0.0);
    clock.advance(0.2);
    EXPECT_DOUBLE_EQ(Timer::getFrameTime(), 0.2);
    EXPECT_DOUBLE_EQ(Timer::getTime(), 1.2);
}

TEST_F(TimerSoundOff, FixedTimeHoldsAndKeepsTheLastFrameTime)
{
    Timer::getTime();
    clock.advance(0.5);
    EXPECT_DOUBLE_EQ(Timer::getFrameTime(), 0.5);
    Timer::setFixedTime(2.5);
    clock.advance(3.0);
    EXPECT_DOUBLE_EQ(Timer::getTime(), 2.5);
    EXPECT_DOUBLE_EQ(Timer::peekTime(), 2.5);
    EXPECT_DOUBLE_EQ(Timer::getFrameTime(), 0.5);
}

TEST_F(TimerSoundOff, WithoutTheCounterRunsInWholeMilliseconds)
{
    clock.setCounterFails(true);
    clock.setSeconds(1.0004);
    Timer::reset();
    EXPECT_DOUBLE_EQ(Timer::getTime(), 0.0);
    clock.advance(0.0017);  // 1.0021 s: the millisecond clock reads 1002
    EXPECT_DOUBLE_EQ(Timer::getTime(), 0.002);
    EXPECT_DOUBLE_EQ(Timer::getFrameTime(), 0.0);
}

// A stream whose position the test sets, played against the hand-driven counter.
class FakeStream final : public StreamClock {
public:
    bool isPlaying() override { return playing; }
    bool hasEnded() override { return ended; }
    unsigned getTime() override { return unsigned(std::lround(position * 1000.0)); }

    bool playing = true;
    bool ended = false;
    double position = 0.0;
};

class TimerFollowingAStream : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        Timer::setStream(&stream);
    }
    void TearDown() override
    {
        Timer::setStream(nullptr);
        PlatformTest::TearDown();
    }

    static constexpr double frame = 1.0 / 60.0;
    FakeStream stream;
};

// A show that adds up the frame steps, as the show player does, against a stream that loses or
// gains time: the steps never go back, and the show stays within what the stream can lose or
// gain between two re-anchorings of the clock, once a second.
TEST_F(TimerFollowingAStream, TheSumOfTheStepsKeepsToTheStream)
{
    struct Case {
        const char* what;
        std::function<double(double)> position; // the stream position at a counter time
        double maxLead;                         // the show ahead of the stream, at most
        double maxLag;                          // the show behind it, at most
        double lastSecond;                      // either, at most, in the last second
    } cases[] = {
        {"a steady lag of 100 ms", [](double t) { return std::max(0.0, t - 0.1); }, 0.12, 0.002, 0.002},
        {"one stall of 200 ms", [](double t) { return t < 3.0 ? t : t < 3.2 ? 3.0 : t - 0.2; }, 0.22, 0.002, 0.002},
        {"a stream at half speed", [](double t) { return 0.5 * t; }, 0.52, 0.002, 0.52},
        {"a stream at double speed", [](double t) { return 2.0 * t; }, 0.002, 1.04, 1.04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Timer::reset();
        double start = 0.0;
        stream.position = c.position(0.0);
        Timer::getTime();
        double show = 0.0;
        double worstLead = 0.0, worstLag = 0.0, worstLastSecond = 0.0;
        for (int i = 1; i <= 12 * 60; i++) {
            clock.advance(frame);
            start += frame;
            stream.position = c.position(start);
            double step = Timer::getFrameTime();
            ASSERT_GE(step, 0.0) << "at " << start;
            show += step;
            double ahead = show - stream.position;
            worstLead = std::max(worstLead, ahead);
            worstLag = std::max(worstLag, -ahead);
            if (start > 11.0) worstLastSecond = std::max(worstLastSecond, std::abs(ahead));
        }
        EXPECT_LE(worstLead, c.maxLead);
        EXPECT_LE(worstLag, c.maxLag);
        EXPECT_LE(worstLastSecond, c.lastSecond);
    }
}

// The picture must follow the music without jerking: against streams that run at a steady rate
// of their own, with a little jitter in what they report, the steps settle at the stream's rate
// and the show stays with the stream without ever standing still; after the stream lost time
// once, the show makes it up within two seconds by running slower, not by standing.
TEST_F(TimerFollowingAStream, TheStepsFollowTheStreamsRateWithoutStandingStill)
{
    // A few milliseconds of jitter, the same in every run.
    auto jitter = [](double t) { return 0.003 * std::sin(t * 37.0) * std::cos(t * 11.0); };
    struct Case {
        const char* what;
        std::function<double(double)> position; // the stream position at a counter time
        double rate;                            // the steady rate; 0: the stream stalls once
        bool soundOff;
    } cases[] = {
        {"a stream at half speed", [](double t) { return 0.5 * t; }, 0.5, false},
        {"a stream at 0.97", [](double t) { return 0.97 * t; }, 0.97, false},
        {"a stream at speed with jitter", [&](double t) { return std::max(0.0, t + jitter(t)); }, 1.0, false},
        {"a stream at 1.03", [](double t) { return 1.03 * t; }, 1.03, false},
        {"a stream at double speed", [](double t) { return 2.0 * t; }, 2.0, false},
        {"one stall of 120 ms", [](double t) { return t < 4.0 ? t : t < 4.12 ? 4.0 : t - 0.12; }, 0.0, false},
        {"sound off", [](double t) { return t; }, 1.0, true},
    };
    // Each case stops at its first failure and the next one still runs.
    auto run = [&](const Case& c) {
        Timer::reset();
        stream.playing = !c.soundOff;
        double t = 0.0;
        stream.position = c.position(0.0);
        Timer::getTime();
        double show = 0.0, previousStep = -1.0, backAt = -1.0;
        for (int i = 1; i <= 12 * 60; i++) {
            clock.advance(frame);
            t += frame;
            stream.position = c.position(t);
            double step = Timer::getFrameTime();
            show += step;
            double apart = std::abs(show - stream.position);
            ASSERT_GE(step, 0.0) << "at " << t;
            if (c.soundOff) {
                ASSERT_NEAR(step, frame, 1e-9) << "at " << t;
            } else if (c.rate > 0.0) {
                if (t < 3.0) continue;
                ASSERT_LE(apart, 0.02) << "at " << t;
                ASSERT_NEAR(step, c.rate * frame, 0.1 * c.rate * frame) << "at " << t;
            } else {
                ASSERT_FALSE(step == 0.0 && previousStep == 0.0) << "two steps of 0 in a row at " << t;
                if (t < 4.12) continue;
                if (apart > 0.02) backAt = -1.0;
                else if (backAt < 0.0) backAt = t;
            }
            previousStep = step;
        }
        if (c.rate == 0.0) {
            ASSERT_GE(backAt, 0.0) << "never back with the stream";
            EXPECT_LE(backAt, 4.12 + 2.0);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c);
    }
    stream.playing = true;
}

// A device whose pace changes, that stalls, jitters or starts slow, and frames of any length:
// the steps follow the stream without locking, lagging for long or swinging. Each case runs at
// 60 and at 15 frames a second, or at the rates it names, against the position the device really
// has; its readings may jitter around it. Outside the disturbance, and from 2 s after it ends, the show stays within
// the tolerance of the stream; a step of 0 comes only while the stream stands or the show leads
// it by more than 0.3 s.
TEST_F(TimerFollowingAStream, TheStepsFollowADeviceThatChangesPaceAndFramesOfAnyLength)
{
    constexpr double runLength = 12.0;
    // A stream at one rate up to `at` and at another after it.
    auto paceStep = [](double from, double to, double at) {
        return [=](double t) { return t < at ? from * t : from * at + to * (t - at); };
    };
    // A stream at speed that stands for `length` seconds at `at`.
    auto stall = [](double at, double length) {
        return [=](double t) { return t < at ? t : t < at + length ? at : t - length; };
    };
    auto steady = [](double rate) { return [=](double t) { return rate * t; }; };
    // A stream at speed that jumps by `first` at 5 s and by `second` `apart` seconds later.
    auto jumps = [](double first, double apart, double second) {
        return [=](double t) { return t < 5.0 ? t : t < 5.0 + apart ? t + first : t + first + second; };
    };
    // Frame lengths from 1 ms to 1.5 s, the same in every run.
    auto mixedFrames = [](int i, double) {
        constexpr double lengths[] = {0.001, 0.016, 0.3, 0.001, 1.5, 0.05, 0.004, 0.7, 0.033, 1.1, 0.002, 0.1};
        return lengths[i % std::size(lengths)];
    };
    struct Case {
        const char* what;
        std::function<double(double)> position; // where the device stands after t s of play
        double disturbedFrom = 1e9;             // the disturbance, in s of play
        double disturbedUntil = 0.0;
        double tolerance = 0.02;
        double jitter = 0.0;                                   // the readings' jitter, at most
        std::function<double(int, double)> frameLength = nullptr; // by frame and time; 1/fps if none
        // While the stream stalls the show waits with it, once the stall is told from a stream at
        // rest (20 ms of it, and the frame it is told in); from its end the show is never behind by
        // over 10 ms.
        bool waitsThroughTheStall = false;
        double withinFromFirstSecond = 0.0; // the show within this from 1 s of play on
        double pauseAt = -1.0;              // a pause of 1 s taken at this time, inside a frame
        bool wrap = false;                  // the millisecond fall-back clock wraps at 3 s
        bool soundOff = false;
        // The show, paused for 1 s while the music plays on, resumes inside a frame at this time
        // and puts the music where the show stands, as the author's Space does.
        double resumeAt = -1.0;
        // After the resume the stream stands where it was put this long, as with a device that
        // takes it with its next burst of pulls.
        double takenAfter = 0.0;
        double endAt = -1.0;       // the stream ends here and stands at its end
        double endInFrame = -1.0;  // when set, the end is put this share into the frame endAt falls in
        double settle = 2.0;       // the tolerance holds from this long after the disturbance
        double maxStepShare = 0.0; // every step at most this share of its frame, when set
        std::vector<double> fps = {60.0, 15.0}; // the frame rates it runs at
    };
    const Case cases[] = {
        {"1x to 0.1x", paceStep(1.0, 0.1, 5.0), 5.0, 5.0},
        {"0.1x to 1x", paceStep(0.1, 1.0, 5.0), 5.0, 5.0},
        {"1x to 4x", paceStep(1.0, 4.0, 5.0), 5.0, 5.0},
        {"4x to 1x", paceStep(4.0, 1.0, 5.0), 5.0, 5.0},
        {"1x to 0.5x", paceStep(1.0, 0.5, 5.0), 5.0, 5.0},
        {"0.5x to 1x", paceStep(0.5, 1.0, 5.0), 5.0, 5.0},
        {"1x to 1.5x", paceStep(1.0, 1.5, 5.0), 5.0, 5.0},
        {"0.25x to 4x", paceStep(0.25, 4.0, 5.0), 5.0, 5.0},
        {"4x to 0.25x", paceStep(4.0, 0.25, 5.0), 5.0, 5.0},
        {"0.1x from the start", steady(0.1)},
        {"a stall of 150 ms", stall(5.0, 0.15), 5.0, 5.15, 0.02, 0.0, nullptr, true},
        {"a stall of 200 ms", stall(5.0, 0.2), 5.0, 5.2, 0.02, 0.0, nullptr, true},
        {"a stall of 300 ms", stall(5.0, 0.3), 5.0, 5.3, 0.02, 0.0, nullptr, true},
        {"jitter of 25 ms", steady(1.0), 1e9, 0.0, 0.01, 0.025},
        {"jitter of 25 ms at 0.97x", steady(0.97), 1e9, 0.0, 0.01, 0.025},
        {"half speed from the start", steady(0.5), 1e9, 0.0, 0.02, 0.0, nullptr, false, 0.05},
        {"frames of 1 s, a loss of 0.1 s", stall(5.5, 0.1), 5.5, 5.6, 0.02, 0.0, [](int, double) { return 1.0; }},
        {"frames of 1.25 s, a loss of 0.1 s", stall(5.5, 0.1), 5.5, 5.6, 0.02, 0.0, [](int, double) { return 1.25; }},
        {"a frame of 1.2 s during a lead", stall(5.0, 0.15), 5.0, 5.15, 0.02, 0.0,
         [](int, double t) { return t >= 5.1 && t < 5.2 ? 1.2 : -1.0; }},
        {"frames of 1 ms to 1.5 s", stall(5.0, 0.2), 5.0, 5.2, 0.02, 0.0, mixedFrames},
        {"a pause inside a frame", steady(1.0), 1e9, 0.0, 0.005, 0.0, nullptr, false, 0.0, 5.06},
        {"the fall-back clock's wrap", steady(1.0), 1e9, 0.0, 0.02, 0.0, nullptr, false, 0.0, -1.0, true},
        {"the fall-back clock's wrap, sound off", steady(1.0), 1e9, 0.0, 0.02, 0.0, nullptr, false, 0.0, -1.0, true, true},
        {.what = "the show resumed inside a frame", .position = steady(1.0), .disturbedFrom = 4.0, .disturbedUntil = 5.03,
         .tolerance = 0.005, .resumeAt = 5.03, .settle = 0.5},
        {.what = "the show resumed, the stream taken 90 ms later", .position = steady(1.0), .disturbedFrom = 4.0,
         .disturbedUntil = 5.03, .tolerance = 0.005, .resumeAt = 5.03, .takenAfter = 0.09, .settle = 0.5},
        {.what = "a stall of 200 ms right before the end", .position = stall(5.75, 0.2), .disturbedFrom = 5.75,
         .disturbedUntil = 6.0, .endAt = 6.0},
        // Two jumps a frame apart are a jump, not a pace; the gap they open is spread.
        {.what = "+50 ms, then +30 ms a 60th of a second later", .position = jumps(0.05, 1.0 / 60.0, 0.03),
         .disturbedFrom = 5.0, .disturbedUntil = 5.1, .maxStepShare = 2.0},
        {.what = "+100 ms, then +100 ms a 60th of a second later", .position = jumps(0.1, 1.0 / 60.0, 0.1),
         .disturbedFrom = 5.0, .disturbedUntil = 5.1, .maxStepShare = 2.0},
        {.what = "+50 ms, then +120 ms a 15th of a second later", .position = jumps(0.05, 1.0 / 15.0, 0.12),
         .disturbedFrom = 5.0, .disturbedUntil = 5.1, .maxStepShare = 2.0},
        {.what = "+100 ms, then +100 ms a 15th of a second later", .position = jumps(0.1, 1.0 / 15.0, 0.1),
         .disturbedFrom = 5.0, .disturbedUntil = 5.1, .maxStepShare = 2.0},
        {.what = "-50 ms, then -50 ms a 60th of a second later", .position = jumps(-0.05, 1.0 / 60.0, -0.05),
         .disturbedFrom = 5.0, .disturbedUntil = 5.1},
        {.what = "-50 ms, then -50 ms a 15th of a second later", .position = jumps(-0.05, 1.0 / 15.0, -0.05),
         .disturbedFrom = 5.0, .disturbedUntil = 5.1},
        // A lead beyond the limit is stood down to it, and no further.
        {.what = "a jump back of 0.31 s", .position = [](double t) { return t < 5.0 ? t : t - 0.31; },
         .disturbedFrom = 5.0, .disturbedUntil = 5.0},
        {.what = "-50 ms, then a seek back of 1 s a second later", .position = jumps(-0.05, 1.0, -1.0),
         .disturbedFrom = 5.0, .disturbedUntil = 6.0},
        // The program stopped (Ctrl-Z and fg, a machine suspended): the device played out what it
        // had and stood. The frame after goes to where the stream stands.
        {.what = "the program stopped for 3.3 s",
         .position = [](double t) { return t < 5.0 ? t : t < 8.3 ? 5.0 + std::min(t - 5.0, 0.09) : t - 3.21; },
         .disturbedFrom = 4.99, .disturbedUntil = 8.3,
         .frameLength = [](int, double t) { return t >= 4.99 && t < 5.05 ? 3.3 : -1.0; }, .settle = 0.0},
        // A frame of just the limit over which the stream lost time: the show goes to where the
        // stream stands, with the share of the gap the frame spreads.
        {.what = "a frame of 0.3 s, a loss of 0.1 s", .position = stall(5.1, 0.1), .disturbedFrom = 5.0,
         .disturbedUntil = 5.3, .frameLength = [](int, double t) { return t >= 4.99 && t < 5.05 ? 0.3 : -1.0; },
         .withinFromFirstSecond = 0.05},
        {.what = "a frame of 0.3 s, a loss of 0.25 s", .position = stall(5.02, 0.25), .disturbedFrom = 5.0,
         .disturbedUntil = 5.3, .frameLength = [](int, double t) { return t >= 4.99 && t < 5.05 ? 0.3 : -1.0; },
         .withinFromFirstSecond = 0.12},
        // The end reached in the frame a stall ends.
        {.what = "a stand of 0.2 s, then a jump to the end", .position = [](double t) { return t < 5.8 || t >= 6.0 ? t : 5.8; },
         .disturbedFrom = 5.8, .disturbedUntil = 6.0, .endAt = 6.0},
        {.what = "a stall that ends in the frame the stream ends", .position = stall(5.8, 0.195), .disturbedFrom = 5.8,
         .disturbedUntil = 6.0, .endAt = 6.0},
        // The end reached exactly wherever it falls in a frame; at the frame's end the readings
        // may put it a little beyond what the frame ran.
        {.what = "the end at a frame's start", .position = steady(1.0), .tolerance = 0.002, .endAt = 5.99,
         .endInFrame = 0.0},
        {.what = "the end a quarter into a frame", .position = steady(1.0), .tolerance = 0.002, .endAt = 5.99,
         .endInFrame = 0.25},
        {.what = "the end halfway through a frame", .position = steady(1.0), .tolerance = 0.002, .endAt = 5.99,
         .endInFrame = 0.5},
        {.what = "the end three quarters into a frame", .position = steady(1.0), .tolerance = 0.002, .endAt = 5.99,
         .endInFrame = 0.75},
        {.what = "the end at a frame's end", .position = steady(1.0), .tolerance = 0.002, .endAt = 5.99,
         .endInFrame = 1.0},
        {.what = "a stall of 200 ms shortly before the end, at a frame's end", .position = stall(5.75, 0.2),
         .disturbedFrom = 5.75, .disturbedUntil = 6.0, .endAt = 6.01, .endInFrame = 1.0},
        {.what = "a stall that ends a frame before the end, at a frame's end", .position = stall(5.8, 0.195),
         .disturbedFrom = 5.8, .disturbedUntil = 6.0, .endAt = 6.01, .endInFrame = 1.0},
        // At 60 frames a second the reading after the jump stands for a frame.
        {.what = "a jump of 40 ms that stands a frame",
         .position = [](double t) { return t < 5.01 ? t : t < 5.035 ? 5.05 : t + 0.04; }, .disturbedFrom = 5.01,
         .disturbedUntil = 5.035, .maxStepShare = 1.5},
        // At high frame rates a reading tells the rate only roughly: a few milliseconds of a frame
        // against a millisecond of reading.
        {.what = "1x to 0.5x", .position = paceStep(1.0, 0.5, 5.0), .disturbedFrom = 5.0, .disturbedUntil = 5.0,
         .fps = {120.0, 144.0, 240.0}},
        {.what = "1x to 0.12x", .position = paceStep(1.0, 0.12, 5.0), .disturbedFrom = 5.0, .disturbedUntil = 5.0,
         .fps = {120.0, 144.0, 240.0}},
        // The slowest pace the clock follows, which two readings tell only to within a millisecond.
        {.what = "1x to 0.05x", .position = paceStep(1.0, 0.05, 5.0), .disturbedFrom = 5.0, .disturbedUntil = 5.0,
         .fps = {25.0, 75.0, 144.0}},
    };
    auto run = [&](const Case& c, double fps) {
        const double frame = 1.0 / fps;
        Timer::reset();
        clock.setCounterFails(c.wrap);
        // The millisecond clock reaches its 32-bit wrap 3 s into the run.
        clock.setSeconds(c.wrap ? 4294967.296 - 3.0 : 0.0);
        stream.playing = !c.soundOff;
        uint32_t seed = 12345;
        auto noise = [&] {
            seed = seed * 1664525u + 1013904223u;
            return c.jitter * (double(seed >> 8) / double(1u << 24) * 2.0 - 1.0);
        };
        double played = 0.0;
        // Where the music is put at the resume, against where it would have stood.
        double moved = 0.0;
        stream.ended = false;
        bool resumed = false;
        // Where the stream stands after `played`: after the resume, on from where it was put once
        // the device has taken it.
        auto heard = [&] { return resumed ? c.position(std::max(c.resumeAt, played - c.takenAfter)) + moved
                                          : c.position(played) + moved; };
        double endAt = c.endAt;
        auto where = [&] {
            if (endAt >= 0.0 && played >= endAt) return c.position(endAt) + played - endAt;
            return heard();
        };
        auto read = [&] {
            stream.ended = endAt >= 0.0 && played >= endAt;
            stream.position = std::max(0.0, (stream.ended ? c.position(endAt) : heard()) + noise());
        };
        read();
        Timer::getTime();
        double show = 0.0;
        bool paused = false;
        for (int i = 0; played < runLength; i++) {
            double length = c.frameLength ? c.frameLength(i, played) : -1.0;
            if (length < 0.0) length = frame;
            if (c.endInFrame >= 0.0 && played < endAt && played + length >= endAt)
                endAt = played + c.endInFrame * length;
            double before = stream.position;
            if (!resumed && c.resumeAt >= 0.0 && played + length > c.resumeAt) {
                // The resume comes inside this frame: the music goes to where the show stands.
                double into = c.resumeAt - played;
                clock.advance(into);
                played += into;
                moved = std::floor(show * 1000.0) * 0.001 - c.position(played);
                read();
                Timer::resync(Timer::getElapsed());
                clock.advance(length - into);
                played += length - into;
                resumed = true;
            } else if (!paused && c.pauseAt >= 0.0 && played + length > c.pauseAt) {
                // The pause comes inside this frame; the music stands through it.
                double into = c.pauseAt - played;
                clock.advance(into);
                played += into;
                read();
                Timer::pause(true);
                clock.advance(1.0);
                Timer::pause(false);
                clock.advance(length - into);
                played += length - into;
                paused = true;
            } else {
                clock.advance(length);
                played += length;
            }
            read();
            bool showPaused = c.resumeAt >= 0.0 && played >= c.resumeAt - 1.0 && !resumed;
            double lead = show - where();
            double step = Timer::getFrameTime();
            ASSERT_GE(step, 0.0) << "at " << played;
            if (c.soundOff) {
                ASSERT_NEAR(step, length, 0.001) << "at " << played;
                continue;
            }
            if (showPaused) continue;
            bool streamStood = stream.position <= before;
            ASSERT_TRUE(step > 0.0 || streamStood || lead > 0.29) << "a step of 0 at " << played;
            if (c.maxStepShare > 0.0) {
                ASSERT_LE(step, c.maxStepShare * length) << "at " << played;
            }
            show += step;
            double apart = show - where();
            bool checked = played >= 2.0 && (played < c.disturbedFrom || played >= c.disturbedUntil + c.settle);
            if (checked) {
                ASSERT_LE(std::abs(apart), c.tolerance) << "at " << played;
            }
            if (c.withinFromFirstSecond > 0.0 && played >= 1.0) {
                ASSERT_LE(std::abs(apart), c.withinFromFirstSecond) << "at " << played;
            }
            if (c.waitsThroughTheStall && played >= c.disturbedFrom && played < c.disturbedUntil) {
                ASSERT_LE(apart, 0.02 + frame + 0.001) << "ran on into the stall at " << played;
            }
            if (c.waitsThroughTheStall && played >= c.disturbedUntil) {
                ASSERT_GE(apart, -0.01) << "behind after the stall at " << played;
            }
        }
    };
    for (const Case& c : cases) {
        for (double fps : c.fps) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << fps << " frames a second");
            run(c, fps);
        }
    }
    clock.setCounterFails(false);
    stream.playing = true;
}

// The real stream on the test's counter, as the sound system gives it to the clock.
ManualClock* streamCounter = nullptr;
int64_t streamCounterNow() { return streamCounter->ticks(); }

class Mp3StreamClock final : public StreamClock {
public:
    explicit Mp3StreamClock(Mp3Stream& stream) : stream(stream) {}
    bool isPlaying() override { return stream.isPlaying(); }
    bool hasEnded() override { return stream.hasEnded(); }
    unsigned getTime() override { return stream.timeMs(); }

private:
    Mp3Stream& stream;
};

// The stream and the clock together, against a device that pulls one buffer at a time or in
// bursts, keeps a queue, plays slower or faster, changes its pace or its queue, stops for a while
// or is woken late for its pulls: at 15 and 60 frames a second the show keeps to what the device
// plays and runs at its pace from 2 s on, again within 2 s of a change of pace and within 1 s of
// the end of a stop or a change of the queue; its steps never go back.
TEST_F(TimerFollowingAStream, TheShowKeepsToWhatTheDevicePlaysHoweverItPulls)
{
    constexpr double runLength = 12.0;
    auto steady = [](double pace) { return [=](double) { return pace; }; };
    auto there = [](double from, double to) { return [=](double t) { return t < 4.0 || t >= 8.0 ? from : to; }; };
    auto queueTo = [](SimulatedDevice device, int queue) { return queueChangedAt(device, 4.0, queue); };
    auto from = [](double at, double pace) { return [=](double t) { return t < at ? 1.0 : pace; }; };
    constexpr double buffer = 1024.0 / 44100.0;
    // `count` pulls in a row, each up to `most` late, every `period` seconds from 1 s on.
    auto lateStretches = [=](double period, int count, double most) {
        auto late = lateBetween(0.0, most);
        return [=](int pull, double t) { return t > 1.0 && std::fmod(t, period) < count * buffer ? late(pull, t) : 0.0; };
    };
    struct Case {
        const char* what;
        SimulatedDevice device;
        double tolerance = 0.005;
        // From where the device changes (at 4 s and 8 s, or where it stops) the show settles for
        // this long.
        double settle = 0.0;
        // It runs dry now and then and stands: the show stands too, so its steps are not at the
        // device's pace there.
        bool runsDry = false;
        double length = runLength;
    } cases[] = {
        {"one buffer at a time", {0, 1}},
        {"bursts of two", {0, 2}},
        {"bursts of eight", {0, 8}},
        {"a queue of two", {2, 1}},
        {"a queue of four taken four at a time", {4, 4}},
        {"a queue of eight", {8, 1}},
        {"bursts of eight at half speed", {0, 8, steady(0.5)}},
        {"a queue of two at 1.5 times the speed", {2, 1, steady(1.5)}},
        {"one buffer at a time, 4.5 per cent faster for a while", {0, 1, there(1.0, 1.045)}, 0.02, 2.0},
        {"bursts of eight, at half speed for a while", {0, 8, there(1.0, 0.5)}, 0.02, 2.0},
        {"bursts of eight, at 1.5 times the speed for a while", {0, 8, there(1.0, 1.5)}, 0.02, 2.0},
        {"a queue of eight, at half speed for a while", {8, 1, there(1.0, 0.5)}, 0.02, 2.0},
        {"bursts of eight, stopped for a second", {0, 8, steady(1.0), 4.0, 1.0}, 0.02, 1.0},
        {"a queue of eight, stopped for a second", {8, 1, steady(1.0), 4.0, 1.0}, 0.02, 1.0},
        // Where it runs dry it stands, and the show with it within a frame.
        {"a queue of two, one pull 100 ms late: it runs dry", wokenLate({2, 1}, onePullLate(200, 0.1)), 0.05, 0.0, true},
        {"a queue of two, bursts of eight, every 21st 74 ms late",
         wokenLate({2, 8}, [](int pull, double) { return pull % 21 == 3 ? 0.074 : 0.0; }), 0.05, 0.0, true},
        {"a queue of four, every pull 5 to 15 ms late", wokenLate({4, 1}, lateBetween(0.005, 0.015)), 0.01},
        {"a queue that shrinks from eight to two", queueTo({8, 1}, 2), 0.005, 1.0},
        {"a queue that grows from two to eight", queueTo({2, 1}, 8), 0.005, 1.0},
        {"a queue of two, stopped for 300 ms, then a buffer's wait before it plays again",
         waitingWhenDry({2, 1, steady(1.0), 4.0, 0.3}), 0.005, 1.0},
        // Its pulls come late, never early: however late they come, the show keeps to where it
        // plays, for as long as it plays.
        {"a queue of eight, 40 pulls in a row up to 10 ms late every 3 s, for two minutes",
         wokenLate({8, 1}, lateStretches(3.0, 40, 0.010)), 0.005, 0.0, false, 120.0},
        {"bursts of four, 40 pulls in a row up to 10 ms late every 3 s, for two minutes: it stands for each",
         wokenLate({0, 4}, lateStretches(3.0, 40, 0.010)), 0.025, 0.0, true, 120.0},
        {"a queue that shrinks from eight to six, every pull up to 20 ms late",
         queueTo(wokenLate({8, 1}, lateBetween(0.0, 0.02)), 6), 0.008, 1.0},
        {"a queue of three, every other pull 5 ms late, stopped 98 ms, then a buffer's wait",
         waitingWhenDry(wokenLate({3, 1, steady(1.0), 4.0, 0.098}, [](int pull, double) { return pull % 2 ? 0.005 : 0.0; })), 0.005, 1.0},
        {"a queue of eight, a wait of 0.3 s after its first pulls", waiting({8, 1}, 0.3)},
        {"a queue from two to eight, the pace to 0.8", queueTo({2, 1, from(4.0, 0.8)}, 8), 0.005, 1.0},
        {"bursts of four, their pulls 6 ms apart", spaced({0, 4}, 0.006)},
    };
    streamCounter = &clock;
    // Each case stops at its first failure and the next one still runs.
    auto run = [&](Case& c, double fps) {
            c.device.pulls.clear();
            c.device.run(c.length);
            // Longer than the device plays, so that the track never ends under it.
            const std::vector<uint8_t> tone = makeToneMp3(int(std::max(44100.0 * c.length * 1.6, c.device.played(c.length) + 44100.0)));
            Mp3Stream track;
            track.setTimeSource(streamCounterNow);
            ASSERT_TRUE(track.open(tone.data(), (long long)tone.size(), false));
            Mp3StreamClock streamClock(track);
            Timer::setStream(&streamClock);
            struct Restore {
                FakeStream* fake;
                ~Restore() { Timer::setStream(fake); }
            } restore{&this->stream};
            Timer::reset();
            const int64_t begin = clock.ticks();
            auto moveTo = [&](double t) { clock.advance(double(begin + int64_t(t * 1e9) - clock.ticks()) * 1e-9); };
            std::vector<int16_t> buffer(2048);
            track.play();
            double show = Timer::getTime();
            size_t next = 0;
            const double frame = 1.0 / fps;
            for (double t = frame; t < c.length; t += frame) {
                for (; next < c.device.pulls.size() && c.device.pulls[next].at <= t; ++next) {
                    moveTo(c.device.pulls[next].at);
                    track.pull(buffer.data(), 1024);
                }
                moveTo(t);
                double step = Timer::getFrameTime();
                ASSERT_GE(step, 0.0) << "at " << t;
                show += step;
                bool settling = false;
                for (double change : {4.0, 8.0, c.device.stopAt + c.device.stopFor})
                    settling = settling || (t >= change && t < change + c.settle);
                if (t < 2.0 || settling) continue;
                ASSERT_NEAR(show, c.device.played(t) / 44100.0, c.tolerance) << "at " << t;
                if (!c.runsDry) {
                    ASSERT_NEAR(step / frame, c.device.pace(t), 0.04) << "at " << t;
                }
            }
    };
    for (double fps : {15.0, 60.0}) {
        for (Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " at " << fps << " frames a second");
            run(c, fps);
        }
    }
    Timer::setStream(&stream);
}

TEST_F(TimerFollowingAStream, WithSoundOffTheStepIsTheCounters)
{
    stream.playing = false;
    Timer::getTime();
    int64_t last = clock.ticks();
    double show = 0.0;
    for (int i = 0; i < 5 * 60; i++) {
        clock.advance(i % 7 == 0 ? 0.2 : frame);
        double step = Timer::getFrameTime();
        EXPECT_DOUBLE_EQ(step, double(clock.ticks() - last) * 1e-9);
        last = clock.ticks();
        show += step;
    }
    EXPECT_NEAR(show, Timer::getTime(), 1e-9);
}

// A seek moves the clock on purpose: the steps make nothing up for the jump, and what they owed
// before it is forgiven.
TEST_F(TimerFollowingAStream, ASeekIsNotALagToMakeUp)
{
    Timer::getTime();
    double t = 0.0;
    double step = 0.0;
    for (int i = 0; i < 150; i++) { // to 2.5 s; the stream stands still from 2.3 s
        clock.advance(frame);
        t += frame;
        stream.position = std::min(t, 2.3);
        step = Timer::getFrameTime();
    }
    EXPECT_LT(step, 0.9 * frame); // the show is slowing down to wait for the stream

    stream.position = 10.0;
    Timer::resync(Timer::getElapsed());
    EXPECT_NEAR(Timer::peekTime(), 10.0, 1e-9);
    double show = 10.0;
    for (int i = 0; i < 30; i++) {
        clock.advance(frame);
        stream.position += frame;
        step = Timer::getFrameTime();
        show += step;
        EXPECT_NEAR(step, frame, 0.01 * frame); // the stream reads in whole milliseconds
    }
    EXPECT_NEAR(show, stream.position, 0.001);
}

// After a seek nothing of what the clock knew of the stream before it counts: a jump the stream
// made before, a reading off by a few milliseconds after it. The steps run at the stream's rate
// from the seek on, and the show keeps to the stream.
TEST_F(TimerFollowingAStream, AfterASeekNothingOfTheStreamBeforeCounts)
{
    for (double fps : {60.0, 15.0}) {
        SCOPED_TRACE(testing::Message() << fps << " frames a second");
        Timer::reset();
        const double frame = 1.0 / fps;
        double t = 0.0, moved = 0.0;
        stream.position = 0.0;
        double show = Timer::getTime();
        auto run = [&](double until, double off, bool checked) {
            while (t < until - 1e-9) {
                clock.advance(frame);
                t += frame;
                double truth = t + moved;
                stream.position = truth + (std::abs(t - 4.5) < frame / 2 ? off : 0.0);
                double step = Timer::getFrameTime();
                ASSERT_GE(step, 0.0);
                show += step;
                if (!checked) continue;
                ASSERT_LE(step, 1.5 * frame) << "at " << t;
                ASSERT_NEAR(show, truth, 0.02) << "at " << t;
            }
        };
        run(3.0, 0.0, false);
        moved = 0.05; // the stream jumps by 50 ms
        run(4.0, 0.0, false);
        moved += 10.0; // the seek
        stream.position = t + moved;
        Timer::resync(Timer::getElapsed());
        show = Timer::peekTime();
        run(8.0, 0.015, true);
    }
}

// The clock against a real stream on SDL's dummy device. Where exact values are checked the
// stream stands paused, so the device's thread cannot move it.
class TimerWithMusic : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        soundSystem.initSetSoundDriver(1);
        ASSERT_FALSE(soundSystem.isSoundOff());
    }

    void openTrack(int frames, bool loop = false)
    {
        writeFile("track.mp3", makeToneMp3(frames));
        soundSystem.setMP3Source("track", loop);
    }
};

TEST_F(TimerWithMusic, FollowsTheStreamAndReanchorsOnceASecondAndAtASeek)
{
    openTrack(44100 * 4);
    EXPECT_DOUBLE_EQ(Timer::getTime(), 0.0);
    clock.advance(1.5);
    EXPECT_DOUBLE_EQ(Timer::getTime(), 1.5);  // no stream playing yet: the counter runs

    soundSystem.play();
    soundSystem.setPaused(true);
    soundSystem.seek(-5000);
    soundSystem.seek(2000);
    EXPECT_EQ(soundSystem.getTime(), 2000u);
    EXPECT_DOUBLE_EQ(Timer::getTime(), 2.0);
    clock.advance(0.5);
    EXPECT_DOUBLE_EQ(Timer::getTime(), 2.5);  // between re-anchorings the counter runs
    clock.advance(0.5);
    EXPECT_DOUBLE_EQ(Timer::getTime(), 2.0);  // a second on: the stream position exactly
    soundSystem.seek(-1500);
    EXPECT_DOUBLE_EQ(Timer::peekTime(), 0.5);
}

TEST_F(TimerWithMusic, WithoutAPlayingStreamTheCounterRunsAsWithSoundOff)
{
    struct Case {
        const char* what;
        bool trackOpens;
    } cases[] = {{"a soundtrack that does not open", false}, {"a soundtrack opened, not yet played", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Timer::reset();
        if (c.trackOpens) {
            openTrack(44100);
        } else {
            writeFile("empty.mp3", {});
            soundSystem.setMP3Source("empty", false);
            soundSystem.play();
        }
        EXPECT_DOUBLE_EQ(Timer::getTime(), 0.0);
        for (double expected : {0.6, 1.2, 1.8, 2.4, 3.0}) {
            clock.advance(0.6);
            EXPECT_NEAR(Timer::getTime(), expected, 1e-9);
        }
        soundSystem.close();
        soundSystem.init();
        soundSystem.initSetSoundDriver(1);
    }
}

TEST_F(TimerWithMusic, PauseAndResumeMoveClockAndMusicTogether)
{
    openTrack(44100 * 4);
    Timer::getTime();
    soundSystem.play();
    auto until = std::chrono::steady_clock::now() + 3s;
    while (soundSystem.getTime() < 100 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    clock.advance(1.0);

    // Pausing reads the clock first, which re-anchors it to the music just before it stops.
    Timer::pause(true);
    EXPECT_TRUE(soundSystem.getStream().isPaused());
    unsigned frozen = soundSystem.getTime();
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(soundSystem.getTime(), frozen);
    clock.advance(5.0);
    double during = Timer::getTime();
    EXPECT_DOUBLE_EQ(Timer::getFrameTime(), 0.0);
    EXPECT_NEAR(during, frozen * 0.001, 0.03);

    // After a long pause the demo time is still the music's, not behind it by the pause.
    Timer::pause(false);
    EXPECT_FALSE(soundSystem.getStream().isPaused());
    EXPECT_NEAR(Timer::getTime(), soundSystem.getTime() * 0.001, 0.05);
    clock.advance(0.5);
    EXPECT_NEAR(Timer::getTime(), during + 0.5, 1e-9);
}

TEST_F(TimerWithMusic, AfterTheMusicEndsTheClockCountsOnInsteadOfSawingBack)
{
    openTrack(44100 * 3 / 10);  // 0.3 s
    EXPECT_DOUBLE_EQ(Timer::getTime(), 0.0);
    soundSystem.play();
    auto until = std::chrono::steady_clock::now() + 3s;
    while (!soundSystem.hasEnded() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(soundSystem.hasEnded());
    EXPECT_EQ(soundSystem.getTime(), 300u);
    for (double expected : {1.0, 2.0, 3.0}) {
        clock.advance(1.0);
        EXPECT_DOUBLE_EQ(Timer::getTime(), expected);
    }
    // Seeking back into the music anchors the clock to it again.
    soundSystem.setPaused(true);
    soundSystem.seek(-200);
    EXPECT_FALSE(soundSystem.hasEnded());
    EXPECT_NEAR(Timer::getTime(), 0.1, 1e-9);
}

} // namespace
