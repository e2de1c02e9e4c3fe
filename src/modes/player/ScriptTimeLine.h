#pragma once

#include <vector>

#include "modes/player/AktionsSkript.h"

// What the time line calls for each command as the show time passes: a start, updates and an
// end. startedThisFrame is set just before every update and end call: true when the command's
// start lies after the previous call's time and not after the current one (in the first call,
// exactly at its time).
class ScriptTimeLineHandler {
public:
    virtual ~ScriptTimeLineHandler() = default;
    virtual void startCommand(const Aktion& command, float now) = 0;
    virtual void updateCommand(const Aktion& command, float now) = 0;
    virtual void endCommand(const Aktion& command, float now) = 0;
    virtual void setStartedThisFrame(bool started) = 0;
};

// Turns the commands of an action script (in file order, which must be the order of start
// time; nothing is sorted) into handler calls. Play runs the show forward and touches only the
// commands that are due or running; seek rebuilds the whole state at every call, so that the
// picture depends on the time alone. Each keeps its own previous time, the time of its last
// call (its first call takes the current time); jumps of the show time do not reset it.
class ScriptTimeLine {
public:
    // Start every due command in file order (the first one in the future stops this), then
    // update the running ones and end those whose span is over.
    void play(const AktionsSkript& script, ScriptTimeLineHandler& handler, float now);
    // Start every command, the last first; then end or update in file order up to the first
    // command that lies in the future.
    void seek(const AktionsSkript& script, ScriptTimeLineHandler& handler, float now);
    // The start handler of every command, the last command first, so that where several set
    // the same value the earliest command's value stays.
    static void startAll(const AktionsSkript& script, ScriptTimeLineHandler& handler, float now);
    // Play starts again from the first command with nothing running.
    void restart();

    int getNextCommand() const { return nextCommand; }
    const std::vector<Aktion>& getActiveCommands() const { return activeCommands; }

private:
    static bool startedSince(const Aktion& command, float previous, float now, bool firstCall);

    std::vector<Aktion> activeCommands;
    int nextCommand = 0;
    bool playCalled = false;
    float playPrevious = 0;
    bool seekCalled = false;
    float seekPrevious = 0;
};
