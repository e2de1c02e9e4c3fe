#include "host/window/HostWindow.h"

#include <SDL2/SDL.h>

#include <string>

#include "core/diagnostics.h"

namespace {

HostEventTranslator currentTranslator = nullptr;
// A quit posted from a signal handler wakes no waiting pump, so a wait looks at the quit state
// this often.
constexpr int quitLookMilliseconds = 50;

} // namespace

bool translateWindowEvent(const SDL_Event& event, HostEvent& out)
{
    out = HostEvent();
    if (event.type == SDL_QUIT) {
        out.type = HostEventType::Quit;
        return true;
    }
    if (event.type != SDL_WINDOWEVENT) return false;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        out.type = HostEventType::Close;
        return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out.type = HostEventType::Resize;
        out.width = event.window.data1;
        out.height = event.window.data2;
        return true;
    case SDL_WINDOWEVENT_MINIMIZED:
        out.type = HostEventType::Minimized;
        return true;
    case SDL_WINDOWEVENT_RESTORED:
        out.type = HostEventType::Restored;
        return true;
    // Without a window manager no focus event ever comes, so a window shown counts as
    // activated.
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.type = HostEventType::Activate;
        return true;
    default:
        return false;
    }
}

void setHostEventTranslator(HostEventTranslator translator) { currentTranslator = translator; }

HostWindow::~HostWindow() { destroy(); }

bool HostWindow::create(const char* title, int clientWidth, int clientHeight)
{
    destroy();
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        debugLog((std::string("HostWindow::create - no video: ") + SDL_GetError()).c_str());
        return false;
    }
    // Every picture is drawn into framebuffer objects, so the window itself needs no depth or
    // stencil buffer.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, clientWidth, clientHeight,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window) {
        debugLog((std::string("HostWindow::create - failed: ") + SDL_GetError()).c_str());
        return false;
    }
    // Stands for swallowing the screen-saver and monitor-power commands.
    SDL_DisableScreenSaver();
    fullScreen = false;
    return true;
}

void HostWindow::destroy()
{
    if (window) SDL_DestroyWindow(window);
    window = nullptr;
    fullScreen = false;
}

void HostWindow::clientSize(int& width, int& height) const
{
    width = height = 0;
    if (window) SDL_GL_GetDrawableSize(window, &width, &height);
}

void HostWindow::show()
{
    if (window) SDL_ShowWindow(window);
}

bool HostWindow::setFullScreen(int width, int height, int refreshRate)
{
    if (!window) return false;
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    wanted.refresh_rate = refreshRate;
    SDL_DisplayMode closest{};
    int display = SDL_GetWindowDisplayIndex(window);
    if (SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &closest)) wanted = closest;
    SDL_SetWindowDisplayMode(window, &wanted);
    bool ok = SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0;
    if (!ok) debugLog((std::string("HostWindow::setFullScreen - failed: ") + SDL_GetError()).c_str());
    SDL_ShowCursor(SDL_DISABLE);
    fullScreen = true;
    return ok;
}

bool HostWindow::setWindowed(int width, int height)
{
    if (!window) return false;
    bool ok = SDL_SetWindowFullscreen(window, 0) == 0;
    SDL_SetWindowSize(window, width, height);
    SDL_ShowCursor(SDL_ENABLE);
    fullScreen = false;
    return ok;
}

bool HostWindow::pollEvent(HostEvent& event) { return next(event, false); }

bool HostWindow::waitEvent(HostEvent& event) { return next(event, true); }

bool HostWindow::next(HostEvent& event, bool wait)
{
    HostEventTranslator translate = currentTranslator ? currentTranslator : translateWindowEvent;
    SDL_Event raw;
    for (;;) {
        if (quitPosted()) {
            // The quit stays posted, so every pump sees it; a pump that drains the queue in a
            // loop gets it once and then the end of its drain, as with Windows' WM_QUIT.
            if (quitReported && !wait) {
                quitReported = false;
                return false;
            }
            quitReported = true;
            event = HostEvent();
            event.type = HostEventType::Quit;
            // Drop what woke us so the queue does not fill with wake-ups.
            SDL_FlushEvent(SDL_QUIT);
            SDL_FlushEvents(SDL_USEREVENT, SDL_LASTEVENT);
            return true;
        }
        quitReported = false;
        int got = wait ? SDL_WaitEventTimeout(&raw, quitLookMilliseconds) : SDL_PollEvent(&raw);
        if (!got) {
            // Without SDL's events started no event can ever come, and the wait gives up.
            if (wait && SDL_WasInit(SDL_INIT_EVENTS)) continue;
            return false;
        }
        if (raw.type == SDL_QUIT) postQuit();
        if (translate(raw, event)) {
            if (event.type == HostEventType::Quit) quitReported = true;
            return true;
        }
    }
}
