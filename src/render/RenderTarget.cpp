/*
 * Creates a texture the scene can be drawn into, or wraps the device's own surfaces, and reads the
 * colour surface back into an Image. setSize stores the requested size and create builds from it:
 * the colour texture and its surface, a depth surface and a system-memory copy, with formats
 * borrowed from the target in use. The format, the texture copy and the read-back are all derived
 * from colorSurface. Around a device reset, releaseSurfaces has to run before and create after;
 * create takes a separate path once setTarget has made the target a wrapper.
 */
#include "render/RenderTarget.h"

#include "core/diagnostics.h"
#include "host/gfx/GfxDevice.h"
#include "io/Image.h"
#include "render/Renderer.h"

#include <cstring>
#include <string>

namespace {

// The flag of set32Bit and set15Bit follows the alpha channel: X8R8G8B8 passes false, A1R5G5B5
// passes true. A format without a case of its own is described as 32 bit with alpha.
TextureFormat formatOfSurface(Format surfaceFormat)
{
    TextureFormat f;
    f.depthFormat = -1;
    f.bump = false;
    f.luminance = false;
    switch (surfaceFormat) {
    case Format::R8G8B8: f.set24Bit(); break;
    case Format::X8R8G8B8: f.set32Bit(false); break;
    case Format::R5G6B5: f.set16Bit(); break;
    case Format::X1R5G5B5: f.set15Bit(false); break;
    case Format::A1R5G5B5: f.set15Bit(true); break;
    default: f.set32Bit(true); break;
    }
    return f;
}

} // namespace

RenderTarget::RenderTarget(Renderer* renderer) : renderer(renderer) {}

RenderTarget::~RenderTarget()
{
    // A Renderer destroyed first sets this pointer to null, so a target that outlives it skips the
    // call.
    if (renderer) renderer->removeRenderTarget(this);
    RenderTarget::releaseSurfaces();
}

std::shared_ptr<GfxBaseTexture> RenderTarget::getD3DTexture() { return renderTexture; }

// Direct3D refuses a reset while default-pool objects are held, so the references are dropped
// here. Sizes, format and wrapsCurrentTarget stay, which is what create rebuilds from.
void RenderTarget::releaseSurfaces()
{
    colorSurface.reset();
    depthSurface.reset();
    renderTexture.reset();
    systemMemoryTexture.reset();
}

bool RenderTarget::createSystemMemoryCopy(const char* failure)
{
    systemMemoryTexture.reset();
    GfxDevice* device = renderer ? renderer->getDevice() : nullptr;
    // Starting from a failure code sends a missing device or colour surface through the same
    // report as a refused texture.
    GfxResult result = GfxResult::InvalidCall;
    if (device && colorSurface) {
        GfxSurfaceDesc desc = colorSurface->desc();
        result = device->createTexture(desc.width, desc.height, 1, 0, desc.format, Pool::SystemMem,
                                       systemMemoryTexture);
    }
    if (result != GfxResult::Ok || !systemMemoryTexture) {
        systemMemoryTexture.reset();
        fatalError(failure);
        return false;
    }
    return true;
}

// Precondition: renderer is set and has a device, which create checks before calling.
bool RenderTarget::createColourTexture(GfxDevice* device, const char* owner, GfxSurfaceDesc& depthDesc)
{
    Ref<RenderTarget> current = renderer->getTarget();
    std::shared_ptr<GfxSurface> currentColour = current->getColorSurface();
    std::shared_ptr<GfxSurface> currentDepth = current->getDepthSurface();
    GfxSurfaceDesc colourDesc = currentColour ? currentColour->desc() : GfxSurfaceDesc();
    depthDesc = currentDepth ? currentDepth->desc() : GfxSurfaceDesc();

    // Negative sizes become 0 before the cast; -1 would otherwise turn into 4294967295.
    uint32_t w = static_cast<uint32_t>(requestedWidth > 0 ? requestedWidth : 0);
    uint32_t h = static_cast<uint32_t>(requestedHeight > 0 ? requestedHeight : 0);
    depthDesc.width = w;
    depthDesc.height = h;
    std::string prefix = std::string(owner) + "::create - ";
    if (device->createTexture(w, h, 1, Usage::RenderTarget, colourDesc.format, Pool::Default, renderTexture) !=
            GfxResult::Ok ||
        !renderTexture) {
        renderTexture.reset();
        fatalError((prefix + "texturecreation failed").c_str());
        return false;
    }
    // Level 0 of the texture is the colour surface itself, so what is drawn into the target
    // appears in the texture without a copy.
    colorSurface = renderTexture->surfaceLevel(0);
    if (!colorSurface) {
        fatalError((prefix + "targetcreation failed").c_str());
        return false;
    }
    return true;
}

