#include "app/WinMain.h"
#include "core/diagnostics.h"
#include "host/process/hostCommandLine.h"

// The process entry: the debug output goes to standard error, and the arguments after the
// program name become the command line the entry point takes.
int main(int argc, char** argv)
{
    setDebugSink(nullptr);
    String commandLine = joinCommandLine(argc, argv);
    return WinMain(nullptr, nullptr, commandLine.getText(), 0);
}
