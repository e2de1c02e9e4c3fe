/*
 * Answers the program's graphics calls in memory and keeps a log of them for tests to inspect. The
 * factory answers capability questions from its config, format overrides and a fixed format table,
 * then builds devices that receive copies of the config and overrides. A device lets GfxStateCore
 * process a call first, then logs it with the result, so refused calls appear in the log too. The
 * do... and storage hooks supply the memory side: clears and copies change bytes, while a draw is
 * only captured as a DrawRecord. Factory and device share one pointer slot, through which the
 * factory finds its latest living device.
 */
#include "host/gfx/RecordingDevice.h"

#include <algorithm>
#include <cstring>

#include "host/gfx/gfxFormats.h"
#include "host/window/HostWindow.h"

namespace {

// Braced lists of doubles reject a uint32_t variable as a narrowing conversion, so integers are
// converted here. A double holds every uint32_t exactly, so colours and flags can be compared
// without rounding.
double arg(uint32_t v) { return static_cast<double>(v); }

// Takes the enums. A bool would match this template better than the uint32_t overload, which is
// why callers write arg(uint32_t(windowed)).
template <typename E>
double arg(E e)
{
    return static_cast<double>(gfxValue(e));
}

// Keeps the two usage bits that matter for format overrides, so a lookup with further usage bits
// set still finds the same entry. Plain usage becomes 0.
uint32_t targetUsage(uint32_t usage) { return usage & (Usage::RenderTarget | Usage::DepthStencil); }

// The format table of the GL device: what a format may be used as.
bool tableAnswer(uint32_t usage, ResourceType type, Format format)
{
    // The depth test comes first, so a usage with both target bits is judged as a depth format.
    // Cube textures are refused for depth use.
    if (usage & Usage::DepthStencil) return isDepthFormat(format) && type != ResourceType::CubeTexture;
    if (usage & Usage::RenderTarget) return isColorFormat(format);
    // A plain 2D texture also accepts bump and depth formats; the other resource types fall
    // through to colour formats only.
    if (type == ResourceType::Texture) return isColorFormat(format) || isBumpFormat(format) || isDepthFormat(format);
    return isColorFormat(format);
}

} // namespace

// ---- DrawRecord

const uint8_t* DrawRecord::vertex(uint32_t v) const
{
    // The copy starts at minIndex, so stored vertex numbers are shifted before use. With minIndex
    // 4, numVertices 3 and stride 32, vertex 5 is at byte 32, and vertices 3 and 7 give null.
    if (v < minIndex || v >= minIndex + numVertices) return nullptr;
    size_t offset = size_t(v - minIndex) * stride;
    // The copy can be shorter than numVertices promises, because doDraw cuts it off at the end of
    // the vertex buffer.
    if (offset + stride > vertices.size()) return nullptr;
    return vertices.data() + offset;
}

// Gives 0 for a vertex outside the copy or a float that would cross the end of the vertex, so a 0
// alone does not prove that the data was there. With stride 32 the last valid offset is 28.
float DrawRecord::vertexFloat(uint32_t v, int offset) const
{
    const uint8_t* p = vertex(v);
    float f = 0;
    // Copied byte by byte because the offset need not be aligned for a float.
    if (p && offset >= 0 && uint32_t(offset) + 4 <= stride) std::memcpy(&f, p + offset, 4);
    return f;
}

// ---- factory

RecordingFactory::RecordingFactory(const RecordingConfig& config)
    : settings(config), lastDevice(std::make_shared<RecordingDevice*>(nullptr))
{
}

RecordingFactory::~RecordingFactory() = default;

// Hands the recorded result back, so a query can log and return in one statement.
GfxResult RecordingFactory::note(GfxCall call)
{
    recorded.push_back(call);
    return call.result;
}

// Returns copies in call order, which stay valid after clearCalls.
std::vector<GfxCall> RecordingFactory::callsNamed(const std::string& name) const
{
    std::vector<GfxCall> out;
    for (const GfxCall& c : recorded)
        if (c.name == name) out.push_back(c);
    return out;
}

