/*
 * Keeps GL objects in step with device objects that hold their own memory copy, and moves pixels
 * between memory, textures, the back buffer and the window. Storage calls give a texture, surface
 * or buffer its GL names, unlock calls send changed memory up, and release calls delete the names.
 * Bindings, attachments and the viewport are mirrored in members so that repeated GL calls can be
 * skipped; code that binds or deletes behind those mirrors must update or invalidate them. Drawing
 * into a multisampled back buffer only marks it, and the resolve into its texture waits until
 * something reads it. The internal helpers expect the caller to have run useContext first.
 */
#include "host/gfx/GlDevice.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/diagnostics.h"
#include "host/gfx/glFormats.h"
#include "host/gfx/glObjects.h"
#include "host/gfx/gfxFormats.h"
#include "host/window/HostWindow.h"

// The largest texture edge the device offers, whatever GL allows: the limit of the hardware
// the program was made for. No picture of the show is larger, and it bounds the memory a
// texture takes in the software rasteriser the tests run on.
constexpr uint32_t textureSizeCap = 2048;

namespace {

// Picks the GL image target for one surface. GL numbers the cube faces consecutively as +X, -X,
// +Y, -Y, +Z, -Z, so face 3 gives GL_TEXTURE_CUBE_MAP_POSITIVE_X + 3, the -Y face. A surface
// without a container counts as a plain 2D image.
GLenum faceTarget(const GfxSurface& s)
{
    const GfxBaseTexture* t = s.container();
    if (t && t->type() == ResourceType::CubeTexture)
        return GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(s.face());
    return GL_TEXTURE_2D;
}

} // namespace

// ---- creation

GfxResult GlDevice::create(HostWindow& window, const GfxPresentParams& params, int maxSamples,
                           std::unique_ptr<GfxDevice>& device)
{
    // Cleared first, so the caller holds a null device after every failing return.
    device.reset();
    if (!window.sdlWindow()) {
        debugLog("GfxFactory::createDevice - the window does not exist");
        return GfxResult::NotAvailable;
    }
    // SDL reads these attributes when it creates the context, so they must come before
    // SDL_GL_CreateContext. The compatibility profile is needed because the device still uses
    // fixed-function calls such as glMatrixMode.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window.sdlWindow());
    if (!context) {
        debugLog((std::string("GfxFactory::createDevice - no GL context: ") + SDL_GetError()).c_str());
        return GfxResult::NotAvailable;
    }
    // The version, extension and limit queries below, and the constructor's GL calls, all act on
    // the current context.
    SDL_GL_MakeCurrent(window.sdlWindow(), context);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &units);
    // Framebuffer objects are core from GL 3.0; on 2.1 the ARB extension supplies the same entry
    // points, including the blit and multisample calls used here.
    bool framebufferObjects = epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object");
    // epoxy packs versions into one integer: 21 is GL 2.1, and 120 is GLSL 1.20.
    if (epoxy_gl_version() < 21 || epoxy_glsl_version() < 120 || !framebufferObjects || units < int(gfxStageCount)) {
        debugLog("GfxFactory::createDevice - GL 2.1 with framebuffer objects, GLSL 1.20 and 8 texture units needed");
        SDL_GL_DeleteContext(context);
        return GfxResult::NotAvailable;
    }
    GLint textureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    GfxCaps caps;
    // The smaller of the two limits wins: a driver reporting 16384 gives 2048, one reporting 1024
    // gives 1024.
    caps.maxTextureWidth = caps.maxTextureHeight =
        std::min<uint32_t>(static_cast<uint32_t>(textureSize), textureSizeCap);
    // From here the device owns the context. A later early return destroys it, and its destructor
    // deletes the context, so no separate cleanup is needed.
    std::unique_ptr<GlDevice> made(new GlDevice(window, context, caps, params, maxSamples));
    if (!params.windowed) {
        window.setFullScreen(static_cast<int>(params.backBufferWidth), static_cast<int>(params.backBufferHeight),
                             static_cast<int>(params.fullScreenRefreshRate));
        // Remembered so that resetStorage can tell a real return to windowed mode from a reset
        // that was windowed already.
        made->fullScreen = true;
    }
    // Interval 0 swaps at once in a window; 1 waits for the vertical retrace in full screen.
    SDL_GL_SetSwapInterval(params.windowed ? 0 : 1);
    GfxResult r = made->buildSwapChain();
    if (r != GfxResult::Ok) return r;
    device = std::move(made);
    return GfxResult::Ok;
}

