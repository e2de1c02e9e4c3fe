#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Array.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "core/Ref.h"
#include "core/Vector4.h"
#include "core/Viewport.h"
#include "host/gfx/GfxDevice.h"
#include "render/RenderCaps.h"
#include "render/RenderMaterial.h"
#include "render/RenderStates.h"
#include "render/RendererDeferred.h"
#include "render/TextureFormat.h"

class HostWindow;
class BaseTexture;
class Texture;
class SphereMapTexture;
class CubeRenderTarget;
class CubeTexture;
class NormalMapTexture;
class BumpMapTexture;
class RenderTarget;
class DepthTarget;
class RenderLight;
class VertexBuffer;
class IndexBuffer;

// The graphics interface the entry point creates; the Renderer takes it over in init and
// releases it with the device.
extern std::unique_ptr<GfxFactory> direct3D;

// Triangles handed to Renderer::drawIndexedTriangles since the application last zeroed it.
extern int trianglesDrawn;

// What the device was created with.
class DisplaySettings : public Object {
public:
    bool fullScreen = false;
    // The depth buffer carries an 8-bit stencil (the stencil shadows need it).
    bool stencil = false;
    // The windowed back buffer; also the viewport every reset gives a window.
    int32_t width = 0;
    int32_t height = 0;
    HostWindow* window = nullptr;
    Format depthStencilFormat = Format::Unknown;
    Format backBufferFormat = Format::Unknown;
    Format desktopFormat = Format::Unknown;
    Format fullScreenFormat = Format::Unknown;
    SwapEffect swapEffect = SwapEffect::Discard;
    bool softwareVertexProcessing = false;
    int32_t fullScreenWidth = 0;
    int32_t fullScreenHeight = 0;
    int32_t adapter = 0;
    int32_t refreshRate = 0;
    // None, or 2, 4, 8 or 12 samples.
    int32_t multiSampleType = 0;
};

// The one owner of the graphics device. Everything that draws goes through it: it keeps a
// wanted and a last-sent value of every render and texture-stage state and sends differences
// only when it draws; it multiplies the global pre-transforms into every matrix and keeps
// copies so that any component can read back and restore the camera, the projection and the
// world matrix; it hands out the device's lights to light objects; it records alpha-blended
// geometry and draws it sorted back to front at the end of the pass; it makes every texture
// object and keeps the list of render targets it rebuilds around a device reset.
//
// Render-state indices 0-46 and texture-stage indices 0-19 are the program's own vocabulary,
// named in RenderStates.h (RS, TSS and their value codings; RendererStates.cpp maps them to
// the device); setRenderStateEnabled also takes the RSLock indices 48 (deferred drawing
// allowed), 49 (textures may change) and 50 (texture-stage states may change).
class Renderer : public Object {
public:
    static constexpr int renderStateCount = RS::count;
    static constexpr int textureStateCount = TSS::count;
    static constexpr int stageCount = 8;
    static constexpr int worldCount = 256;
    static constexpr int lockDeferred = RSLock::deferred;
    static constexpr int lockTextures = RSLock::textures;
    static constexpr int lockTextureStates = RSLock::textureStates;

    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // ---- device, frame and recovery (Renderer.cpp)

    // Creates the device. False when no device could be made (after the fatal report); the
    // caller must then not use the Renderer for anything but deletion.
    bool init(HostWindow* window, int width, int height, bool fullScreen, bool stencil,
              bool softwareVertexProcessing, TextureFormat backBufferFormat, int adapter, int refreshRate,
              int multiSample);
    bool hasDevice() const { return device != nullptr; }

    // flags: 1 target, 2 depth, 4 stencil; the stencil is cleared with anything whenever the
    // depth buffer has one. The third argument is ignored.
    void clear(int flags, Color color, int ignored, float z);
    void beginScene();
    void endScene();
    // True when the device is lost.
    bool present();
    // True while drawing must be skipped.
    bool respondToLostDevice();
    void reset();
    void resize(int width, int height);
    void setFullScreen(bool on, int width, int height, bool noReset);
    bool isFullScreen() const { return settings->fullScreen; }
    int getAdapter() const { return settings->adapter; }
    Format* getBackBufferFormat() { return &settings->backBufferFormat; }
    const RenderCaps* getCaps() const { return &caps; }
    const DisplaySettings* getDisplaySettings() const { return settings; }
    GfxDevice* getDevice() const { return device.get(); }
    GfxFactory* getDirect3D() const { return factory.get(); }

    // ---- render-state and texture-stage caches (RendererStates.cpp)

    void setRenderState(int index, int value);
    int getRenderState(int index) const;
    void setRenderStateEnabled(int index, bool enabled);
    bool isRenderStateEnabled(int index) const;
    void setTextureState(int stage, int index, int value);
    int getTextureState(int stage, int index) const;
    void resetRenderStates();
    void resetTextureStates();
    void setTexture(int stage, BaseTexture* texture);
    void setRenderStateP(int index, int value);
    void setTextureStateP(int stage, int index, int value);
    void flushRenderStates();
    void flushTextureStates();

    // ---- transforms, projection, mirror and clip planes (RendererTransforms.cpp)

