/*
 * Brings up the Direct3D device, brackets each frame, and restores the device after a loss or a
 * change of size or mode. init fills the display settings, takes the global factory, creates the
 * device, and then reads its capabilities and sets the default states. A frame runs through
 * beginScene, endScene and present, with respondToLostDevice deciding whether drawing can go on.
 * The settings tie the parts together: the creation path records formats and swap effect there,
 * and reset builds its parameters from them, so a mode change edits the settings first and resets
 * afterwards.
 */
#include "render/Renderer.h"

#include "core/diagnostics.h"
#include "host/window/HostWindow.h"
#include "render/BaseTexture.h"
#include "render/IndexBuffer.h"
#include "render/RenderLight.h"
#include "render/CubeRenderTarget.h"
#include "render/RenderTarget.h"
#include "render/VertexBuffer.h"

// init moves the factory out of this pointer, so it must be filled before each init; a Renderer
// that finds it empty reports failure.
std::unique_ptr<GfxFactory> direct3D;
int trianglesDrawn = 0;

namespace {

// Counts outside the list fall back to 0: a request for 4 stays 4, a request for 6 becomes 0.
int validMultiSample(int requested)
{
    return (requested == 2 || requested == 4 || requested == 8 || requested == 12) ? requested : 0;
}

} // namespace

Renderer::Renderer() : settings(new DisplaySettings())
{
    projection.set(0, 0, 0, 0, 0, 0, false);
    projection.setAspectCorrection(true);
    viewport.set(0, 0, 0, 0, 0, 1);
    // A flag of 1 means open and 0 means locked, so states, textures and deferred mode all start
    // out changeable.
    for (int i = 0; i <= lockTextureStates; i++) lockFlags[i] = 1;
    // Index 47 lies between the last render state and the first lock and belongs to neither.
    lockFlags[RS::count] = 0;
}

Renderer::~Renderer()
{
    // Unbind every stage, also while textures are locked: boundTextures must not keep
    // pointers to textures that outlive this Renderer.
    lockFlags[lockTextures] = 1;
    // setTexture is used while the device still exists; the loop after it clears the array itself,
    // which also covers a Renderer whose device was never created.
    if (device) {
        for (int stage = 0; stage < stageCount; stage++) setTexture(stage, nullptr);
    }
    for (int stage = 0; stage < stageCount; stage++) {
        if (boundTextures[stage]) boundTextures[stage] = nullptr;
    }
    clearDeferredLists();
    stateBlocks.clear();
    firstFreeStateBlock = 0;
    sortedIndices = nullptr;

    // Targets and lights that outlive the Renderer must not call back into it.
    for (int i = 0; i < renderTargets.getCount(); i++) renderTargets[i]->renderer = nullptr;
    // With their renderer pointers null, the targets' destructors no longer call
    // removeRenderTarget on this object.
    renderTargets.clear();
    for (int i = 0; i < cubeRenderTargets.getCount(); i++) cubeRenderTargets[i]->renderer = nullptr;
    cubeRenderTargets.clear();
    for (int i = 0; i < lightSlots.getCount(); i++) {
        if (lightSlots[i]) lightSlots[i]->detachFromRenderer();
    }
    lightSlots.clear();

    delete settings;
    settings = nullptr;
    currentVertexBuffer = nullptr;
    currentIndexBuffer = nullptr;
    // The device goes before the factory that made it, and after everything above that may still
    // refer to it.
    device.reset();
    factory.reset();
}

// The settings are stored first because both creation paths read them instead of taking arguments.
// Returns false when there is no factory, no window or no device; the capabilities and default
// states need the device and so come after that test.
bool Renderer::init(HostWindow* window, int width, int height, bool fullScreen, bool stencil,
                    bool softwareVertexProcessing, TextureFormat backBufferFormat, int adapter, int refreshRate,
                    int multiSample)
{
    settings->softwareVertexProcessing = softwareVertexProcessing;
    settings->window = window;
    settings->width = width;
    settings->height = height;
    settings->fullScreen = fullScreen;
    settings->stencil = stencil;
    settings->adapter = adapter;
    settings->multiSampleType = validMultiSample(multiSample);
    settings->refreshRate = refreshRate;
    // A windowed start has no full-screen size of its own, so 640 × 480 is kept for a later switch
    // to full screen.
    settings->fullScreenWidth = fullScreen ? width : 640;
    settings->fullScreenHeight = fullScreen ? height : 480;
    settings->fullScreenFormat = backBufferFormat.getD3DFormat();

    factory = std::move(direct3D);
    if (!factory || !window) {
        fatalError("Couldn't create Direct3D-Device");
        return false;
    }

    bool created = fullScreen ? createFullScreenDevice() : createWindowedDevice();
    if (!created) return false;

    readCaps();
    resetRenderStates();
    resetTextureStates();

    // Leaves deferred mode open, so that the next beginScene turns it on.
    lockFlags[lockDeferred] = 1;
    objectPreTransform.setIdentity();
    viewPreTransform.setIdentity();
    mirror = false;
    flipViewY = false;
    return true;
}

