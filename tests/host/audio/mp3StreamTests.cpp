#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/audio/Mp3Stream.h"
#include "host/audio/mp3Fixture.h"
#include "host/audio/simulatedDevice.h"

namespace {

int64_t fakeNow = 0;
// While a pull is in hand, each reading of the clock moves it on by what a pull takes.
int64_t pullTakes = 0;
bool pulling = false;
int64_t fakeClock()
{
    int64_t now = fakeNow;
    if (pulling) fakeNow += pullTakes;
    return now;
}

constexpr int64_t millisecond = 1000000;

// A stream over a generated tone, with the wall clock under the test's control.
struct ToneStream {
    std::vector<uint8_t> bytes;
    Mp3Stream stream;
    explicit ToneStream(int frames, bool loop = false, int rate = 44100, int channels = 2)
        : bytes(makeToneMp3(frames, rate, channels))
    {
        fakeNow = 1000 * millisecond;
        stream.setTimeSource(fakeClock);
        EXPECT_TRUE(stream.open(bytes.data(), (long long)bytes.size(), loop));
    }
};

double peak(const std::vector<int16_t>& samples)
{
    int best = 0;
    for (int16_t s : samples) best = std::max(best, std::abs(int(s)));
    return best;
}

std::vector<int16_t> pullFrames(Mp3Stream& stream, int frames)
{
    std::vector<int16_t> out(size_t(frames) * 2, 1234);
    stream.pull(out.data(), frames);
    return out;
}

// The wall clock moves on by the time the frames take to play.
void playFor(long long frames) { fakeNow += frames * 1000000000LL / 44100; }

TEST(Mp3Stream, LengthIsExactForEveryInputFormat)
{
    struct Case {
        int rate, channels, frames;
        long long outputFrames;
    } cases[] = {
        {44100, 2, 44100, 44100},
        {44100, 1, 22050, 22050},
        {22050, 1, 22050, 44100},  // resampled to 44100 Hz and doubled to stereo
        {48000, 2, 48000, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        ToneStream tone(c.frames, false, c.rate, c.channels);
        EXPECT_NEAR(double(tone.stream.lengthFrames()), double(c.outputFrames), 2.0);
        EXPECT_NEAR(double(tone.stream.lengthMs()), c.outputFrames * 1000.0 / 44100, 1.0);
    }
}

TEST(Mp3Stream, DataThatDoesNotDecodeFailsTheOpen)
{
    const char text[] = "This is a text file and no MPEG audio at all, not even a frame header.";
    std::vector<uint8_t> cut = makeToneMp3(44100);
    cut.resize(20);
    Mp3Stream stream;
    EXPECT_FALSE(stream.open(text, sizeof text, false));
    EXPECT_FALSE(stream.open(cut.data(), (long long)cut.size(), false));
    EXPECT_FALSE(stream.open(cut.data(), 0, false));
    EXPECT_FALSE(stream.open(nullptr, 100, false));
    EXPECT_FALSE(stream.isOpen());
    EXPECT_EQ(stream.timeMs(), 0u);
    stream.play();
    EXPECT_EQ(peak(pullFrames(stream, 256)), 0);
}

TEST(Mp3Stream, SilentAndStillUntilPlayedAndWhilePaused)
{
    ToneStream tone(44100);
    // A device that pulls a buffer every buffer's time.
    auto pullAndPlay = [&] {
        std::vector<int16_t> out = pullFrames(tone.stream, 1024);
        playFor(1024);
        return out;
    };
    EXPECT_EQ(peak(pullAndPlay()), 0);
    EXPECT_EQ(tone.stream.timeMs(), 0u);

    tone.stream.play();
    EXPECT_GT(peak(pullAndPlay()), 8000);
    EXPECT_EQ(tone.stream.timeMs(), 1024u * 1000 / 44100);

    // Paused 10 ms into the next buffer: the time stands there while the device plays silence.
    EXPECT_GT(peak(pullFrames(tone.stream, 1024)), 8000);
    fakeNow += 10 * millisecond;
    uint32_t atPause = tone.stream.timeMs();
    EXPECT_EQ(atPause, 1024u * 1000 / 44100 + 10);
    tone.stream.setPaused(true);
    playFor(1024);
    fakeNow -= 10 * millisecond;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(peak(pullAndPlay()), 0);
    EXPECT_EQ(tone.stream.timeMs(), atPause);

    // After the resume the time stands at the end of what was pulled before the pause, which the
    // device played out meanwhile, until it plays what it pulls from there.
    tone.stream.setPaused(false);
    EXPECT_EQ(tone.stream.timeMs(), 2048u * 1000 / 44100);
    EXPECT_GT(peak(pullAndPlay()), 8000);
    EXPECT_EQ(tone.stream.timeMs(), 3072u * 1000 / 44100);
}

// The position is where the device plays, at its pace from its first pull, however it pulls:
// one buffer at a time, in bursts, keeping a queue, slower or faster, changing its pace, its queue
// or both at once, or stopping for a while, with pulls that come late, take a while or come apart
// within a burst, or waiting after its first pulls.
TEST(Mp3Stream, TimeIsWhereTheDevicePlaysHoweverItPulls)
{
    auto queueTo = [](SimulatedDevice device, int queue) { return queueChangedAt(device, 3.0, queue); };
    auto steady = [](double pace) { return [=](double) { return pace; }; };
    auto change = [](double from, double to) { return [=](double t) { return t < 3.0 ? from : to; }; };
    auto taking = [](SimulatedDevice device, double seconds) {
        device.takes = seconds;
        return device;
    };
    SimulatedDevice oneBigBurst{0, 1};
    oneBigBurst.bigBurstAt = 0.2;
    oneBigBurst.bigBurst = 8;
    const double buffer = 1024.0 / 44100.0;
    struct Case {
        const char* what;
        SimulatedDevice device;
        double settleFrom = 0.0, settleFor = 0.0; // not checked over this time after this
        double tolerance = 0.0015;
        double ahead = 0.0; // where not 0: never further ahead of it than this
    } cases[] = {
        {"one buffer at a time", {0, 1}},
        {"bursts of four buffers", {0, 4}},
        {"bursts of eight buffers", {0, 8}},
        {"a device at half speed", {0, 1, steady(0.5)}},
        {"bursts of two at 1.5 times the speed", {0, 2, steady(1.5)}},
        {"a queue of two", {2, 1}},
        {"a queue of eight", {8, 1}},
        {"a queue of four taken four at a time", {4, 4}},
        {"a queue of four at half speed", {4, 1, steady(0.5)}},
        {"bursts of eight, from 1 to 0.5 times the speed", {0, 8, change(1.0, 0.5)}, 3.0, 1.0},
        {"bursts of eight, from 1 to 1.5 times the speed", {0, 8, change(1.0, 1.5)}, 3.0, 1.0},
        {"bursts of eight, from 0.5 to 2 times the speed", {0, 8, change(0.5, 2.0)}, 3.0, 1.0},
        {"a queue of eight, from 1 to 0.5 times the speed", {8, 1, change(1.0, 0.5)}, 3.0, 1.0},
        {"a queue of eight, from 2 to 0.5 times the speed", {8, 1, change(2.0, 0.5)}, 3.0, 1.0},
        {"bursts of eight, stopped for a second", {0, 8, steady(1.0), 2.0, 1.0}},
        {"a queue of eight, stopped for a second", {8, 1, steady(1.0), 2.0, 1.0}},
        {"a queue of four taken four at a time, stopped for 310 ms", {4, 4, steady(1.0), 2.0, 0.31}},
        {"a queue of eight, stopped for 100 ms", {8, 1, steady(1.0), 2.0, 0.1}},
        {"one pull 70 ms late right after the first", wokenLate({0, 1}, onePullLate(1, 0.07))},
        {"two pulls 100 ms late right after the first two",
         wokenLate({0, 1}, [](int pull, double) { return pull == 2 || pull == 3 ? 0.1 : 0.0; }), 0.0, 0.5},
        {"two gaps of four buffers in a row",
         wokenLate({0, 1}, [=](int pull, double) { return pull == 40 || pull == 41 ? 3 * buffer : 0.0; })},
        {"a queue of eight, a pull 60 ms late and its refill", wokenLate({8, 1}, onePullLate(100, 0.06))},
        {"a queue of eight, one pull 18 ms late at its start", wokenLate({8, 1}, onePullLate(5, 0.018))},
        {"a queue of two, one pull 18 ms late at its start", wokenLate({2, 1}, onePullLate(5, 0.018))},
        {"a queue of two, one pull 100 ms late: it runs dry", wokenLate({2, 1}, onePullLate(200, 0.1))},
        // After it stood it fills its queue again as it was, or larger, and may wait a buffer
        // before it plays again, as a sound server does.
        {"a queue of two, stopped for 300 ms, then a buffer's wait", waitingWhenDry({2, 1, steady(1.0), 2.0, 0.3}), 2.0, 0.5},
        {"a queue of two, stopped for 300 ms, a queue of eight after", queueTo({2, 1, steady(1.0), 3.0, 0.3}, 8), 3.0, 0.5},
        {"bursts of four, every tenth 30 ms late", wokenLate({0, 4}, [](int pull, double) { return pull % 40 == 7 ? 0.03 : 0.0; })},
        // Without a queue each late pull finds it dry, and it stands until the pull comes; it
        // plays on at its pace after, and is never ahead of where it stood.
        {"bursts of four, three in a row 10 ms late", wokenLate({0, 4}, [](int pull, double) { return pull == 40 || pull == 44 || pull == 48 ? 0.01 : 0.0; }), 0.0, 0.0, 0.012},
        {"bursts of four, three in a row 3, 10 and 9 ms late",
         wokenLate({0, 4}, [](int pull, double) { return pull == 40 ? 0.003 : pull == 44 ? 0.01 : pull == 48 ? 0.009 : 0.0; }), 0.0, 0.0, 0.01, 0.001},
        {"a queue of two, every pull 5 to 15 ms late", wokenLate({2, 1}, lateBetween(0.005, 0.015)), 0.0, 1.0, 0.004},
        {"a queue of four, every pull 5 to 15 ms late", wokenLate({4, 1}, lateBetween(0.005, 0.015)), 0.0, 1.0, 0.004},
        {"a queue of eight, every pull up to 15 ms late", wokenLate({8, 1}, lateBetween(0.0, 0.015)), 0.0, 1.0, 0.004},
        {"a queue that grows from two to eight", queueTo({2, 1}, 8)},
        {"a queue that shrinks from eight to two", queueTo({8, 1}, 2)},
        {"no queue, one burst of eight early on", oneBigBurst},
        // It starts to play when its pulls go on; until it is told, it is taken to play from its
        // first pull.
        {"four pulls, then a wait of 1.7 s", waiting({3, 1}, 1.7)},
        {"a queue of eight, a wait of 0.3 s after its first pulls", waiting({8, 1}, 0.3)},
        {"a queue of two, a wait of 0.1 s after its first pulls", waiting({2, 1}, 0.1)},
        // It plays on through a change of its queue and its pace at once.
        {"a queue from two to eight, the pace to 0.8", queueTo({2, 1, change(1.0, 0.8)}, 8), 3.0, 1.0},
        {"a queue from two to eight, the pace to 1.25", queueTo({2, 1, change(1.0, 1.25)}, 8), 3.0, 1.0},
        {"a queue of four woken 4, 5 and 6 buffers late in a row",
         wokenLate({4, 1}, [=](int pull, double) { return pull == 100 ? 4 * buffer : pull == 106 ? 5 * buffer : pull == 112 ? 6 * buffer : 0.0; })},
        {"one buffer at a time at four times the speed", {0, 1, steady(4.0)}},
        {"one buffer at a time at three times the speed, each pull taking 2 ms", taking({0, 1, steady(3.0)}, 0.002)},
        {"bursts of four, their pulls 6 ms apart", spaced({0, 4}, 0.006)},
        {"a queue of two, bursts of four, their pulls 6 ms apart", spaced({2, 4}, 0.006)},
        // A sound server stopped for a moment: the pulls stop, and the device runs dry by less
        // than the scatter of its pulls, which come 5 ms late every other time, then waits a
        // buffer's time as its server fills its own buffer again.
        {"a queue of three, every other pull 5 ms late, stopped 98 ms, then a buffer's wait",
         waitingWhenDry(wokenLate({3, 1, steady(1.0), 3.0, 0.098}, [](int pull, double) { return pull % 2 ? 0.005 : 0.0; })), 3.0, 0.5, 0.004},
        // Bursts that all come up to 20 ms late tell the pace, and the shrink with it, only within
        // a few milliseconds.
        {"a queue that shrinks from eight to six, every pull up to 20 ms late", queueTo(wokenLate({8, 1}, lateBetween(0.0, 0.02)), 6), 0.0, 1.0, 0.006},
    };
    // Each case stops at its first miss, and the others are checked all the same.
    auto check = [&](Case& c) {
        c.device.run(6.0);
        // Longer than the device plays, so that the stream never ends under it.
        ToneStream tone(int(std::max(44100.0 * 10, c.device.played(6.0) + 44100.0)));
        tone.stream.play();
        const int64_t begin = fakeNow;
        auto at = [&](double t) { return begin + int64_t(t * 1e9); };
        size_t next = 0;
        uint32_t last = 0;
        int bursts = 0;
        for (double t = 0.0; t < 6.0; t += 0.001) {
            while (next < c.device.pulls.size() && c.device.pulls[next].at <= t) {
                if (next == 0 || c.device.pulls[next].at - c.device.pulls[next - 1].at > 1e-6) ++bursts;
                fakeNow = at(c.device.pulls[next].at);
                pullTakes = int64_t(c.device.takes * 1e9);
                pulling = true;
                pullFrames(tone.stream, 1024);
                pulling = false;
                ++next;
            }
            fakeNow = at(t);
            uint32_t ms = tone.stream.timeMs();
            ASSERT_GE(ms, last) << "at " << t;
            ASSERT_LE(ms, uint32_t(next * 1024 * 1000 / 44100)) << "at " << t; // never ahead of what was pulled
            last = ms;
            // The pace and the queue are known from the third burst on; a device that plays slower
            // than it was taken to before, or waited to start, may have to catch up with where the
            // time stood.
            bool settling = t < c.device.startsAt + 0.3 || (t >= c.settleFrom && t < c.settleFrom + c.settleFor);
            if (bursts >= 3 && !settling) {
                ASSERT_NEAR(ms * 0.001, c.device.played(t) / 44100.0, c.tolerance) << "at " << t;
                if (c.ahead > 0.0) ASSERT_LE(ms * 0.001 - c.device.played(t) / 44100.0, c.ahead) << "at " << t;
            }
        }
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        check(c);
    }
}

// A sound server that says how much of what it was given is heard by now.
struct FakeServer final : HeardClock {
    bool heardFrames(double& frames) override
    {
        frames = heard;
        return knows;
    }
    double heard = 0.0;
    bool knows = true;
};

// Where a server plays the sound, the time is what it says is heard, mapped through what each pull
// held: never ahead of what was pulled, never back, standing where a seek put the stream until
// the server plays what followed it.
TEST(Mp3Stream, TimeIsWhatTheServerSaysIsHeard)
{
    ToneStream tone(44100 * 4);
    FakeServer server;
    tone.stream.setHeardClock(&server);
    pullFrames(tone.stream, 1024);  // silence before the play
    tone.stream.play();
    for (int i = 0; i < 8; ++i) pullFrames(tone.stream, 1024);  // taken at once into its buffer
    struct Step {
        const char* what;
        double heard;
        uint32_t ms;
    } steps[] = {
        {"the silence before the play", 600, 0},
        {"the first frames of the play", 1024 + 441, 10},
        {"further", 1024 + 4410, 100},
        {"a server ahead of what it was given", 1024 + 20000, 8192 * 1000 / 44100},
        {"a server that goes back", 1024 + 4410, 8192 * 1000 / 44100},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        server.heard = step.heard;
        EXPECT_EQ(tone.stream.timeMs(), step.ms);
    }
    // A seek: what the server holds plays on, and the time stands where the stream was put.
    tone.stream.setTimeMs(3000);
    for (int i = 0; i < 4; ++i) pullFrames(tone.stream, 1024);
    server.heard = 1024 + 8192 - 10;
    EXPECT_EQ(tone.stream.timeMs(), 3000u);
    server.heard = 1024 + 8192 + 441;
    EXPECT_EQ(tone.stream.timeMs(), 3010u);
    // Paused, the time is frozen whatever the server says; resumed it follows it again.
    tone.stream.setPaused(true);
    server.heard = 1024 + 8192 + 882;
    EXPECT_EQ(tone.stream.timeMs(), 3010u);
    tone.stream.setPaused(false);
    EXPECT_EQ(tone.stream.timeMs(), 3020u);
    // A server that cannot tell leaves the model of the device: it has played what it pulled by
    // now, a second on.
    server.knows = false;
    fakeNow += 1000 * millisecond;
    EXPECT_EQ(tone.stream.timeMs(), 3000u + 4096 * 1000 / 44100);
    tone.stream.setHeardClock(nullptr);
}

TEST(Mp3Stream, TimeStandsWhereTheDeviceStopsPulling)
{
    ToneStream tone(44100);
    tone.stream.play();
    pullFrames(tone.stream, 1024);
    playFor(1024);
    pullFrames(tone.stream, 1024);  // 46.4 ms pulled
    fakeNow += 10 * millisecond;
    EXPECT_EQ(tone.stream.timeMs(), 33u);
    fakeNow += 100 * millisecond;
    EXPECT_EQ(tone.stream.timeMs(), 46u);  // all that was pulled, no more
    // A short pull after a late one must not make the time go back.
    pullFrames(tone.stream, 100);
    EXPECT_EQ(tone.stream.timeMs(), 46u);
    playFor(1024);
    EXPECT_EQ(tone.stream.timeMs(), 48u);
}

TEST(Mp3Stream, SeekIsClampedToTheStream)
{
    ToneStream tone(44100 * 2);
    tone.stream.play();
    tone.stream.setPaused(true);
    struct Case {
        long long wanted;
        uint32_t reached;
    } cases[] = {{-5000, 0}, {0, 0}, {250, 250}, {1001, 1001}, {1999, 1999}, {2000, 2000}, {90000, 2000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        tone.stream.setTimeMs(c.wanted);
        EXPECT_EQ(tone.stream.timeMs(), c.reached);
        EXPECT_EQ(tone.stream.hasEnded(), c.reached == 2000);
    }
    // Seeking back is allowed and plays on from there.
    tone.stream.setTimeMs(500);
    tone.stream.setPaused(false);
    EXPECT_GT(peak(pullFrames(tone.stream, 1024)), 8000);
    EXPECT_EQ(tone.stream.timeMs(), 500u);
    playFor(1024);
    EXPECT_EQ(tone.stream.timeMs(), uint32_t((500 * 441 / 10 + 1024) * 1000 / 44100));
}

TEST(Mp3Stream, VolumeScalesTheSamplesAndIsClamped)
{
    struct Case {
        int volume, applied;
    } cases[] = {{255, 255}, {128, 128}, {0, 0}, {300, 255}, {-20, 0}};
    ToneStream reference(44100);
    reference.stream.play();
    std::vector<int16_t> full = pullFrames(reference.stream, 2048);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        ToneStream tone(44100);
        tone.stream.play();
        tone.stream.setVolume(c.volume);
        EXPECT_EQ(tone.stream.getVolume(), c.applied);
        std::vector<int16_t> scaled = pullFrames(tone.stream, 2048);
        for (size_t i = 0; i < full.size(); i += 97) EXPECT_EQ(scaled[i], int16_t(full[i] * c.applied / 255));
    }
}

TEST(Mp3Stream, EndOfANonLoopingStreamGivesSilenceAtItsLength)
{
    ToneStream tone(10000);
    tone.stream.play();
    std::vector<int16_t> out = pullFrames(tone.stream, 12000);
    EXPECT_GT(peak(std::vector<int16_t>(out.begin(), out.begin() + 2 * 9000)), 8000);
    EXPECT_EQ(peak(std::vector<int16_t>(out.begin() + 2 * 10010, out.end())), 0);
    // Ended once the device has played it to its end.
    EXPECT_FALSE(tone.stream.hasEnded());
    playFor(9990);
    EXPECT_FALSE(tone.stream.hasEnded());
    playFor(20);
    EXPECT_TRUE(tone.stream.hasEnded());
    uint32_t end = tone.stream.lengthMs();
    EXPECT_EQ(tone.stream.timeMs(), end);
    fakeNow += 50 * millisecond;
    EXPECT_EQ(peak(pullFrames(tone.stream, 1024)), 0);
    EXPECT_EQ(tone.stream.timeMs(), end);
}

TEST(Mp3Stream, LoopingStreamStartsAgainAtTheEnd)
{
    ToneStream tone(10000, true);
    tone.stream.play();
    std::vector<int16_t> out = pullFrames(tone.stream, 12000);
    EXPECT_GT(peak(std::vector<int16_t>(out.begin() + 2 * 10500, out.end())), 8000);
    EXPECT_FALSE(tone.stream.hasEnded());
    // Where the device plays starts again from 0 with the stream.
    playFor(9000);
    EXPECT_NEAR(double(tone.stream.timeMs()), 9000 * 1000.0 / 44100, 1.0);
    playFor(2000);
    EXPECT_NEAR(double(tone.stream.timeMs()), 1000 * 1000.0 / 44100, 1.0);
    playFor(2000);
    EXPECT_NEAR(double(tone.stream.timeMs()), 2000 * 1000.0 / 44100, 1.0);
}

// A tone whose first frame, the gapless tag, comes from a shorter tone: the scan counts fewer
// frames than the decoder gives, and a seek near the end lands short of where it was asked.
std::vector<uint8_t> damagedToneMp3()
{
    std::vector<uint8_t> bytes = makeToneMp3(44100);
    std::vector<uint8_t> shorter = makeToneMp3(10000);
    // MPEG-1 layer III at 128 kbit/s and 44100 Hz, plus the padding bit.
    size_t tagBytes = 144 * 128000 / 44100 + ((shorter[2] >> 1) & 1);
    std::copy(shorter.begin(), shorter.begin() + long(tagBytes), bytes.begin());
    return bytes;
}

// The last frame of a pull that is not silent, -1 when all are.
int lastSoundFrame(const std::vector<int16_t>& samples)
{
    for (size_t i = samples.size(); i >= 2; i -= 2)
        if (samples[i - 1] != 0 || samples[i - 2] != 0) return int(i / 2) - 1;
    return -1;
}

TEST(Mp3Stream, DamagedFileEndsWhereTheScanPutTheEnd)
{
    std::vector<uint8_t> bytes = damagedToneMp3();
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looping" : "not looping");
        fakeNow = 1000 * millisecond;
        Mp3Stream stream;
        stream.setTimeSource(fakeClock);
        ASSERT_TRUE(stream.open(bytes.data(), (long long)bytes.size(), loop));
        long long length = stream.lengthFrames();
        uint32_t end = stream.lengthMs();
        stream.play();
        // Played from the start, nothing sounds past the counted length; a loop starts again
        // there.
        int last = lastSoundFrame(pullFrames(stream, int(length) + 4096));
        playFor(length + 4096);
        if (!loop) {
            EXPECT_LE(last, int(length));
        }
        EXPECT_EQ(stream.timeMs(), loop ? uint32_t(4096 * 1000 / 44100) : end);

        for (long long wanted : {(long long)end, 90000LL}) {
            SCOPED_TRACE(wanted);
            stream.setTimeMs(wanted);
            EXPECT_EQ(stream.timeMs(), end);
            EXPECT_EQ(stream.hasEnded(), !loop);
            std::vector<int16_t> after = pullFrames(stream, 2048);
            playFor(2048);
            if (loop) {
                // Starts again at once, from the beginning.
                EXPECT_GT(peak(std::vector<int16_t>(after.begin(), after.begin() + 256)), 3000);
                EXPECT_EQ(stream.timeMs(), uint32_t(2048 * 1000 / 44100));
            } else {
                EXPECT_EQ(peak(after), 0);
                EXPECT_EQ(stream.timeMs(), end);
            }
        }
        // Ten milliseconds before the end: at most the frames left until the end sound.
        stream.setTimeMs(end - 10);
        long long left = length - ((long long)(end - 10) * 44100 + 999) / 1000;
        if (!loop) {
            EXPECT_LE(lastSoundFrame(pullFrames(stream, 2048)), int(left));
        }
    }
}

} // namespace
