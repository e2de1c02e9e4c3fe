#pragma once

#include <cstdint>
#include <memory>

#include "core/Array.h"
#include "core/Object.h"
#include "core/Ref.h"

class Midi;
class MidiEvent;
class MidiInPort;

// One controller value, 0..1.
class MidiController : public Object {
public:
    float value = 0.0f;
};

// One MIDI message as the port delivered it; only the length and the bytes are used.
class MidiRawEvent : public Object {
public:
    int64_t referenceTime = 0;
    int32_t channelGroup = 0;
    int32_t length = 0;
    Array<uint8_t> bytes;
};

// What one read of a port gave.
class MidiRawEventList : public Object {
public:
    Array<MidiRawEvent> events;
};

// One MIDI input as the program sees it: 255 controller values (0..1), 50 key slots (the
// velocity of MIDI key 48 + k in slot k; keys 48 to 72 use slots 0 to 24) and the last key
// pressed (-100 until the first note, 0 after it was released). A live port decodes the
// channel-1 controller, note-on and note-off messages of its input and records each with the
// demo time; a playback port (no input) applies the owner's recorded events as their time comes.
class MidiPort : public Object {
public:
    static constexpr int controllerCount = 255;
    static constexpr int keyCount = 50;
    static constexpr int firstKey = 48;
    static constexpr int lastKeyNumber = 72;
    static constexpr int noKey = -100;

    MidiPort(Midi* owner, int number, std::shared_ptr<MidiInPort> port);
    ~MidiPort() override;

    // Drains the input into a new list; null for a playback port.
    Ref<MidiRawEventList> read();
    // One main-loop step. Live: decodes a new read (readPort) or the batch of the previous
    // call again, recording each event when asked to. Playback: applies the recorded events
    // up to the demo time (the flags are not used).
    void update(bool record, bool readPort);

    float getController(int index) const;
    int getKey(int index) const;
    int getLastKey() const { return lastKey; }
    int getNumber() const { return number; }
    bool isPlayback() const { return !port; }

private:
    void decode(const MidiRawEventList& batch, bool record);
    void replay();
    void apply(const MidiEvent& event);
    void press(int key, int velocity);
    void releaseKey(int key);
    void recordEvent(int type, int number, int value);

    std::shared_ptr<MidiInPort> port;
    Midi* owner;
    int32_t number;
    Array<MidiController> controllers;
    Array<int> keys;
    int32_t lastKey = noKey;
    // The batch decoded last, decoded again by an update that does not read the port.
    Ref<MidiRawEventList> keptBatch;
    // The time of the last replayed event; earlier events are not applied any more.
    float lastAppliedTime = 0.0f;
};