GlDevice::GlDevice(HostWindow& window, void* context, const GfxCaps& caps, const GfxPresentParams& params,
                   int maxSamples)
    : GfxStateCore(caps, params), window(window), context(context), maxSamples(maxSamples),
      uniforms(std::make_unique<GlUniformValues>())
{
    std::memset(uniforms.get(), 0, sizeof(GlUniformValues));
    // Pixel rows in memory are tightly packed. With GL's default alignment of 4, a 16-bit level 3
    // pixels wide would be read as 8 bytes per row instead of 6, and each row after the first
    // would be shifted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Direct3D takes the flat colour from the first vertex.
    if (epoxy_gl_version() >= 32)
        glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    else if (epoxy_has_gl_extension("GL_EXT_provoking_vertex"))
        glProvokingVertexEXT(GL_FIRST_VERTEX_CONVENTION_EXT);
    // Clip planes are given under an identity modelview, so they stay in world space.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

GlDevice::~GlDevice()
{
    // The context is made current first and deleted last, so GL calls made during the teardown
    // reach this context and no other.
    useContext();
    detachAll();
    // Every GL object dies with the context.
    programCache.abandon();
    // Only the names are forgotten here; the framebuffers themselves go with the context.
    framebuffers.clear();
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

// GL calls act on whichever context is current on the thread, so the device's entry points call
// this before touching GL. The comparison avoids a needless context switch.
void GlDevice::useContext()
{
    if (SDL_GL_GetCurrentContext() != context) SDL_GL_MakeCurrent(window.sdlWindow(), static_cast<SDL_GLContext>(context));
}

// Negative sizes become 0; cast directly, -1 would turn into 4294967295.
void GlDevice::clientSize(uint32_t& width, uint32_t& height) const
{
    int w = 0, h = 0;
    window.clientSize(w, h);
    width = static_cast<uint32_t>(std::max(w, 0));
    height = static_cast<uint32_t>(std::max(h, 0));
}

// A format must pass the shared rules and also have a GL counterpart; an internal format of 0
// marks one that has none.
bool GlDevice::formatSupported(uint32_t usage, ResourceType type, Format format) const
{
    if (!GfxStateCore::formatSupported(usage, type, format)) return false;
    return glFormatOf(format).internal != 0;
}

// ---- storage

GfxResult GlDevice::createTextureStorage(GfxBaseTexture& texture)
{
    // A system-memory texture gets no GL object. The upload, refresh and release methods look for
    // GL data first and do nothing to GL when there is none.
    if (texture.pool() == Pool::SystemMem) return GfxResult::Ok;
    useContext();
    GlFormat f = glFormatOf(texture.format());
    auto data = std::make_unique<GlTextureData>();
    data->target = texture.type() == ResourceType::CubeTexture ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glGenTextures(1, &data->name);
    bindTextureUnit(0, data->target, data->name);
    // GL holds an error until it is read. Draining old ones keeps an earlier failure from being
    // taken for this texture's in the out-of-memory check below.
    while (glGetError() != GL_NO_ERROR) {
    }
    for (uint32_t face = 0; face < texture.faceCount(); face++) {
        GLenum target = data->target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
        for (uint32_t level = 0; level < texture.levelCount(); level++) {
            GfxSurfaceDesc d = texture.surface(face, level)->desc();
            // The null pointer reserves the level without filling it. Every face and level must be
            // allocated here because uploads use glTexSubImage2D, which can only write into
            // existing storage.
            glTexImage2D(target, static_cast<GLint>(level), f.internal, static_cast<GLsizei>(d.width),
                         static_cast<GLsizei>(d.height), 0, f.format, f.type, nullptr);
        }
    }
    // A texture is complete with the levels it has, whatever the mip filter.
    glTexParameteri(data->target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is 1000, which would make a texture with a shortened mip chain
    // incomplete. Three levels give a maximum of 2.
    glTexParameteri(data->target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture.levelCount()) - 1);
    if (texture.usage() & Usage::DepthStencil) {
        // Sampling a depth texture returns the outcome of a comparison rather than the stored
        // depth: it passes where the r coordinate is less than or equal to the texel.
        glTexParameteri(data->target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_R_TO_TEXTURE);
        glTexParameteri(data->target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    if (glGetError() == GL_OUT_OF_MEMORY) {
        glDeleteTextures(1, &data->name);
        return GfxResult::OutOfVideoMemory;
    }
    // This must come before the uploads below, since uploadLevel finds the GL name through the
    // texture's backend.
    texture.backend = std::move(data);
    // Surfaces with a memory copy start with its (zero) contents.
    if (!(texture.usage() & (Usage::RenderTarget | Usage::DepthStencil)))
        for (uint32_t face = 0; face < texture.faceCount(); face++)
            for (uint32_t level = 0; level < texture.levelCount(); level++) uploadLevel(*texture.surface(face, level));
    return GfxResult::Ok;
}

GfxResult GlDevice::createSurfaceStorage(GfxSurface& surface)
{
    useContext();
    GfxSurfaceDesc d = surface.desc();
    GlFormat f = glFormatOf(d.format);
    GLsizei samples = static_cast<GLsizei>(gfxValue(d.multiSampleType));
    // Checked before any GL name is generated, so this return has nothing to free.
    if (samples > maxSamples) {
        debugLog("GfxDevice::createSurface - multisample type not supported");
        return GfxResult::InvalidCall;
    }
    auto data = std::make_unique<GlSurfaceData>();
    if (surface.isTarget()) {
        // The back buffer: a single-sample texture, which every read uses, and for multisampling
        // a renderbuffer that draws go to and that is resolved into the texture.
        glGenTextures(1, &data->texture);
        bindTextureUnit(0, GL_TEXTURE_2D, data->texture);
        glTexImage2D(GL_TEXTURE_2D, 0, f.internal, static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height), 0,
                     f.format, f.type, nullptr);
        // The texture has one level only. Limiting the range and using filters without mipmaps
        // keeps it complete for sampling.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (samples > 0) {
            glGenRenderbuffers(1, &data->renderbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, data->renderbuffer);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, f.internal, static_cast<GLsizei>(d.width),
                                             static_cast<GLsizei>(d.height));
        }
    } else {
        // A surface that is not a target is never read as a texture here, so a renderbuffer is
        // enough, with or without samples.
        glGenRenderbuffers(1, &data->renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, data->renderbuffer);
        if (samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, f.internal, static_cast<GLsizei>(d.width),
                                             static_cast<GLsizei>(d.height));
        else
            glRenderbufferStorage(GL_RENDERBUFFER, f.internal, static_cast<GLsizei>(d.width),
                                  static_cast<GLsizei>(d.height));
    }
    if (glGetError() == GL_OUT_OF_MEMORY) {
        // Names start at 0, so a nonzero one shows which of the two objects was really made.
        if (data->texture) glDeleteTextures(1, &data->texture);
        if (data->renderbuffer) glDeleteRenderbuffers(1, &data->renderbuffer);
        return GfxResult::OutOfVideoMemory;
    }
    surface.backend = std::move(data);
    return GfxResult::Ok;
}

// GL buffer objects have no fixed kind, so vertex and index buffers alike are filled through
// GL_ARRAY_BUFFER. The initial contents come from the memory copy, and the usage flag only chooses
// a hint for the driver.
GfxResult GlDevice::createBufferStorage(GfxBuffer& buffer)
{
    useContext();
    auto data = std::make_unique<GlBufferData>();
    glGenBuffers(1, &data->name);
    glBindBuffer(GL_ARRAY_BUFFER, data->name);
    boundArrayBuffer = data->name;
    glBufferData(GL_ARRAY_BUFFER, buffer.size(), buffer.bytes().data(),
                 (buffer.usage() & Usage::Dynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    buffer.backend = std::move(data);
    return GfxResult::Ok;
}

// Sends just the given range from the memory copy: offset 256 with size 64 updates bytes 256 to
// 319 and leaves the rest of the GL buffer alone.
void GlDevice::bufferUnlocked(GfxBuffer& buffer, uint32_t offset, uint32_t size)
{
    GlBufferData* data = bufferData(buffer);
    if (!data) return;
    useContext();
    glBindBuffer(GL_ARRAY_BUFFER, data->name);
    boundArrayBuffer = data->name;
    glBufferSubData(GL_ARRAY_BUFFER, offset, size, buffer.bytes().data() + offset);
}

// Makes the unit active and the texture bound, skipping calls the mirrors show to be redundant.
// The unit is switched even if the texture is already there, because the glTex* calls that follow
// act on the active unit.
void GlDevice::bindTextureUnit(int unit, unsigned int target, unsigned int name)
{
    if (activeUnit != unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        activeUnit = unit;
    }
    if (unitTexture[unit] != name || unitTarget[unit] != target) {
        // A unit holds one texture per target; drop the other kind first so a stale binding
        // cannot remain behind the new one.
        if (unitTarget[unit] && unitTarget[unit] != target) glBindTexture(unitTarget[unit], 0);
        glBindTexture(target, name);
        unitTexture[unit] = name;
        unitTarget[unit] = target;
    }
}

// Sends one whole level from memory to its face and level in the texture, leaving that texture
// bound on unit 0. It does not switch contexts itself.
void GlDevice::uploadLevel(GfxSurface& surface)
{
    GlTextureData* data = textureData(surface.container());
    if (!data) return;
    GfxSurfaceDesc d = surface.desc();
    GlFormat f = glFormatOf(d.format);
    bindTextureUnit(0, data->target, data->name);
    if (isBumpFormat(d.format)) {
        // The converted bytes sit in a temporary vector. That is enough, as glTexSubImage2D has
        // finished reading client memory when it returns.
        std::vector<uint8_t> biased = biasedBumpBytes(d.format, surface.bytes().data(), d.width, d.height);
        glTexSubImage2D(faceTarget(surface), static_cast<GLint>(surface.level()), 0, 0, static_cast<GLsizei>(d.width),
                        static_cast<GLsizei>(d.height), f.format, f.type, biased.data());
    } else {
        glTexSubImage2D(faceTarget(surface), static_cast<GLint>(surface.level()), 0, 0, static_cast<GLsizei>(d.width),
                        static_cast<GLsizei>(d.height), f.format, f.type, surface.bytes().data());
    }
}

// No rectangle is passed in, so the whole level is sent however little of it was changed.
void GlDevice::surfaceUnlocked(GfxSurface& surface)
{
    useContext();
    uploadLevel(surface);
}

// The reverse of uploadLevel: overwrites the memory copy with the texture's pixels, waiting for GL
// to finish any drawing into them. It relies on the pack row length being 0, which doCopyRects
// restores after its own readback.
void GlDevice::refreshSurfaceBytes(GfxSurface& surface)
{
    GlTextureData* data = textureData(surface.container());
    if (!data) return;
    useContext();
    GlFormat f = glFormatOf(surface.desc().format);
    bindTextureUnit(0, data->target, data->name);
    glGetTexImage(faceTarget(surface), static_cast<GLint>(surface.level()), f.format, f.type, surface.bytes().data());
}

void GlDevice::releaseTexture(GfxBaseTexture& texture)
{
    GfxStateCore::releaseTexture(texture);
    GlTextureData* data = textureData(&texture);
    if (!data) return;
    useContext();
    // Deleting a bound texture resets the binding to 0, and GL may hand the name out again. A
    // mirror left unchanged would make bindTextureUnit skip binding a new texture that got the
    // same name.
    for (uint32_t unit = 0; unit < gfxStageCount; unit++)
        if (unitTexture[unit] == data->name) unitTexture[unit] = 0;
    glDeleteTextures(1, &data->name);
}

void GlDevice::releaseSurface(GfxSurface& surface)
{
    GfxStateCore::releaseSurface(surface);
    useContext();
    // Surfaces are compared by address. Without this, a new surface allocated at the same address
    // would pass for the one already applied, and bindTarget would keep the deleted framebuffer.
    if (&surface == appliedColour || &surface == appliedDepth) targetValid = false;
    // The cache is keyed by surface pointers, so every framebuffer using this surface, as colour
    // or depth, must leave before the address can be reused. This also runs for surfaces with no
    // GL data of their own.
    for (auto it = framebuffers.begin(); it != framebuffers.end();) {
        if (std::get<0>(it->first) == &surface || std::get<1>(it->first) == &surface) {
            // No framebuffer has the name ~0u, so the next bindFramebuffer is certain to bind.
            if (boundFramebuffer == it->second) boundFramebuffer = ~0u;
            glDeleteFramebuffers(1, &it->second);
            it = framebuffers.erase(it);
        } else {
            ++it;
        }
    }
    GlSurfaceData* data = surfaceData(surface);
    if (!data) return;
    if (data->texture) glDeleteTextures(1, &data->texture);
    if (data->renderbuffer) glDeleteRenderbuffers(1, &data->renderbuffer);
    for (uint32_t unit = 0; unit < gfxStageCount; unit++)
        if (unitTexture[unit] == data->texture) unitTexture[unit] = 0;
}

void GlDevice::releaseBuffer(GfxBuffer& buffer)
{
    GfxStateCore::releaseBuffer(buffer);
    GlBufferData* data = bufferData(buffer);
    if (!data) return;
    useContext();
    // GL drops a deleted buffer from its binding points, so the mirrors go back to 0 as well.
    // Otherwise a new buffer given the same name would seem to be bound already.
    if (boundArrayBuffer == data->name) boundArrayBuffer = 0;
    if (boundElementBuffer == data->name) boundElementBuffer = 0;
    forgetAttributePointers(data->name);
    glDeleteBuffers(1, &data->name);
}

void GlDevice::forgetAttributePointers(unsigned int buffer)
{
    // GL detaches a deleted buffer from the pointers into it, and may give its name to the
    // next buffer made: those pointers must be sent again.
    for (AttributePointer& sent : sentPointers)
        if (sent.buffer == buffer) sent = AttributePointer();
}

// ---- framebuffers

namespace {

// Attaches one of three things: the multisampled renderbuffer for drawing, the single-sample
// texture when resolved is asked or there is no renderbuffer, or the right face and level of a
// texture the surface belongs to.
void attachColour(GfxSurface& s, bool resolved)
{
    if (GlSurfaceData* data = surfaceData(s)) {
        if (data->renderbuffer && !resolved)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, data->renderbuffer);
        else
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, data->texture, 0);
        return;
    }
    GlTextureData* t = textureData(s.container());
    if (t) glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, faceTarget(s), t->name, static_cast<GLint>(s.level()));
}

void attachDepth(GfxSurface& s)
{
    // A format with stencil bits must go to the combined attachment point; attached as depth
    // alone, its stencil part would be absent from the framebuffer.
    GLenum attachment = formatHasStencil(s.desc().format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    if (GlSurfaceData* data = surfaceData(s)) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, data->renderbuffer);
        return;
    }
    GlTextureData* t = textureData(s.container());
    if (t) glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, t->name, static_cast<GLint>(s.level()));
}

} // namespace

