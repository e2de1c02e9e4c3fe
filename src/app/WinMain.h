#pragma once

// The program's whole course: the platform services in their fixed order, a scene file named on
// the command line, the graphics interface, the set-up dialog, the Application with its main
// loop, and the end in a fixed order. Only the command line is used; the result is the process's
// exit status: 1 when a fatal report was made on the way, 0 otherwise.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
