/*
 * Owns a device vertex buffer together with the vertex layout it was made for, and hands out byte
 * pointers into it between lock and unLock. init must come first, since it fixes the stride and
 * vertex count that lock uses to turn vertex numbers into byte ranges. setActive skips the device
 * calls when currentVertexBuffer, shared by all buffers, already names this one. Code that changes
 * the stream source or vertex format by another route must therefore reset that pointer.
 */
#include "render/VertexBuffer.h"

#include <cstdint>

#include "core/diagnostics.h"
#include "host/gfx/GfxDevice.h"
#include "render/Renderer.h"

GfxVertexBuffer* currentVertexBuffer = nullptr;

VertexBuffer::VertexBuffer(Renderer* renderer) : renderer(renderer) {}

VertexBuffer::~VertexBuffer() { releaseBuffer(); }

void VertexBuffer::releaseBuffer()
{
    // A later buffer may be made at the same address; the current one must not match it.
    if (buffer && currentVertexBuffer == buffer.get()) currentVertexBuffer = nullptr;
    buffer.reset();
}

void VertexBuffer::init(int count, VertexFormat* newFormat, int newFlags)
{
    releaseBuffer();
    lockCount = 0;
    // The caller's own format is laid out too, so its offsets are valid for filling the vertices
    // after init.
    if (newFormat) newFormat->layout();
    VertexFormat laidOut = newFormat ? *newFormat : VertexFormat();
    if (!newFormat) laidOut.layout();

    bool dynamic = (newFlags & dynamicFlag) != 0;
    bool software = (newFlags & softwareFlag) != 0;
    const char* failure =
        dynamic ? "FailedToInitialize dynamic VertexBuffer" : "FailedToInitialize static VertexBuffer";

    // Computed in 64 bits so that a too large request is caught and not wrapped: 100,000,000
    // vertices of 32 bytes are 3,200,000,000 bytes, above INT32_MAX.
    int64_t bytes = static_cast<int64_t>(laidOut.getStride()) * count;
    GfxDevice* device = renderer ? renderer->getDevice() : nullptr;
    GfxResult result = GfxResult::InvalidCall;
    if (device && count > 0 && bytes > 0 && bytes <= INT32_MAX) {
        uint32_t usage = 0;
        Pool pool = Pool::Managed;
        if (dynamic) {
            usage = Usage::Dynamic | (software ? Usage::SoftwareProcessing : 0u);
            // Direct3D doesn't accept dynamic usage in the managed pool, so this choice and the
            // usage flag belong together.
            pool = Pool::SystemMem;
        } else if (software) {
            usage = Usage::SoftwareProcessing;
            pool = Pool::SystemMem;
        }
        result = device->createVertexBuffer(static_cast<uint32_t>(bytes), usage, laidOut.getFVF(), pool, buffer);
    }
    if (result != GfxResult::Ok) {
        buffer.reset();
        fatalError(failure);
    }
    format = laidOut;
    flags = newFlags;
    vertexCount = count;
}

uint8_t* VertexBuffer::lock(int first, int count, bool readOnly)
{
    bool dynamic = (flags & dynamicFlag) != 0;
    const char* failure = dynamic ? "FailedToLock dynamic VertexBuffer" : "FailedToLock static VertexBuffer";
    // A first beyond the end makes this negative (100 vertices, first 120 gives -20), which the
    // range check below rejects.
    if (count == -1) count = vertexCount - first;
    // Counted before the checks, so a failed lock counts as well; unLock lowers the count whatever
    // the device answers.
    lockCount++;

    // A range outside the buffer would lock (and let the caller write) past its end.
    if (!buffer || first < 0 || count < 0 || static_cast<int64_t>(first) + count > vertexCount) {
        fatalError(failure);
        return nullptr;
    }
    uint32_t stride = static_cast<uint32_t>(format.getStride());
    uint32_t flagsToLock = readOnly ? Lock::ReadOnly : 0u;
    // The memory copy is the truth, so Discard keeps what was written before.
    if (dynamic) flagsToLock |= Lock::Discard;
    uint8_t* bytes = nullptr;
    // The products fit in 32 bits because the range lies inside a buffer whose total size init
    // limited to INT32_MAX.
    uint32_t offset = static_cast<uint32_t>(first) * stride;
    uint32_t size = static_cast<uint32_t>(count) * stride;
    if (buffer->lock(offset, size, flagsToLock, bytes) != GfxResult::Ok || !bytes) {
        fatalError(failure);
        return nullptr;
    }
    return bytes;
}

void VertexBuffer::unLock()
{
    if (lockCount < 1) fatalError("VertexBuffer::unLock() - couldn't unlock vertexBuffer");
    if (!buffer || buffer->unlock() != GfxResult::Ok) fatalError("VertexBuffer::unLock() - couldn't unlock");
    lockCount--;
}

void VertexBuffer::setActive(int stream)
{
    if (buffer.get() == currentVertexBuffer) return;
    currentVertexBuffer = buffer.get();
    GfxDevice* device = renderer ? renderer->getDevice() : nullptr;
    if (!device) return;
    if (device->setStreamSource(static_cast<uint32_t>(stream), buffer, static_cast<uint32_t>(format.getStride())) !=
        GfxResult::Ok)
        fatalError("VertexBuffer::setActive - failed");
    // Stride and vertex format come from the same laid-out copy, so the device reads the vertices
    // just as lock's callers place them.
    if (device->setVertexFormat(format.getFVF()) != GfxResult::Ok)
        fatalError("VertexBuffer::setActive - failed to set vertexShader");
}
