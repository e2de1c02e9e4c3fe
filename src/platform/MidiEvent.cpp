/*
 * Converts recorded MIDI events to and from fixed-size records and keeps the list sorted by time.
 */
#include "platform/MidiEvent.h"

#include <cstring>

#include "core/diagnostics.h"
#include "core/wFile.h"

void MidiEvent::serialize(wFile& file)
{
    unsigned char bytes[recordBytes];
    std::memcpy(bytes, &type, 4);
    std::memcpy(bytes + 4, &number, 4);
    std::memcpy(bytes + 8, &value, 4);
    std::memcpy(bytes + 12, &time, 4);
    file.write(bytes, recordBytes);
}

void MidiEvent::import(wFile& file)
{
    unsigned char bytes[recordBytes];
    file.read(bytes, recordBytes);
    std::memcpy(&type, bytes, 4);
    std::memcpy(&number, bytes + 4, 4);
    std::memcpy(&value, bytes + 8, 4);
    std::memcpy(&time, bytes + 12, 4);
}

void MidiEventList::insert(const MidiEvent& event)
{
    int count = events.getCount();
    // Events arriving in time order, equal times included, take this short path without a search.
    if (count == 0 || !(event.time < events[count - 1].time)) {
        *events.append() = event;
        return;
    }
    int at = 0;
    while (at < count && !(events[at].time > event.time)) ++at;
    // The list grows first, then shifts from the back so nothing is overwritten. For times 1, 2, 4
    // and a new 3, at is 2: the 4 moves to slot 3 and the 3 takes slot 2.
    events.append();
    for (int i = count; i > at; --i) events[i] = events[i - 1];
    events[at] = event;
}

void MidiEventList::clear()
{
    events.clear();
    playIndex = 0;
}

void MidiEventList::serialize(wFile& file)
{
    int32_t count = events.getCount();
    file.write(&count, 4);
    for (int i = 0; i < count; ++i) events[i].serialize(file);
}

void MidiEventList::import(wFile& file)
{
    clear();
    if (file.isOpen() && file.remaining() < 4) {
        debugLog("MidiEventList::import - the recording has no event count, it is empty");
        return;
    }
    int32_t count = 0;
    file.read(&count, 4);
    // The product is taken in 64 bits, since a count of 268435456 times 16 would overflow an int
    // and could pass the check.
    if (count < 0 || (long long)count * MidiEvent::recordBytes > (long long)file.remaining()) {
        reportBadRecordCount("MidiEventList::import", count);
        return;
    }
    events.setSize(count);
    for (int i = 0; i < count; ++i) events[i].import(file);
}
