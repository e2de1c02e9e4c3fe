/*
 * Checks the step from SDL events to the program's own window messages. The first tests call the
 * key mapping and the translation directly on hand-built events; the last installs the translation
 * and pushes events through SDL's real queue to a window's pump. That last test shares the queue,
 * the quit flag and the installed translator with the rest of the process, so it clears the first
 * two before it starts and removes the translator at its end.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/diagnostics.h"
#include "host/window/hostEvents.h"

namespace {

TEST(VirtualKeys, MapsTheKeysTheProgramCompares)
{
    struct Case {
        SDL_Keycode sdl;
        int vk;
    };
    // Letters and digits map to their uppercase ASCII codes, so SDLK_a (0x61) becomes 0x41. Left
    // and right Shift share one code, as do left and right Ctrl, and 0 means that the key has no
    // mapping.
    const Case cases[] = {
        {SDLK_a, 0x41},      {SDLK_z, 0x5A},        {SDLK_0, 0x30},      {SDLK_9, 0x39},
        {SDLK_ESCAPE, 0x1B}, {SDLK_SPACE, 0x20},    {SDLK_LSHIFT, 0x10}, {SDLK_RSHIFT, 0x10},
        {SDLK_LCTRL, 0x11},  {SDLK_RCTRL, 0x11},    {SDLK_PAGEUP, 0x21}, {SDLK_PAGEDOWN, 0x22},
        {SDLK_END, 0x23},    {SDLK_HOME, 0x24},     {SDLK_LEFT, 0x25},   {SDLK_UP, 0x26},
        {SDLK_RIGHT, 0x27},  {SDLK_DOWN, 0x28},     {SDLK_F1, 0x70},     {SDLK_F11, 0x7A},
        {SDLK_F12, 0x7B},
        // Keys without an entry are dropped.
        {SDLK_TAB, 0},       {SDLK_RETURN, 0},      {SDLK_KP_1, 0},      {SDLK_F13, 0},
        {SDLK_LALT, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(virtualKeyFromSdl(c.sdl), c.vk) << SDL_GetKeyName(c.sdl);
}

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, int repeat)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = static_cast<Uint8>(repeat);
    return e;
}

SDL_Event buttonEvent(Uint32 type, Uint8 button)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    // The position is set on purpose: the expected Button messages leave x and y at their
    // defaults, so a translation that copied 5 and 6 into them would fail the comparison.
    e.button.x = 5;
    e.button.y = 6;
    return e;
}

// Window events share one SDL type and differ in window.event. For a size change, data1 is the
// width and data2 the height.
SDL_Event windowEvent(Uint8 kind, int data1 = 0, int data2 = 0)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

TEST(HostEventTranslation, TurnsSdlEventsIntoWindowMessages)
{
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 320;
    motion.motion.y = 17;
    SDL_Event quit{};
    quit.type = SDL_QUIT;

    struct Case {
        const char* name;
        SDL_Event in;
        bool seen;
        HostEvent out;
    };
    // Starts from a default HostEvent, so a field that a case does not set is expected to come out
    // at its default.
    auto ev = [](HostEventType t) {
        HostEvent h;
        h.type = t;
        return h;
    };
    auto key = [&](HostEventType t, int vk, bool repeat) {
        HostEvent h = ev(t);
        h.key = vk;
        h.repeat = repeat;
        return h;
    };
    // The program counts buttons from 0 (left 0, middle 1, right 2), while SDL's constants for
    // them start at 1.
    auto button = [&](int which, bool down) {
        HostEvent h = ev(HostEventType::Button);
        h.button = which;
        h.down = down;
        return h;
    };
    HostEvent move = ev(HostEventType::MouseMove);
    move.x = 320;
    move.y = 17;
    HostEvent resize = ev(HostEventType::Resize);
    resize.width = 800;
    resize.height = 600;

    const Case cases[] = {
        {"key down", keyEvent(SDL_KEYDOWN, SDLK_a, 0), true, key(HostEventType::KeyDown, 0x41, false)},
        {"auto-repeat is forwarded", keyEvent(SDL_KEYDOWN, SDLK_F11, 1), true,
         key(HostEventType::KeyDown, 0x7A, true)},
        {"key up", keyEvent(SDL_KEYUP, SDLK_ESCAPE, 0), true, key(HostEventType::KeyUp, 0x1B, false)},
        {"unmapped key", keyEvent(SDL_KEYDOWN, SDLK_TAB, 0), false, HostEvent()},
        {"mouse move", motion, true, move},
        {"left down", buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), true, button(0, true)},
        {"middle up", buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE), true, button(1, false)},
        {"right down", buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), true, button(2, true)},
        {"side button", buttonEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1), false, HostEvent()},
        {"close", windowEvent(SDL_WINDOWEVENT_CLOSE), true, ev(HostEventType::Close)},
        {"shown counts as activated", windowEvent(SDL_WINDOWEVENT_SHOWN), true, ev(HostEventType::Activate)},
        {"size", windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600), true, resize},
        {"quit", quit, true, ev(HostEventType::Quit)},
    };
    for (const Case& c : cases) {
        HostEvent out;
        // A stale key shows whether the translation resets fields that the event does not use: a
        // mouse move must not come out with key 99.
        out.key = 99;  // must be overwritten
        EXPECT_EQ(translateHostEvent(c.in, out), c.seen) << c.name;
        // For a dropped event only the return value matters; the contents of out are not compared.
        if (!c.seen) continue;
        EXPECT_EQ(out.type, c.out.type) << c.name;
        EXPECT_EQ(out.key, c.out.key) << c.name;
        EXPECT_EQ(out.repeat, c.out.repeat) << c.name;
        EXPECT_EQ(out.x, c.out.x) << c.name;
        EXPECT_EQ(out.y, c.out.y) << c.name;
        EXPECT_EQ(out.button, c.out.button) << c.name;
        EXPECT_EQ(out.down, c.out.down) << c.name;
        EXPECT_EQ(out.width, c.out.width) << c.name;
        EXPECT_EQ(out.height, c.out.height) << c.name;
    }
}

// The installed translation is what a window's pump delivers: events pushed into SDL's queue
// come out as window messages, and keys the program does not know are skipped over.
TEST(HostEventTranslation, InstalledTranslationFeedsTheWindowPump)
{
    // SDL reads the driver name when video starts, so it has to be set before the next call. The
    // dummy driver needs no display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // A quit or an event left by an earlier test would otherwise be delivered before the three
    // pushed below.
    clearQuit();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    installHostEventTranslation();

    // Tab goes in first because it has no mapping: the first poll must pass over it and return the
    // space key, not report an empty queue.
    SDL_Event tab = keyEvent(SDL_KEYDOWN, SDLK_TAB, 0);
    SDL_Event space = keyEvent(SDL_KEYDOWN, SDLK_SPACE, 0);
    SDL_Event right = buttonEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT);
    SDL_PushEvent(&tab);
    SDL_PushEvent(&space);
    SDL_PushEvent(&right);

    // The window is never created here; polling it is enough to drain the queue.
    HostWindow window;
    HostEvent event;
    ASSERT_TRUE(window.pollEvent(event));
    EXPECT_EQ(event.type, HostEventType::KeyDown);
    EXPECT_EQ(event.key, 0x20);
    ASSERT_TRUE(window.pollEvent(event));
    EXPECT_EQ(event.type, HostEventType::Button);
    EXPECT_EQ(event.button, 2);
    EXPECT_FALSE(event.down);
    // Three events went in and two messages came out, so nothing may be left for a third poll.
    EXPECT_FALSE(window.pollEvent(event));

    setHostEventTranslator(nullptr);
    // Balances the SDL_InitSubSystem call above, since SDL counts the starts of each subsystem.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