// Counting adapters and listing modes leave no entry in the call log, unlike the other queries.
uint32_t RecordingFactory::adapterCount() { return static_cast<uint32_t>(settings.adapters.size()); }

GfxResult RecordingFactory::adapterInfo(uint32_t adapter, GfxAdapterInfo& info)
{
    if (adapter >= settings.adapters.size()) return note({"adapterInfo", {arg(adapter)}, {}, GfxResult::InvalidCall});
    info = settings.adapters[adapter];
    return note({"adapterInfo", {arg(adapter)}, {}, GfxResult::Ok});
}

// The mode list may be shorter than the adapter list, so it is checked against its own size.
uint32_t RecordingFactory::modeCount(uint32_t adapter)
{
    return adapter < settings.modes.size() ? static_cast<uint32_t>(settings.modes[adapter].size()) : 0;
}

GfxResult RecordingFactory::mode(uint32_t adapter, uint32_t index, GfxDisplayMode& out)
{
    // An unknown adapter has a mode count of 0, so this one test refuses a bad adapter as well as
    // a bad index before modes is indexed.
    if (index >= modeCount(adapter)) return GfxResult::InvalidCall;
    out = settings.modes[adapter][index];
    return GfxResult::Ok;
}

GfxResult RecordingFactory::displayMode(uint32_t adapter, GfxDisplayMode& out)
{
    if (adapter >= settings.adapters.size() || settings.displayModeFails)
        return note({"displayMode", {arg(adapter)}, {}, GfxResult::InvalidCall});
    // Every adapter reports the same desktop mode.
    out = settings.desktop;
    return note({"displayMode", {arg(adapter)}, {}, GfxResult::Ok});
}

GfxResult RecordingFactory::checkDeviceType(uint32_t adapter, Format displayFormat, Format backBufferFormat,
                                            bool windowed)
{
    // The windowed flag is logged but does not affect the answer.
    bool ok = adapter < settings.adapters.size() && isColorFormat(displayFormat) && isColorFormat(backBufferFormat);
    return note({"checkDeviceType", {arg(adapter), arg(displayFormat), arg(backBufferFormat), arg(uint32_t(windowed))}, {},
                 ok ? GfxResult::Ok : GfxResult::NotAvailable});
}

// An override wins in both directions: it can refuse a format that the table accepts, or accept
// one that it refuses. The resource type counts only when there is no override.
bool RecordingFactory::formatAnswer(uint32_t usage, ResourceType type, Format format) const
{
    auto it = formatOverrides.find({targetUsage(usage), format});
    if (it != formatOverrides.end()) return it->second;
    return tableAnswer(usage, type, format);
}

// A second call for the same usage and format replaces the first. Devices hold their own copy of
// the map, so those already made do not notice the change.
void RecordingFactory::setFormatSupported(uint32_t usage, Format format, bool supported)
{
    formatOverrides[{targetUsage(usage), format}] = supported;
}

GfxResult RecordingFactory::checkDeviceFormat(uint32_t adapter, Format displayFormat, uint32_t usage,
                                              ResourceType resourceType, Format format)
{
    // The display format is logged only; the answer depends on the adapter, usage, type and
    // format.
    bool ok = adapter < settings.adapters.size() && formatAnswer(usage, resourceType, format);
    return note({"checkDeviceFormat", {arg(adapter), arg(displayFormat), arg(usage), arg(resourceType), arg(format)},
                 {}, ok ? GfxResult::Ok : GfxResult::NotAvailable});
}

GfxResult RecordingFactory::checkMultiSampleType(uint32_t adapter, Format format, bool windowed, MultiSample type)
{
    uint32_t n = gfxValue(type);
    // With the default counts of 2 and 4, a request for 3 samples is NotAvailable. The pixel
    // format plays no part.
    bool ok = adapter < settings.adapters.size() && (n == 0 || settings.sampleCounts.count(n) > 0);
    return note({"checkMultiSampleType", {arg(adapter), arg(format), arg(uint32_t(windowed)), arg(type)}, {},
                 ok ? GfxResult::Ok : GfxResult::NotAvailable});
}

