#pragma once

// SIGINT, SIGTERM and SIGHUP (the terminal closed) stop a run as closing the window does: their
// handler posts the quit (postQuitFromSignal) and the run shuts down in order. Once all of its
// work is done, the process ends by the same signal, so that a shell or a supervisor sees how it
// ended (130, 143 or 129 in a shell).
//
// A SIGINT or SIGTERM after an earlier SIGINT or SIGTERM, while that orderly end is pending,
// means "now": the handler writes one line saying that what was not yet written is lost and ends
// the process at once by that signal. It never waits for the line: one that standard error cannot
// take at once (a full pipe that nobody reads, a terminal whose output is stopped) is dropped, and
// the terminal of a background job does not stop the process for it (stty tostop). Frames are
// still whole or absent (each is written under a part name and renamed once whole); a part name a
// frame was being written under may be left behind. A SIGHUP is never such a request, nor the
// earlier one: a terminal that closes under a shell hangs up its foreground job twice (the shell
// passes its hang-up on, and the system sends another when the shell ends), a service stop or a
// closing session can send one after SIGTERM, and one pending together with SIGINT or SIGTERM is
// delivered before it (the lowest-numbered signal comes first). The run then ends in order, by
// the SIGINT or SIGTERM when one came, else by the SIGHUP. The line of an end at once is a line
// of its own: a "\n" goes before it where the debug output on standard error was within a line.
//
// A sender that repeats its SIGINT or SIGTERM within a tenth of a second asks once: timeout, and
// supervisors like it, send the signal to the program and then to its process group, which the
// program is in. The sender is told by the signal's information (the kind of sending, the
// process, the user). A signal the kernel sends, a Ctrl-C typed on the terminal, is never such a
// repeat: each is a press of its own, and the second press ends the process at once however soon
// it comes.

// A write to a pipe whose reader has gone (`show 2>&1 | tee run.log`, where a Ctrl-C ends tee
// first) fails instead of ending the process by SIGPIPE: the line is lost, the run ends in order
// and writes what it writes at its end, and its exit status or stop signal stands. Called first
// by every program entry that writes files.
void ignoreBrokenPipe();

// Installs the handler of the three signals for a run. A signal the process was started with
// ignored (as a shell starts background jobs for SIGINT, or nohup for SIGHUP) stays ignored.
// Called before SDL starts: SDL leaves a handler that is already installed in place and installs
// none of its own.
void installStopSignalHandlers();

// The name of a stop signal for messages ("SIGINT", "SIGTERM", "SIGHUP").
const char* stopSignalName(int signalNumber);

// The process's end when a stop signal posted the quit: the leak checker's end-of-process check
// is run first when the program carries one (a death by signal would skip it), then the signal
// is raised again with its default action. Returns when no stop signal came. From its call on a
// stop signal is only recorded, never an end at once, since the run's work is done and its exit
// status stands.
void endByStopSignal();
