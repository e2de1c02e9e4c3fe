#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/gfx/RecordingDevice.h"
#include "host/window/HostWindow.h"
#include "render/Renderer.h"
#include "render/TextureFormat.h"

// A Renderer on a recording device, made as the application makes it: a window of 640 by 480
// (never opened), the device created, the viewport set and the windowed back buffer sized.
struct RenderOptions {
    int width = 640;
    int height = 480;
    bool fullScreen = false;
    bool stencil = false;
    bool software = false;
    int multiSample = 0;
    TextureFormat backBuffer;
};

struct RenderHarness {
    using Options = RenderOptions;

    RecordingConfig config;
    RecordingFactory* factory = nullptr;
    HostWindow window;
    std::unique_ptr<Renderer> renderer;

    RenderHarness() { config.caps = GfxCaps(); }

    // Creates the factory and the Renderer; the caller may change config before.
    bool start(const RenderOptions& o = RenderOptions())
    {
        auto made = std::make_unique<RecordingFactory>(config);
        factory = made.get();
        direct3D = std::move(made);
        renderer = std::make_unique<Renderer>();
        bool ok = renderer->init(&window, o.width, o.height, o.fullScreen, o.stencil, o.software, o.backBuffer, 0, 0,
                                 o.multiSample);
        if (!ok) return false;
        renderer->setViewport(Viewport(0, 0, float(o.width), float(o.height), 0, 1));
        if (!o.fullScreen) renderer->resize(o.width, o.height);
        return true;
    }

    RecordingDevice* device() const { return factory ? factory->device() : nullptr; }
};

// The calls of one name made since a mark.
inline std::vector<GfxCall> callsSince(RecordingDevice* device, size_t mark, const std::string& name)
{
    std::vector<GfxCall> out;
    for (const GfxCall& c : device->callsSince(mark))
        if (c.name == name) out.push_back(c);
    return out;
}

// Little-endian float and colour writers for vertex data.
inline void putFloat(uint8_t* p, float f) { std::memcpy(p, &f, 4); }
