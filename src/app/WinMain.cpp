#include "app/WinMain.h"

#include "app/Application.h"
#include "app/LoadingScreen.h"
#include "app/SetupDialog.h"
#include "app/startup.h"
#include "bases/appGlobals.h"
#include "core/diagnostics.h"
#include "host/process/hostClock.h"
#include "host/process/hostSignals.h"
#include "io/wContainer.h"
#include "render/Renderer.h"

namespace {

// The last word of every run. The status is 1 once a fatal report ended the run (or came on its
// way out), 0 for a run that ended as runs end: the script's end, Escape, the window closed,
// exit chosen in the set-up dialog. A run stopped by SIGINT, SIGTERM or SIGHUP says so here,
// once all of its work is done, and the process entry then ends by that signal whatever the
// status: the sender learns that its signal ended the process (a shell stops its script at
// Ctrl-C), and a fatal report, which a signal death cannot show, is named in the line.
int endRun(int frames)
{
    if (int signalNumber = quitSignal()) {
        String line = String("WinMain - stopped by ") + stopSignalName(signalNumber) + " after " + String(frames) + " frames";
        if (fatalReported()) line += "; the run also met a fatal report";
        debugLog(line);
    }
    return fatalReported() ? 1 : 0;
}

} // namespace

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand)
{
    startPlatformServices();
    installLoadingScreenStep();
    applyCommandLine(commandLine ? commandLine : "");
    if (!createDirect3D()) return endRun(0);
    keepGraphicsDriverLoaded();

    StartupSettings settings;
    if (!runSetupDialog(settings)) {
        direct3D.reset();
        return endRun(0);
    }
    settings.instance = instance;

    application = new Application();
    application->create(settings);
    while (application->isRunning() && !quitRequested) {
        application->pumpMessages();
        application->tick();
        hostSleep(2);
    }
    int frames = application->getFrameCount();
    delete application;
    application = nullptr;
    // Still held when the Renderer never took it over (no window).
    direct3D.reset();

    dataContainer.generateContainer();
    return endRun(frames);
}
