// The MIDI recording reader on arbitrary content (the unpacked bytes of a ".dmo" file), then
// its replay through a playback port at a few clock readings, where the numbers and values
// the file gives are used.
#include <cstddef>
#include <cstdint>

#include "../core/silentSink.h"
#include "core/diagnostics.h"
#include "core/wFile.h"
#include "host/process/hostClock.h"
#include "platform/Midi.h"
#include "platform/MidiPort.h"
#include "platform/SoundSystem.h"
#include "platform/Timer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SilentSink sink;
    static ManualClock clock;
    static bool ready = false;
    if (!ready) {
        setDebugSink(&sink);
        soundSystem.init();
        Timer::setClock(&clock);
        ready = true;
    }
    clearQuit();
    clock.setSeconds(0.0);
    Timer::reset();
    Timer::getTime();

    Midi midi;
    wFile file;
    file.openMemory(data, int(size > 0x7fffffff ? 0x7fffffff : size));
    midi.getEvents().import(file);
    file.close();

    MidiPort port(&midi, 0, nullptr);
    for (double t : {0.0, 0.5, 10.0, 1e6, 1e30}) {
        clock.setSeconds(t > 1e9 ? 1e9 : t);
        port.update(false, false);
    }
    volatile float sum = 0.0f;
    for (int i = 0; i < MidiPort::controllerCount; ++i) sum = sum + port.getController(i);
    for (int i = 0; i < MidiPort::keyCount; ++i) sum = sum + float(port.getKey(i));
    (void)sum;
    return 0;
}
