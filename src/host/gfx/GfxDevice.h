#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Matrix.h"
#include "host/gfx/GfxTypes.h"

// The graphics device the program's render code is written against: the shape of a Direct3D 8
// device (factory, device, textures, surfaces, buffers) in our own names and types, with two
// implementations: one drawing through OpenGL and one recording calls for tests.
//
// Objects are shared handles; dropping the last one is the release. The device holds a
// reference to everything bound to it (stage textures, the stream, the indices, the targets),
// so a texture released while bound still draws until something replaces it. When the device
// is destroyed every object it made is detached: its calls return InvalidCall and its
// destructor touches no graphics state, so objects may outlive the device in any order.

class HostWindow;
class GfxStateCore;
class GfxBaseTexture;

// What a device object knows of its device; cut when the device is destroyed.
struct GfxDeviceLink {
    GfxStateCore* device = nullptr;
};

// Data a backend attaches to an object (graphics names, caches).
struct GfxBackendData {
    virtual ~GfxBackendData() = default;
};

// A two-dimensional pixel area: a texture level, a cube face level, the back buffer or a
// depth-stencil surface. A surface of a texture keeps its texture alive.
class GfxSurface {
public:
    GfxSurface(std::shared_ptr<GfxDeviceLink> link, const GfxSurfaceDesc& desc);
    virtual ~GfxSurface();
    GfxSurface(const GfxSurface&) = delete;
    GfxSurface& operator=(const GfxSurface&) = delete;

    GfxSurfaceDesc desc() const { return description; }
    // The bits and pitch of the whole surface in the Direct3D layout, top row first. Render
    // targets and depth surfaces cannot be locked.
    GfxResult lockRect(GfxLockedRect& locked, uint32_t flags);
    GfxResult unlockRect();

    // Internal: used by the devices.
    bool isTarget() const { return (description.usage & Usage::RenderTarget) != 0; }
    bool isDepth() const { return (description.usage & Usage::DepthStencil) != 0; }
    bool isLocked() const { return locked; }
    GfxBaseTexture* container() const { return owner; }
    uint32_t level() const { return levelIndex; }
    CubeFace face() const { return faceIndex; }
    uint32_t pitch() const { return description.width * formatBytesPerPixel(description.format); }
    std::vector<uint8_t>& bytes() { return pixels; }
    const std::vector<uint8_t>& bytes() const { return pixels; }
    GfxDeviceLink* deviceLink() const { return link.get(); }
    void setContainer(GfxBaseTexture* texture, uint32_t level, CubeFace face);
    // Set while the device's copy is newer than the bytes (after a copy on the device).
    bool bytesStale = false;
    // Set for back buffers replaced by a reset: the object stays valid but refuses calls.
    bool retired = false;
    std::unique_ptr<GfxBackendData> backend;

protected:
    std::shared_ptr<GfxDeviceLink> link;
    GfxSurfaceDesc description;
    GfxBaseTexture* owner = nullptr;
    uint32_t levelIndex = 0;
    CubeFace faceIndex = CubeFace::PositiveX;
    std::vector<uint8_t> pixels;
    bool locked = false;
    uint32_t lockFlags = 0;
};

// A texture or cube texture: what a stage can be given.
class GfxBaseTexture : public std::enable_shared_from_this<GfxBaseTexture> {
public:
    GfxBaseTexture(std::shared_ptr<GfxDeviceLink> link, ResourceType type, uint32_t width, uint32_t height,
                   uint32_t levels, uint32_t usage, Format format, Pool pool);
    virtual ~GfxBaseTexture();
    GfxBaseTexture(const GfxBaseTexture&) = delete;
    GfxBaseTexture& operator=(const GfxBaseTexture&) = delete;

    uint32_t levelCount() const { return levels; }
    ResourceType type() const { return kind; }
    Format format() const { return pixelFormat; }
    uint32_t usage() const { return usageFlags; }
    Pool pool() const { return memoryPool; }
    uint32_t width() const { return baseWidth; }
    uint32_t height() const { return baseHeight; }

    // Internal: the surface of one face (0 for a 2D texture) and level, owned by the texture.
    GfxSurface* surface(uint32_t face, uint32_t level) const;
    uint32_t faceCount() const { return kind == ResourceType::CubeTexture ? 6 : 1; }
    GfxDeviceLink* deviceLink() const { return link.get(); }
    std::unique_ptr<GfxBackendData> backend;

protected:
    std::shared_ptr<GfxSurface> sharedSurface(uint32_t face, uint32_t level);

    std::shared_ptr<GfxDeviceLink> link;
    ResourceType kind;
    uint32_t baseWidth, baseHeight, levels, usageFlags;
    Format pixelFormat;
    Pool memoryPool;
    std::vector<std::unique_ptr<GfxSurface>> surfaces;  // face-major
};

class GfxTexture : public GfxBaseTexture {
public:
    using GfxBaseTexture::GfxBaseTexture;
    // The surface of a level; empty for a level past the count.
    std::shared_ptr<GfxSurface> surfaceLevel(uint32_t level);
};

