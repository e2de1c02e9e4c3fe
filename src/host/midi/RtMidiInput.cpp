/*
 * Lists the ALSA sequencer's input ports and opens them by index. open takes a snapshot of the
 * shortened names with a short-lived probe object, and portCount and portDescription answer from
 * that snapshot alone. openPort passes the same index to a new RtMidiIn, so it relies on the port
 * order being the one open saw. RtMidi's exceptions stop here and become an empty list, a null
 * port or a failed read.
 */
#include "host/midi/RtMidiInput.h"

#include <unistd.h>

#include <cctype>

#include <RtMidi.h>

namespace {

constexpr const char* clientName = "show";
constexpr const char* sequencerDevice = "/dev/snd/seq";
// The queue stands for the program's 1024-byte read buffer.
constexpr unsigned queueSize = 1024;

// A device that exists but that this user may not both read and write counts as absent.
bool hasSequencer() { return access(sequencerDevice, R_OK | W_OK) == 0; }

class RtMidiInPort final : public MidiInPort {
public:
    explicit RtMidiInPort(std::unique_ptr<RtMidiIn> in) : in(std::move(in)) {}

    bool read(std::vector<MidiMessage>& messages) override
    {
        try {
            std::vector<unsigned char> message;
            while (true) {
                // Does not wait: an empty message means the queue is drained, which ends the loop.
                in->getMessage(&message);
                if (message.empty()) return true;
                messages.emplace_back(message.begin(), message.end());
            }
        } catch (const RtMidiError&) {
            return false;
        }
    }

private:
    std::unique_ptr<RtMidiIn> in;
};

} // namespace

RtMidiInput::RtMidiInput() = default;
RtMidiInput::~RtMidiInput() = default;

std::string RtMidiInput::withoutAlsaNumbers(const std::string& name)
{
    // " <digits>:<digits>" at the very end.
    size_t end = name.size();
    size_t i = end;
    auto digitsBefore = [&](size_t& at) {
        size_t start = at;
        while (at > 0 && std::isdigit(static_cast<unsigned char>(name[at - 1]))) --at;
        return at < start;
    };
    // Works backwards from the end: in "Pad 2 20:0" i goes from 10 to 9, past the colon to 8, then
    // to 6, and the cut before the blank leaves "Pad 2". A name that lacks any piece of the
    // pattern is returned whole.
    if (!digitsBefore(i) || i == 0 || name[i - 1] != ':') return name;
    --i;
    if (!digitsBefore(i) || i == 0 || name[i - 1] != ' ') return name;
    return name.substr(0, i - 1);
}

bool RtMidiInput::open()
{
    names.clear();
    // Without a sequencer there is nothing to list; RtMidi would only print its failure.
    if (!hasSequencer()) return true;
    try {
        RtMidiIn probe(RtMidi::LINUX_ALSA, clientName, queueSize);
        unsigned count = probe.getPortCount();
        for (unsigned i = 0; i < count; ++i) names.push_back(withoutAlsaNumbers(probe.getPortName(i)));
    } catch (const RtMidiError&) {
        // A failure part way through drops the names already read, so callers see no ports rather
        // than a partial list.
        names.clear();
    }
    return true;
}

int RtMidiInput::portCount() { return int(names.size()); }

bool RtMidiInput::portDescription(int index, String& description)
{
    if (index < 0 || index >= int(names.size())) return false;
    description = String(names[size_t(index)].c_str());
    return true;
}

std::shared_ptr<MidiInPort> RtMidiInput::openPort(int index)
{
    if (index < 0 || index >= int(names.size()) || !hasSequencer()) return nullptr;
    try {
        // RtMidi opens one port per object.
        auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, clientName, queueSize);
        // Leaves out system exclusive, timing and active sensing messages, so they take no room in
        // the queue.
        in->ignoreTypes(true, true, true);
        in->openPort(unsigned(index), "input");
        return std::make_shared<RtMidiInPort>(std::move(in));
    } catch (const RtMidiError&) {
        return nullptr;
    }
}