// The checks both kinds of device pass before creation: the device type, the format as a
// render target, the depth format (with stencil when shadows are wanted) and its match. Each
// failure is fatal with its own message. Returns the presentation parameters for the format.
GfxPresentParams Renderer::checkedPresentParams(Format format, bool windowed)
{
    uint32_t adapter = static_cast<uint32_t>(settings->adapter);
    // The same format is passed for the display and for the back buffer, so no conversion between
    // the two is asked for.
    if (factory->checkDeviceType(adapter, format, format, windowed) != GfxResult::Ok)
        fatalError("Unable to assign windowed device");
    if (factory->checkDeviceFormat(adapter, format, Usage::RenderTarget, ResourceType::Surface, format) !=
        GfxResult::Ok)
        fatalError("Unable to assign windowed device check");

    // With stencil the depth buffer takes 32 bits, 24 for depth and 8 for stencil; without it, 16
    // bits of depth. clear looks at the bound surface again, since a target may bring another
    // format.
    Format depth = settings->stencil ? Format::D24S8 : Format::D16;
    if (factory->checkDeviceFormat(adapter, format, Usage::DepthStencil, ResourceType::Surface, depth) !=
        GfxResult::Ok)
        fatalError(settings->stencil ? "Unable to use 32Bit 8-Stencil 24-Depth disable Shadows"
                                     : "Unable to use 16Bit 16-Depth");
    if (factory->checkDepthStencilMatch(adapter, format, format, depth) != GfxResult::Ok)
        fatalError(settings->stencil ? "Unable to use 32Bit 8-Stencil 24-Depth 2 disable Shadows"
                                     : "Unable to use 16Bit 16-Depth 2");

    GfxPresentParams params;
    params.backBufferFormat = format;
    params.backBufferCount = 1;
    params.multiSampleType = multiSamples(static_cast<uint32_t>(settings->multiSampleType));
    // Direct3D accepts multisampling only together with the discard swap effect.
    params.swapEffect = SwapEffect::Discard;
    params.windowed = windowed;
    params.enableAutoDepthStencil = true;
    params.autoDepthStencilFormat = depth;

    // Recorded for reset, which has to ask for the same formats and swap effect without repeating
    // the checks.
    settings->depthStencilFormat = depth;
    settings->backBufferFormat = format;
    settings->swapEffect = SwapEffect::Discard;
    return params;
}

// The back buffer takes the desktop's format, whatever format init was given.
bool Renderer::createWindowedDevice()
{
    GfxDisplayMode desktop;
    if (factory->displayMode(settings->adapter, desktop) != GfxResult::Ok)
        fatalError("Unable to detect Desktop DisplayMode");
    Format format = desktop.format;
    // 0 × 0: the window's client size.
    GfxPresentParams params = checkedPresentParams(format, true);
    // Both formats become the desktop's, replacing the full-screen format init stored, so a later
    // switch to full screen keeps the same format.
    settings->desktopFormat = format;
    settings->fullScreenFormat = format;
    return createDevice(params, settings->adapter);
}

bool Renderer::createFullScreenDevice()
{
    GfxDisplayMode desktop;
    if (factory->displayMode(settings->adapter, desktop) != GfxResult::Ok)
        fatalError("Unable to detect Desktop DisplayMode");
    // Kept so that setFullScreen can return to a windowed back buffer in the desktop's format.
    settings->desktopFormat = desktop.format;
    GfxPresentParams params = checkedPresentParams(settings->fullScreenFormat, false);
    params.backBufferWidth = static_cast<uint32_t>(settings->fullScreenWidth);
    params.backBufferHeight = static_cast<uint32_t>(settings->fullScreenHeight);
    params.fullScreenRefreshRate = static_cast<uint32_t>(settings->refreshRate);
    if (!createDevice(params, settings->adapter)) return false;
    // The device is already in full screen, so this call only brings the settings in line; the
    // last argument suppresses a second reset.
    setFullScreen(true, settings->fullScreenWidth, settings->fullScreenHeight, true);
    return true;
}

