/*
 * Answers questions about displays, modes and formats from SDL and from a short trial of the GL
 * driver, and creates the device. Display questions go straight to SDL, whose pixel formats are
 * translated by formatOfSdl. Questions about render targets, depth buffers and multisampling rest
 * on probe, which opens a hidden window with a GL context once and keeps the results. Methods that
 * take an adapter check its number before using it as an SDL display index.
 */
#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <string>

#include "core/diagnostics.h"
#include "host/gfx/GlDevice.h"
#include "host/gfx/glFormats.h"

namespace {

// SDL's RGB888 is a 32-bit pixel with an unused top byte, so it maps to X8R8G8B8, while the packed
// three-byte format is RGB24. Formats not listed become Unknown, and the mode lists leave those
// out.
Format formatOfSdl(Uint32 sdl)
{
    switch (sdl) {
    case SDL_PIXELFORMAT_RGB888: return Format::X8R8G8B8;
    case SDL_PIXELFORMAT_ARGB8888: return Format::A8R8G8B8;
    case SDL_PIXELFORMAT_RGB565: return Format::R5G6B5;
    case SDL_PIXELFORMAT_RGB555: return Format::X1R5G5B5;
    case SDL_PIXELFORMAT_ARGB1555: return Format::A1R5G5B5;
    case SDL_PIXELFORMAT_RGB24: return Format::R8G8B8;
    default: return Format::Unknown;
    }
}

// The candidates that probe tries as framebuffer attachments. A format missing from both lists
// never enters the renderable set and is refused as a target.
const Format colourFormats[] = {Format::R8G8B8,   Format::A8R8G8B8, Format::X8R8G8B8,
                                Format::R5G6B5,   Format::X1R5G5B5, Format::A1R5G5B5};
const Format depthFormats[] = {Format::D16, Format::D24S8, Format::D24X8};

} // namespace

// Starts SDL video only if nobody has done so, and notes it in videoStarted so that the destructor
// shuts down just what was started here. A failure is logged and the factory still exists.
GlFactory::GlFactory()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0)
            videoStarted = true;
        else
            debugLog((std::string("GfxFactory - no video: ") + SDL_GetError()).c_str());
    }
}

GlFactory::~GlFactory()
{
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Tests the driver on the first call and returns the stored results afterwards. done is set before
// the work, so a failed attempt is not repeated: ok is then not set and no format is added to
// renderable.
const GlFactory::Probe& GlFactory::probe()
{
    if (probed.done) return probed;
    probed.done = true;
    // Creating a context makes it current, so the caller's window and context are remembered here
    // and put back at the end.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
    // SDL reads these attributes when a window and its context are created, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        debugLog((std::string("GfxFactory - no GL context: ") + SDL_GetError()).c_str());
        if (window) SDL_DestroyWindow(window);
        return probed;
    }
    SDL_GL_MakeCurrent(window, context);
    probed.ok = true;
    glGetIntegerv(GL_MAX_SAMPLES, &probed.maxSamples);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &probed.maxTextureSize);
    // Which formats a framebuffer can be made of.
    GLuint framebuffer = 0, colour = 0, depth = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    for (Format f : colourFormats) {
        GlFormat g = glFormatOf(f);
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, g.internal, 4, 4, 0, g.format, g.type, nullptr);
        // The texture has a single level. Limiting the range to level 0 keeps it complete although
        // the default minification filter expects mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) probed.renderable.insert(f);
        // Detached before deletion, so the next format is tested on an empty attachment point.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glDeleteTextures(1, &colour);
    }
    // The depth tests need a colour image as well, since GL 2.1 class drivers may call a
    // framebuffer without one incomplete. The variable colour now names a renderbuffer and no
    // longer a texture.
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    for (Format f : depthFormats) {
        GlFormat g = glFormatOf(f);
        // A format with stencil goes to the combined attachment point, so both parts are tested
        // together.
        GLenum attachment = formatHasStencil(f) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, static_cast<GLenum>(g.internal), 4, 4);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) probed.renderable.insert(f);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &depth);
    }
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &framebuffer);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
    return probed;
}

bool GlFactory::validAdapter(uint32_t adapter) { return adapter < adapterCount(); }

// SDL returns a negative number on error. The count is raised to at least 1, so adapter 0 passes
// validAdapter even then, and the SDL calls behind it may still fail.
uint32_t GlFactory::adapterCount()
{
    int n = SDL_GetNumVideoDisplays();
    return n < 1 ? 1u : static_cast<uint32_t>(n);
}

GfxResult GlFactory::adapterInfo(uint32_t adapter, GfxAdapterInfo& info)
{
    if (!validAdapter(adapter)) return GfxResult::InvalidCall;
    const char* name = SDL_GetDisplayName(static_cast<int>(adapter));
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL may return null for either name, so each has a fallback.
    info.description = name ? name : "Display";
    info.driver = driver ? driver : "";
    return GfxResult::Ok;
}