GfxResult RecordingFactory::checkDepthStencilMatch(uint32_t adapter, Format displayFormat, Format targetFormat,
                                                   Format depthFormat)
{
    // Only two depth formats can match, and they must also pass formatAnswer, so switching one off
    // with setFormatSupported makes this check fail too.
    bool ok = adapter < settings.adapters.size() && isColorFormat(targetFormat) &&
              (depthFormat == Format::D24S8 || depthFormat == Format::D16) &&
              formatAnswer(Usage::DepthStencil, ResourceType::Surface, depthFormat);
    return note({"checkDepthStencilMatch", {arg(adapter), arg(displayFormat), arg(targetFormat), arg(depthFormat)}, {},
                 ok ? GfxResult::Ok : GfxResult::NotAvailable});
}

GfxResult RecordingFactory::createDevice(uint32_t adapter, HostWindow& window, uint32_t behaviourFlags,
                                         const GfxPresentParams& params, std::unique_ptr<GfxDevice>& device)
{
    // Destroys the caller's old device before a new one is built, and leaves the pointer null on
    // the failure paths below.
    device.reset();
    // Filled in first and logged once the outcome is known, so each attempt leaves one entry.
    GfxCall call{"createDevice", {arg(adapter), arg(behaviourFlags)}, {}, GfxResult::Ok};
    if (adapter >= settings.adapters.size() || settings.failingBehaviours.count(behaviourFlags)) {
        call.result = GfxResult::NotAvailable;
        return note(call);
    }
    // Caps and config are read at this moment, so changes made through config() reach only devices
    // created later.
    auto made = std::make_unique<RecordingDevice>(settings.caps, params, window, settings, formatOverrides, lastDevice);
    // A constructor returns no result, so a missing back buffer is the sign that the swap chain
    // could not be built. The device is then destroyed on return without having entered the shared
    // slot.
    if (!made->backBuffer()) {
        call.result = GfxResult::InvalidCall;
        return note(call);
    }
    made->setStrictDefaultPool(settings.strictDefaultPool);
    *lastDevice = made.get();
    device = std::move(made);
    return note(call);
}

// ---- device

RecordingDevice::RecordingDevice(const GfxCaps& caps, const GfxPresentParams& params, HostWindow& window,
                                 const RecordingConfig& config,
                                 std::map<std::pair<uint32_t, Format>, bool> formatOverrides,
                                 std::shared_ptr<RecordingDevice*> slot)
    : GfxStateCore(caps, params), window(window), settings(config), formatOverrides(std::move(formatOverrides)),
      slot(std::move(slot))
{
    // Called from this constructor's body, where the members are set and virtual calls reach the
    // overrides of this class. During the base constructor they would reach the base versions
    // instead.
    buildSwapChain();
}

RecordingDevice::~RecordingDevice()
{
    // Clears the slot only if it still names this device. A newer device may have taken it over,
    // and the factory must keep finding that one.
    if (slot && *slot == this) *slot = nullptr;
    detachAll();
}

void RecordingDevice::clientSize(uint32_t& width, uint32_t& height) const
{
    int w = 0, h = 0;
    window.clientSize(w, h);
    // A window that does not exist has no usable size, so the configured one replaces whatever it
    // reported.
    if (!window.isCreated()) {
        w = static_cast<int>(settings.clientWidth);
        h = static_cast<int>(settings.clientHeight);
    }
    // Clamped before the conversion, since a negative size would wrap round to a huge unsigned
    // one.
    width = static_cast<uint32_t>(std::max(w, 0));
    height = static_cast<uint32_t>(std::max(h, 0));
}

// Unlike the factory's formatAnswer, only a refusing override decides here. Without one, the base
// class has the final say.
bool RecordingDevice::formatSupported(uint32_t usage, ResourceType type, Format format) const
{
    auto it = formatOverrides.find({targetUsage(usage), format});
    if (it != formatOverrides.end() && !it->second) return false;
    return GfxStateCore::formatSupported(usage, type, format);
}