bool Renderer::createDevice(const GfxPresentParams& params, int adapter)
{
    // Tried from the most demanding mode to the least: a card without a pure device gets plain
    // hardware processing, then mixed, then software. The loop stops at the first device made.
    static const uint32_t hardwareOrder[] = {
        Behaviour::HardwareVertexProcessing | Behaviour::PureDevice,
        Behaviour::HardwareVertexProcessing,
        Behaviour::MixedVertexProcessing,
        Behaviour::SoftwareVertexProcessing,
    };
    static const uint32_t softwareOnly[] = {Behaviour::SoftwareVertexProcessing};
    // A request for software processing gets a single attempt, with no fallback to hardware.
    const uint32_t* order = settings->softwareVertexProcessing ? softwareOnly : hardwareOrder;
    int attempts = settings->softwareVertexProcessing ? 1 : 4;

    for (int i = 0; i < attempts && !device; i++) {
        std::unique_ptr<GfxDevice> made;
        if (factory->createDevice(static_cast<uint32_t>(adapter), *settings->window, order[i], params, made) ==
                GfxResult::Ok &&
            made)
            device = std::move(made);
    }
    if (!device) {
        fatalError("Couldn't create Direct3D-Device");
        return false;
    }
    return true;
}

// Runs once, from init; reset keeps the values read here.
void Renderer::readCaps()
{
    const GfxCaps& c = device->caps();
    caps.MaxVertexBlendMatrixIndex = static_cast<int32_t>(c.maxVertexBlendMatrixIndex);
    caps.MaxVertexIndex = static_cast<int32_t>(c.maxVertexIndex);
    caps.MaxPrimitiveCount = static_cast<int32_t>(c.maxPrimitiveCount);
    caps.MaxActiveLights = static_cast<int32_t>(c.maxActiveLights);
    caps.MaxTextureBlendStages = static_cast<int32_t>(c.maxTextureBlendStages);
    caps.supportsDot3 = c.textureOpDotProduct3;
    caps.supportsBumpEnvMap = c.textureOpBumpEnvMap;
    caps.supportsBumpEnvMapLuminance = c.textureOpBumpEnvMapLuminance;
    caps.supportsFogVertex = c.fogVertex;
    caps.supportsFogRange = c.fogRange;
    caps.supportsFogTable = c.fogTable;
    caps.MaxTextureWidth = static_cast<int32_t>(c.maxTextureWidth);
    caps.MaxTextureHeight = static_cast<int32_t>(c.maxTextureHeight);
    checkTextureFormats(this);
}

void Renderer::clear(int flags, Color color, int ignored, float z)
{
    if (!device) return;
    // Bits outside the three clear flags are dropped. The stencil is then added on the caller's
    // behalf when the settings ask for one: Target with ZBuffer becomes all three on a D24S8
    // surface, but stays as it was on D16.
    uint32_t bits = static_cast<uint32_t>(flags) & (Clear::Target | Clear::ZBuffer | Clear::Stencil);
    if (settings->stencil) bits |= Clear::Stencil;
    // The device refuses a whole clear that asks for a stencil the bound depth surface lacks
    // (a D16 surface, or none), which would leave the picture and depth of the frame before:
    // such a clear clears the rest.
    std::shared_ptr<GfxSurface> depth = device->depthStencilSurface();
    if (!depth || !formatHasStencil(depth->desc().format)) bits &= ~Clear::Stencil;
    // The last argument is the stencil value, so a cleared stencil starts at 128 and not at 0;
    // stencil references have to allow for that.
    device->clear(bits, color.toARGB(), z, 128);
}

// Every scene starts from the same ground: no current buffers, no textures and default states.
// Nothing set before this call should be relied on inside the scene, and readImage calls it in
// mid-frame too.
void Renderer::beginScene()
{
    if (!device) return;
    currentVertexBuffer = nullptr;
    currentIndexBuffer = nullptr;
    for (int stage = 0; stage < stageCount; stage++) setTexture(stage, nullptr);
    resetRenderStates();
    resetTextureStates();
    device->beginScene();
    // While the deferred lock is closed, deferredMode keeps the value it had.
    if (lockFlags[lockDeferred]) deferredMode = 1;
    clearDeferredLists();
}

void Renderer::endScene()
{
    if (!device) return;
    // The deferred parts are drawn while the device scene is still open, and their lists are
    // emptied only afterwards.
    drawDeferred();
    device->endScene();
    clearDeferredLists();
}

// True means the device was lost, not that the picture was shown; other results of the device's
// present, and a missing device, give false.
bool Renderer::present()
{
    if (!device) return false;
    if (device->present() == GfxResult::DeviceLost) {
        debugLog("Renderer::present - deviceLost");
        return true;
    }
    return false;
}

