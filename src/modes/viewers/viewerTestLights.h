#pragma once

#include "core/Array.h"
#include "core/Ref.h"

class DirectionalRenderLight;
class Renderer;

// The viewers' optional test lights (configuration RGBDirLights): a red light along +x, a
// green one along -y and a blue one along +z, each with white specular colour at intensity 1,
// switched on and appended to lights.
void addRgbTestLights(Renderer* renderer, Array<Ref<DirectionalRenderLight>>& lights);
