#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Object.h"

// One recorded MIDI event: a controller change or a note (velocity 0 for a release), with the
// demo time it arrived at. Record: int32 type, int32 number, float32 value, float32 time.
class MidiEvent : public Object {
public:
    enum Type { Controller = 1, Note = 2 };
    static constexpr int recordBytes = 16;

    MidiEvent() = default;
    MidiEvent(int32_t type, int32_t number, float value, float time)
        : type(type), number(number), value(value), time(time)
    {
    }

    void serialize(wFile& file) override;
    void import(wFile& file) override;

    int32_t type = 0;
    // Controller number or MIDI key.
    int32_t number = 0;
    // Controller value or velocity as received, 0..127.
    float value = 0.0f;
    // Seconds of the demo clock.
    float time = 0.0f;
};

// A performance: events in ascending time, and the replay's position in them.
// Record: int32 count, then each event's 16 bytes.
class MidiEventList : public Object {
public:
    // Keeps the time order; events of equal time keep their arrival order.
    void insert(const MidiEvent& event);
    int getCount() const { return events.getCount(); }
    const MidiEvent& get(int index) const { return events[index]; }
    void clear();

    void serialize(wFile& file) override;
    // Empties the list first; a count that the bytes left cannot hold is reported and leaves
    // the list empty.
    void import(wFile& file) override;

    // The last event the replay applied; it starts there on the next pass.
    int32_t playIndex = 0;

private:
    Array<MidiEvent> events;
};