    // World matrix index = matrix x object pre-transform, sent and kept.
    void setObjectTransform(const Matrix& matrix, int index);
    // The kept world matrix, pre-transform included.
    Matrix getObjectTransform(int index) const;
    // The matrix the caller last passed for the index, without the pre-transform: what a
    // component saves to put the transform back through setObjectTransform later.
    Matrix getCallerObjectTransform(int index) const;
    void setObjectPreTransform(const Matrix& matrix);
    Matrix getObjectPreTransform() const { return objectPreTransform; }
    // Takes the camera placement (camera to world), not a view matrix.
    void setViewTransform(const Matrix& camera);
    Matrix getViewTransform() const { return cameraMatrix; }
    void setViewPreTransform(const Matrix& matrix);
    Matrix getViewPreTransform() const { return viewPreTransform; }
    void setProjection(const Projection& projection);
    Projection getProjection() const { return projection; }
    float getAspectRatio() const { return aspectRatio; }
    void setViewport(const Viewport& viewport);
    Viewport getViewport() const { return viewport; }
    void setTextureTransform(const Matrix& matrix, int stage);
    void setMirror(bool on);
    bool isMirror() const { return mirror; }
    void setClipPlane(int index, Vector4 plane);

    // While set, setViewTransform reflects the world in the plane y = 0.
    bool flipViewY = false;
    bool& viewFlip = flipViewY;

    // ---- lights and material (RendererLights.cpp)

    void disableLights();
    void enableLights();
    void updateLights();
    void setLight(int slot, RenderLight* light);
    void setMaterial(const RenderMaterial* material);
    const RenderMaterial& getMaterial() const { return material; }
    // The light-slot list: RenderLight takes the first free slot when it is switched on.
    int takeLightSlot(RenderLight* light);
    void freeLightSlot(int slot);
    RenderLight* getLightInSlot(int slot) const;
    int getLightSlotCount() const { return lightSlots.getCount(); }
    // Whether the device has a light for the slot. The slot list is not limited: a light in a
    // slot beyond the device's lights keeps its slot but is never sent, so it does not shine.
    bool deviceHasLightSlot(int slot) const;

    // ---- buffers and deferred drawing (RendererDeferred.cpp)

    Ref<VertexBuffer> createVertexBuffer();
    Ref<IndexBuffer> createIndexBuffer();
    void drawIndexedLines(Ref<VertexBuffer> vertices, Ref<IndexBuffer> indices, int first, int count);
    // 0 draw at once, 1 record triangles for depth sorting, 2 record whole draws in order.
    void setDeferred(int mode);
    int getDeferred() const { return deferredMode; }
    void drawIndexedTriangles(Ref<VertexBuffer> vertices, Ref<IndexBuffer> indices, int first, int count);
    void drawDeferred();
    int captureState();
    void restoreState(int slot);
    // What is recorded now, for callers that report it.
    int getDeferredTriangleCount() const { return static_cast<int>(deferredTriangles.size()); }
    int getDeferredDrawCount() const { return static_cast<int>(deferredDraws.size()); }

    // ---- textures and render targets (RendererTargets.cpp)

    Ref<Texture> createTexture();
    Ref<SphereMapTexture> createSphereMapTexture();
    Ref<CubeTexture> createCubeTexture();
    Ref<NormalMapTexture> createNormalMapTexture();
    Ref<BumpMapTexture> createBumpMapTexture();
    Ref<RenderTarget> createRenderTarget();
    Ref<DepthTarget> createDepthTarget();
    // A new wrapper of the current colour and depth surfaces.
    Ref<RenderTarget> getTarget();
    void setTarget(RenderTarget* target);
    void removeRenderTarget(RenderTarget* target);
    const Array<RenderTarget*>& getRenderTargets() const { return renderTargets; }
    // Cube render targets list themselves while they live.
    void removeCubeRenderTarget(CubeRenderTarget* target);
    const Array<CubeRenderTarget*>& getCubeRenderTargets() const { return cubeRenderTargets; }

private:
    friend class RenderTarget;
    friend class CubeRenderTarget;

    GfxPresentParams checkedPresentParams(Format format, bool windowed);
    bool createWindowedDevice();
    bool createFullScreenDevice();
    bool createDevice(const GfxPresentParams& params, int adapter);
    void readCaps();
    void clearDeferredLists();
    void recordTriangles(VertexBuffer& vertices, IndexBuffer& indices, int first, int count, int group);
    // The collected triangles, farthest bucket first, in batches of one recorded call each.
    void drawSortedTriangles();
    // The whole recorded draws, in the order they were made.
    void drawRecordedDraws();
    int freeStateBlockSlot();
    void releaseStateBlock(int slot);

    std::unique_ptr<GfxFactory> factory;
    std::unique_ptr<GfxDevice> device;

    Projection projection;
    float aspectRatio = 1.0f;
    Viewport viewport;
    Matrix cameraMatrix;
    Matrix worlds[worldCount];
    Matrix callerWorlds[worldCount];
    RenderMaterial material;

    int32_t wantedStates[renderStateCount] = {};
    int32_t sentStates[renderStateCount] = {};
    int32_t wantedStageStates[stageCount][textureStateCount] = {};
    int32_t sentStageStates[stageCount][textureStateCount] = {};
    // One flag per render state, then the RSLock indices. Slot 47 (RS::count) lies between
    // them and is never a lock: it stays 0, and setRenderStateEnabled ignores it.
    uint8_t lockFlags[RSLock::textureStates + 1] = {};

    RenderCaps caps;
    DisplaySettings* settings;
    Array<RenderTarget*> renderTargets;
    Array<CubeRenderTarget*> cubeRenderTargets;

    std::vector<VertexGroup> vertexGroups;
    std::vector<DeferredTriangle> deferredTriangles;
    std::vector<DeferredDraw> deferredDraws;
    Array<Ref<RenderStateBlock>> stateBlocks;
    int firstFreeStateBlock = 0;
    // The depth-sorted indices of the last pass, kept for the next.
    Ref<IndexBuffer> sortedIndices;
    int deferredMode = 0;
    float nearestDepth = 100000.0f;
    float farthestDepth = 0.0f;
    bool reportedBadDeferredIndex = false;

    Array<RenderLight*> lightSlots;

    Matrix objectPreTransform;
    Matrix viewPreTransform;
    bool mirror = false;
};
