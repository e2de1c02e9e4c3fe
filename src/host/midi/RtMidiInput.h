#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/midi/MidiInput.h"

// Input ports of the ALSA sequencer through RtMidi. Without a sequencer (no /dev/snd/seq, as
// on build machines) open() succeeds with no ports, so the program carries on as it does when
// its configured port is missing.
class RtMidiInput final : public MidiInput {
public:
    RtMidiInput();
    ~RtMidiInput() override;

    bool open() override;
    int portCount() override;
    bool portDescription(int index, String& description) override;
    std::shared_ptr<MidiInPort> openPort(int index) override;

    // Port names without ALSA's trailing client and port numbers (" 20:0"), which change
    // from boot to boot while the configured description must match exactly.
    static std::string withoutAlsaNumbers(const std::string& name);

private:
    std::vector<std::string> names;
};
