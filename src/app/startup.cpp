/*
 * Brings up what the program needs before its main object exists, and passes the results on
 * through globals: demoConfig, dataContainer, soundSystem and direct3D. The configuration is
 * loaded first, then the command line overrides some of its entries, then the graphics factory is
 * made, which the set-up dialog uses.
 */
#include "app/startup.h"

#include <SDL2/SDL.h>

#include <string>

#include "app/SetupDialog.h"
#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "host/dialog/DialogFrontEnd.h"
#include "host/gfx/GfxDevice.h"
#include "host/window/hostEvents.h"
#include "host/window/messageBox.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "io/wContainer.h"
#include "platform/SoundSystem.h"
#include "platform/Timer.h"
#include "render/Renderer.h"

void startPlatformServices()
{
    installWindowHooks();
    installHostEventTranslation();
    initMath();
    Timer::reset();
    initFileIO();
    soundSystem.init();
    loadDemoConfig();
    // Both arguments come from demoConfig, so the configuration has to be loaded before this call.
    dataContainer.setup(demoConfig.getString("containerFileName"), demoConfig.getBool("generateContainer"));
}

void applyCommandLine(const String& commandLine)
{
    if (commandLine.isEmpty()) return;
    // Set whatever the extension is; only the folder entry depends on it. A name ending in ".QLN"
    // is lowered to "qln" and sets objectPath, while an unknown extension leaves both folders as
    // configured.
    demoConfig.setString("loadedObject", commandLine.getBaseName());
    String extension = commandLine.getExtension().toLower();
    if (extension == "qln") {
        demoConfig.setString("objectPath", commandLine.getPath());
    } else if (extension == "wrl") {
        demoConfig.setString("vrmlPath", commandLine.getPath());
    }
}

bool createDirect3D()
{
    // SDL returns 0 on success. If video fails, the factory is never tried and direct3D stays
    // null, so one test covers both failures.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) direct3D = createGfxFactory(GfxBackend::OpenGl);
    if (!direct3D) {
        const char* text = "Couldn't create Direct3D8 interface probably need to set drivers";
        debugLog((std::string(text) + " (" + SDL_GetError() + ")").c_str());
        showMessageBox("Blenkerwusch", text, BoxIcon::Warning);
        markFatal();
        return false;
    }
    return true;
}

void keepGraphicsDriverLoaded()
{
    // SDL needs its video subsystem running for this, hence the call after createDirect3D. A
    // failure is only logged and start-up goes on.
    if (SDL_GL_LoadLibrary(nullptr) != 0)
        debugLog((std::string("keepGraphicsDriverLoaded - no GL driver: ") + SDL_GetError()).c_str());
}

bool runSetupDialog(StartupSettings& settings)
{
    SoundSystemDrivers drivers(soundSystem);
    std::unique_ptr<DialogFrontEnd> frontEnd = createDialogFrontEnd();
    // The dialog gets a raw pointer, so frontEnd is declared before it and outlives it.
    // Dereferencing direct3D requires that createDirect3D succeeded.
    SetupDialog dialog(frontEnd.get(), *direct3D, drivers);
    // The result of run is not needed: finish is called either way and returns false after an
    // exit.
    dialog.run();
    return dialog.finish(settings);
}