void RenderTarget::create()
{
    releaseSurfaces();
    GfxDevice* device = renderer ? renderer->getDevice() : nullptr;
    if (!device) return;
    // releaseSurfaces above has also dropped a texture made by buildTextureFromTarget; setTarget
    // would refuse the new surface if it were still there. The depth surface is assigned here
    // because setTarget handles colour only.
    if (wrapsCurrentTarget) {
        // A wrapper of the back buffer held across a reset wraps the new back buffer.
        std::shared_ptr<GfxSurface> colour = device->renderTarget();
        depthSurface = device->depthStencilSurface();
        if (colour) setTarget(colour);
        return;
    }

    GfxSurfaceDesc depthDesc;
    if (!createColourTexture(device, "RenderTarget", depthDesc)) return;
    // A depth surface must have the same multisample type as the colour surface it is used with,
    // so the type is read from the surface just made, not from the current target.
    GfxSurfaceDesc made = colorSurface->desc();
    if (device->createDepthStencilSurface(depthDesc.width, depthDesc.height, depthDesc.format, made.multiSampleType, depthSurface) !=
        GfxResult::Ok) {
        depthSurface.reset();
        fatalError("RenderTarget::create - depthstencilcreation failed");
    }
    // Reached only with a colour surface; when its creation fails, the previous width and height
    // remain.
    width = requestedWidth;
    height = requestedHeight;
    createSystemMemoryCopy("RenderTarget::creat - sysmemTextureCreate failed");
    // The formats follow the target in use, also after a reset.
    getFormat();
}

TextureFormat RenderTarget::getFormat()
{
    // Without a colour surface the last derived format is kept.
    if (colorSurface) format = formatOfSurface(colorSurface->desc().format);
    return format;
}

void RenderTarget::setSize(int newWidth, int newHeight)
{
    requestedWidth = newWidth;
    requestedHeight = newHeight;
    create();
    getFormat();
}

// Refused while renderTexture exists, whether create or buildTextureFromTarget made it. A null
// surface still marks the target as a wrapper but leaves width and height as they were.
void RenderTarget::setTarget(std::shared_ptr<GfxSurface> surface)
{
    if (renderTexture) {
        fatalError("RenderTarget::setTarget - error");
        return;
    }
    wrapsCurrentTarget = true;
    colorSurface = std::move(surface);
    if (colorSurface) {
        GfxSurfaceDesc desc = colorSurface->desc();
        width = static_cast<int>(desc.width);
        height = static_cast<int>(desc.height);
    }
    getFormat();
}

// Takes a snapshot: drawing done into the colour surface afterwards does not reach the texture
// until this is called again.
void RenderTarget::buildTextureFromTarget()
{
    renderTexture.reset();
    GfxDevice* device = renderer ? renderer->getDevice() : nullptr;
    if (!device || !colorSurface) return;
    GfxSurfaceDesc desc = colorSurface->desc();
    if (device->createTexture(desc.width, desc.height, 1, 0, desc.format, Pool::Default, renderTexture) !=
            GfxResult::Ok ||
        !renderTexture) {
        renderTexture.reset();
        fatalError("RenderTarget::buildTextureFromTarget - texture creation failed");
        return;
    }
    std::shared_ptr<GfxSurface> level = renderTexture->surfaceLevel(0);
    if (!level) {
        fatalError("RenderTarget::buildTextureFromTarget - getSurfaceLevel failed");
        return;
    }
    if (device->copyRects(colorSurface.get(), level.get()) != GfxResult::Ok)
        fatalError("RenderTarget::buildTextureFromTarget - CopyRects failed");
    requestedWidth = static_cast<int>(desc.width);
    requestedHeight = static_cast<int>(desc.height);
}

Ref<Image> RenderTarget::getImage(int index)
{
    Ref<Image> image(new Image);
    readImage(*image);
    return image;
}

void RenderTarget::readImage(Image& image)
{
    if (!renderer || !renderer->getDevice() || !colorSurface) {
        image.create(0, 0);
        return;
    }
    GfxDevice* device = renderer->getDevice();
    // Ending the scene draws the deferred parts, so they are in the picture before it is copied.
    // The new scene starts with textures unbound and states reset, so a caller in mid-frame has to
    // set its own again.
    renderer->endScene();
    renderer->beginScene();

    GfxSurfaceDesc desc = colorSurface->desc();
    int w = static_cast<int>(desc.width), h = static_cast<int>(desc.height);
    // A copy of another size or format (the back buffer changed) is made anew.
    bool copyFits = false;
    if (systemMemoryTexture) {
        copyFits = systemMemoryTexture->width() == desc.width && systemMemoryTexture->height() == desc.height &&
                   systemMemoryTexture->format() == desc.format;
    }
    if (!copyFits && !createSystemMemoryCopy("RenderTarget::getImage - sysmemTextureCreate failed")) {
        image.create(0, 0);
        return;
    }

    // A picture of the right size is overwritten in place; only a failed read leaves it black.
    bool fresh = image.width != w || image.height != h || !image.pixels;
    if (fresh) image.create(w, h);
    bool read = false;
    std::shared_ptr<GfxSurface> level = systemMemoryTexture->surfaceLevel(0);
    if (!level || device->copyRects(colorSurface.get(), level.get()) != GfxResult::Ok) {
        fatalError("RenderTarget::getImage - copyRects failed");
    } else {
        GfxLockedRect locked;
        if (level->lockRect(locked, Lock::ReadOnly) == GfxResult::Ok && locked.bits) {
            // The pitch is passed along because a locked row may be longer than its pixels. The
            // stored format describes the source and must match colorSurface, as create and
            // setTarget ensure through getFormat.
            copyTextureDown(image, static_cast<const uint8_t*>(locked.bits), locked.pitch, format, w, h);
            level->unlockRect();
            read = true;
        }
    }
    // An Image holds 4 bytes per pixel: 640 × 480 clears 1228800 bytes. Without this, a reused
    // picture would still show the previous read.
    if (!read && !fresh && image.pixels) std::memset(image.pixels, 0, size_t(w) * size_t(h) * 4);
    renderer->endScene();
    renderer->beginScene();
}