GfxResult RecordingDevice::createTextureStorage(GfxBaseTexture& texture)
{
    // Only render targets get zeroed bytes here, because clears and copies write straight into
    // them. Other textures are left as they are.
    if (texture.usage() & Usage::RenderTarget)
        for (uint32_t f = 0; f < texture.faceCount(); f++)
            for (uint32_t l = 0; l < texture.levelCount(); l++) {
                // Each face and level is its own surface with its own pitch. A level with a pitch
                // of 256 and a height of 64 gets 16384 bytes.
                GfxSurface* s = texture.surface(f, l);
                s->bytes().assign(size_t(s->pitch()) * s->desc().height, 0);
            }
    return GfxResult::Ok;
}

GfxResult RecordingDevice::createSurfaceStorage(GfxSurface& surface)
{
    // Same rule as for textures: a target must have its full byte array before doClear writes to
    // it.
    if (surface.isTarget()) surface.bytes().assign(size_t(surface.pitch()) * surface.desc().height, 0);
    return GfxResult::Ok;
}

void RecordingDevice::doClear(uint32_t flags, uint32_t argb, float z, uint32_t stencil)
{
    // Depth and stencil values are not stored, so a clear without the colour flag changes no
    // bytes.
    if (!(flags & Clear::Target)) return;
    GfxSurface& target = *current.colourTarget;
    GfxSurfaceDesc d = target.desc();
    uint32_t bpp = formatBytesPerPixel(d.format);
    uint8_t pixel[4] = {};
    // The colour is converted once to the target's format, then stamped on each pixel. The buffer
    // allows for at most 4 bytes per pixel.
    packArgb(d.format, argb, pixel);
    const GfxViewport& v = current.viewport;
    // The clear covers the viewport, cut to the target. With x 600 and width 100 on a target 640
    // wide, columns 600 to 639 are filled.
    uint32_t right = std::min(d.width, v.x + v.width), bottom = std::min(d.height, v.y + v.height);
    for (uint32_t y = v.y; y < bottom; y++)
        for (uint32_t x = v.x; x < right; x++)
            std::memcpy(target.bytes().data() + size_t(y) * target.pitch() + size_t(x) * bpp, pixel, bpp);
}

GfxResult RecordingDevice::doCopyRects(GfxSurface& source, GfxSurface& destination)
{
    GfxSurfaceDesc s = source.desc();
    // Copies the whole source. Row length comes from the source width and not its pitch, as the
    // two surfaces may pad their rows differently; 640 pixels of 4 bytes make 2560 bytes per row.
    // The destination must be at least as large.
    copyPixelRows(source.bytes().data(), source.pitch(), destination.bytes().data(), destination.pitch(),
                  s.width * formatBytesPerPixel(s.format), s.height);
    return GfxResult::Ok;
}

// Needs a vertex stream and index buffer to be bound. The data is copied at once, so later writes
// to the buffers do not alter the record.
void RecordingDevice::doDraw(const GfxDrawCall& call)
{
    DrawRecord record;
    record.type = call.type;
    record.minIndex = call.minIndex;
    record.numVertices = call.numVertices;
    record.startIndex = call.startIndex;
    record.primitiveCount = call.primitiveCount;
    record.fvf = current.fvf;
    record.stride = current.stride;
    const std::vector<uint8_t>& vb = current.stream->bytes();
    // Byte range of the vertices used: minIndex 4, numVertices 3 and stride 32 give bytes 128 to
    // 224. The end is limited to the buffer size, so a draw that reaches past it records fewer
    // vertices.
    size_t first = size_t(call.minIndex) * current.stride;
    size_t last = std::min(vb.size(), size_t(call.minIndex + call.numVertices) * current.stride);
    record.vertices.assign(vb.begin() + first, vb.begin() + last);
    for (uint32_t i = 0; i < call.indexCount; i++) record.indices.push_back(current.indices->index(call.startIndex + i));
    // Copies the state together with its shared references, which are dropped again below once the
    // plain pointers have been noted.
    record.state = current;
    for (uint32_t s = 0; s < gfxStageCount; s++) {
        // These pointers serve for comparing identities. The object may be gone by the time a test
        // reads the record, so they should not be followed without knowing it still lives.
        record.textures[s] = current.textures[s].get();
        record.state.textures[s].reset();
    }
    record.colourTarget = current.colourTarget.get();
    record.depthTarget = current.depthTarget.get();
    record.state.colourTarget.reset();
    record.state.depthTarget.reset();
    record.state.stream.reset();
    record.state.indices.reset();
    drawn.push_back(std::move(record));
}