// Finds or builds the framebuffer for a combination. Building one binds it for both reading and
// drawing, while a cache hit binds nothing, so callers must bind the returned name themselves and
// fetch every name they need before setting separate read and draw bindings.
unsigned int GlDevice::framebuffer(GfxSurface* colour, GfxSurface* depth, bool resolved)
{
    auto key = std::make_tuple(colour, depth, resolved);
    auto it = framebuffers.find(key);
    if (it != framebuffers.end()) return it->second;
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    glBindFramebuffer(GL_FRAMEBUFFER, name);
    boundFramebuffer = name;
    if (colour) attachColour(*colour, resolved);
    if (depth) attachDepth(*depth);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // An incomplete framebuffer is logged and still cached, so the message appears once per cached
    // combination rather than on every use.
    if (status != GL_FRAMEBUFFER_COMPLETE) debugLog("GfxDevice::setRenderTarget - framebuffer incomplete");
    framebuffers.emplace(key, name);
    return name;
}

void GlDevice::bindFramebuffer(unsigned int name)
{
    if (boundFramebuffer != name) {
        glBindFramebuffer(GL_FRAMEBUFFER, name);
        boundFramebuffer = name;
    }
}

// Brings the current target pair and viewport into GL. The framebuffer lookup is repeated only
// after a change or an invalidation, but the bind is checked each time, since uploads, copies and
// resolves may have bound something else.
void GlDevice::bindTarget()
{
    GfxSurface* colour = current.colourTarget.get();
    GfxSurface* depth = current.depthTarget.get();
    if (!targetValid || colour != appliedColour || depth != appliedDepth) {
        targetFramebuffer = framebuffer(colour, depth, false);
        appliedColour = colour;
        appliedDepth = depth;
        targetValid = true;
        // Depth and stencil testing depend on the depth surface.
        rasterDirty = true;
    }
    bindFramebuffer(targetFramebuffer);
    const GfxViewport& v = current.viewport;
    // The viewport goes out again only if its bytes differ from those last sent. Its y needs no
    // flipping, because targets keep their top row at row 0.
    if (!viewportValid || std::memcmp(&v, &appliedViewport, sizeof(v)) != 0) {
        glViewport(static_cast<GLint>(v.x), static_cast<GLint>(v.y), static_cast<GLsizei>(v.width),
                   static_cast<GLsizei>(v.height));
        glDepthRange(v.minZ, v.maxZ);
        appliedViewport = v;
        viewportValid = true;
    }
}

