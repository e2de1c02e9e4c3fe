#pragma once

#include <functional>
#include <memory>

#include "core/Array.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/String.h"
#include "platform/MidiEvent.h"
#include "platform/MidiPort.h"

class MidiInput;

// Makes the MIDI service that Midi::init opens; an empty factory restores the ALSA sequencer
// (RtMidi). Tests install a fake input.
using MidiInputFactory = std::function<std::shared_ptr<MidiInput>()>;
void setMidiInputFactory(MidiInputFactory factory);

// The MIDI manager: the input ports, the performance recorded from them or loaded for replay,
// and the recording file (kind "demo", extension "dmo", packed). Live, it opens the ports whose
// description is the configured midiInputPort and records every decoded event; at destruction
// the recording is written when saveDemo is set. For replay it loads the recording and adds a
// playback port. The program reads port 0.
class Midi : public Object {
public:
    Midi();
    ~Midi() override;

    // recording path = makeDataPath(kind "demo", name, "dmo").
    void setDemoFile(const String& name);
    // Opens live input: the MIDI service, then the configured ports. Without a service it is a
    // fatal report and there are no ports.
    void init();
    void getInPorts();
    // Loads the recording and adds a playback port.
    void loadDemo();
    // Writes the recording (unless this is a replay or saveDemo is off).
    void saveDemo();

    // Null when there is no port of that index.
    MidiPort* getPort(int index);
    int getPortCount() const { return ports.getCount(); }
    // Port 0's controller value; 0.0 without a port or outside 0..254.
    float getController(int index);
    // Port 0's key slot; 0 without a port, -1 outside 0..49.
    int getKey(int index);
    // Port 0's last key; 0 without a port.
    int getLastKey();

    MidiEventList& getEvents() { return events; }
    bool isPlayback() const { return playback; }
    const String& getRecordingPath() const { return recordingPath; }

private:
    std::shared_ptr<MidiInput> input;
    Array<Ref<MidiPort>> ports;
    bool playback = false;
    MidiEventList events;
    String recordingPath;
};