uint32_t RecordingDevice::pixel(const GfxSurface& surface, uint32_t x, uint32_t y)
{
    GfxSurfaceDesc d = surface.desc();
    // Outside the surface, or without bytes in memory, the answer is 0, which looks the same as a
    // pixel whose colour word is 0.
    if (x >= d.width || y >= d.height || surface.bytes().empty()) return 0;
    return unpackArgb(d.format, surface.bytes().data() + size_t(y) * surface.pitch() +
                                    size_t(x) * formatBytesPerPixel(d.format));
}

// ---- records

GfxResult RecordingDevice::note(const char* name, std::vector<double> args, std::vector<const void*> objects,
                                GfxResult result)
{
    // The wrappers pass the base class call as the result argument, so it has finished before the
    // entry is added.
    recorded.push_back(GfxCall{name, std::move(args), std::move(objects), result});
    return result;
}

std::vector<GfxCall> RecordingDevice::callsSince(size_t from) const
{
    // A mark taken before clearRecords can lie beyond the shorter log; it then yields an empty
    // list.
    if (from >= recorded.size()) return {};
    return std::vector<GfxCall>(recorded.begin() + static_cast<long>(from), recorded.end());
}

// The braces select the initializer_list overload. Without them this function would call itself
// forever.
std::vector<GfxCall> RecordingDevice::callsNamed(const std::string& name) const { return callsNamed({name}); }

// Calls with any of the names come back in the order they were made, not grouped by name, so a
// test can check how they interleave.
std::vector<GfxCall> RecordingDevice::callsNamed(std::initializer_list<std::string> names) const
{
    std::vector<GfxCall> out;
    for (const GfxCall& c : recorded)
        if (std::find(names.begin(), names.end(), c.name) != names.end()) out.push_back(c);
    return out;
}

// Empties the logs only; the device state stays. Marks, and pointers from lastDraw, must not be
// used afterwards.
void RecordingDevice::clearRecords()
{
    recorded.clear();
    drawn.clear();
    presents = 0;
}

// ---- recorded calls

GfxResult RecordingDevice::beginScene() { return note("beginScene", {}, {}, GfxStateCore::beginScene()); }

GfxResult RecordingDevice::endScene() { return note("endScene", {}, {}, GfxStateCore::endScene()); }

GfxResult RecordingDevice::clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil)
{
    // z goes in without arg, since widening a float to double is allowed in a braced list.
    return note("clear", {arg(flags), arg(argb), z, arg(stencil)}, {}, GfxStateCore::clear(flags, argb, z, stencil));
}

GfxResult RecordingDevice::present()
{
    GfxResult r = GfxStateCore::present();
    // Only successful presents are counted, while the log also holds the failed ones.
    if (r == GfxResult::Ok) presents++;
    return note("present", {}, {}, r);
}

GfxResult RecordingDevice::testCooperativeLevel()
{
    return note("testCooperativeLevel", {}, {}, GfxStateCore::testCooperativeLevel());
}

GfxResult RecordingDevice::reset(const GfxPresentParams& p)
{
    // Of the parameters, only the size, format, sample type and windowed flag are logged, with the
    // values requested.
    GfxResult r = GfxStateCore::reset(p);
    return note("reset",
                {arg(p.backBufferWidth), arg(p.backBufferHeight), arg(p.backBufferFormat), arg(p.multiSampleType),
                 arg(uint32_t(p.windowed))},
                {}, r);
}

