#include "modes/player/ScriptTimeLine.h"

bool ScriptTimeLine::startedSince(const Aktion& command, float previous, float now, bool firstCall)
{
    // The interval since the previous call holds its end but not its beginning, so that a start
    // that falls exactly on a frame's time is seen in that frame only; the first call, whose
    // previous time is its own, takes that one instant, so that a command at 0 starts too.
    if (firstCall) return command.start == now;
    return now >= command.start && previous < command.start;
}

void ScriptTimeLine::play(const AktionsSkript& script, ScriptTimeLineHandler& handler, float now)
{
    const bool firstCall = !playCalled;
    if (firstCall) {
        playCalled = true;
        playPrevious = now;
    }
    while (nextCommand < script.getCount() && now >= script[nextCommand].start) {
        handler.startCommand(script[nextCommand], now);
        activeCommands.push_back(script[nextCommand]);
        nextCommand++;
    }
    std::vector<Aktion> kept;
    for (const Aktion& command : activeCommands) {
        handler.setStartedThisFrame(startedSince(command, playPrevious, now, firstCall));
        if (now >= command.start + command.duration) {
            handler.endCommand(command, now);
        } else if (now >= command.start) {
            handler.updateCommand(command, now);
            kept.push_back(command);
        }
    }
    activeCommands.swap(kept);
    playPrevious = now;
}

void ScriptTimeLine::seek(const AktionsSkript& script, ScriptTimeLineHandler& handler, float now)
{
    const bool firstCall = !seekCalled;
    if (firstCall) {
        seekCalled = true;
        seekPrevious = now;
    }
    startAll(script, handler, now);
    for (int i = 0; i < script.getCount(); i++) {
        const Aktion& command = script[i];
        handler.setStartedThisFrame(startedSince(command, seekPrevious, now, firstCall));
        if (command.start + command.duration <= now)
            handler.endCommand(command, now);
        else if (now >= command.start)
            handler.updateCommand(command, now);
        else
            break;
    }
    seekPrevious = now;
}

void ScriptTimeLine::startAll(const AktionsSkript& script, ScriptTimeLineHandler& handler, float now)
{
    for (int i = script.getCount() - 1; i >= 0; i--) handler.startCommand(script[i], now);
}

void ScriptTimeLine::restart()
{
    activeCommands.clear();
    nextCommand = 0;
}
