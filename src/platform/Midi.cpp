#include "platform/Midi.h"

#include "core/diagnostics.h"
#include "core/wFile.h"
#include "host/midi/MidiInput.h"
#include "host/midi/RtMidiInput.h"
#include "io/IniFile.h"
#include "io/dataPath.h"

namespace {

MidiInputFactory& inputFactory()
{
    static MidiInputFactory factory;
    return factory;
}

std::shared_ptr<MidiInput> createMidiInput()
{
    if (inputFactory()) return inputFactory()();
    return std::make_shared<RtMidiInput>();
}

} // namespace

void setMidiInputFactory(MidiInputFactory factory) { inputFactory() = std::move(factory); }

Midi::Midi() = default;

Midi::~Midi()
{
    input.reset();
    saveDemo();
    events.clear();
    ports.clear();
}

void Midi::setDemoFile(const String& name) { makeDataPath(recordingPath, name, "dmo", "demo"); }

void Midi::init()
{
    input = createMidiInput();
    if (!input || !input->open()) {
        // A service that cannot be opened is a fatal report: the run ends (exit status 1). The
        // ALSA input always opens, with no ports where there is no sequencer or it fails, so
        // the show then runs without input as with a missing port; only an input that can
        // refuse, such as a test's, comes here.
        input.reset();
        fatalError("Midi::init - couldn't create DirectMusic");
        return;
    }
    getInPorts();
}

void Midi::getInPorts()
{
    if (!input) return;
    String wanted = demoConfig.getString("midiInputPort");
    int count = input->portCount();
    for (int i = 0; i < count; ++i) {
        String description;
        if (!input->portDescription(i, description)) break;
        debugLog(String("found port:") + description);
        if (description != wanted) continue;
        debugLog(String("using port:") + wanted);
        std::shared_ptr<MidiInPort> opened = input->openPort(i);
        if (!opened) fatalError("Midi::getInPorts - couldn't create inPort");
        *ports.append() = Ref<MidiPort>(new MidiPort(this, i, opened));
    }
}

void Midi::loadDemo()
{
    playback = true;
    wFile file(recordingPath, false);
    events.import(file);
    if (file.isOpen()) file.close();
    *ports.append() = Ref<MidiPort>(new MidiPort(this, 0, nullptr));
}

void Midi::saveDemo()
{
    if (playback || !demoConfig.getBool("saveDemo")) return;
    if (climbsAboveFolder(recordingPath)) {
        debugLog(String("Midi::saveDemo - the recording's path leads above the program folder, not saved:") +
                 recordingPath);
        return;
    }
    wFile file(recordingPath, true);
    if (!file.isOpen()) return;
    events.serialize(file);
    file.close();
    recordContainerFile(recordingPath);
}

MidiPort* Midi::getPort(int index)
{
    if (index < 0 || index >= ports.getCount()) return nullptr;
    return ports[index].get();
}

float Midi::getController(int index)
{
    MidiPort* port = getPort(0);
    return port ? port->getController(index) : 0.0f;
}

int Midi::getKey(int index)
{
    MidiPort* port = getPort(0);
    return port ? port->getKey(index) : 0;
}

int Midi::getLastKey()
{
    MidiPort* port = getPort(0);
    return port ? port->getLastKey() : 0;
}