// True tells the caller that it cannot draw yet, false that it can go on. A lost device can only
// be waited for; once it reports that it is ready for a reset, the reset happens here. A device
// that is still not ready afterwards is noticed at the next call.
bool Renderer::respondToLostDevice()
{
    if (!device) return true;
    // Each question is asked anew, so a state that changes while asking ends in the last case.
    if (device->testCooperativeLevel() != GfxResult::DeviceLost &&
        device->testCooperativeLevel() != GfxResult::DeviceNotReset)
        return false;
    if (device->testCooperativeLevel() == GfxResult::DeviceLost) return true;
    if (device->testCooperativeLevel() == GfxResult::DeviceNotReset) {
        reset();
        return false;
    }
    debugLog("Renderer::respondToLostDevice - cannot reset");
    return true;
}

// Releases the surfaces of all listed targets, resets the device, then rebuilds them. The order
// matters: Direct3D fails a reset while default-pool surfaces are held, and new ones can only be
// made once the reset is done.
void Renderer::reset()
{
    if (!device) return;
    GfxPresentParams params;
    params.windowed = !settings->fullScreen;
    if (settings->fullScreen) {
        params.backBufferWidth = static_cast<uint32_t>(settings->fullScreenWidth);
        params.backBufferHeight = static_cast<uint32_t>(settings->fullScreenHeight);
        params.fullScreenRefreshRate = static_cast<uint32_t>(settings->refreshRate);
    } else {
        // In a window the size comes from resize or setFullScreen, not from the window itself.
        params.backBufferWidth = static_cast<uint32_t>(settings->width);
        params.backBufferHeight = static_cast<uint32_t>(settings->height);
    }
    params.backBufferFormat = settings->backBufferFormat;
    params.backBufferCount = 1;
    params.multiSampleType = multiSamples(static_cast<uint32_t>(settings->multiSampleType));
    params.swapEffect = settings->swapEffect;
    params.enableAutoDepthStencil = true;
    params.autoDepthStencilFormat = settings->depthStencilFormat;

    // Creating a target asks getTarget for the formats in use, which appends a temporary
    // wrapper to this list and removes it again: walk by index and re-read the count.
    // The cube render targets go first both ways. One never given an edge has nothing to
    // rebuild.
    for (int i = 0; i < cubeRenderTargets.getCount(); i++) cubeRenderTargets[i]->release();
    for (int i = 0; i < renderTargets.getCount(); i++) renderTargets[i]->releaseSurfaces();
    device->reset(params);
    for (int i = 0; i < cubeRenderTargets.getCount(); i++) {
        if (cubeRenderTargets[i]->requestedEdge > 0) cubeRenderTargets[i]->create();
    }
    // Ordinary targets get new surfaces of their requested size; wrappers pick up the device's new
    // back buffer.
    for (int i = 0; i < renderTargets.getCount(); i++) renderTargets[i]->create();

    // The viewport covers the back buffer actually made: in full screen that is the
    // full-screen size, whatever the windowed size is.
    int w = settings->fullScreen ? settings->fullScreenWidth : settings->width;
    int h = settings->fullScreen ? settings->fullScreenHeight : settings->height;
    Viewport v(0, 0, static_cast<float>(w), static_cast<float>(h), viewport.minZ, viewport.maxZ);
    // A reset discards the device's viewport and transforms, so both are set again from the stored
    // values. The depth range of the old viewport is carried over.
    setViewport(v);
    setProjection(projection);
}

void Renderer::resize(int width, int height)
{
    // A side below 4 is raised to 4, so a window shrunk to 0 × 0 asks for a 4 × 4 back buffer.
    // Zero would make Direct3D use the window's client size instead. In full screen these values
    // are stored, but reset uses the full-screen size.
    settings->width = width < 4 ? 4 : width;
    settings->height = height < 4 ? 4 : height;
    reset();
}

// The size given here is the one reset uses for a window; in full screen it takes fullScreenWidth
// and fullScreenHeight, which this method leaves alone.
void Renderer::setFullScreen(bool on, int width, int height, bool noReset)
{
    settings->width = width;
    settings->height = height;
    settings->fullScreen = on;
    // The window's style follows the device: its reset switches the window between full
    // screen and a window of the back buffer's size.
    settings->backBufferFormat = on ? settings->fullScreenFormat : settings->desktopFormat;
    // Without the reset only the settings change, and the device follows at the next one.
    if (!noReset) reset();
}
