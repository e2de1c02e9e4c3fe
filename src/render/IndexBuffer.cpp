/*
 * Keeps indices as 16 bits on the device while callers work with 32. lockInt locks the range and
 * copies it into staging; unLockInt checks the staged values, narrows them into the locked memory
 * and unlocks, so the two are called in pairs. staging and locked describe one lock at a time.
 * currentIndexBuffer is shared by all index buffers and lets setActive skip a repeated device
 * call.
 */
#include "render/IndexBuffer.h"

#include <cstring>

#include "core/diagnostics.h"
#include "host/gfx/GfxDevice.h"
#include "render/Renderer.h"

GfxIndexBuffer* currentIndexBuffer = nullptr;

IndexBuffer::IndexBuffer(Renderer* renderer) : renderer(renderer) {}

IndexBuffer::~IndexBuffer() { releaseBuffer(); }

void IndexBuffer::releaseBuffer()
{
    // currentIndexBuffer is a plain pointer. Left standing, it could match a new buffer made at
    // the same address, and setActive would then skip setIndices for it.
    if (buffer && currentIndexBuffer == buffer.get()) currentIndexBuffer = nullptr;
    buffer.reset();
}

void IndexBuffer::init(int count, bool dynamic)
{
    releaseBuffer();
    lockCount = 0;
    flags = dynamic ? dynamicFlag : 0;
    GfxDevice* device = renderer ? renderer->getDevice() : nullptr;
    GfxResult result = GfxResult::InvalidCall;
    // The upper limit keeps 2 * count within int: 1073741823 indices make 2147483646 bytes.
    if (device && count > 0 && count <= INT32_MAX / 2)
        result = device->createIndexBuffer(static_cast<uint32_t>(2 * count), 0, Format::Index16, Pool::Managed,
                                           buffer);
    if (result != GfxResult::Ok) {
        buffer.reset();
        fatalError("FailedToInitialize IndexBuffer");
    }
    indexCount = count;
}

bool IndexBuffer::rangeValid(int& first, int& count) const
{
    // With 10 indices, first 4 and count -1 become count 6; a first beyond the end makes count
    // negative and is refused below. The sum is taken in 64 bits so that it cannot overflow.
    if (count == -1) count = indexCount - first;
    return buffer && first >= 0 && count >= 0 && static_cast<int64_t>(first) + count <= indexCount;
}

uint16_t* IndexBuffer::lock(int first, int count, bool discard)
{
    bool dynamic = (flags & dynamicFlag) != 0;
    const char* failure = dynamic ? "IndexBuffer::lock - FailedToLock dynamic IndexBuffer"
                                  : "IndexBuffer::lock - FailedToLock static IndexBuffer";
    lockCount++;
    locked = nullptr;
    if (!rangeValid(first, count)) {
        fatalError(failure);
        return nullptr;
    }
    uint32_t lockFlags = (dynamic && discard) ? Lock::Discard : 0u;
    uint8_t* bytes = nullptr;
    if (buffer->lock(static_cast<uint32_t>(2 * first), static_cast<uint32_t>(2 * count), lockFlags, bytes) !=
            GfxResult::Ok ||
        !bytes) {
        fatalError(failure);
        return nullptr;
    }
    locked = reinterpret_cast<uint16_t*>(bytes);
    return locked;
}

void IndexBuffer::unLock()
{
    if (lockCount < 1) fatalError("IndexBuffer::unLock() - couldn't unlock indexBuffer");
    if (!buffer || buffer->unlock() != GfxResult::Ok) fatalError("IndexBuffer::unLock() - couldn't unlock");
    lockCount--;
    locked = nullptr;
}

int32_t* IndexBuffer::lockInt(int first, int count, bool contentsNotNeeded)
{
    staging.clear();
    staged = false;
    int checkedFirst = first, checkedCount = count;
    if (!rangeValid(checkedFirst, checkedCount)) {
        // The failed lock reports it; no staging array of a negative or oversized length.
        lock(first, count, contentsNotNeeded);
        return nullptr;
    }
    uint16_t* source = lock(checkedFirst, checkedCount, contentsNotNeeded);
    if (!source) return nullptr;
    // The extra element keeps data() from being null when the count is 0. With contentsNotNeeded
    // the array stays zero, so an index the caller leaves out is written back as 0.
    staging.assign(static_cast<size_t>(checkedCount) + 1, 0);
    stagingFirst = checkedFirst;
    stagingLength = checkedCount;
    staged = true;
    if (!contentsNotNeeded) {
        for (int i = 0; i < checkedCount; i++) {
            uint16_t v;
            std::memcpy(&v, source + i, 2);
            staging[static_cast<size_t>(i)] = v;
        }
    }
    return staging.data();
}

void IndexBuffer::unLockInt(bool readOnly)
{
    if (staged && !readOnly && locked) {
        // The limit is the smaller of 65535 and the device's largest index; a negative cap leaves
        // 65535.
        uint32_t limit = 65535;
        if (renderer && renderer->getCaps()->MaxVertexIndex >= 0 &&
            static_cast<uint32_t>(renderer->getCaps()->MaxVertexIndex) < limit)
            limit = static_cast<uint32_t>(renderer->getCaps()->MaxVertexIndex);
        for (int i = 0; i < stagingLength; i++) {
            // A negative index is as far out of range as a large one.
            uint32_t v = static_cast<uint32_t>(staging[static_cast<size_t>(i)]);
            if (v > limit) fatalError("IndexBuffer::unLockInt - 16Bit out of bounds");
            uint16_t low = static_cast<uint16_t>(v & 0xFFFFu);
            std::memcpy(locked + i, &low, 2);
        }
    }
    // Comes after the copy, since unLock ends the access to the device memory and clears locked.
    unLock();
    staging.clear();
    staging.shrink_to_fit();
    staged = false;
    stagingLength = 0;
}

void IndexBuffer::setActive()
{
    GfxDevice* device = renderer ? renderer->getDevice() : nullptr;
    if (buffer.get() != currentIndexBuffer && device) {
        if (device->setIndices(buffer, 0) != GfxResult::Ok) fatalError("IndexBuffer::setActive - failed");
    }
    currentIndexBuffer = buffer.get();
}
