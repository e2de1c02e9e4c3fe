#include "app/WinMain.h"
#include "core/diagnostics.h"
#include "host/process/hostCommandLine.h"
#include "host/process/hostSignals.h"

// The process entry: the debug output goes to standard error, and the arguments after the
// program name become the command line the entry point takes. A run stopped by SIGINT, SIGTERM
// or SIGHUP ends the process by that signal once WinMain has done all of its work; a closed
// output pipe does not end it.
int main(int argc, char** argv)
{
    setDebugSink(nullptr);
    ignoreBrokenPipe();
    installStopSignalHandlers();
    int status = WinMain(nullptr, nullptr, joinCommandLine(argc, argv).getText(), 0);
    endByStopSignal();
    return status;
}
