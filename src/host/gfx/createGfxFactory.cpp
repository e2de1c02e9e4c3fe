/*
 * Picks the graphics backend: the recording factory on request, the GL factory for any other
 * value.
 */
#include "host/gfx/GlDevice.h"
#include "host/gfx/RecordingDevice.h"

std::unique_ptr<GfxFactory> createGfxFactory(GfxBackend backend)
{
    if (backend == GfxBackend::Recording) return std::make_unique<RecordingFactory>();
    return std::make_unique<GlFactory>();
}