// Counts the modes that mode() can return. Both loops must apply the same conditions, or an index
// below this count could find nothing. An SDL error gives a negative n and thus a count of 0.
uint32_t GlFactory::modeCount(uint32_t adapter)
{
    if (!validAdapter(adapter)) return 0;
    int n = SDL_GetNumDisplayModes(static_cast<int>(adapter));
    uint32_t count = 0;
    for (int i = 0; i < n; i++) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(static_cast<int>(adapter), i, &m) == 0 && formatOfSdl(m.format) != Format::Unknown &&
            m.w > 0 && m.h > 0)
            count++;
    }
    return count;
}

GfxResult GlFactory::mode(uint32_t adapter, uint32_t index, GfxDisplayMode& out)
{
    if (!validAdapter(adapter)) return GfxResult::InvalidCall;
    int n = SDL_GetNumDisplayModes(static_cast<int>(adapter));
    uint32_t seen = 0;
    // Modes of formats without a counterpart are left out.
    for (int i = 0; i < n; i++) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(static_cast<int>(adapter), i, &m) != 0) continue;
        Format f = formatOfSdl(m.format);
        if (f == Format::Unknown || m.w <= 0 || m.h <= 0) continue;
        // The index counts accepted modes, not SDL's own. If SDL mode 0 has an unknown format and
        // modes 1 and 2 are usable, index 1 returns SDL mode 2.
        if (seen++ == index) {
            out = GfxDisplayMode{static_cast<uint32_t>(m.w), static_cast<uint32_t>(m.h),
                                 static_cast<uint32_t>(m.refresh_rate), f};
            return GfxResult::Ok;
        }
    }
    return GfxResult::InvalidCall;
}

GfxResult GlFactory::displayMode(uint32_t adapter, GfxDisplayMode& out)
{
    if (!validAdapter(adapter)) return GfxResult::InvalidCall;
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &m) != 0) return GfxResult::NotAvailable;
    Format f = formatOfSdl(m.format);
    // Unlike mode(), an untranslatable desktop format is reported as X8R8G8B8 and not refused, so
    // the caller gets a usable format along with the size.
    out = GfxDisplayMode{static_cast<uint32_t>(m.w), static_cast<uint32_t>(m.h), static_cast<uint32_t>(m.refresh_rate),
                         f == Format::Unknown ? Format::X8R8G8B8 : f};
    return GfxResult::Ok;
}

GfxResult GlFactory::checkDeviceType(uint32_t adapter, Format displayFormat, Format backBufferFormat, bool windowed)
{
    if (!validAdapter(adapter)) return GfxResult::InvalidCall;
    return isColorFormat(displayFormat) && isColorFormat(backBufferFormat) ? GfxResult::Ok : GfxResult::NotAvailable;
}

// Usage is decided first, with depth-stencil ahead of render target, and the resource type matters
// after that. The cheap format tests come before probe() in each condition, so plain texture
// questions never open the probe window.
GfxResult GlFactory::checkDeviceFormat(uint32_t adapter, Format displayFormat, uint32_t usage, ResourceType type,
                                       Format format)
{
    if (!validAdapter(adapter)) return GfxResult::InvalidCall;
    bool ok;
    if (usage & Usage::DepthStencil)
        ok = isDepthFormat(format) && type != ResourceType::CubeTexture && probe().renderable.count(format);
    else if (usage & Usage::RenderTarget)
        ok = isColorFormat(format) && probe().renderable.count(format);
    else if (type == ResourceType::Texture)
        ok = isColorFormat(format) || isBumpFormat(format) || isDepthFormat(format);
    else
        ok = isColorFormat(format);
    return ok ? GfxResult::Ok : GfxResult::NotAvailable;
}

GfxResult GlFactory::checkMultiSampleType(uint32_t adapter, Format format, bool windowed, MultiSample type)
{
    if (!validAdapter(adapter)) return GfxResult::InvalidCall;
    uint32_t n = gfxValue(type);
    // No multisampling is accepted at once, for any format and without probing.
    if (n == 0) return GfxResult::Ok;
    // One sample is not a valid request, so counts run from 2 to 16, bounded by the driver: with a
    // maximum of 8, a request for 4 can pass and 16 cannot.
    bool ok = n >= 2 && n <= 16 && static_cast<int>(n) <= probe().maxSamples &&
              (isColorFormat(format) || isDepthFormat(format)) && probe().renderable.count(format);
    return ok ? GfxResult::Ok : GfxResult::NotAvailable;
}

GfxResult GlFactory::checkDepthStencilMatch(uint32_t adapter, Format displayFormat, Format targetFormat,
                                            Format depthFormat)
{
    if (!validAdapter(adapter)) return GfxResult::InvalidCall;
    bool ok = isColorFormat(targetFormat) && (depthFormat == Format::D24S8 || depthFormat == Format::D16);
    return ok ? GfxResult::Ok : GfxResult::NotAvailable;
}

GfxResult GlFactory::createDevice(uint32_t adapter, HostWindow& window, uint32_t behaviourFlags,
                                  const GfxPresentParams& params, std::unique_ptr<GfxDevice>& device)
{
    // Any device the caller still holds is released first, even if the adapter then proves
    // invalid, so a failed adapter check leaves the pointer null.
    device.reset();
    if (!validAdapter(adapter)) return GfxResult::InvalidCall;
    // The arguments are evaluated before create runs, so the probe context is gone by the time the
    // device is made.
    return GlDevice::create(window, params, probe().maxSamples, device);
}
