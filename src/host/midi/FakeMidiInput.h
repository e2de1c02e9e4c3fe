#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "host/midi/MidiInput.h"

// A port that tests feed with raw messages. A message can be held back for a number of
// polls (as a sync note that arrives while the program waits for it); reads can be made to
// fail. Every openPort of the same port gives this one object.
class FakeMidiPort final : public MidiInPort {
public:
    explicit FakeMidiPort(const String& description) : description(description) {}

    void inject(const MidiMessage& message, int afterPolls = 0);
    void setReadFails(bool fails) { readFails = fails; }
    int pollCount() const { return polls; }
    int openCount() const { return opens; }
    const String& getDescription() const { return description; }

    bool read(std::vector<MidiMessage>& messages) override;

private:
    friend class FakeMidiInput;
    struct Pending {
        MidiMessage message;
        int dueAtPoll;
    };
    String description;
    std::deque<Pending> queue;
    int polls = 0;
    int opens = 0;
    bool readFails = false;
    bool openFails = false;
};

// A MIDI service with named fake ports, for tests; open() can be made to fail.
class FakeMidiInput final : public MidiInput {
public:
    std::shared_ptr<FakeMidiPort> addPort(const String& description);
    void setOpenFails(bool fails) { openFails = fails; }
    void setPortOpenFails(int index, bool fails);
    bool wasOpened() const { return opened; }

    bool open() override;
    int portCount() override;
    bool portDescription(int index, String& description) override;
    std::shared_ptr<MidiInPort> openPort(int index) override;

private:
    std::vector<std::shared_ptr<FakeMidiPort>> ports;
    bool openFails = false;
    bool opened = false;
};
