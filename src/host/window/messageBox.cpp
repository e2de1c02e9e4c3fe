/*
 * Shows a failure to the user through SDL and wakes a waiting event pump, both reached from core
 * by the hooks that installWindowHooks sets. Once boxShown is set, further boxes are dropped until
 * resetMessageBoxCount clears it.
 */
#include "host/window/messageBox.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

namespace {

MessageBoxFunction boxFunction = nullptr;
bool boxShown = false;
Uint32 wakeEventType = 0;

bool headlessDriver(const char* name) { return name && (!std::strcmp(name, "offscreen") || !std::strcmp(name, "dummy")); }

void wakeEventPump()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    // 0 stands for not yet registered, as SDL hands out types from SDL_USEREVENT up; a failed
    // registration stays as -1 and is not tried again.
    if (wakeEventType == 0) wakeEventType = SDL_RegisterEvents(1);
    if (wakeEventType == static_cast<Uint32>(-1)) return;
    SDL_Event event{};
    event.type = wakeEventType;
    SDL_PushEvent(&event);
}

void boxHook(const char* caption, const char* text, BoxIcon icon) { showMessageBox(caption, text, icon); }

} // namespace

bool messageBoxesAllowed()
{
    const char* no = std::getenv("SHOW_NO_MESSAGE_BOX");
    // An empty value counts as not set, while "0" forbids boxes too.
    if (no && *no) return false;
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver) driver = std::getenv("SDL_VIDEODRIVER");
    return !headlessDriver(driver);
}

void showMessageBox(const char* caption, const char* text, BoxIcon icon)
{
    if (boxShown || !messageBoxesAllowed()) return;
    // Set before the box opens, so a failure reported while it is still up opens no second one.
    boxShown = true;
    Uint32 flags = icon == BoxIcon::Error ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_WARNING;
    if (boxFunction)
        boxFunction(flags, caption, text, nullptr);
    else
        SDL_ShowSimpleMessageBox(flags, caption, text, nullptr);
}

void installWindowHooks()
{
    setMessageBoxHook(boxHook);
    setQuitWakeHook(wakeEventPump);
}

void setMessageBoxFunction(MessageBoxFunction function) { boxFunction = function; }

void resetMessageBoxCount() { boxShown = false; }