// Notes that the back buffer's texture may now lag behind what was drawn. Draws into other targets
// owe no resolve.
void GlDevice::markDrawn()
{
    if (current.colourTarget == backBufferSurface) backBufferDrawn = true;
}

void GlDevice::resolveBackBuffer()
{
    if (!backBufferSurface || !backBufferDrawn) return;
    // The flag is cleared even when there is no renderbuffer: draws then went straight into the
    // texture, which is already up to date.
    backBufferDrawn = false;
    GlSurfaceData* data = surfaceData(*backBufferSurface);
    if (!data || !data->renderbuffer) return;
    GfxSurfaceDesc d = backBufferSurface->desc();
    // Both names are fetched before either is bound, because building a framebuffer replaces the
    // read and draw bindings together.
    GLuint from = framebuffer(backBufferSurface.get(), nullptr, false);
    GLuint to = framebuffer(backBufferSurface.get(), nullptr, true);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    GLint w = static_cast<GLint>(d.width), h = static_cast<GLint>(d.height);
    // A multisample resolve needs source and destination rectangles of equal size, so no scaling
    // can happen here.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Read and draw bindings now differ, which one mirrored name cannot express; ~0u forces a
    // fresh bind next time.
    boundFramebuffer = ~0u;
}

// Returns a framebuffer whose colour can be read as single samples, resolving the back buffer
// first if it was drawn to. The name is not necessarily bound on return.
unsigned int GlDevice::readFramebuffer(GfxSurface& colour)
{
    if (&colour == backBufferSurface.get()) {
        resolveBackBuffer();
        return framebuffer(&colour, nullptr, true);
    }
    return framebuffer(&colour, nullptr, true);
}

