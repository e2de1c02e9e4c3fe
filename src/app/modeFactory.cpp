/*
 * Turns a mode number into a newly constructed mode object. Makers registered at run time sit in a
 * map and are looked up first; the fixed table of built-in classes answers only when the map has
 * no entry. Numbers found in neither place end in a fatal report and a null result, which callers
 * must expect.
 */
#include "app/modeFactory.h"

#include <map>

#include "bases/MainPart.h"
#include "core/String.h"
#include "core/diagnostics.h"
#include "modes/live/LivePart.h"
#include "modes/player/PlayerPart.h"
#include "modes/viewers/BumpViewerPart.h"
#include "modes/viewers/EffectTestPart.h"
#include "modes/viewers/EffectViewerPart.h"
#include "modes/viewers/SceneViewerPart.h"
#include "modes/viewers/ViewerPart.h"

namespace {

struct ModeClass {
    int mode;
    const char* name;
    // Empty until the class is part of the program.
    ModeMaker make;
};

// The classes in the order of their mode values.
ModeClass builtInModes[] = {
    {1, "LivePart", [](Renderer* renderer) -> MainPart* { return new LivePart(renderer); }},
    {2, "ViewerPart", [](Renderer* renderer) -> MainPart* { return new ViewerPart(renderer); }},
    {4, "BumpViewerPart", [](Renderer* renderer) -> MainPart* { return new BumpViewerPart(renderer); }},
    {5, "EffectTestPart", [](Renderer* renderer) -> MainPart* { return new EffectTestPart(renderer); }},
    {6, "SceneViewerPart", [](Renderer* renderer) -> MainPart* { return new SceneViewerPart(renderer); }},
    {7, "EffectViewerPart", [](Renderer* renderer) -> MainPart* { return new EffectViewerPart(renderer); }},
    {8, "PlayerPart", [](Renderer* renderer) -> MainPart* { return new PlayerPart(renderer); }},
};

// The map is a function-local static, built on first use, so a registration made during another
// file's static initialisation still finds it constructed.
std::map<int, ModeMaker>& registeredModes()
{
    static std::map<int, ModeMaker> modes;
    return modes;
}

// Null means no row has this number: 3, for instance, lies in the gap between 2 and 4.
const ModeClass* builtIn(int mode)
{
    for (const ModeClass& c : builtInModes)
        if (c.mode == mode) return &c;
    return nullptr;
}

} // namespace

void registerMode(int mode, ModeMaker maker)
{
    // Erasing on an empty maker keeps empty functions out of the map, so createMode can call what
    // it finds there without a test.
    if (maker)
        registeredModes()[mode] = std::move(maker);
    else
        registeredModes().erase(mode);
}

const char* modeClassName(int mode)
{
    // Registrations are not consulted: a number known only through registerMode gives null here
    // although createMode can construct it.
    const ModeClass* c = builtIn(mode);
    return c ? c->name : nullptr;
}

MainPart* createMode(int mode, Renderer* renderer)
{
    auto registered = registeredModes().find(mode);
    if (registered != registeredModes().end()) return registered->second(renderer);
    const ModeClass* c = builtIn(mode);
    if (!c) {
        fatalError(String("Application::init - unknown mode:") + String(mode));
        return nullptr;
    }
    // Calling an empty std::function would throw, so a row without a maker is reported by name
    // instead.
    if (!c->make) {
        fatalError(String("Application::init - mode not available:") + String(mode) + " (" + c->name + ")");
        return nullptr;
    }
    return c->make(renderer);
}
