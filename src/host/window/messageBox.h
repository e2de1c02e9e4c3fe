#pragma once

#include <cstdint>

#include "core/diagnostics.h"

struct SDL_Window;

// The program's message box. At most one box is shown per run, so a failure repeated in a loop
// cannot stack modal boxes; none is shown under the offscreen or dummy video driver or when
// SHOW_NO_MESSAGE_BOX is set, because nobody could close it.
void showMessageBox(const char* caption, const char* text, BoxIcon icon);

// Points core's message-box hook at showMessageBox and its quit wake hook at an SDL user
// event, so that HostWindow::waitEvent returns when a quit is posted.
void installWindowHooks();

// Whether a box may be shown at all in this run (driver and environment).
bool messageBoxesAllowed();

// Test seams: the function that shows the box (SDL_ShowSimpleMessageBox's shape; null
// restores it) and the once-per-run flag.
using MessageBoxFunction = int (*)(uint32_t flags, const char* title, const char* message, SDL_Window* window);
void setMessageBoxFunction(MessageBoxFunction function);
void resetMessageBoxCount();
