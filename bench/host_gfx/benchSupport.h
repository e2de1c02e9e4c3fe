/*
 * Opens a square GL device with a depth-stencil buffer and supplies the mesh, the wait and the
 * clock that a draw benchmark needs. A benchmark opens the device first and stops if that fails,
 * fills buffers from the grid mesh, then times frames with the clock helper. A frame can be ended
 * by copying the render target to system memory, through a texture kept in the device struct for
 * reuse.
 */
#pragma once

// A GL device on a hidden window for the graphics benchmarks (SDL's offscreen driver unless
// another is chosen).

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "host/gfx/GfxDevice.h"
#include "host/window/HostWindow.h"

struct BenchDevice {
    HostWindow window;
    std::unique_ptr<GfxFactory> factory;
    std::unique_ptr<GfxDevice> device;
    std::shared_ptr<GfxTexture> readBack;

    bool open(uint32_t size)
    {
        // The final 0 keeps a driver already named in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        factory = createGfxFactory(GfxBackend::OpenGl);
        if (!window.create("bench", static_cast<int>(size), static_cast<int>(size))) return false;
        GfxPresentParams p;
        p.backBufferWidth = p.backBufferHeight = size;
        p.enableAutoDepthStencil = true;
        p.autoDepthStencilFormat = Format::D24S8;
        return factory->createDevice(0, window, Behaviour::HardwareVertexProcessing, p, device) == GfxResult::Ok;
    }
    ~BenchDevice()
    {
        // The texture and the device are released before the factory that made them and the window
        // they draw to.
        readBack.reset();
        device.reset();
        factory.reset();
        window.destroy();
    }
};

// A grid mesh of (cells + 1)^2 vertices: position, normal, diffuse, one 2D coordinate set.
struct BenchVertex {
    float x, y, z, nx, ny, nz;
    uint32_t colour;
    float u, v;
};
// Names the fields in the order BenchVertex stores them: normal at byte 12, colour at 24,
// coordinates at 28, 36 bytes in all.
constexpr uint32_t benchFvf = Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::texCount(1);

// Replaces whatever both vectors held. Cells must be at least 1, as it is a divisor, and at most
// 255, so that (cells + 1)^2 vertices fit 16-bit indices. Eight cells give 81 vertices and 384
// indices.
inline void gridMesh(int cells, float x0, float y0, float extent, std::vector<BenchVertex>& vertices,
                     std::vector<uint16_t>& indices)
{
    vertices.clear();
    indices.clear();
    for (int j = 0; j <= cells; j++)
        for (int i = 0; i <= cells; i++) {
            float u = float(i) / cells, v = float(j) / cells;
            vertices.push_back({x0 + u * extent, y0 + v * extent, 0.5f, 0, 0, -1, 0xFF808080u + uint32_t(i * 7), u, v});
        }
    for (int j = 0; j < cells; j++)
        for (int i = 0; i < cells; i++) {
            // With 8 cells, the quad at j = 1, i = 0 has a = 9, b = 10, c = 18, d = 19, giving
            // triangles 9, 10, 19 and 9, 19, 18.
            uint16_t a = uint16_t(j * (cells + 1) + i), b = uint16_t(a + 1), c = uint16_t(a + cells + 1), d = uint16_t(c + 1);
            uint16_t quad[6] = {a, b, d, a, d, c};
            indices.insert(indices.end(), quad, quad + 6);
        }
}

// Waits for the GL work of a frame, so that timings include the drawing.
inline void finishFrame(BenchDevice& bench)
{
    GfxDevice& device = *bench.device;
    std::shared_ptr<GfxTexture>& copy = bench.readBack;
    GfxSurfaceDesc d = device.renderTarget()->desc();
    if (!copy || copy->width() != d.width)
        device.createTexture(d.width, d.height, 1, 0, d.format, Pool::SystemMem, copy);
    // The copy needs the finished pixels, which forces the wait; its own cost is therefore part of
    // any time taken around this call.
    device.copyRects(device.renderTarget().get(), copy->surfaceLevel(0).get());
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
