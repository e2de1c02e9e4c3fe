#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/gfx/GfxStateCore.h"

// A device that needs no graphics context: buffers and textures live in memory, render targets
// are byte arrays in their format, every call is recorded, and caps and format answers are
// whatever the test configured. Draws do not rasterise. The program's render logic is tested
// on it.

// One call as it reached the device: its name, its numeric arguments in order (enums as their
// numbers, floats as they were), the objects it named and its result.
struct GfxCall {
    std::string name;
    std::vector<double> args;
    std::vector<const void*> objects;
    GfxResult result = GfxResult::Ok;
};

// One draw with what it drew: counts, the vertex format, copies of the vertices and indices
// used, and a snapshot of the whole state. The snapshot names the stage textures and targets
// by identity only and holds no reference, so records do not keep device objects alive (a
// strict reset would otherwise see them).
struct DrawRecord {
    PrimitiveType type = PrimitiveType::TriangleList;
    uint32_t minIndex = 0, numVertices = 0, startIndex = 0, primitiveCount = 0;
    uint32_t fvf = 0, stride = 0;
    // The vertices minIndex to minIndex + numVertices - 1, stride bytes each.
    std::vector<uint8_t> vertices;
    // The indices used, as stored (absolute vertex numbers).
    std::vector<uint16_t> indices;
    GfxState state;  // its object references are empty; see below
    const GfxBaseTexture* textures[gfxStageCount] = {};
    const GfxSurface* colourTarget = nullptr;
    const GfxSurface* depthTarget = nullptr;

    // The bytes of vertex number v (an index as stored), or null outside the copy.
    const uint8_t* vertex(uint32_t v) const;
    // A float of vertex v at a byte offset within the vertex.
    float vertexFloat(uint32_t v, int offset) const;
    uint32_t renderState(RenderState s) const { return state.render[gfxValue(s)]; }
    uint32_t stageState(uint32_t stage, StageState s) const { return state.stage[stage][gfxValue(s)]; }
};

// What a recording factory answers, and what its devices start with.
struct RecordingConfig {
    GfxCaps caps;
    std::vector<GfxAdapterInfo> adapters{{"Recording adapter", "recording"}};
    // Modes per adapter; adapters without an entry have none.
    std::vector<std::vector<GfxDisplayMode>> modes;
    GfxDisplayMode desktop{1024, 768, 60, Format::X8R8G8B8};
    bool displayModeFails = false;
    // The client size of a window that was never created.
    uint32_t clientWidth = 640, clientHeight = 480;
    // Sample counts accepted by checkMultiSampleType (0 is always accepted).
    std::set<uint32_t> sampleCounts{2, 4};
    // Device creation fails with NotAvailable for these exact behaviour-flag values.
    std::set<uint32_t> failingBehaviours;
    bool strictDefaultPool = false;
};

class RecordingDevice;

class RecordingFactory : public GfxFactory {
public:
    explicit RecordingFactory(const RecordingConfig& config = RecordingConfig());
    ~RecordingFactory() override;

    uint32_t adapterCount() override;
    GfxResult adapterInfo(uint32_t adapter, GfxAdapterInfo& info) override;
    uint32_t modeCount(uint32_t adapter) override;
    GfxResult mode(uint32_t adapter, uint32_t index, GfxDisplayMode& mode) override;
    GfxResult displayMode(uint32_t adapter, GfxDisplayMode& mode) override;
    GfxResult checkDeviceType(uint32_t adapter, Format displayFormat, Format backBufferFormat, bool windowed) override;
    GfxResult checkDeviceFormat(uint32_t adapter, Format displayFormat, uint32_t usage, ResourceType resourceType,
                                Format format) override;
    GfxResult checkMultiSampleType(uint32_t adapter, Format format, bool windowed, MultiSample type) override;
    GfxResult checkDepthStencilMatch(uint32_t adapter, Format displayFormat, Format targetFormat,
                                     Format depthFormat) override;
    GfxResult createDevice(uint32_t adapter, HostWindow& window, uint32_t behaviourFlags,
                           const GfxPresentParams& params, std::unique_ptr<GfxDevice>& device) override;

    RecordingConfig& config() { return settings; }
    // Overrides the checkDeviceFormat answer for one usage (0, RenderTarget or DepthStencil)
    // and format, for every resource type; devices made afterwards create resources likewise.
    void setFormatSupported(uint32_t usage, Format format, bool supported);
    bool formatAnswer(uint32_t usage, ResourceType type, Format format) const;

    // The device made last, while it lives.
    RecordingDevice* device() const { return *lastDevice; }
    const std::vector<GfxCall>& calls() const { return recorded; }
    std::vector<GfxCall> callsNamed(const std::string& name) const;
    void clearCalls() { recorded.clear(); }

private:
    GfxResult note(GfxCall call);

