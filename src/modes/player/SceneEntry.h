#pragma once

#include "core/Matrix.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "scene/MeshContainer.h"

// One scene the show player's script loaded into a slot, with what the script words set for
// it. An entry whose load failed holds no scene and is skipped by every per-frame walk.
class SceneEntry : public Object {
public:
    Ref<MeshContainer> scene;
    // Drawn each frame.
    bool displayed = false;
    // Its clock advances and its time sensors are applied.
    bool animated = false;
    // The world matrix the scene is drawn with.
    Matrix placement;
    float time = 0;
    float timeScale = 1.0f;
    // The display matrix that gives the view, or -1.
    int camera = -1;
    bool fogOff = false;
    // Field of view in degrees; 0 keeps the frame's own.
    float fov = 0;
};