class GfxCubeTexture : public GfxBaseTexture {
public:
    using GfxBaseTexture::GfxBaseTexture;
    uint32_t edgeLength() const { return baseWidth; }
    // The surface of a face and level; empty past the count.
    std::shared_ptr<GfxSurface> cubeMapSurface(CubeFace face, uint32_t level);
};

// The bytes of a vertex or index buffer. The copy in memory is the truth: a lock returns a
// pointer into it, and unlocking sends the locked range to the device unless it was read-only.
// Locks may nest; Discard and NoOverwrite keep the contents.
class GfxBuffer {
public:
    GfxBuffer(std::shared_ptr<GfxDeviceLink> link, uint32_t size, uint32_t usage, Pool pool);
    virtual ~GfxBuffer();
    GfxBuffer(const GfxBuffer&) = delete;
    GfxBuffer& operator=(const GfxBuffer&) = delete;

    // size 0 means to the end of the buffer.
    GfxResult lock(uint32_t offset, uint32_t size, uint32_t flags, uint8_t*& bytes);
    GfxResult unlock();
    uint32_t size() const { return static_cast<uint32_t>(contents.size()); }
    uint32_t usage() const { return usageFlags; }
    Pool pool() const { return memoryPool; }

    // Internal.
    bool isLocked() const { return !lockedRanges.empty(); }
    const std::vector<uint8_t>& bytes() const { return contents; }
    std::vector<uint8_t>& bytes() { return contents; }
    GfxDeviceLink* deviceLink() const { return link.get(); }
    std::unique_ptr<GfxBackendData> backend;

protected:
    virtual void contentsChanged(uint32_t offset, uint32_t size) {}

    struct LockedRange {
        uint32_t offset, size, flags;
    };
    std::shared_ptr<GfxDeviceLink> link;
    std::vector<uint8_t> contents;
    std::vector<LockedRange> lockedRanges;
    uint32_t usageFlags;
    Pool memoryPool;
};

class GfxVertexBuffer : public GfxBuffer {
public:
    GfxVertexBuffer(std::shared_ptr<GfxDeviceLink> link, uint32_t size, uint32_t usage, uint32_t fvf, Pool pool);
    ~GfxVertexBuffer() override;
    uint32_t fvf() const { return vertexFormat; }

private:
    uint32_t vertexFormat;
};

// 16-bit indices. The buffer knows the largest index it holds, so a draw checks its vertex
// range without scanning when that maximum is inside it.
class GfxIndexBuffer : public GfxBuffer {
public:
    GfxIndexBuffer(std::shared_ptr<GfxDeviceLink> link, uint32_t size, uint32_t usage, Format format, Pool pool);
    ~GfxIndexBuffer() override;
    Format format() const { return Format::Index16; }
    uint32_t indexCount() const { return size() / 2; }
    uint32_t maxIndex() const { return largestIndex; }
    uint16_t index(uint32_t i) const;

protected:
    void contentsChanged(uint32_t offset, uint32_t size) override;

private:
    uint32_t largestIndex = 0;
};

// The device (Direct3D's IDirect3DDevice8). Calls that Direct3D fails return a GfxResult;
// out-of-range arguments (a stage or light slot of 8 or more, a clip plane of 6 or more, a lock
// outside the buffer, an index outside the vertex range) are refused with InvalidCall and one
// debug line naming the call, never indexed.
class GfxDevice {
public:
    virtual ~GfxDevice() = default;

    // Frame. Scenes only count: unmatched pairs and draws outside a scene are accepted.
    virtual GfxResult beginScene() = 0;
    virtual GfxResult endScene() = 0;
    // Clears the viewport of the current target whatever the write masks; Clear::ZBuffer or
    // Clear::Stencil without such a surface bound is InvalidCall.
    virtual GfxResult clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;
    // Shows the back buffer, which keeps its contents.
    virtual GfxResult present() = 0;
    virtual GfxResult testCooperativeLevel() = 0;
    // Rebuilds the back buffer and the automatic depth-stencil surface and returns every state,
    // transform, light, stage texture and target to the creation defaults; textures and buffers
    // of every pool survive.
    virtual GfxResult reset(const GfxPresentParams& params) = 0;
    virtual GfxPresentParams presentParams() const = 0;

    virtual const GfxCaps& caps() const = 0;

    // States as values. Unknown states and values outside a state's set are InvalidCall.
    virtual GfxResult setRenderState(RenderState state, uint32_t value) = 0;
    virtual uint32_t renderState(RenderState state) const = 0;
    virtual GfxResult setTextureStageState(uint32_t stage, StageState state, uint32_t value) = 0;
    virtual uint32_t textureStageState(uint32_t stage, StageState state) const = 0;
    virtual GfxResult setTexture(uint32_t stage, std::shared_ptr<GfxBaseTexture> texture) = 0;
    virtual std::shared_ptr<GfxBaseTexture> texture(uint32_t stage) const = 0;

