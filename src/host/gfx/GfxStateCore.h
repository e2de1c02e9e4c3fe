#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

#include "host/gfx/GfxDevice.h"

// Everything a device keeps as plain values: what a draw is made of.
struct GfxState {
    uint32_t render[renderStateLimit] = {};
    uint32_t stage[gfxStageCount][stageStateLimit] = {};
    std::shared_ptr<GfxBaseTexture> textures[gfxStageCount];
    Matrix view;
    Matrix projection;
    Matrix world;  // world 0, the one drawn
    Matrix textureMatrix[gfxStageCount];
    GfxLight lights[gfxLightCount];
    bool lightEnabled[gfxLightCount] = {};
    GfxMaterial material;
    float clipPlanes[gfxClipPlaneCount][4] = {};
    GfxViewport viewport;
    std::shared_ptr<GfxSurface> colourTarget;
    std::shared_ptr<GfxSurface> depthTarget;
    std::shared_ptr<GfxVertexBuffer> stream;
    uint32_t stride = 0;
    uint32_t fvf = 0;
    std::shared_ptr<GfxIndexBuffer> indices;
};

// What changed since a backend last looked; it clears the bits it has applied.
struct GfxDirty {
    static constexpr uint32_t RenderStates = 1;
    static constexpr uint32_t StageStates = 2;
    static constexpr uint32_t Textures = 4;
    static constexpr uint32_t Transforms = 8;
    static constexpr uint32_t Lights = 16;
    static constexpr uint32_t Material = 32;
    static constexpr uint32_t ClipPlanes = 64;
    static constexpr uint32_t Viewport = 128;
    static constexpr uint32_t Target = 256;
    static constexpr uint32_t VertexFormat = 512;
    static constexpr uint32_t All = 0xFFFF;
};

// One validated indexed draw.
struct GfxDrawCall {
    PrimitiveType type;
    uint32_t minIndex, numVertices, startIndex, primitiveCount, indexCount;
};

// The state core that both devices are built on: state storage with Direct3D 8's creation
// defaults, enum and range validation, the stage, light-slot and clip-plane limits, the spot
// cone clamp, the viewport reset of setRenderTarget, the reset semantics, resource creation
// with the memory copies and their lock rules, index validation and the lost-device hook.
// A backend supplies pixels through the protected hooks; so wherever no pixel is involved
// both devices answer alike.
class GfxStateCore : public GfxDevice {
public:
    ~GfxStateCore() override;

    GfxResult beginScene() override;
    GfxResult endScene() override;
    GfxResult clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    GfxResult present() override;
    GfxResult testCooperativeLevel() override;
    GfxResult reset(const GfxPresentParams& params) override;
    GfxPresentParams presentParams() const override { return params; }
    const GfxCaps& caps() const override { return deviceCaps; }

    GfxResult setRenderState(RenderState state, uint32_t value) override;
    uint32_t renderState(RenderState state) const override;
    GfxResult setTextureStageState(uint32_t stage, StageState state, uint32_t value) override;
    uint32_t textureStageState(uint32_t stage, StageState state) const override;
    GfxResult setTexture(uint32_t stage, std::shared_ptr<GfxBaseTexture> texture) override;
    std::shared_ptr<GfxBaseTexture> texture(uint32_t stage) const override;

    GfxResult setTransform(TransformKind kind, const Matrix& matrix) override;
    Matrix transform(TransformKind kind) const override;
    GfxResult setViewport(const GfxViewport& viewport) override;
    GfxViewport viewport() const override { return current.viewport; }

    GfxResult setLight(uint32_t slot, const GfxLight& light) override;
    GfxResult light(uint32_t slot, GfxLight& light) const override;
    GfxResult lightEnable(uint32_t slot, bool on) override;
    bool lightEnabled(uint32_t slot) const override;
    GfxResult setMaterial(const GfxMaterial& material) override;
    GfxMaterial material() const override { return current.material; }
    GfxResult setClipPlane(uint32_t index, float a, float b, float c, float d) override;
    GfxResult clipPlane(uint32_t index, float plane[4]) const override;

