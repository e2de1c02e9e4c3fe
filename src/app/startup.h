#pragma once

#include "core/String.h"

struct StartupSettings;

// The program's start-up before the Application exists, in the order the entry point runs it:
//   startPlatformServices();
//   applyCommandLine(commandLine);
//   if (!createDirect3D()) return 1;
//   if (!runSetupDialog(settings)) return 0, or 1 after a fatal report;
// and then the Application is made with the settings.

// The window layer's hooks (message boxes, the quit wake-up, the event translation), the math
// tables and the clock, the file layer, the sound system, the configuration file and the data
// container, in that order. A fatal report on the way posts the quit, which ends the set-up
// dialog on its first pass.
void startPlatformServices();

// A scene file named on the command line: its base name becomes loadedObject and its folder
// objectPath (extension "qln", in any case) or vrmlPath ("wrl"). The empty text does nothing.
void applyCommandLine(const String& commandLine);

// Starts SDL's video and makes the graphics interface direct3D. False, after the box
// "Couldn't create Direct3D8 interface probably need to set drivers", when that is impossible;
// the run then counts as failed (markFatal).
bool createDirect3D();

// Holds the GL driver loaded until the process ends. SDL unloads it with its last GL window,
// and the set-up dialog's window closes before the main window opens; the driver's own
// allocations also stay attributable to it at exit.
void keepGraphicsDriverLoaded();

// Runs the set-up dialog on direct3D and the sound system's drivers and, when the viewer
// starts, fills the settings and starts the chosen sound driver. False when the program must
// end (exit chosen, or no valid resolution, which counts as failed).
bool runSetupDialog(StartupSettings& settings);
