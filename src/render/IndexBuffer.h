#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Object.h"

class Renderer;
class GfxIndexBuffer;

// A device buffer of 16-bit indices, filled by callers through a 32-bit staging array
// (lockInt, unLockInt) or directly (lock, unLock).
class IndexBuffer : public Object {
public:
    static constexpr int dynamicFlag = 2;

    explicit IndexBuffer(Renderer* renderer);
    ~IndexBuffer() override;

    void init(int indexCount, bool dynamic);
    // count -1 means the rest from first. A range outside the buffer is fatal and gives null.
    uint16_t* lock(int first, int count, bool discard);
    void unLock();
    // The staged indices of the range (read from the buffer unless contentsNotNeeded).
    int32_t* lockInt(int first, int count, bool contentsNotNeeded);
    // Writes the staged indices back unless readOnly, reporting those above the device's
    // largest vertex index; then unlocks.
    void unLockInt(bool readOnly);
    void setActive();

    int getIndexCount() const { return indexCount; }
    int getLockCount() const { return lockCount; }
    std::shared_ptr<GfxIndexBuffer> getD3DBuffer() const { return buffer; }

private:
    void releaseBuffer();
    bool rangeValid(int& first, int& count) const;

    Renderer* renderer;
    std::shared_ptr<GfxIndexBuffer> buffer;
    int flags = 0;
    int indexCount = 0;
    int lockCount = 0;
    std::vector<int32_t> staging;
    bool staged = false;
    int stagingFirst = 0;
    int stagingLength = 0;
    uint16_t* locked = nullptr;
};

// The device buffer made active last; Renderer::beginScene forgets it.
extern GfxIndexBuffer* currentIndexBuffer;
