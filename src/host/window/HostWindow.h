#pragma once

#include <cstdint>

struct SDL_Window;
union SDL_Event;

// What the program's window procedure receives. The kinds cover every message the program
// handles; fields that a kind does not use stay 0.
enum class HostEventType {
    None,
    Close,
    Quit,
    Resize,
    Minimized,
    Restored,
    Activate,
    KeyDown,
    KeyUp,
    MouseMove,
    Button,
};

struct HostEvent {
    HostEventType type = HostEventType::None;
    int width = 0, height = 0;  // Resize
    int key = 0;                // KeyDown, KeyUp: the virtual-key code
    bool repeat = false;        // KeyDown
    int x = 0, y = 0;           // MouseMove, client pixels
    int button = 0;             // Button: 0 left, 1 middle, 2 right
    bool down = false;          // Button
};

// Turns one SDL event into a HostEvent; returns false for events the program does not see.
// The window uses translateWindowEvent unless another translation is installed.
using HostEventTranslator = bool (*)(const SDL_Event& event, HostEvent& out);
bool translateWindowEvent(const SDL_Event& event, HostEvent& out);
void setHostEventTranslator(HostEventTranslator translator);

// The program's main window: an SDL window for an OpenGL context, also under SDL's offscreen
// video driver. The graphics device makes its context on it and switches it between a window
// and full screen.
class HostWindow {
public:
    HostWindow() = default;
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Opens the window hidden, centred, with the client size given; false (with a debug line)
    // when SDL cannot make it.
    bool create(const char* title, int clientWidth, int clientHeight);
    void destroy();
    bool isCreated() const { return window != nullptr; }

    // The size of the drawable area; 0 by 0 before create.
    void clientSize(int& width, int& height) const;
    void show();
    SDL_Window* sdlWindow() const { return window; }

    bool setFullScreen(int width, int height, int refreshRate);
    bool setWindowed(int width, int height);
    bool isFullScreen() const { return fullScreen; }

    // Never blocks; false when no event is waiting. A posted quit reads as Quit at every pump:
    // once, then false, so that a loop draining the queue ends.
    bool pollEvent(HostEvent& event);
    // Blocks until an event arrives or a quit is posted, also one posted from a signal handler.
    bool waitEvent(HostEvent& event);

private:
    bool next(HostEvent& event, bool wait);

    SDL_Window* window = nullptr;
    bool fullScreen = false;
    bool quitReported = false;
};
