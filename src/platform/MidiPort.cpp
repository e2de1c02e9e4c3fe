#include "platform/MidiPort.h"

#include <cmath>
#include <vector>

#include "core/diagnostics.h"
#include "host/midi/MidiInput.h"
#include "platform/Midi.h"
#include "platform/MidiEvent.h"
#include "platform/Timer.h"

namespace {

constexpr float controllerScale = 0.007874016f;  // 1 / 127

// A recorded value as the int the replay works with: 0..127, NaN as 0. Recordings come from
// outside, and casting a value out of the int range is undefined.
int recordedLevel(float value)
{
    if (!(value > 0.0f)) return 0;
    if (value >= 127.0f) return 127;
    return int(value);
}

} // namespace

MidiPort::MidiPort(Midi* owner, int number, std::shared_ptr<MidiInPort> port)
    : port(std::move(port)), owner(owner), number(number)
{
    controllers.setSize(controllerCount);
    keys.setSize(keyCount);
}

MidiPort::~MidiPort() = default;

float MidiPort::getController(int index) const
{
    if (index < 0 || index >= controllerCount) return 0.0f;
    return controllers[index].value;
}

int MidiPort::getKey(int index) const
{
    if (index < 0 || index >= keyCount) return -1;
    return keys[index];
}

Ref<MidiRawEventList> MidiPort::read()
{
    if (!port) return Ref<MidiRawEventList>();
    Ref<MidiRawEventList> list(new MidiRawEventList);
    std::vector<MidiMessage> messages;
    bool ok = port->read(messages);
    for (const MidiMessage& message : messages) {
        MidiRawEvent* event = list->events.append();
        event->length = int32_t(message.size());
        event->bytes.setSize(int(message.size()));
        for (size_t i = 0; i < message.size(); ++i) event->bytes[int(i)] = message[i];
    }
    if (!ok) fatalError("MidiPort::read - some read error occured");
    return list;
}

void MidiPort::update(bool record, bool readPort)
{
    if (!port) {
        replay();
        return;
    }
    Ref<MidiRawEventList> batch = readPort ? read() : keptBatch;
    keptBatch = batch;
    if (batch) decode(*batch, record);
}

void MidiPort::decode(const MidiRawEventList& batch, bool record)
{
    for (const MidiRawEvent& event : batch.events) {
        if (event.length < 1 || event.bytes.getCount() < 1) continue;
        int status = event.bytes[0];
        if (status != 0xB0 && status != 0x90 && status != 0x80) continue;
        // Channel messages need both data bytes, each below 0x80; anything shorter or
        // malformed is passed over rather than read past its end.
        if (event.length < 3 || event.bytes.getCount() < 3) continue;
        int data1 = event.bytes[1];
        int data2 = event.bytes[2];
        if (data1 >= 0x80 || data2 >= 0x80) continue;

        if (status == 0xB0) {
            controllers[data1].value = float(data2) * controllerScale;
            if (record) recordEvent(MidiEvent::Controller, data1, data2);
        } else if (status == 0x90) {
            if (record) recordEvent(MidiEvent::Note, data1, data2);
            if (data2 > 0)
                press(data1, data2);
            else
                releaseKey(data1);
        } else {
            if (record) recordEvent(MidiEvent::Note, data1, 0);
            releaseKey(data1);
        }
    }
}

void MidiPort::recordEvent(int type, int eventNumber, int value)
{
    if (!owner) return;
    owner->getEvents().insert(MidiEvent(type, eventNumber, float(value), float(Timer::peekTime())));
}

void MidiPort::press(int key, int velocity)
{
    // The raw MIDI key, for live input and replay alike, so that a release finds it.
    lastKey = key;
    if (key >= firstKey && key <= lastKeyNumber) keys[key - firstKey] = velocity;
}

void MidiPort::releaseKey(int key)
{
    if (lastKey == key) lastKey = 0;
    if (key >= firstKey && key <= lastKeyNumber) keys[key - firstKey] = 0;
}

void MidiPort::replay()
{
    if (!owner) return;
    MidiEventList& list = owner->getEvents();
    // Compared at the precision the times are stored in: an event recorded at the demo time
    // of a step is due again at that step, whichever way the time rounded to a float.
    float now = float(Timer::peekTime());
    int start = list.playIndex < 0 ? 0 : list.playIndex;
    for (int i = start; i < list.getCount(); ++i) {
        const MidiEvent& event = list.get(i);
        if (event.time >= lastAppliedTime && event.time <= now) {
            apply(event);
            list.playIndex = i;
            lastAppliedTime = event.time;
        }
    }
}

void MidiPort::apply(const MidiEvent& event)
{
    if (event.type == MidiEvent::Note) {
        int velocity = recordedLevel(event.value);
        if (velocity > 0)
            press(event.number, velocity);
        else
            releaseKey(event.number);
    } else if (event.type == MidiEvent::Controller) {
        // The number comes from the file: only the 255 controllers there are.
        if (event.number < 0 || event.number >= controllerCount) return;
        controllers[event.number].value = float(recordedLevel(event.value)) * controllerScale;
    }
}
