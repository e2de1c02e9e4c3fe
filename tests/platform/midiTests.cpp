/*
 * Drives Midi without hardware: messages injected into a fake port are decoded by the port's
 * update into controller values, key slots and a last key, and are recorded with the demo time. A
 * live Midi saves that recording when it is destroyed; another one loads it and applies each event
 * once the test clock reaches its time. The fixture owns the fake input behind the Midi factory,
 * so ports have to be added before init runs. The remaining tests feed in port failures and
 * damaged recordings and check what is logged and which values stay at rest.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "core/wFile.h"
#include "host/midi/FakeMidiInput.h"
#include "platform/Midi.h"
#include "platformFixture.h"
#include "support/captureLog.h"

namespace {

// Everything the program reads of port 0.
struct PortState {
    std::vector<float> controllers;
    std::vector<int> keys;
    int lastKey = 0;
    // Floats are compared exactly, so a replay has to reproduce the very values of the live run,
    // not merely close ones.
    bool operator==(const PortState&) const = default;
};

// Midi's own getters answer for port 0, so a second open port never shows up in this snapshot.
PortState stateOf(Midi& midi)
{
    PortState s;
    for (int i = 0; i < MidiPort::controllerCount; ++i) s.controllers.push_back(midi.getController(i));
    for (int i = 0; i < MidiPort::keyCount; ++i) s.keys.push_back(midi.getKey(i));
    s.lastKey = midi.getLastKey();
    return s;
}

class MidiTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The description "keys" selects the ports that init opens, and saveDemo lets a live Midi
        // write its recording.
        configure(std::string(defaultConfig) + "midiInputPort \"keys\"\nsaveDemo true\n");
        input = std::make_shared<FakeMidiInput>();
        // The lambda reads the member each time it is called, so a test may put a new fake into
        // input, provided it does so before the Midi is initialised.
        setMidiInputFactory([this] { return input; });
        Timer::getTime();
    }

    void TearDown() override
    {
        // The factory holds this, so it is removed before the fixture goes away.
        setMidiInputFactory(nullptr);
        PlatformTest::TearDown();
    }

    // A live Midi on a fake port named "keys".
    std::unique_ptr<Midi> liveMidi(std::shared_ptr<FakeMidiPort>& port)
    {
        // The port comes before init because init lists the ports and opens the matching ones. The
        // demo name decides where the destructor saves: "take" becomes take.dmo.
        port = input->addPort("keys");
        auto midi = std::make_unique<Midi>();
        midi->setDemoFile("take");
        midi->init();
        return midi;
    }

    // A recording file with the given unpacked content.
    void writeRecording(const std::string& name, const std::vector<uint8_t>& content)
    {
        wFile file(String(pathOf(name + ".dmo").c_str()), true);
        file.write(content.data(), int(content.size()));
        file.close();
    }

    std::shared_ptr<FakeMidiInput> input;
};

// Lays out a recording: a 4-byte count, then 16 bytes per event with type, number, value and time
// at offsets 0, 4, 8 and 12. Two events make 36 bytes, the second starting at byte 20. The count
// is a separate argument so that a test can state one that disagrees with the events.
std::vector<uint8_t> recordingBytes(int32_t count, const std::vector<MidiEvent>& events)
{
    std::vector<uint8_t> bytes(4 + 16 * events.size());
    std::memcpy(bytes.data(), &count, 4);
    for (size_t i = 0; i < events.size(); ++i) {
        std::memcpy(&bytes[4 + 16 * i], &events[i].type, 4);
        std::memcpy(&bytes[8 + 16 * i], &events[i].number, 4);
        std::memcpy(&bytes[12 + 16 * i], &events[i].value, 4);
        std::memcpy(&bytes[16 + 16 * i], &events[i].time, 4);
    }
    return bytes;
}

TEST_F(MidiTest, LiveMessagesSetControllersKeySlotsAndTheLastKey)
{
    // The maps name only the entries that differ from zero; the loops below demand zero everywhere
    // else. A controller reads as its data byte over 127, so 64 gives 0.503937. A key slot is the
    // note number less 48, so note 60 lands in slot 12, while note 40 has no slot yet still
    // becomes the last key. Releasing the last key sets it to 0, and -100 is its value before any
    // note.
    struct Case {
        const char* what;
        std::vector<MidiMessage> messages;
        std::map<int, float> controllers;
        std::map<int, int> slots;
        int lastKey;
        int recorded;
    } cases[] = {
        {"controller at 127", {{0xB0, 7, 127}}, {{7, 1.0f}}, {}, -100, 1},
        {"controller at 64", {{0xB0, 7, 64}}, {{7, 0.503937f}}, {}, -100, 1},
        {"note on", {{0x90, 60, 100}}, {}, {{12, 100}}, 60, 1},
        {"note on below the slots", {{0x90, 40, 90}}, {}, {}, 40, 1},
        {"top slot", {{0x90, 72, 5}}, {}, {{24, 5}}, 72, 1},
        {"velocity 0 releases", {{0x90, 60, 100}, {0x90, 60, 0}}, {}, {}, 0, 2},
        {"note off releases", {{0x90, 60, 100}, {0x80, 60, 64}}, {}, {}, 0, 2},
        {"releasing another key keeps the last key",
         {{0x90, 60, 100}, {0x90, 62, 90}, {0x80, 60, 0}}, {}, {{14, 90}}, 62, 3},
        {"channel 2 is ignored", {{0xB1, 7, 127}, {0x91, 60, 100}, {0x81, 60, 0}}, {}, {}, -100, 0},
        {"short messages are ignored", {{0xB0}, {0xB0, 7}, {0x90, 60}, {0x80}, {}}, {}, {}, -100, 0},
        {"data bytes of 0x80 and above are ignored",
         {{0xB0, 0xFF, 127}, {0xB0, 7, 0x80}, {0x90, 0xC8, 100}, {0x80, 60, 0xFF}}, {}, {}, -100, 0},
        {"other messages are ignored", {{0xC0, 5}, {0xE0, 0, 64}, {0xF8}, {0xA0, 60, 10}}, {}, {}, -100, 0},
        {"a long message decodes its first three bytes", {{0xB0, 10, 127, 99}}, {{10, 1.0f}}, {}, -100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fake for each case: on a shared one the "keys" port of the case before would
        // also match and would become port 0.
        input = std::make_shared<FakeMidiInput>();
        std::shared_ptr<FakeMidiPort> port;
        auto midi = liveMidi(port);
        for (const MidiMessage& m : c.messages) port->inject(m);
        // The first flag records the decoded events, the second reads new messages from the
        // device. One update decodes the whole queued batch in order.
        midi->getPort(0)->update(true, true);
        PortState s = stateOf(*midi);
        for (int i = 0; i < MidiPort::controllerCount; ++i)
            EXPECT_FLOAT_EQ(s.controllers[size_t(i)], c.controllers.count(i) ? c.controllers.at(i) : 0.0f) << i;
        for (int i = 0; i < MidiPort::keyCount; ++i)
            EXPECT_EQ(s.keys[size_t(i)], c.slots.count(i) ? c.slots.at(i) : 0) << i;
        EXPECT_EQ(s.lastKey, c.lastKey);
        // Releases count as events too, while ignored messages leave no trace in the recording.
        EXPECT_EQ(midi->getEvents().getCount(), c.recorded);
    }
}

TEST_F(MidiTest, RecordsEachEventWithTheDemoTime)
{
    std::shared_ptr<FakeMidiPort> port;
    auto midi = liveMidi(port);
    clock.setSeconds(1.5);
    port->inject({0xB0, 12, 64});
    port->inject({0x80, 61, 50});
    midi->getPort(0)->update(true, true);
    clock.setSeconds(2.25);
    port->inject({0x90, 61, 0});
    // This read uses up the velocity 0 message, so the recording update below sees only the one
    // with 33.
    midi->getPort(0)->update(false, true);  // not recorded
    port->inject({0x90, 61, 33});
    midi->getPort(0)->update(true, true);

    const MidiEventList& events = midi->getEvents();
    ASSERT_EQ(events.getCount(), 3);
    // The recording keeps the raw controller byte, 64 rather than 64 / 127. A note off is stored
    // as type 2 with value 0, so its release velocity of 50 is dropped and replay needs no third
    // type.
    struct Expected {
        int type, number;
        float value, time;
    } expected[] = {{1, 12, 64, 1.5f}, {2, 61, 0, 1.5f}, {2, 61, 33, 2.25f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events.get(i).type, expected[i].type);
        EXPECT_EQ(events.get(i).number, expected[i].number);
        EXPECT_EQ(events.get(i).value, expected[i].value);
        // Exact comparison works because 1.5 and 2.25 have exact float forms.
        EXPECT_EQ(events.get(i).time, expected[i].time);
    }
}

TEST_F(MidiTest, AnUpdateWithoutReadingDecodesTheKeptBatchAgain)
{
    // The start-up wait: poll without recording until the first note, then record that batch.
    std::shared_ptr<FakeMidiPort> port;
    auto midi = liveMidi(port);
    // The 3 holds the message back for three polls: polls 1 to 3 find nothing and poll 4 delivers
    // note 50.
    port->inject({0x90, 50, 77}, 3);
    int polls = 0;
    // The limit of 10 ends the loop even if the note never arrives.
    while (midi->getLastKey() == MidiPort::noKey && polls < 10) {
        midi->getPort(0)->update(false, true);
        ++polls;
    }
    EXPECT_EQ(polls, 4);
    EXPECT_EQ(midi->getEvents().getCount(), 0);
    // With reading off, the port decodes the batch it kept from the last poll. The first note thus
    // enters the recording although it was polled with recording off, and the poll count stays at
    // 4.
    midi->getPort(0)->update(true, false);
    ASSERT_EQ(midi->getEvents().getCount(), 1);
    EXPECT_EQ(midi->getEvents().get(0).number, 50);
    EXPECT_EQ(port->pollCount(), 4);
}

TEST_F(MidiTest, EveryPortWithTheWantedDescriptionOpensAndPortZeroIsRead)
{
    CaptureLog log;
    auto first = input->addPort("keys");
    auto other = input->addPort("other");
    auto second = input->addPort("keys");
    Midi midi;
    midi.init();
    ASSERT_EQ(midi.getPortCount(), 2);
    // A port's number is its place among all ports of the service, whereas getPort takes the place
    // among the opened ones: the second opened port is number 2 because "other" lies between them.
    EXPECT_EQ(midi.getPort(0)->getNumber(), 0);
    EXPECT_EQ(midi.getPort(1)->getNumber(), 2);
    EXPECT_EQ(midi.getPort(2), nullptr);
    EXPECT_EQ(midi.getPort(-1), nullptr);
    EXPECT_EQ(first->openCount(), 1);
    EXPECT_EQ(other->openCount(), 0);
    EXPECT_EQ(second->openCount(), 1);
    EXPECT_EQ(log.count("found port:keys"), 2);
    // Each port that is found gets a log line, but only a matching one is opened and logged as
    // used.
    EXPECT_EQ(log.count("found port:other"), 1);
    EXPECT_EQ(log.count("using port:keys"), 2);

    second->inject({0xB0, 1, 127});
    midi.getPort(1)->update(true, true);
    EXPECT_FLOAT_EQ(midi.getPort(1)->getController(1), 1.0f);
    EXPECT_FLOAT_EQ(midi.getController(1), 0.0f);
    first->inject({0x90, 48, 20});
    midi.getPort(0)->update(true, true);
    // Note 48 is the first slot. Valid slots run from 0 to 49 and any other index gives -1, while
    // a controller index outside 0 to 254 gives 0, the same as an untouched controller.
    EXPECT_EQ(midi.getKey(0), 20);
    EXPECT_EQ(midi.getKey(49), 0);
    EXPECT_EQ(midi.getKey(50), -1);
    EXPECT_EQ(midi.getKey(-1), -1);
    EXPECT_FLOAT_EQ(midi.getController(255), 0.0f);
    EXPECT_FLOAT_EQ(midi.getController(-1), 0.0f);
    EXPECT_FALSE(log.quit());
}

TEST_F(MidiTest, WithoutTheWantedPortOrAnyServiceTheShowRunsWithoutInput)
{
    struct Case {
        const char* what;
        bool serviceFails;
        // Null means that no quit is expected: an absent port is tolerated, but a service that
        // cannot be opened logs this text and requests the quit.
        const char* fatal;
    } cases[] = {
        {"no port of that description", false, nullptr},
        {"no MIDI service", true, "Midi::init - couldn't create DirectMusic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureLog log;
        input = std::make_shared<FakeMidiInput>();
        input->addPort("other");
        input->setOpenFails(c.serviceFails);
        Midi midi;
        midi.init();
        EXPECT_EQ(midi.getPortCount(), 0);
        EXPECT_EQ(midi.getPort(0), nullptr);
        EXPECT_FLOAT_EQ(midi.getController(3), 0.0f);
        EXPECT_EQ(midi.getKey(3), 0);
        // Without a port the last key is 0, not noKey, so a loop that waits while it equals noKey
        // does not hang.
        EXPECT_EQ(midi.getLastKey(), 0);
        EXPECT_EQ(log.quit(), c.fatal != nullptr);
        if (c.fatal) {
            EXPECT_TRUE(log.contains(c.fatal));
        }
    }
}

TEST_F(MidiTest, WithoutAnAlsaSequencerItIsAMissingPort)
{
    // With a real sequencer the machine's own ports could be listed, and the zero counts below
    // would no longer be certain.
    if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
    setMidiInputFactory(nullptr);
    CaptureLog log;
    Midi midi;
    midi.init();
    EXPECT_EQ(midi.getPortCount(), 0);
    EXPECT_EQ(midi.getLastKey(), 0);
    EXPECT_FALSE(log.quit());
    EXPECT_EQ(log.count("found port:"), 0);
}

TEST_F(MidiTest, PortFailuresAreReported)
{
    CaptureLog log;
    input->addPort("keys");
    input->setPortOpenFails(0, true);
    Midi broken;
    broken.init();
    EXPECT_TRUE(log.contains("Midi::getInPorts - couldn't create inPort"));

    log.clear();
    std::shared_ptr<FakeMidiPort> port;
    // The old fake still holds a "keys" port that refuses to open, so the read failure needs a new
    // one.
    input = std::make_shared<FakeMidiInput>();
    auto midi = liveMidi(port);
    port->inject({0xB0, 7, 127});
    port->setReadFails(true);
    midi->getPort(0)->update(true, true);
    EXPECT_TRUE(log.contains("MidiPort::read - some read error occured"));
    EXPECT_TRUE(log.quit());
}

TEST(MidiEventList, InsertKeepsTimeOrderAndTheRecordRoundTrips)
{
    MidiEventList list;
    for (float t : {1.0f, 2.0f, 3.0f}) list.insert(MidiEvent(1, int(t), 0.0f, t));
    list.insert(MidiEvent(1, 20, 0.0f, 2.0f));   // equal time: after the earlier arrival
    list.insert(MidiEvent(1, 5, 0.0f, 0.5f));    // earlier: at the front
    list.insert(MidiEvent(1, 30, 0.0f, 3.0f));   // equal to the last: appended
    std::vector<int> order;
    for (int i = 0; i < list.getCount(); ++i) order.push_back(list.get(i).number);
    EXPECT_EQ(order, (std::vector<int>{5, 1, 2, 20, 3, 30}));

    wFile out;
    out.openMemoryWrite();
    list.serialize(out);
    out.close();
    // Four bytes of count and six records of 16 bytes make 100.
    ASSERT_EQ(out.getBuffer().getCount(), 4 + 16 * 6);
    wFile in;
    in.openMemory(out.getBuffer().data(), out.getBuffer().getCount());
    MidiEventList back;
    // This event must be gone afterwards: import replaces the list, so the count is 6 and not 7.
    back.insert(MidiEvent(2, 99, 1.0f, 0.0f));
    back.import(in);
    ASSERT_EQ(back.getCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(back.get(i).number, order[size_t(i)]);
}

TEST_F(MidiTest, ARecordedPerformanceReplaysTheSameValuesAtTheSameTimes)
{
    // The times are exact in binary, so the floats in the recording equal the clock's doubles at
    // each step. A time such as 0.1 would round up as a float and not yet be due when the clock
    // reads 0.1. The steps without messages check that values hold between events.
    struct Step {
        double time;
        std::vector<MidiMessage> messages;
    } steps[] = {
        {0.5, {{0x90, 60, 100}, {0xB0, 10, 64}}},
        {1.0, {{0xB0, 10, 127}, {0xB0, 11, 1}}},
        {1.25, {}},
        {2.25, {{0x90, 64, 90}, {0x80, 60, 0}}},
        {3.0, {{0x90, 64, 0}, {0xB0, 10, 0}}},
        {4.5, {}},
    };
    std::vector<PortState> live;
    {
        std::shared_ptr<FakeMidiPort> port;
        auto midi = liveMidi(port);
        for (const Step& step : steps) {
            clock.setSeconds(step.time);
            for (const MidiMessage& m : step.messages) port->inject(m);
            midi->getPort(0)->update(true, true);
            live.push_back(stateOf(*midi));
        }
    }  // saved at destruction
    ASSERT_TRUE(std::filesystem::exists(pathOf("take.dmo")));

    // The clock returns to 0 before the timer is reset, so the replay counts from the same zero as
    // the recording.
    clock.setSeconds(0.0);
    Timer::reset();
    Timer::getTime();
    Midi replay;
    replay.setDemoFile("take");
    replay.loadDemo();
    // loadDemo supplies a single playback port by itself, without init.
    ASSERT_EQ(replay.getPortCount(), 1);
    EXPECT_TRUE(replay.getPort(0)->isPlayback());
    EXPECT_EQ(replay.getEvents().getCount(), 8);
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(steps[i].time);
        // The first step has no earlier state to compare with.
        if (i > 0) {
            // Just before the step's time the values are still those of the step before.
            clock.setSeconds(steps[i].time - 0.01);
            replay.getPort(0)->update(true, true);
            EXPECT_EQ(stateOf(replay), live[i - 1]);
        }
        clock.setSeconds(steps[i].time);
        replay.getPort(0)->update(true, true);
        EXPECT_EQ(stateOf(replay), live[i]);
    }
}

TEST_F(MidiTest, RecordingIsWrittenOnlyForALiveRunWithSaveDemo)
{
    std::vector<uint8_t> before = recordingBytes(0, {});
    writeRecording("take", before);
    // The write time also reveals a rewrite that happened to leave the same bytes.
    auto fileTime = [&] { return std::filesystem::last_write_time(pathOf("take.dmo")); };
    auto original = fileTime();
    std::string originalBytes;
    {
        // Read with a plain stream, so that the comparison covers the file as it lies on disk and
        // not its unpacked content.
        std::ifstream in(pathOf("take.dmo"), std::ios::binary);
        originalBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto bytesNow = [&] {
        std::ifstream in(pathOf("take.dmo"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    configure(std::string(defaultConfig) + "midiInputPort \"keys\"\nsaveDemo false\n");
    {
        std::shared_ptr<FakeMidiPort> port;
        auto midi = liveMidi(port);
        // One event makes the list differ from the stored empty one, so a save would change the
        // bytes.
        port->inject({0xB0, 1, 2});
        midi->getPort(0)->update(true, true);
    }
    EXPECT_EQ(bytesNow(), originalBytes);

    configure(std::string(defaultConfig) + "saveDemo true\n");
    {
        Midi replay;
        replay.setDemoFile("take");
        replay.loadDemo();
        // Here saveDemo is on and the list has changed, so only the fact that this is a replay
        // keeps the file from being written.
        replay.getEvents().insert(MidiEvent(1, 1, 1.0f, 0.0f));
    }
    EXPECT_EQ(bytesNow(), originalBytes);
    EXPECT_EQ(fileTime(), original);
}

TEST_F(MidiTest, ReplayAppliesEventsWhenTheirTimeComes)
{
    // Note 50 belongs to slot 2, 50 - 48. Its value is kept as it is, 60, whereas the controllers'
    // 127 is scaled to 1.
    writeRecording("timed", recordingBytes(4, {{2, 50, 60.0f, 10.0f},
                                               {1, 3, 127.0f, 10.0f},
                                               {1, 4, 127.0f, 10.0f},
                                               {2, 50, 0.0f, 12.0f}}));
    writeRecording("nothing", recordingBytes(0, {}));
    Midi empty;
    empty.setDemoFile("nothing");
    empty.loadDemo();
    Midi midi;
    midi.setDemoFile("timed");
    midi.loadDemo();

    clock.setSeconds(9.99);
    // A playback port applies due events whatever the flags say: both are false here, and both are
    // true in the round trip test.
    midi.getPort(0)->update(false, false);
    empty.getPort(0)->update(false, false);
    EXPECT_EQ(midi.getLastKey(), MidiPort::noKey);
    // An event is due as soon as the clock equals its time, and all three events at 10 seconds are
    // applied in one update.
    clock.setSeconds(10.0);
    midi.getPort(0)->update(false, false);
    empty.getPort(0)->update(false, false);
    EXPECT_EQ(midi.getLastKey(), 50);
    EXPECT_EQ(midi.getKey(2), 60);
    EXPECT_FLOAT_EQ(midi.getController(3), 1.0f);
    EXPECT_FLOAT_EQ(midi.getController(4), 1.0f);
    // The clock jumps well past 12 seconds, and the release due then is still applied, late but
    // not lost.
    clock.setSeconds(20.0);
    midi.getPort(0)->update(false, false);
    EXPECT_EQ(midi.getLastKey(), 0);
    EXPECT_EQ(midi.getKey(2), 0);

    EXPECT_EQ(stateOf(empty).lastKey, MidiPort::noKey);
    PortState quiet = stateOf(empty);
    EXPECT_EQ(quiet.controllers, std::vector<float>(255, 0.0f));
    EXPECT_EQ(quiet.keys, std::vector<int>(50, 0));
}

TEST_F(MidiTest, HostileRecordingsAreReadSafely)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The count is checked against the bytes present before anything is imported: 1000 events
    // would need 16000 bytes where 16 follow. Values are held to 0 to 127, so 300 and infinity
    // read as 1.0 on a controller, and -5 and NaN as 0. For a note, NaN therefore acts as a
    // release, which leaves slot 2 empty and the last key at 0. A note without a slot, even -48,
    // still becomes the last key.
    struct Case {
        const char* what;
        std::vector<uint8_t> content;
        bool badCount;
        std::map<int, float> controllers;
        std::map<int, int> slots;
        int lastKey;
    } cases[] = {
        {"negative count", recordingBytes(-1, {{1, 7, 127.0f, 0.0f}}), true, {}, {}, -100},
        {"count beyond the bytes", recordingBytes(1000, {{1, 7, 127.0f, 0.0f}}), true, {}, {}, -100},
        {"largest count", recordingBytes(INT_MAX, {}), true, {}, {}, -100},
        {"cut inside a record", [] {
             auto b = recordingBytes(2, {{1, 7, 127.0f, 0.0f}, {1, 8, 127.0f, 0.0f}});
             // Leaves 33 of the 36 bytes. The whole list is refused, although its first record is
             // complete.
             b.resize(b.size() - 3);
             return b;
         }(), true, {}, {}, -100},
        {"controller numbers out of range",
         recordingBytes(4, {{1, -1, 127.0f, 0.0f}, {1, 255, 127.0f, 0.0f}, {1, 1000000, 127.0f, 0.0f},
                            {1, INT_MIN, 127.0f, 0.0f}}),
         false, {}, {}, -100},
        {"controller values out of range",
         recordingBytes(6, {{1, 1, nan, 0.0f}, {1, 2, inf, 0.0f}, {1, 3, -inf, 0.0f}, {1, 4, -5.0f, 0.0f},
                            {1, 5, 300.0f, 0.0f}, {1, 6, 3e9f, 0.0f}}),
         false, {{2, 1.0f}, {5, 1.0f}, {6, 1.0f}}, {}, -100},
        {"note values out of range",
         recordingBytes(3, {{2, 49, 1e10f, 0.0f}, {2, 50, 20.0f, 0.0f}, {2, 50, nan, 0.0f}}), false, {}, {{1, 127}},
         0},
        {"keys outside the slots", recordingBytes(2, {{2, 1000000, 10.0f, 0.0f}, {2, -48, 10.0f, 0.0f}}), false, {},
         {}, -48},
        {"unknown type and times that never come",
         recordingBytes(3, {{3, 7, 127.0f, 0.0f}, {1, 8, 127.0f, nan}, {1, 9, 127.0f, inf}}), false, {}, {}, -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureLog log;
        writeRecording("hostile", c.content);
        Midi midi;
        midi.setDemoFile("hostile");
        midi.loadDemo();
        // Checked in both directions: the message must appear for a bad count and must not for a
        // list that is merely odd.
        EXPECT_EQ(log.contains("MidiEventList::import - bad count:"), c.badCount);
        if (c.badCount) {
            EXPECT_EQ(midi.getEvents().getCount(), 0);
        }
        // A refused list still leaves a playback port, so callers can update it as usual.
        ASSERT_NE(midi.getPort(0), nullptr);
        // Far beyond the zero times of the ordinary events, yet an event timed at NaN or infinity
        // is still not due.
        clock.setSeconds(100.0);
        midi.getPort(0)->update(false, false);
        PortState s = stateOf(midi);
        for (int i = 0; i < MidiPort::controllerCount; ++i)
            EXPECT_FLOAT_EQ(s.controllers[size_t(i)], c.controllers.count(i) ? c.controllers.at(i) : 0.0f) << i;
        for (int i = 0; i < MidiPort::keyCount; ++i)
            EXPECT_EQ(s.keys[size_t(i)], c.slots.count(i) ? c.slots.at(i) : 0) << i;
        EXPECT_EQ(s.lastKey, c.lastKey);
    }
}

TEST_F(MidiTest, AMissingRecordingIsReportedAndReplaysNothing)
{
    CaptureLog log;
    Midi midi;
    midi.setDemoFile("absent");
    midi.loadDemo();
    EXPECT_TRUE(log.contains("wFile::read - error"));
    EXPECT_EQ(midi.getEvents().getCount(), 0);
    // Even without a file the playback port exists; it has no events, so the last key stays at
    // noKey.
    ASSERT_NE(midi.getPort(0), nullptr);
    midi.getPort(0)->update(false, false);
    EXPECT_EQ(midi.getLastKey(), MidiPort::noKey);
}

} // namespace
