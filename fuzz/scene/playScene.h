#pragma once

#include <initializer_list>

#include "core/Matrix.h"
#include "render/Renderer.h"
#include "scene/MeshContainer.h"

// Starts the scene's clocks and draws it at two times with its lights on, as a part's frames
// do.
inline void playScene(Renderer* renderer, MeshContainer& scene)
{
    scene.startTimeSensors(0);
    renderer->beginScene();
    for (double t : {0.25, 2.0}) {
        scene.setTime(t);
        scene.setLightsOn(true);
        scene.render(Matrix());
    }
    renderer->endScene();
}