    GfxResult createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                            Pool pool, std::shared_ptr<GfxTexture>& texture) override;
    GfxResult createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                std::shared_ptr<GfxCubeTexture>& texture) override;
    GfxResult createDepthStencilSurface(uint32_t width, uint32_t height, Format format, MultiSample multiSample,
                                        std::shared_ptr<GfxSurface>& surface) override;
    GfxResult createVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool,
                                 std::shared_ptr<GfxVertexBuffer>& buffer) override;
    GfxResult createIndexBuffer(uint32_t bytes, uint32_t usage, Format format, Pool pool,
                                std::shared_ptr<GfxIndexBuffer>& buffer) override;

    std::shared_ptr<GfxSurface> renderTarget() const override { return current.colourTarget; }
    std::shared_ptr<GfxSurface> depthStencilSurface() const override { return current.depthTarget; }
    GfxResult setRenderTarget(std::shared_ptr<GfxSurface> colour, std::shared_ptr<GfxSurface> depth) override;
    GfxResult copyRects(GfxSurface* source, GfxSurface* destination) override;

    GfxResult setStreamSource(uint32_t stream, std::shared_ptr<GfxVertexBuffer> buffer, uint32_t stride) override;
    GfxResult setVertexFormat(uint32_t fvf) override;
    uint32_t vertexFormat() const override { return current.fvf; }
    GfxResult setIndices(std::shared_ptr<GfxIndexBuffer> buffer, uint32_t baseVertexIndex) override;
    GfxResult drawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                   uint32_t primitiveCount) override;

    void simulateDeviceLoss(bool lost) override;
    void allowReset() override;

    // The whole current state, as a draw would see it.
    const GfxState& state() const { return current; }
    int sceneDepth() const { return scenes; }
    std::shared_ptr<GfxSurface> backBuffer() const { return backBufferSurface; }
    std::shared_ptr<GfxSurface> autoDepthStencil() const { return autoDepthSurface; }
    // Direct3D's Reset fails while default-pool resources are alive; on request the core does
    // the same, so callers' release-and-recreate flow is checked.
    void setStrictDefaultPool(bool on) { strictDefaultPool = on; }
    size_t defaultPoolObjectCount() const { return defaultPoolObjects.size(); }

    // Refuses a call with InvalidCall. The first refusal of a kind writes the debug line
    // "GfxDevice::<call> - <reason>"; the same refusal again (a caller repeating it every
    // frame) is only counted, and the device reports the counts when it is destroyed.
    GfxResult refuse(const char* call, const char* reason) const;

    // Called by device objects.
    virtual void surfaceUnlocked(GfxSurface& surface) {}
    virtual void refreshSurfaceBytes(GfxSurface& surface) {}
    virtual void bufferUnlocked(GfxBuffer& buffer, uint32_t offset, uint32_t size) {}
    virtual void releaseTexture(GfxBaseTexture& texture);
    virtual void releaseSurface(GfxSurface& surface);
    virtual void releaseBuffer(GfxBuffer& buffer);

    // Direct3D 8's creation defaults of one stage, and of the render states.
    static uint32_t defaultStageState(uint32_t stage, StageState state);
    static uint32_t defaultRenderState(RenderState state);
    static bool isRenderState(uint32_t number);
    static bool isStageState(uint32_t number);

protected:
    GfxStateCore(const GfxCaps& caps, const GfxPresentParams& params);

    // Builds the back buffer and the automatic depth-stencil surface for the parameters (whose
    // size the backend has resolved) and sets the creation defaults; backends call it last in
    // their constructor and from reset.
    GfxResult buildSwapChain();
    // The defaults of every state, transform, light, stage texture and target.
    void restoreDefaults();

    // Backend hooks. Creation hooks attach the backend's storage; a failure makes the call fail.
    virtual bool formatSupported(uint32_t usage, ResourceType type, Format format) const;
    virtual GfxResult createTextureStorage(GfxBaseTexture& texture) { return GfxResult::Ok; }
    virtual GfxResult createSurfaceStorage(GfxSurface& surface) { return GfxResult::Ok; }
    virtual GfxResult createBufferStorage(GfxBuffer& buffer) { return GfxResult::Ok; }
    // Frees the old back buffer and resizes to the new parameters (size already resolved).
    virtual GfxResult resetStorage() { return GfxResult::Ok; }
    virtual void doClear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {}
    virtual GfxResult doPresent() { return GfxResult::Ok; }
    virtual GfxResult doCopyRects(GfxSurface& source, GfxSurface& destination) { return GfxResult::Ok; }
    virtual void doDraw(const GfxDrawCall& call) {}
    // The window's client size, for a back buffer of size 0.
    virtual void clientSize(uint32_t& width, uint32_t& height) const = 0;

    bool ownsObject(const GfxDeviceLink* objectLink) const { return objectLink == link.get(); }
    // Detaches every object; the backend calls it first thing in its destructor.
    void detachAll();

    std::shared_ptr<GfxDeviceLink> link;
    GfxCaps deviceCaps;
    GfxPresentParams params;
    GfxState current;
    Matrix worlds[256];  // worlds 1-255 are stored only; world 0 lives in the state
    uint32_t dirty = GfxDirty::All;
    std::shared_ptr<GfxSurface> backBufferSurface;
    std::shared_ptr<GfxSurface> autoDepthSurface;

private:
    GfxResult validateRenderState(uint32_t state, uint32_t value) const;
    GfxResult validateStageState(uint32_t state, uint32_t value) const;
    GfxResult resolveParams(GfxPresentParams& p) const;
    void retireSwapChain();

    int scenes = 0;
    bool lost = false;
    bool resetAllowed = false;
    bool strictDefaultPool = false;
    bool detached = false;
    std::unordered_set<const void*> defaultPoolObjects;
    // How often each refusal line was met.
    mutable std::map<std::string, uint64_t> refusals;
};
