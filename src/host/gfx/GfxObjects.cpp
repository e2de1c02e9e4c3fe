/*
 * Surfaces, textures and buffers keep a system-memory copy of their contents and report changes to
 * the device that made them. They reach the device through a shared link whose pointer goes null
 * when the device shuts down, so an object that outlives it refuses locks and skips its release
 * call. A lock hands out a pointer into the copy, and the matching unlock passes a writable change
 * on to the device. A texture builds its surfaces up front and lends them out under its own
 * ownership. Index buffers also track a bound on their indices, which drawing uses.
 */
#include <algorithm>
#include <cstring>

#include "core/diagnostics.h"
#include "host/gfx/GfxStateCore.h"

namespace {

// Halves the size once per level but never falls below 1: a 64x16 texture at level 5 gives 2x1,
// because 16 >> 5 is 0.
uint32_t levelSize(uint32_t size, uint32_t level) { return std::max(1u, size >> level); }

} // namespace

GfxSurface::GfxSurface(std::shared_ptr<GfxDeviceLink> link, const GfxSurfaceDesc& desc)
    : link(std::move(link)), description(desc)
{
    if (!isTarget() && !isDepth())
        pixels.assign(static_cast<size_t>(pitch()) * description.height, 0);
}

GfxSurface::~GfxSurface()
{
    if (link && link->device) link->device->releaseSurface(*this);
}

void GfxSurface::setContainer(GfxBaseTexture* texture, uint32_t level, CubeFace face)
{
    owner = texture;
    levelIndex = level;
    faceIndex = face;
}

GfxResult GfxSurface::lockRect(GfxLockedRect& out, uint32_t flags)
{
    out = GfxLockedRect();
    if (!link || !link->device || retired) return GfxResult::InvalidCall;
    // Render targets and depth surfaces live on the device only; they are read through
    // copyRects into a system-memory texture.
    if (isTarget() || isDepth() || locked) return GfxResult::InvalidCall;
    // The device is asked to refill the pixels only when they are marked stale. Clearing the flag
    // keeps the next lock from overwriting what was written through this one.
    if (bytesStale) {
        link->device->refreshSurfaceBytes(*this);
        bytesStale = false;
    }
    locked = true;
    lockFlags = flags;
    out.bits = pixels.data();
    out.pitch = static_cast<int>(pitch());
    return GfxResult::Ok;
}

GfxResult GfxSurface::unlockRect()
{
    if (!link || !link->device || !locked) return GfxResult::InvalidCall;
    locked = false;
    if (!(lockFlags & Lock::ReadOnly)) link->device->surfaceUnlocked(*this);
    return GfxResult::Ok;
}

GfxBaseTexture::GfxBaseTexture(std::shared_ptr<GfxDeviceLink> link, ResourceType type, uint32_t width,
                               uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool)
    : link(std::move(link)), kind(type), baseWidth(width), baseHeight(height), levels(levels), usageFlags(usage),
      pixelFormat(format), memoryPool(pool)
{
    for (uint32_t face = 0; face < faceCount(); face++) {
        for (uint32_t level = 0; level < levels; level++) {
            GfxSurfaceDesc desc;
            desc.format = format;
            desc.type = ResourceType::Surface;
            desc.usage = usage;
            desc.pool = pool;
            desc.width = levelSize(width, level);
            desc.height = levelSize(height, level);
            // The parameter was moved from in the initialiser list and is now empty, so the member
            // has to be passed. The order of the loops, faces outside and levels inside, is what
            // surface() relies on to find an entry.
            auto surface = std::make_unique<GfxSurface>(this->link, desc);
            surface->setContainer(this, level, static_cast<CubeFace>(face));
            surfaces.push_back(std::move(surface));
        }
    }
}

GfxBaseTexture::~GfxBaseTexture()
{
    if (link && link->device) link->device->releaseTexture(*this);
    // The surfaces go with the texture; they must not call back into a texture half gone.
    surfaces.clear();
}

GfxSurface* GfxBaseTexture::surface(uint32_t face, uint32_t level) const
{
    if (face >= faceCount() || level >= levels) return nullptr;
    // With 4 levels, face 2 at level 1 is entry 2 * 4 + 1 = 9.
    return surfaces[face * levels + level].get();
}

