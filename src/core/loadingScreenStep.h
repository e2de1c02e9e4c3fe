#pragma once

class Renderer;

// One frame of the loading screen while it is shown, nothing otherwise. The application
// installs the drawing (every file open takes the same step); effects and modes that do long
// work between file opens call it so that the bar keeps moving.
void loadingScreenStep();

// The loading screen's start and end for the modes, which cannot reach the application's
// loading screen themselves: the application installs both with the step. Without them
// installed (a mode driven by a test alone) they do nothing.
struct LoadingScreenServices {
    void (*create)(Renderer* renderer) = nullptr;
    void (*finish)() = nullptr;
};
LoadingScreenServices& loadingScreenServices();

// Brings up a new loading screen for the renderer, in place of one that is up.
void loadingScreenStart(Renderer* renderer);
// Logs the number of opened files and takes the loading screen down.
void loadingScreenFinish();