// ---- frame

void GlDevice::doClear(uint32_t flags, uint32_t argb, float z, uint32_t stencil)
{
    useContext();
    bindTarget();
    // Direct3D clears the viewport whatever the write masks.
    const GfxViewport& v = current.viewport;
    // glClear ignores the viewport but obeys the scissor rectangle, so the viewport is set as
    // scissor for the duration of the clear.
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(v.x), static_cast<GLint>(v.y), static_cast<GLsizei>(v.width),
              static_cast<GLsizei>(v.height));
    GLbitfield bits = 0;
    if (flags & Clear::Target) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Splits the packed colour into bytes: 0x80FF4000 gives alpha 128/255, red 255/255, green
        // 64/255 and blue 0.
        glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f,
                     (argb >> 24) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & Clear::ZBuffer) {
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & Clear::Stencil) {
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(bits);
    glDisable(GL_SCISSOR_TEST);
    // The write masks were forced open above, so the raster state last sent no longer holds and
    // has to be sent again before the next draw.
    rasterDirty = true;
    markDrawn();
}

GfxResult GlDevice::doPresent()
{
    useContext();
    // The window is filled from the single-sample texture, so pending multisampled drawing has to
    // reach it first.
    resolveBackBuffer();
    GfxSurfaceDesc d = backBufferSurface->desc();
    int dw = 0, dh = 0;
    window.clientSize(dw, dh);
    // The framebuffer lookup runs before this bind and may bind a newly built one itself. Setting
    // the draw side to 0, the window, therefore comes afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer(backBufferSurface.get(), nullptr, true));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    GLint w = static_cast<GLint>(d.width), h = static_cast<GLint>(d.height);
    // The back buffer is stored top row first; the window's row 0 is the bottom.
    glBlitFramebuffer(0, 0, w, h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, (w == dw && h == dh) ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window.sdlWindow());
    boundFramebuffer = ~0u;
    return GfxResult::Ok;
}

