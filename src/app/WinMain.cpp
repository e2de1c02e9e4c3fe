#include "app/WinMain.h"

#include "app/Application.h"
#include "app/LoadingScreen.h"
#include "app/SetupDialog.h"
#include "app/startup.h"
#include "bases/appGlobals.h"
#include "core/diagnostics.h"
#include "host/process/hostClock.h"
#include "io/wContainer.h"
#include "render/Renderer.h"

namespace {

// 1 once a fatal report ended the run (or came on its way out), 0 for a run that ended as runs
// end: the script's end, Escape, the window closed, exit chosen in the set-up dialog.
int exitStatus() { return fatalReported() ? 1 : 0; }

} // namespace

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand)
{
    startPlatformServices();
    installLoadingScreenStep();
    applyCommandLine(commandLine ? commandLine : "");
    if (!createDirect3D()) return exitStatus();
    keepGraphicsDriverLoaded();

    StartupSettings settings;
    if (!runSetupDialog(settings)) {
        direct3D.reset();
        return exitStatus();
    }
    settings.instance = instance;

    application = new Application();
    application->create(settings);
    while (application->isRunning() && !quitRequested) {
        application->pumpMessages();
        application->tick();
        hostSleep(2);
    }
    delete application;
    application = nullptr;
    // Still held when the Renderer never took it over (no window).
    direct3D.reset();

    dataContainer.generateContainer();
    return exitStatus();
}
