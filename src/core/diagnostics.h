#pragma once

class String;

// The program's diagnostics. Every message goes to the debug output followed by a separate
// "\n". A fatal report also shows a message box through a hook that the window layer installs
// (at most one per run; while a quit is pending later reports only log) and posts the quit that
// every message pump observes. There are no exceptions: the reporting operation goes on with
// an empty result.

// Receives the raw writes of the debug output.
class DebugSink {
public:
    virtual ~DebugSink() = default;
    virtual void write(const char* text) = 0;
};

// Installs the sink of the debug output; null restores the default, standard error.
void setDebugSink(DebugSink* sink);
DebugSink* getDebugSink();

// One raw write to the debug output.
void debugOutput(const char* text);

// Whether the default debug output, standard error, is within a line: a write to it is under way,
// or the last one did not end in "\n". Async-signal-safe, so that a line written from a signal
// handler can start on a line of its own instead of being glued to one cut short.
bool standardErrorWithinLine();

// A warning: the message, then a separate "\n".
void debugLog(const String& message);
void debugLog(const char* message);

enum class BoxIcon { Warning, Error };

// Shows a message box; the window layer decides whether a box can be shown at all
// (headless runs and tests show none).
using MessageBoxHook = void (*)(const char* caption, const char* text, BoxIcon icon);
void setMessageBoxHook(MessageBoxHook hook);

// A fatal report: the message is logged, shown in a box whose caption is the message itself,
// the run is marked as failed (fatalReported) and the quit is posted.
void fatalError(const String& message);
void fatalError(const char* message);
// The same with its own caption and icon ("Blenkerwusch", "JPEG Fatal Error").
void fatalErrorBox(const char* caption, const String& message, BoxIcon icon);

// The system's text for an errno value, as the reports of a failed file operation give it after
// the file's name ("File too large").
String systemReason(int code);

// The process-wide quit state: once posted it stays set, so whichever pump looks next (the
// set-up dialog, the loading screen or the main loop) ends. Clearing it also clears the fatal
// mark below and the stop signal, as for a new run.
void postQuit();
bool quitPosted();
void clearQuit();
// Called by postQuit so that a pump waiting for events wakes up.
void setQuitWakeHook(void (*hook)());
// The quit posted by a stop signal (SIGINT, SIGTERM, SIGHUP) from its handler. Only
// async-signal-safe work is done: the signal is recorded and the quit state set, but no wake
// hook is called, so the pumps see the quit the next time they look. The first signal is kept,
// except that a SIGHUP gives way to a later SIGINT or SIGTERM: the run then ends by the signal
// that was sent to stop it, not by the hang-up that came with it. Returns the signal recorded
// before the call (0: none).
int postQuitFromSignal(int signalNumber);
// The signal that posted the quit, 0 when none did.
int quitSignal();

// Whether the run met a fatal report, or a start-up check that ends it with a box of its own
// (markFatal): the process then exits with status 1, so that a script can tell a failed run
// from one that ended as runs end.
bool fatalReported();
void markFatal();
