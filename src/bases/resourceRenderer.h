#pragma once

// RM_Texture.h destroys its entries inline, which needs every texture kind complete.
#include "render/CubeTexture.h"
#include "render/RM_Texture.h"
#include "render/SphereMapTexture.h"
#include "scene/RM_Object.h"

class Renderer;

// Every mode constructor hands its Renderer to the resource managers: the texture cache
// rmTexture and the scene manager rmObject, so that every texture and scene loaded from then on
// is made for that Renderer. The Application hands them null once its Renderer is gone.
inline void setResourceRenderer(Renderer* renderer)
{
    rmTexture.setRenderer(renderer);
    rmObject.setRenderer(renderer);
}
