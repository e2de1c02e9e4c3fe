/*
 * Keyboard and mouse events become HostEvents here, and everything else is passed on to
 * translateWindowEvent, so one function can serve the whole pump. Nothing is kept between calls.
 * After installHostEventTranslation, HostWindow::next calls translateHostEvent for each event it
 * takes from SDL's queue and skips those answered with false.
 */
#include "host/window/hostEvents.h"

#include <SDL2/SDL.h>

int virtualKeyFromSdl(int32_t sdlKeycode)
{
    // SDL names a letter key by its lower-case character, and both ranges run in alphabetical
    // order, so the distance from the first letter carries over: SDLK_c is SDLK_a + 2 and gives
    // 0x43.
    if (sdlKeycode >= SDLK_a && sdlKeycode <= SDLK_z) return 0x41 + (sdlKeycode - SDLK_a);
    if (sdlKeycode >= SDLK_0 && sdlKeycode <= SDLK_9) return 0x30 + (sdlKeycode - SDLK_0);
    if (sdlKeycode >= SDLK_F1 && sdlKeycode <= SDLK_F12) return 0x70 + (sdlKeycode - SDLK_F1);
    switch (sdlKeycode) {
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 0x11;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    default: return 0;
    }
}

namespace {

bool translateButton(const SDL_MouseButtonEvent& button, bool down, HostEvent& out)
{
    switch (button.button) {
    case SDL_BUTTON_LEFT: out.button = 0; break;
    case SDL_BUTTON_MIDDLE: out.button = 1; break;
    case SDL_BUTTON_RIGHT: out.button = 2; break;
    // Extra side buttons leave here before the type is set, so out stays a None event.
    default: return false;
    }
    out.type = HostEventType::Button;
    out.down = down;
    return true;
}

} // namespace

bool translateHostEvent(const SDL_Event& event, HostEvent& out)
{
    // A caller may reuse one HostEvent for many events, so the fields of the last one are cleared
    // first.
    out = HostEvent();
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int key = virtualKeyFromSdl(event.key.keysym.sym);
        if (key == 0) return false;
        out.key = key;
        if (event.type == SDL_KEYDOWN) {
            out.type = HostEventType::KeyDown;
            out.repeat = event.key.repeat != 0;
        } else {
            out.type = HostEventType::KeyUp;
        }
        return true;
    }
    case SDL_MOUSEMOTION:
        out.type = HostEventType::MouseMove;
        out.x = event.motion.x;
        out.y = event.motion.y;
        return true;
    case SDL_MOUSEBUTTONDOWN:
        return translateButton(event.button, true, out);
    case SDL_MOUSEBUTTONUP:
        return translateButton(event.button, false, out);
    default:
        // Quit and the window's own events (close, size, minimise, activation).
        return translateWindowEvent(event, out);
    }
}

void installHostEventTranslation() { setHostEventTranslator(translateHostEvent); }
