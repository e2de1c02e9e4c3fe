/*
 * Checks MIDI input at three points: how port names are shortened, how the RtMidi input behaves
 * without an ALSA sequencer, and how the fake input delays messages and reports a failed read.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "host/midi/FakeMidiInput.h"
#include "host/midi/RtMidiInput.h"

namespace {

TEST(RtMidiInput, PortNamesLoseOnlyTheTrailingAlsaNumbers)
{
    // Only a space, digits, a colon and digits at the very end are cut, and only if a name remains
    // before them: "20:0" stays whole.
    struct Case {
        const char* name;
        const char* description;
    } cases[] = {
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through:Midi Through Port-0"},
        {"USB Keys:USB Keys MIDI 1 20:0", "USB Keys:USB Keys MIDI 1"},
        {"Synth 128:12", "Synth"},
        {"Port 20:", "Port 20:"},
        {"Port :0", "Port :0"},
        {"Port20:0", "Port20:0"},
        {"20:0", "20:0"},
        {"Plain name", "Plain name"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(RtMidiInput::withoutAlsaNumbers(c.name), c.description) << c.name;
}

TEST(RtMidiInput, WithoutASequencerOpensWithNoPorts)
{
    if (access("/dev/snd/seq", F_OK) == 0) GTEST_SKIP() << "this machine has an ALSA sequencer";
    RtMidiInput input;
    EXPECT_TRUE(input.open());
    EXPECT_EQ(input.portCount(), 0);
    String description;
    EXPECT_FALSE(input.portDescription(0, description));
    EXPECT_EQ(input.openPort(0), nullptr);
}

TEST(FakeMidiInput, HeldBackMessagesArriveInOrderAfterTheirPolls)
{
    FakeMidiInput input;
    auto port = input.addPort("keys");
    ASSERT_TRUE(input.open());
    auto opened = input.openPort(0);
    ASSERT_EQ(opened.get(), port.get());
    // The 2 holds this message back for two reads. The next one has no delay but waits behind it,
    // so the third read delivers both.
    port->inject({0x90, 60, 100}, 2);
    port->inject({0xB0, 7, 64});
    std::vector<MidiMessage> got;
    EXPECT_TRUE(opened->read(got));
    EXPECT_TRUE(opened->read(got));
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(opened->read(got));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], (MidiMessage{0x90, 60, 100}));
    EXPECT_EQ(got[1], (MidiMessage{0xB0, 7, 64}));
    port->setReadFails(true);
    EXPECT_FALSE(opened->read(got));
}

} // namespace
