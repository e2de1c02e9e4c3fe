#pragma once

#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "host/gfx/GfxStateCore.h"
#include "host/gfx/PipelineKey.h"
#include "host/gfx/ProgramCache.h"

class HostWindow;
struct GlProgram;
struct GlUniformValues;

// The OpenGL factory: one adapter per SDL display; the questions that need GL (sample counts,
// the texture size, which formats can be drawn into) are answered from one probe with a hidden
// 1x1 window, made on the first such question.
class GlFactory : public GfxFactory {
public:
    GlFactory();
    ~GlFactory() override;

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

    struct Probe {
        bool done = false;
        bool ok = false;
        int maxSamples = 0;
        int maxTextureSize = 0;
        std::set<Format> renderable;
    };
    const Probe& probe();

private:
    bool validAdapter(uint32_t adapter);

    bool videoStarted = false;
    Probe probed;
};

// The device drawing through OpenGL 2.1 with framebuffer objects and GLSL 1.20. Every target,
// the back buffer included, is a framebuffer object stored top row first; present copies the
// back buffer into the window, which keeps it. The fixed-function pipeline is emulated by
// generated programs (see GlslGenerator.h), cached by pipeline key.
class GlDevice : public GfxStateCore {
public:
    // Makes the context on the window; NotAvailable when it lacks GL 2.1, framebuffer objects,
    // GLSL 1.20 or 8 texture units.
    static GfxResult create(HostWindow& window, const GfxPresentParams& params, int maxSamples,
                            std::unique_ptr<GfxDevice>& device);
    ~GlDevice() override;

    const ProgramCache& programs() const { return programCache; }
    int drawCount() const { return draws; }
    int skippedDraws() const { return skipped; }

    // Called by device objects.
    void surfaceUnlocked(GfxSurface& surface) override;
    void refreshSurfaceBytes(GfxSurface& surface) override;
    void bufferUnlocked(GfxBuffer& buffer, uint32_t offset, uint32_t size) override;
    void releaseTexture(GfxBaseTexture& texture) override;
    void releaseSurface(GfxSurface& surface) override;
    void releaseBuffer(GfxBuffer& buffer) override;

protected:
    bool formatSupported(uint32_t usage, ResourceType type, Format format) const override;
    GfxResult createTextureStorage(GfxBaseTexture& texture) override;
    GfxResult createSurfaceStorage(GfxSurface& surface) override;
    GfxResult createBufferStorage(GfxBuffer& buffer) override;
    GfxResult resetStorage() override;
    void doClear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    GfxResult doPresent() override;
    GfxResult doCopyRects(GfxSurface& source, GfxSurface& destination) override;
    void doDraw(const GfxDrawCall& call) override;
    void clientSize(uint32_t& width, uint32_t& height) const override;

private:
    GlDevice(HostWindow& window, void* context, const GfxCaps& caps, const GfxPresentParams& params, int maxSamples);

    void useContext();
    // Framebuffers by (colour, depth, resolved): the back buffer's colour is the multisampled
    // renderbuffer unless resolved is asked.
    unsigned int framebuffer(GfxSurface* colour, GfxSurface* depth, bool resolved);
    void bindFramebuffer(unsigned int name);
    void bindTarget();
    void resolveBackBuffer();
    unsigned int readFramebuffer(GfxSurface& colour);
    void markDrawn();
    void bindTextureUnit(int unit, unsigned int target, unsigned int name);
    void uploadLevel(GfxSurface& surface);

    // The draw path.
    void applyRasterState();
    void applyClipPlanes();
    void computeUniforms(uint32_t changed);
    void uploadUniforms(GlProgram& program);
    void applyStageTextures();
    void applySampler(GfxBaseTexture& texture, uint32_t stage);
    void bindVertexArrays();
    // Sends an attribute pointer unless the same one, into the same buffer, was sent last.
    void sendAttributePointer(int attribute, int size, unsigned int type, bool normalized, int stride, int offset);
    void forgetAttributePointers(unsigned int buffer);

    HostWindow& window;
    void* context;
    int maxSamples;
    bool fullScreen = false;
    ProgramCache programCache;
    std::map<std::tuple<GfxSurface*, GfxSurface*, bool>, unsigned int> framebuffers;
    unsigned int boundFramebuffer = ~0u;
    unsigned int targetFramebuffer = 0;
    GfxSurface* appliedColour = nullptr;
    GfxSurface* appliedDepth = nullptr;
    bool targetValid = false;
    GfxViewport appliedViewport;
    bool viewportValid = false;
    unsigned int boundArrayBuffer = 0, boundElementBuffer = 0;
    int activeUnit = -1;
    unsigned int unitTexture[8] = {};
    unsigned int unitTarget[8] = {};
    uint32_t enabledArrays = 0;
    // The vertex attribute pointers last sent; buffer 0 marks one not sent (or whose buffer
    // was deleted, which GL resets to no buffer).
    struct AttributePointer {
        unsigned int buffer = 0;
        int size = 0;
        unsigned int type = 0;
        bool normalized = false;
        int stride = 0;
        int offset = 0;
        bool operator==(const AttributePointer&) const = default;
    };
    AttributePointer sentPointers[12];
    bool rasterDirty = true;
    bool backBufferDrawn = false;
    PipelineKey key;
    GlProgram* program = nullptr;
    unsigned int usedProgram = 0;
    // Uniform values computed once per change, and their change counts.
    std::unique_ptr<struct GlUniformValues> uniforms;
    uint64_t transformSerial = 1, lightSerial = 1, materialSerial = 1, constantSerial = 1;
    int draws = 0;
    int skipped = 0;
};