    // Transforms (World 0 is drawn; worlds 1-255 are stored), viewport.
    virtual GfxResult setTransform(TransformKind kind, const Matrix& matrix) = 0;
    virtual Matrix transform(TransformKind kind) const = 0;
    // The viewport must lie inside the current target.
    virtual GfxResult setViewport(const GfxViewport& viewport) = 0;
    virtual GfxViewport viewport() const = 0;

    // Lights (slots 0-7, world space), material, clip planes (0-5, world space, the kept side
    // is a·x + b·y + c·z + d >= 0).
    virtual GfxResult setLight(uint32_t slot, const GfxLight& light) = 0;
    virtual GfxResult light(uint32_t slot, GfxLight& light) const = 0;
    virtual GfxResult lightEnable(uint32_t slot, bool on) = 0;
    virtual bool lightEnabled(uint32_t slot) const = 0;
    virtual GfxResult setMaterial(const GfxMaterial& material) = 0;
    virtual GfxMaterial material() const = 0;
    virtual GfxResult setClipPlane(uint32_t index, float a, float b, float c, float d) = 0;
    virtual GfxResult clipPlane(uint32_t index, float plane[4]) const = 0;

    // Resources. levels 0 means the whole chain down to 1x1.
    virtual GfxResult createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                    Pool pool, std::shared_ptr<GfxTexture>& texture) = 0;
    virtual GfxResult createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                        std::shared_ptr<GfxCubeTexture>& texture) = 0;
    virtual GfxResult createDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                                MultiSample multiSample, std::shared_ptr<GfxSurface>& surface) = 0;
    virtual GfxResult createVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool,
                                         std::shared_ptr<GfxVertexBuffer>& buffer) = 0;
    virtual GfxResult createIndexBuffer(uint32_t bytes, uint32_t usage, Format format, Pool pool,
                                        std::shared_ptr<GfxIndexBuffer>& buffer) = 0;

    // Targets and copies. A null colour keeps the current colour target; a null depth draws
    // without depth. Setting a target resets the viewport to the whole target.
    virtual std::shared_ptr<GfxSurface> renderTarget() const = 0;
    virtual std::shared_ptr<GfxSurface> depthStencilSurface() const = 0;
    virtual GfxResult setRenderTarget(std::shared_ptr<GfxSurface> colour, std::shared_ptr<GfxSurface> depth) = 0;
    // Whole surfaces: equal formats and a destination at least the source's size.
    virtual GfxResult copyRects(GfxSurface* source, GfxSurface* destination) = 0;

    // Drawing: only LineList and TriangleList are drawn.
    virtual GfxResult setStreamSource(uint32_t stream, std::shared_ptr<GfxVertexBuffer> buffer, uint32_t stride) = 0;
    virtual GfxResult setVertexFormat(uint32_t fvf) = 0;
    virtual uint32_t vertexFormat() const = 0;
    virtual GfxResult setIndices(std::shared_ptr<GfxIndexBuffer> buffer, uint32_t baseVertexIndex) = 0;
    virtual GfxResult drawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                           uint32_t startIndex, uint32_t primitiveCount) = 0;

    // Test hooks for the lost-device path: a loss makes present and testCooperativeLevel return
    // DeviceLost; allowReset turns that into DeviceNotReset, and a reset then ends the loss.
    virtual void simulateDeviceLoss(bool lost) = 0;
    virtual void allowReset() = 0;
};

// The factory (Direct3D's IDirect3D8): adapters, modes, format checks, device creation.
class GfxFactory {
public:
    virtual ~GfxFactory() = default;

    virtual uint32_t adapterCount() = 0;
    virtual GfxResult adapterInfo(uint32_t adapter, GfxAdapterInfo& info) = 0;
    virtual uint32_t modeCount(uint32_t adapter) = 0;
    virtual GfxResult mode(uint32_t adapter, uint32_t index, GfxDisplayMode& mode) = 0;
    virtual GfxResult displayMode(uint32_t adapter, GfxDisplayMode& mode) = 0;
    virtual GfxResult checkDeviceType(uint32_t adapter, Format displayFormat, Format backBufferFormat,
                                      bool windowed) = 0;
    virtual GfxResult checkDeviceFormat(uint32_t adapter, Format displayFormat, uint32_t usage,
                                        ResourceType resourceType, Format format) = 0;
    virtual GfxResult checkMultiSampleType(uint32_t adapter, Format format, bool windowed, MultiSample type) = 0;
    virtual GfxResult checkDepthStencilMatch(uint32_t adapter, Format displayFormat, Format targetFormat,
                                             Format depthFormat) = 0;
    // Every behaviour flag is accepted. The parameters' back-buffer size 0 means the window's
    // client size.
    virtual GfxResult createDevice(uint32_t adapter, HostWindow& window, uint32_t behaviourFlags,
                                   const GfxPresentParams& params, std::unique_ptr<GfxDevice>& device) = 0;
};

enum class GfxBackend { OpenGl, Recording };

// One factory per process, made after SDL_Init(SDL_INIT_VIDEO) for the OpenGL backend.
std::unique_ptr<GfxFactory> createGfxFactory(GfxBackend backend);
