/*
 * Plays a MIDI service from memory, with time counted in reads rather than by a clock. The test
 * keeps the port that addPort returns and injects into it, while the program reaches the same port
 * through openPort once open has succeeded.
 */
#include "host/midi/FakeMidiInput.h"

void FakeMidiPort::inject(const MidiMessage& message, int afterPolls)
{
    // With 3 polls made, afterPolls 2 gives 5: the next two reads (polls 3 and 4) miss the message
    // and the third delivers it.
    queue.push_back({message, polls + (afterPolls > 0 ? afterPolls : 0)});
}

bool FakeMidiPort::read(std::vector<MidiMessage>& messages)
{
    // A failing read counts as a poll too, so held-back messages still come due while the queue
    // stays as it is.
    int poll = polls++;
    if (readFails) return false;
    // Messages leave in order: one held back holds back those behind it, as in a real queue.
    while (!queue.empty() && queue.front().dueAtPoll <= poll) {
        messages.push_back(queue.front().message);
        queue.pop_front();
    }
    return true;
}

std::shared_ptr<FakeMidiPort> FakeMidiInput::addPort(const String& description)
{
    ports.push_back(std::make_shared<FakeMidiPort>(description));
    return ports.back();
}

void FakeMidiInput::setPortOpenFails(int index, bool fails)
{
    if (index >= 0 && index < int(ports.size())) ports[size_t(index)]->openFails = fails;
}

bool FakeMidiInput::open()
{
    opened = !openFails;
    return opened;
}

int FakeMidiInput::portCount() { return opened ? int(ports.size()) : 0; }

bool FakeMidiInput::portDescription(int index, String& description)
{
    if (!opened || index < 0 || index >= int(ports.size())) return false;
    description = ports[size_t(index)]->description;
    return true;
}

std::shared_ptr<MidiInPort> FakeMidiInput::openPort(int index)
{
    if (!opened || index < 0 || index >= int(ports.size())) return nullptr;
    FakeMidiPort& port = *ports[size_t(index)];
    if (port.openFails) return nullptr;
    ++port.opens;
    return ports[size_t(index)];
}