GfxResult RecordingDevice::setRenderState(RenderState state, uint32_t value)
{
    // A state set again to the same value is logged again, so tests can count redundant calls.
    return note("setRenderState", {arg(state), arg(value)}, {}, GfxStateCore::setRenderState(state, value));
}

GfxResult RecordingDevice::setTextureStageState(uint32_t stage, StageState state, uint32_t value)
{
    return note("setTextureStageState", {arg(stage), arg(state), arg(value)}, {},
                GfxStateCore::setTextureStageState(stage, state, value));
}

GfxResult RecordingDevice::setTexture(uint32_t stage, std::shared_ptr<GfxBaseTexture> texture)
{
    // Read before the move: arguments may be evaluated in any order, and a moved-from pointer
    // would be logged as null.
    const void* object = texture.get();
    return note("setTexture", {arg(stage)}, {object}, GfxStateCore::setTexture(stage, std::move(texture)));
}

GfxResult RecordingDevice::setTransform(TransformKind kind, const Matrix& matrix)
{
    std::vector<double> args{arg(kind)};
    // The kind is argument 0, so matrix element i is argument i + 1, in the order of data().
    for (int i = 0; i < 16; i++) args.push_back(matrix.data()[i]);
    return note("setTransform", std::move(args), {}, GfxStateCore::setTransform(kind, matrix));
}

GfxResult RecordingDevice::setViewport(const GfxViewport& v)
{
    return note("setViewport", {arg(v.x), arg(v.y), arg(v.width), arg(v.height), v.minZ, v.maxZ}, {},
                GfxStateCore::setViewport(v));
}

GfxResult RecordingDevice::setLight(uint32_t slot, const GfxLight& l)
{
    // Argument positions matter to tests: diffuse starts at 2, specular at 6, position at 10,
    // direction at 13, and range is 16.
    return note("setLight",
                {arg(slot), arg(l.type), l.diffuse.r, l.diffuse.g, l.diffuse.b, l.diffuse.a, l.specular.r,
                 l.specular.g, l.specular.b, l.specular.a, l.position.x, l.position.y, l.position.z, l.direction.x,
                 l.direction.y, l.direction.z, l.range, l.falloff, l.attenuation0, l.attenuation1, l.attenuation2,
                 l.theta, l.phi},
                {}, GfxStateCore::setLight(slot, l));
}

GfxResult RecordingDevice::lightEnable(uint32_t slot, bool on)
{
    return note("lightEnable", {arg(slot), arg(uint32_t(on))}, {}, GfxStateCore::lightEnable(slot, on));
}

GfxResult RecordingDevice::setMaterial(const GfxMaterial& m)
{
    // Four numbers per colour: diffuse from 0, ambient from 4, specular from 8, emissive from 12,
    // then power at 16.
    return note("setMaterial",
                {m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a, m.ambient.r, m.ambient.g, m.ambient.b,
                 m.ambient.a, m.specular.r, m.specular.g, m.specular.b, m.specular.a, m.emissive.r, m.emissive.g,
                 m.emissive.b, m.emissive.a, m.power},
                {}, GfxStateCore::setMaterial(m));
}

GfxResult RecordingDevice::setClipPlane(uint32_t index, float a, float b, float c, float d)
{
    return note("setClipPlane", {arg(index), a, b, c, d}, {}, GfxStateCore::setClipPlane(index, a, b, c, d));
}

GfxResult RecordingDevice::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                         Format format, Pool pool, std::shared_ptr<GfxTexture>& texture)
{
    // Runs as its own statement because it fills in texture, whose address is logged next. Inside
    // the argument list, the address might be read too early. The other create calls follow the
    // same order.
    GfxResult r = GfxStateCore::createTexture(width, height, levels, usage, format, pool, texture);
    return note("createTexture", {arg(width), arg(height), arg(levels), arg(usage), arg(format), arg(pool)},
                {texture.get()}, r);
}

GfxResult RecordingDevice::createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format,
                                             Pool pool, std::shared_ptr<GfxCubeTexture>& texture)
{
    GfxResult r = GfxStateCore::createCubeTexture(edge, levels, usage, format, pool, texture);
    return note("createCubeTexture", {arg(edge), arg(levels), arg(usage), arg(format), arg(pool)}, {texture.get()},
                r);
}

