#pragma once

// A Renderer made as the application makes it, for the tests of every folder that draws
// through one. Header-only: only test folders that link render include it.

#include <memory>

#include "core/Viewport.h"
#include "host/gfx/GfxDevice.h"
#include "host/window/HostWindow.h"
#include "render/Renderer.h"
#include "render/TextureFormat.h"

// On the device of the current factory (direct3D): windowed with a stencil buffer, the viewport
// over the whole size and the back buffer sized to it. False when the device cannot be made.
inline bool startRenderer(std::unique_ptr<Renderer>& renderer, HostWindow& window, int width, int height)
{
    renderer = std::make_unique<Renderer>();
    if (!renderer->init(&window, width, height, false, true, false, TextureFormat(), 0, 0, 0)) return false;
    renderer->setViewport(Viewport(0, 0, float(width), float(height), 0, 1));
    renderer->resize(width, height);
    return true;
}

// The same on the GL device, in a window of that size made for it.
inline bool startGlRenderer(std::unique_ptr<Renderer>& renderer, HostWindow& window, const char* caption, int width,
                            int height)
{
    direct3D = createGfxFactory(GfxBackend::OpenGl);
    return window.create(caption, width, height) && startRenderer(renderer, window, width, height);
}
