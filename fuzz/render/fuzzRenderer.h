#pragma once

// A Renderer on the recording device for the targets whose data reaches the device (mesh
// display buffers, textures): made once as the application makes it, its records dropped
// after every input so that a long run stays flat in memory.

#include <memory>

#include "core/Viewport.h"
#include "host/gfx/RecordingDevice.h"
#include "host/window/HostWindow.h"
#include "render/Renderer.h"
#include "render/TextureFormat.h"

struct FuzzRenderer {
    HostWindow window;
    RecordingFactory* factory = nullptr;
    std::unique_ptr<Renderer> renderer;

    explicit FuzzRenderer(RecordingConfig config = RecordingConfig())
    {
        auto made = std::make_unique<RecordingFactory>(config);
        factory = made.get();
        direct3D = std::move(made);
        renderer = std::make_unique<Renderer>();
        if (!renderer->init(&window, 64, 48, false, true, false, TextureFormat(), 0, 0, 0)) std::abort();
        renderer->setViewport(Viewport(0, 0, 64, 48, 0, 1));
        renderer->resize(64, 48);
    }

    Renderer* get() const { return renderer.get(); }

    void endInput()
    {
        if (factory->device()) factory->device()->clearRecords();
        factory->clearCalls();
    }
};
