#include "app/WinMain.h"

#include "app/Application.h"
#include "app/LoadingScreen.h"
#include "app/SetupDialog.h"
#include "app/startup.h"
#include "bases/appGlobals.h"
#include "host/process/hostClock.h"
#include "io/wContainer.h"
#include "render/Renderer.h"

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand)
{
    startPlatformServices();
    installLoadingScreenStep();
    applyCommandLine(commandLine ? commandLine : "");
    if (!createDirect3D()) return 0;
    keepGraphicsDriverLoaded();

    StartupSettings settings;
    if (!runSetupDialog(settings)) {
        direct3D.reset();
        return 0;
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
    return 0;
}
