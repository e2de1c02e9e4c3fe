#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/String.h"

// One MIDI message as the port delivered it: the status byte, then its data bytes.
using MidiMessage = std::vector<uint8_t>;

// One opened input port with its queue of waiting messages.
class MidiInPort {
public:
    virtual ~MidiInPort() = default;
    // Appends every waiting message without blocking; false on a read error (what was read
    // before the error stays appended).
    virtual bool read(std::vector<MidiMessage>& messages) = 0;
};

// The machine's MIDI input ports, found by their description.
class MidiInput {
public:
    virtual ~MidiInput() = default;
    // False when the MIDI service cannot be reached at all.
    virtual bool open() = 0;
    virtual int portCount() = 0;
    // False when port index cannot be described (it has gone, or the index is out of range).
    virtual bool portDescription(int index, String& description) = 0;
    // Null when the port does not open.
    virtual std::shared_ptr<MidiInPort> openPort(int index) = 0;
};