    RecordingConfig settings;
    std::map<std::pair<uint32_t, Format>, bool> formatOverrides;
    std::shared_ptr<RecordingDevice*> lastDevice;
    std::vector<GfxCall> recorded;
};

class RecordingDevice : public GfxStateCore {
public:
    RecordingDevice(const GfxCaps& caps, const GfxPresentParams& params, HostWindow& window,
                    const RecordingConfig& config, std::map<std::pair<uint32_t, Format>, bool> formatOverrides,
                    std::shared_ptr<RecordingDevice*> slot);
    ~RecordingDevice() override;

    // Records.
    const std::vector<GfxCall>& calls() const { return recorded; }
    size_t mark() const { return recorded.size(); }
    std::vector<GfxCall> callsSince(size_t mark) const;
    std::vector<GfxCall> callsNamed(const std::string& name) const;
    std::vector<GfxCall> callsNamed(std::initializer_list<std::string> names) const;
    const std::vector<DrawRecord>& draws() const { return drawn; }
    const DrawRecord* lastDraw() const { return drawn.empty() ? nullptr : &drawn.back(); }
    int presentCount() const { return presents; }
    void clearRecords();

    // Changes what the device answers from now on.
    void setCaps(const GfxCaps& caps) { deviceCaps = caps; }
    // The colour word of a pixel of a target or of a surface with a memory copy.
    static uint32_t pixel(const GfxSurface& surface, uint32_t x, uint32_t y);

    GfxResult beginScene() override;
    GfxResult endScene() override;
    GfxResult clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    GfxResult present() override;
    GfxResult testCooperativeLevel() override;
    GfxResult reset(const GfxPresentParams& params) override;
    GfxResult setRenderState(RenderState state, uint32_t value) override;
    GfxResult setTextureStageState(uint32_t stage, StageState state, uint32_t value) override;
    GfxResult setTexture(uint32_t stage, std::shared_ptr<GfxBaseTexture> texture) override;
    GfxResult setTransform(TransformKind kind, const Matrix& matrix) override;
    GfxResult setViewport(const GfxViewport& viewport) override;
    GfxResult setLight(uint32_t slot, const GfxLight& light) override;
    GfxResult lightEnable(uint32_t slot, bool on) override;
    GfxResult setMaterial(const GfxMaterial& material) override;
    GfxResult setClipPlane(uint32_t index, float a, float b, float c, float d) override;
    GfxResult createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                            std::shared_ptr<GfxTexture>& texture) override;
    GfxResult createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                std::shared_ptr<GfxCubeTexture>& texture) override;
    GfxResult createDepthStencilSurface(uint32_t width, uint32_t height, Format format, MultiSample multiSample,
                                        std::shared_ptr<GfxSurface>& surface) override;
    GfxResult createVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool,
                                 std::shared_ptr<GfxVertexBuffer>& buffer) override;
    GfxResult createIndexBuffer(uint32_t bytes, uint32_t usage, Format format, Pool pool,
                                std::shared_ptr<GfxIndexBuffer>& buffer) override;
    GfxResult setRenderTarget(std::shared_ptr<GfxSurface> colour, std::shared_ptr<GfxSurface> depth) override;
    GfxResult copyRects(GfxSurface* source, GfxSurface* destination) override;
    GfxResult setStreamSource(uint32_t stream, std::shared_ptr<GfxVertexBuffer> buffer, uint32_t stride) override;
    GfxResult setVertexFormat(uint32_t fvf) override;
    GfxResult setIndices(std::shared_ptr<GfxIndexBuffer> buffer, uint32_t baseVertexIndex) override;
    GfxResult drawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                                   uint32_t primitiveCount) override;
    void simulateDeviceLoss(bool lost) override;
    void allowReset() override;

protected:
    bool formatSupported(uint32_t usage, ResourceType type, Format format) const override;
    GfxResult createTextureStorage(GfxBaseTexture& texture) override;
    GfxResult createSurfaceStorage(GfxSurface& surface) override;
    void doClear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    GfxResult doCopyRects(GfxSurface& source, GfxSurface& destination) override;
    void doDraw(const GfxDrawCall& call) override;
    void clientSize(uint32_t& width, uint32_t& height) const override;

private:
    GfxResult note(const char* name, std::vector<double> args, std::vector<const void*> objects, GfxResult result);

    HostWindow& window;
    RecordingConfig settings;
    std::map<std::pair<uint32_t, Format>, bool> formatOverrides;
    std::shared_ptr<RecordingDevice*> slot;
    std::vector<GfxCall> recorded;
    std::vector<DrawRecord> drawn;
    int presents = 0;
};
