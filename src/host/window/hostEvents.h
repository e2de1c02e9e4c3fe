#pragma once

#include <cstdint>

#include "host/window/HostWindow.h"

// The window's events as the program's window procedure sees them: SDL events become
// HostEvents, and keys arrive as Windows virtual-key codes, because the window procedure and
// the modes compare key numbers.

// The virtual-key code of an SDL keycode; 0 for a key the program never sees. Letters give
// their upper-case code whatever the Shift state; both Shift keys give one code, and so do
// both Ctrl keys.
int virtualKeyFromSdl(int32_t sdlKeycode);

// The whole translation: window events, quit, keys (auto-repeat included), mouse moves in
// client pixels and the left, middle and right buttons. False for events the program does not
// handle, keys without a virtual-key code among them.
bool translateHostEvent(const SDL_Event& event, HostEvent& out);

// Makes every HostWindow use translateHostEvent.
void installHostEventTranslation();