std::shared_ptr<GfxSurface> GfxBaseTexture::sharedSurface(uint32_t face, uint32_t level)
{
    GfxSurface* s = surface(face, level);
    if (!s) return nullptr;
    // The surface shares the texture's ownership, so holding it keeps the texture alive.
    return std::shared_ptr<GfxSurface>(shared_from_this(), s);
}

std::shared_ptr<GfxSurface> GfxTexture::surfaceLevel(uint32_t level) { return sharedSurface(0, level); }

std::shared_ptr<GfxSurface> GfxCubeTexture::cubeMapSurface(CubeFace face, uint32_t level)
{
    return sharedSurface(static_cast<uint32_t>(face), level);
}

GfxBuffer::GfxBuffer(std::shared_ptr<GfxDeviceLink> link, uint32_t size, uint32_t usage, Pool pool)
    : link(std::move(link)), contents(size, 0), usageFlags(usage), memoryPool(pool)
{
}

GfxBuffer::~GfxBuffer()
{
    if (link && link->device) link->device->releaseBuffer(*this);
}

GfxResult GfxBuffer::lock(uint32_t offset, uint32_t size, uint32_t flags, uint8_t*& out)
{
    out = nullptr;
    if (!link || !link->device) return GfxResult::InvalidCall;
    uint64_t total = contents.size();
    // Size 0 means the rest of the buffer: offset 40 in 100 bytes locks 60. The sums are 64-bit,
    // so a large offset plus size cannot wrap round and pass the check below.
    uint64_t length = size == 0 ? (offset <= total ? total - offset : 0) : size;
    if (offset > total || offset + length > total) return link->device->refuse("lock", "lock outside the buffer");
    lockedRanges.push_back({offset, static_cast<uint32_t>(length), flags});
    out = contents.data() + offset;
    return GfxResult::Ok;
}

GfxResult GfxBuffer::unlock()
{
    if (!link || !link->device || lockedRanges.empty()) return GfxResult::InvalidCall;
    // Locks may overlap in time, and an unlock always ends the most recent one. The buffer's own
    // bookkeeping is updated before the device is told of the range.
    LockedRange range = lockedRanges.back();
    lockedRanges.pop_back();
    if (!(range.flags & Lock::ReadOnly) && range.size > 0) {
        contentsChanged(range.offset, range.size);
        link->device->bufferUnlocked(*this, range.offset, range.size);
    }
    return GfxResult::Ok;
}

GfxVertexBuffer::GfxVertexBuffer(std::shared_ptr<GfxDeviceLink> link, uint32_t size, uint32_t usage, uint32_t fvf,
                                 Pool pool)
    : GfxBuffer(std::move(link), size, usage, pool), vertexFormat(fvf)
{
}

GfxVertexBuffer::~GfxVertexBuffer() = default;

GfxIndexBuffer::GfxIndexBuffer(std::shared_ptr<GfxDeviceLink> link, uint32_t size, uint32_t usage, Format format,
                               Pool pool)
    : GfxBuffer(std::move(link), size, usage, pool)
{
}

GfxIndexBuffer::~GfxIndexBuffer() = default;

uint16_t GfxIndexBuffer::index(uint32_t i) const
{
    uint16_t v;
    // Copying the bytes avoids an unaligned or wrongly typed read. There is no range check, so the
    // index must be below indexCount().
    std::memcpy(&v, contents.data() + 2 * static_cast<size_t>(i), 2);
    return v;
}

void GfxIndexBuffer::contentsChanged(uint32_t offset, uint32_t size)
{
    // An upper bound of the indices held: exact after a write of the whole buffer, otherwise
    // raised by each written range. A bound above the truth only costs a draw its scan.
    uint32_t first = offset / 2;
    // Rounds outward so that half-touched indices count: writing bytes 3 and 4 gives first 1 and
    // end 3, which rescans indices 1 and 2.
    uint32_t end = std::min(indexCount(), (offset + size + 1) / 2);
    uint32_t largest = 0;
    for (uint32_t i = first; i < end; i++) largest = std::max<uint32_t>(largest, index(i));
    bool whole = first == 0 && end == indexCount();
    largestIndex = whole ? largest : std::max(largestIndex, largest);
}