// Applies the new presentation parameters to the window, then drops what was remembered about
// bindings, target and viewport, so the next clear or draw sends it all again.
GfxResult GlDevice::resetStorage()
{
    useContext();
    if (!params.windowed) {
        window.setFullScreen(static_cast<int>(params.backBufferWidth), static_cast<int>(params.backBufferHeight),
                             static_cast<int>(params.fullScreenRefreshRate));
        fullScreen = true;
    } else if (fullScreen) {
        // Reached only when leaving full screen; a reset from windowed to windowed does not touch
        // the window here.
        window.setWindowed(static_cast<int>(params.backBufferWidth), static_cast<int>(params.backBufferHeight));
        fullScreen = false;
    }
    SDL_GL_SetSwapInterval(params.windowed ? 0 : 1);
    boundFramebuffer = ~0u;
    targetValid = viewportValid = false;
    backBufferDrawn = false;
    rasterDirty = true;
    return GfxResult::Ok;
}

// Copies the whole source to the destination's top left corner. A target source is copied by GL,
// either read back into memory or blitted. A memory source is copied row by row and uploaded, or
// uploaded directly if the destination is a target.
GfxResult GlDevice::doCopyRects(GfxSurface& source, GfxSurface& destination)
{
    useContext();
    GfxSurfaceDesc s = source.desc();
    GlFormat f = glFormatOf(s.format);
    GLint w = static_cast<GLint>(s.width), h = static_cast<GLint>(s.height);
    bool destinationOnDevice = destination.isTarget() || textureData(destination.container());
    if (source.isTarget()) {
        GLuint read = readFramebuffer(source);
        if (!destinationOnDevice) {
            // Into a system-memory copy: read back, rows top first, in the destination's layout.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
            // Row length counts pixels. Reading a 256-wide source into a 512-wide destination of 4
            // bytes per pixel starts each row 2048 bytes after the last, leaving the right half
            // untouched.
            glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(destination.desc().width));
            glReadPixels(0, 0, w, h, f.format, f.type, destination.bytes().data());
            glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        } else {
            // Settles the resolve still owed for earlier draws before the copy, so that this
            // resolve cannot run later and overwrite the copied pixels.
            if (&destination == backBufferSurface.get() && surfaceData(destination)->renderbuffer) resolveBackBuffer();
            GLuint draw = framebuffer(&destination, nullptr, true);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
            glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            // The blit changed only the GL texture; the flag records that the memory copy is
            // behind and must be refreshed before it is read.
            if (!destination.isTarget()) destination.bytesStale = true;
        }
        boundFramebuffer = ~0u;
        return GfxResult::Ok;
    }
    // An earlier blit may have left newer pixels in the texture than in memory, so they are
    // fetched before the memory copy is used as source.
    if (source.bytesStale) {
        refreshSurfaceBytes(source);
        source.bytesStale = false;
    }
    if (!destination.isTarget()) {
        copyPixelRows(source.bytes().data(), source.pitch(), destination.bytes().data(), destination.pitch(),
                      source.pitch(), s.height);
        destination.bytesStale = false;
        // Brings the destination's texture level in line with its memory; a destination without a
        // GL texture is left as it is.
        uploadLevel(destination);
        return GfxResult::Ok;
    }
    // Memory into a target: upload into the target's texture.
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    if (GlSurfaceData* data = surfaceData(destination)) {
        if (data->renderbuffer) return refuse("copyRects", "into a multisampled back buffer");
        name = data->texture;
    } else if (GlTextureData* t = textureData(destination.container())) {
        name = t->name;
        target = t->target;
    }
    // Name 0 is GL's default texture, so going on without storage would write into that instead of
    // the destination.
    if (!name) return refuse("copyRects", "destination has no storage");
    // The bind takes the texture's own target, a cube map as a whole, while the upload below names
    // the single face.
    bindTextureUnit(0, target, name);
    glTexSubImage2D(faceTarget(destination), static_cast<GLint>(destination.level()), 0, 0, w, h, f.format, f.type,
                    source.bytes().data());
    return GfxResult::Ok;
}
