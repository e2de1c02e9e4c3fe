#pragma once

#include <cstdint>

#include "core/Object.h"
#include "core/Ref.h"

class Effect13;
class Mesh;
class Renderer;
class Texture;

// What the program shows while a mode loads: every file open draws one frame of it and handles
// the waiting window events, so the window stays responsive. A frame clears to a flickering
// blue-green, draws the picture "LoadingScreen" over the whole screen and covers part of its
// lower right with a mask whose width shrinks as the number of opened files approaches the
// configured fileCount. At the end the
// number of opened files is logged, so that fileCount can be set right.
class LoadingScreen : public Object {
public:
    // Loads the printer's fonts and the picture; the file opens this makes draw nothing,
    // because the screen is not up before it is constructed.
    explicit LoadingScreen(Renderer* renderer);
    ~LoadingScreen() override;

    // One frame (nothing while the device is lost), then the waiting events.
    void drawFrame();

    int getOpened() const { return opened; }
    int getExpected() const { return expected; }

private:
    // The mask's left edge for the current frame.
    float maskLeftEdge();

    Renderer* renderer;
    Ref<Effect13> printer;
    Ref<Mesh> quad;
    Ref<Texture> picture;
    int32_t opened = 0;
    int32_t expected = 0;
    // A frame is being drawn: a file opened from inside it (by an event handler) draws none.
    bool drawing = false;
    bool reportedNoFileCount = false;
};

// The loading screen that is up, or empty.
extern Ref<LoadingScreen> loadingScreen;

// A new loading screen for the renderer; a previous one is released first.
void createLoadingScreen(Renderer* renderer);
// One frame of the loading screen that is up; nothing without one.
void updateLoadingScreen();
// Logs "FileCount:" with the number of frames drawn and releases the loading screen; nothing
// without one.
void finishLoadingScreen();
// Makes every file open draw a loading-screen step.
void installLoadingScreenStep();
