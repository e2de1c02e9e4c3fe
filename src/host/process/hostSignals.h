#pragma once

// SIGINT and SIGTERM stop a run as closing the window does: their handler posts the quit
// (postQuitFromSignal) and the run shuts down in order. Once all of its work is done, the
// process ends by the same signal, so that a shell or a supervisor sees how it ended (130 or
// 143 in a shell).

// Installs the handler of both signals. A signal the process was started with ignored (as a
// shell starts background jobs for SIGINT) stays ignored. Called before SDL starts: SDL leaves a
// handler that is already installed in place and installs none of its own.
void installStopSignalHandlers();

// The name of a stop signal for messages ("SIGINT", "SIGTERM").
const char* stopSignalName(int signalNumber);

// The process's end when a stop signal posted the quit: the leak checker's end-of-process check
// is run first when the program carries one (a death by signal would skip it), then the signal
// is raised again with its default action. Returns when no stop signal came; one that comes
// after that is only recorded, since the run's work is done and its exit status stands.
void endByStopSignal();
