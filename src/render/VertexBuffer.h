#pragma once

#include <cstdint>
#include <memory>

#include "core/Object.h"
#include "render/VertexFormat.h"

class Renderer;
class GfxVertexBuffer;

// A device vertex buffer with the layout a VertexFormat describes. Static buffers live in the
// managed pool, dynamic ones in system memory for rewriting from the processor at any time;
// both keep their contents across a lock.
class VertexBuffer : public Object {
public:
    static constexpr int dynamicFlag = 1;
    static constexpr int softwareFlag = 8;

    explicit VertexBuffer(Renderer* renderer);
    ~VertexBuffer() override;

    // Lays the format out in place, then keeps a copy; releases a buffer made before.
    void init(int vertexCount, VertexFormat* format, int flags);
    // count -1 means the rest from first. A range outside the buffer is fatal and gives null;
    // callers must not write through a failed lock.
    uint8_t* lock(int first, int count, bool readOnly);
    void unLock();
    void setActive(int stream);

    VertexFormat* getFormat() { return &format; }
    int getVertexCount() const { return vertexCount; }
    int getFlags() const { return flags; }
    int getLockCount() const { return lockCount; }
    std::shared_ptr<GfxVertexBuffer> getD3DBuffer() const { return buffer; }

private:
    void releaseBuffer();

    Renderer* renderer;
    std::shared_ptr<GfxVertexBuffer> buffer;
    VertexFormat format;
    int flags = 0;
    int vertexCount = -1;
    int lockCount = 0;
};

// The device buffer made active last; Renderer::beginScene forgets it.
extern GfxVertexBuffer* currentVertexBuffer;
