#pragma once

#include <functional>

class MainPart;
class Renderer;

// The mode classes the configuration key mode selects: 1 LivePart, 2 ViewerPart,
// 4 BumpViewerPart, 5 EffectTestPart, 6 SceneViewerPart, 7 EffectViewerPart, 8 PlayerPart.
// Each maker constructs its class with the Renderer; the constructor makes itself the current
// mode and hands the Renderer to the resource managers. A value whose class is not part of
// this build, or that names no class at all, gives the program's message and no mode.

using ModeMaker = std::function<MainPart*(Renderer* renderer)>;

// Makes mode value `mode` construct through maker, in place of the built-in class or an
// earlier registration; an empty maker restores the built-in one.
void registerMode(int mode, ModeMaker maker);

// The class name of a mode value ("PlayerPart" for 8), or null for a value that names none.
const char* modeClassName(int mode);

// The mode object for a mode value, or null after the fatal report: "unknown mode" for a value
// without a class, "mode not available" for a class this build does not hold yet.
MainPart* createMode(int mode, Renderer* renderer);
