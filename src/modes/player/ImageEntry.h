#pragma once

#include "core/Array.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "render/Texture.h"

// One picture slot of the show player, drawn through its overlay layer: the textures loaded
// for the slot and the rectangle, transparency and layer the script words give it.
class ImageEntry : public Object {
public:
    Array<Ref<Texture>> textures;
    // Which texture is shown.
    int imageNumber = 0;
    // Set by the script; nothing draws with it.
    int technique = 0;
    bool enabled = false;
    float alpha = 1.0f;
    // Drawn after the scenes instead of before them.
    bool inFront = false;
    // The rectangle in screen units, 0 to 1 from the top left.
    float x = 0, y = 0;
    float width = 1.0f, height = 1.0f;
};