GfxResult RecordingDevice::createDepthStencilSurface(uint32_t width, uint32_t height, Format format,
                                                     MultiSample multiSample, std::shared_ptr<GfxSurface>& surface)
{
    GfxResult r = GfxStateCore::createDepthStencilSurface(width, height, format, multiSample, surface);
    return note("createDepthStencilSurface", {arg(width), arg(height), arg(format), arg(multiSample)},
                {surface.get()}, r);
}

GfxResult RecordingDevice::createVertexBuffer(uint32_t bytes, uint32_t usage, uint32_t fvf, Pool pool,
                                              std::shared_ptr<GfxVertexBuffer>& buffer)
{
    GfxResult r = GfxStateCore::createVertexBuffer(bytes, usage, fvf, pool, buffer);
    return note("createVertexBuffer", {arg(bytes), arg(usage), arg(fvf), arg(pool)}, {buffer.get()}, r);
}

GfxResult RecordingDevice::createIndexBuffer(uint32_t bytes, uint32_t usage, Format format, Pool pool,
                                             std::shared_ptr<GfxIndexBuffer>& buffer)
{
    GfxResult r = GfxStateCore::createIndexBuffer(bytes, usage, format, pool, buffer);
    return note("createIndexBuffer", {arg(bytes), arg(usage), arg(format), arg(pool)}, {buffer.get()}, r);
}

GfxResult RecordingDevice::setRenderTarget(std::shared_ptr<GfxSurface> colour, std::shared_ptr<GfxSurface> depth)
{
    // Colour comes first and depth second, with null for an empty one. Both are read before the
    // pointers are moved away.
    std::vector<const void*> objects{colour.get(), depth.get()};
    return note("setRenderTarget", {}, std::move(objects),
                GfxStateCore::setRenderTarget(std::move(colour), std::move(depth)));
}

GfxResult RecordingDevice::copyRects(GfxSurface* source, GfxSurface* destination)
{
    return note("copyRects", {}, {source, destination}, GfxStateCore::copyRects(source, destination));
}

GfxResult RecordingDevice::setStreamSource(uint32_t stream, std::shared_ptr<GfxVertexBuffer> buffer, uint32_t stride)
{
    // Taken before the move, as in setTexture.
    const void* object = buffer.get();
    return note("setStreamSource", {arg(stream), arg(stride)}, {object},
                GfxStateCore::setStreamSource(stream, std::move(buffer), stride));
}

GfxResult RecordingDevice::setVertexFormat(uint32_t fvf)
{
    return note("setVertexFormat", {arg(fvf)}, {}, GfxStateCore::setVertexFormat(fvf));
}

GfxResult RecordingDevice::setIndices(std::shared_ptr<GfxIndexBuffer> buffer, uint32_t baseVertexIndex)
{
    const void* object = buffer.get();
    return note("setIndices", {arg(baseVertexIndex)}, {object},
                GfxStateCore::setIndices(std::move(buffer), baseVertexIndex));
}

GfxResult RecordingDevice::drawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                                uint32_t startIndex, uint32_t primitiveCount)
{
    // Logs the numbers even for a refused draw; what was drawn is kept separately by doDraw.
    return note("drawIndexedPrimitive", {arg(type), arg(minIndex), arg(numVertices), arg(startIndex), arg(primitiveCount)},
                {}, GfxStateCore::drawIndexedPrimitive(type, minIndex, numVertices, startIndex, primitiveCount));
}

void RecordingDevice::simulateDeviceLoss(bool lost)
{
    // The base method returns nothing, so the entry always says Ok. Logging it shows where the
    // loss falls among the other calls.
    GfxStateCore::simulateDeviceLoss(lost);
    note("simulateDeviceLoss", {arg(uint32_t(lost))}, {}, GfxResult::Ok);
}

void RecordingDevice::allowReset()
{
    GfxStateCore::allowReset();
    note("allowReset", {}, {}, GfxResult::Ok);
}
