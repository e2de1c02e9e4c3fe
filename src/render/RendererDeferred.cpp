#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/diagnostics.h"
#include "render/BaseTexture.h"
#include "render/IndexBuffer.h"
#include "render/Renderer.h"
#include "render/VertexBuffer.h"
#include "render/mirroredCull.h"

// Alpha-blended geometry must be drawn after everything opaque and from back to front. Every
// indexed triangle draw made while blending is wanted is recorded with a snapshot of its
// state; drawDeferred sorts the recorded triangles one by one into 4096 depth buckets and
// draws them back to front, each batch with its own snapshot restored.

namespace {

constexpr int bucketCount = 4096;

// A start index or index count from a triangle or line number; numbers so large that they
// leave the int range give a value every buffer refuses.
int32_t scaled(int32_t n, int per)
{
    int64_t v = int64_t(n) * per;
    return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}
constexpr int32_t opaqueBlack = static_cast<int32_t>(0xFF000000u);

struct Batch {
    int first;
    int count;
    int group;
};

float readFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// The bucket of a depth: the farthest in 0, the nearest in 4095. Depths that are not numbers
// and scales that overflow land in the nearest bucket rather than outside the table.
int bucketOf(float depth, float nearest, float farthest)
{
    if (farthest == nearest) return bucketCount - 1;
    float scale = 4095.0f / (farthest - nearest);
    float p = (depth - nearest) * scale;
    if (std::isnan(p) || p < 0.0f) return bucketCount - 1;
    if (p >= 4095.0f) return 0;
    return bucketCount - 1 - static_cast<int>(p);
}

} // namespace

Ref<VertexBuffer> Renderer::createVertexBuffer() { return Ref<VertexBuffer>(new VertexBuffer(this)); }

Ref<IndexBuffer> Renderer::createIndexBuffer() { return Ref<IndexBuffer>(new IndexBuffer(this)); }

void Renderer::drawIndexedLines(Ref<VertexBuffer> vertices, Ref<IndexBuffer> indices, int first, int count)
{
    if (!device || !vertices || !indices) return;
    flushRenderStates();
    flushTextureStates();
    vertices->setActive(0);
    indices->setActive();
    if (count == -1) count = indices->getIndexCount() / 2 - first;
    if (count <= 0 || first < 0) return;
    if (device->drawIndexedPrimitive(PrimitiveType::LineList, 0, static_cast<uint32_t>(vertices->getVertexCount()),
                                     static_cast<uint32_t>(scaled(first, 2)), static_cast<uint32_t>(count)) != GfxResult::Ok)
        fatalError("Renderer::drawIndexedLines - failed");
}

void Renderer::setDeferred(int mode)
{
    if (lockFlags[lockDeferred]) deferredMode = mode;
}

void Renderer::drawIndexedTriangles(Ref<VertexBuffer> vertices, Ref<IndexBuffer> indices, int first, int count)
{
    if (!device || !vertices || !indices) return;
    // With additive blending, fogged geometry adds nothing instead of the fog colour.
    int32_t fogColour = wantedStates[RS::fogColor];
    bool fogFree = lockFlags[RS::fogColor] != 0;
    if (wantedStates[RS::alphaBlendEnable] == 1 && wantedStates[RS::srcBlend] == BlendFactor::one &&
        wantedStates[RS::destBlend] == BlendFactor::one && fogFree)
        wantedStates[RS::fogColor] = opaqueBlack;

    flushRenderStates();
    flushTextureStates();

    if (count == -1) count = indices->getIndexCount() / 3 - first;
    if (count > caps.MaxPrimitiveCount)
        fatalError("Renderer::drawIndexedTriangles - triangleCount is bigger than allowed");

    if (count > 0 && first >= 0) {
        trianglesDrawn += count;
        // A pre-transformed layout has no position to take a depth from: drawn at once.
        bool positioned = vertices->getFormat()->getPositionOffset() >= 0;
        if (wantedStates[RS::alphaBlendEnable] != 1 || deferredMode == 0 || !positioned) {
            vertices->setActive(0);
            indices->setActive();
            if (device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0,
                                             static_cast<uint32_t>(vertices->getVertexCount()),
                                             static_cast<uint32_t>(scaled(first, 3)),
                                             static_cast<uint32_t>(count)) != GfxResult::Ok)
                fatalError("Renderer::drawIndexedVertexBuffer - failed");
        } else if (deferredMode == 1 || deferredMode == 2) {
            int slot = captureState();
            VertexGroup group;
            group.stateBlock = slot;
            group.vertices = vertices;
            vertexGroups.push_back(group);
            int g = static_cast<int>(vertexGroups.size()) - 1;
            if (deferredMode == 1) {
                recordTriangles(*vertices, *indices, first, count, g);
            } else {
                DeferredDraw draw;
                draw.group = g;
                draw.indices = indices;
                draw.first = first;
                draw.count = count;
                deferredDraws.push_back(draw);
            }
        }
    }

    if (fogFree) wantedStates[RS::fogColor] = fogColour;
}

void Renderer::recordTriangles(VertexBuffer& vb, IndexBuffer& ib, int first, int count, int group)
{
    Matrix inverseCamera = cameraMatrix;
    inverseCamera.invert();
    Matrix toView = worlds[0] * inverseCamera;

    int32_t* idx = ib.lockInt(scaled(first, 3), scaled(count, 3), false);
    const uint8_t* verts = vb.lock(0, -1, true);
    if (idx && verts) {
        int vertexCount = vb.getVertexCount();
        int stride = vb.getFormat()->getStride();
        int position = vb.getFormat()->getPositionOffset();
        bool dropped = false;
        for (int t = 0; t < count; t++) {
            int32_t* tri = idx + 3 * t;
            float d[3];
            bool inside = true;
            for (int k = 0; k < 3; k++) {
                if (tri[k] < 0 || tri[k] >= vertexCount) {
                    inside = false;
                    break;
                }
                const uint8_t* p = verts + static_cast<size_t>(tri[k]) * stride + position;
                float x = readFloat(p), y = readFloat(p + 4), z = readFloat(p + 8);
                d[k] = x * toView.m13 + y * toView.m23 + z * toView.m33 + toView.m43;
            }
            // Indices past the buffer would read outside the vertices.
            if (!inside) {
                dropped = true;
                continue;
            }
            float depth = d[2];
            if (depth < 0) {
                if (d[0] >= 0 || d[1] >= 0 || d[2] >= 0)
                    depth = 0;
                else
                    continue;
            }
            if (depth > farthestDepth) farthestDepth = depth;
            if (depth < nearestDepth) nearestDepth = depth;
            DeferredTriangle rec;
            rec.group = group;
            rec.indices[0] = tri[0];
            rec.indices[1] = tri[1];
            rec.indices[2] = tri[2];
            rec.depth = depth;
            deferredTriangles.push_back(rec);
        }
        if (dropped && !reportedBadDeferredIndex) {
            reportedBadDeferredIndex = true;
            debugLog("Renderer::drawIndexedTriangles - vertex index out of range, triangles dropped");
        }
    }
    ib.unLockInt(true);
    vb.unLock();
}

int Renderer::freeStateBlockSlot()
{
    // Every slot below firstFreeStateBlock is taken, so a frame's captures find theirs at once.
    for (int i = firstFreeStateBlock; i < stateBlocks.getCount(); i++) {
        if (stateBlocks[i].isEmpty()) {
            firstFreeStateBlock = i + 1;
            return i;
        }
    }
    stateBlocks.append();
    firstFreeStateBlock = stateBlocks.getCount();
    return stateBlocks.getCount() - 1;
}

void Renderer::releaseStateBlock(int slot)
{
    if (slot < 0 || slot >= stateBlocks.getCount()) return;
    stateBlocks[slot] = nullptr;
    if (slot < firstFreeStateBlock) firstFreeStateBlock = slot;
}

int Renderer::captureState()
{
    int slot = freeStateBlockSlot();
    RenderStateBlock* block = new RenderStateBlock();
    stateBlocks[slot] = block;
    block->world = worlds[0];
    block->camera = cameraMatrix;
    for (int stage = 0; stage < stageCount; stage++) block->textures[stage] = boundTextures[stage];
    std::memcpy(block->renderStates, wantedStates, sizeof(wantedStates));
    std::memcpy(block->stageStates, wantedStageStates, sizeof(wantedStageStates));
    block->material = material;
    return slot;
}

void Renderer::restoreState(int slot)
{
    if (slot < 0 || slot >= stateBlocks.getCount() || stateBlocks[slot].isEmpty()) return;
    // Held for the whole call: binding a texture may run code that records or frees blocks.
    Ref<RenderStateBlock> block = stateBlocks[slot];
    setObjectTransform(block->world, 0);
    setViewTransform(block->camera);
    for (int stage = 0; stage < stageCount; stage++) setTexture(stage, block->textures[stage].get());
    setMaterial(&block->material);
    for (int i = 0; i < renderStateCount; i++) {
        if (!lockFlags[i]) continue;
        int32_t v = block->renderStates[i];
        wantedStates[i] = i == RS::cullMode && mirror ? mirroredCull(v) : v;
    }
    if (lockFlags[lockTextureStates]) std::memcpy(wantedStageStates, block->stageStates, sizeof(wantedStageStates));
}

void Renderer::drawDeferred()
{
    if (deferredTriangles.empty() && deferredDraws.empty()) return;
    if (!device) {
        clearDeferredLists();
        return;
    }

    // World 0 is put back from the caller's own matrix, so that the object pre-transform is not
    // multiplied in a second time.
    Matrix savedCallerWorld = callerWorlds[0];
    Matrix savedCamera = cameraMatrix;
    int saved = captureState();

    if (!deferredTriangles.empty()) drawSortedTriangles();
    drawRecordedDraws();

    restoreState(saved);
    releaseStateBlock(saved);
    setObjectTransform(savedCallerWorld, 0);
    setViewTransform(savedCamera);
    clearDeferredLists();
}

void Renderer::drawSortedTriangles()
{
    int n = static_cast<int>(deferredTriangles.size());
    // Bucket lists: each triangle is pushed at the front of its bucket, so within a bucket
    // the triangle recorded last comes first.
    std::vector<int> heads(bucketCount, -1);
    std::vector<int> next(static_cast<size_t>(n), -1);
    for (int t = 0; t < n; t++) {
        int b = bucketOf(deferredTriangles[static_cast<size_t>(t)].depth, nearestDepth, farthestDepth);
        next[static_cast<size_t>(t)] = heads[static_cast<size_t>(b)];
        heads[static_cast<size_t>(b)] = t;
    }

    // One index buffer serves every pass; it is made anew only when a pass needs more room.
    int needed = scaled(n, 3);
    if (sortedIndices.isEmpty() || sortedIndices->getIndexCount() < needed) {
        int room = needed < INT32_MAX / 3 * 2 ? needed + needed / 2 : needed;
        sortedIndices = createIndexBuffer();
        sortedIndices->init(room, false);
    }
    IndexBuffer* sorted = sortedIndices.get();
    int32_t* out = sorted->lockInt(0, needed, true);
    std::vector<Batch> batches;
    if (out) {
        int written = 0;
        Batch current{0, 0, -1};
        for (int b = 0; b < bucketCount; b++) {
            for (int t = heads[static_cast<size_t>(b)]; t >= 0; t = next[static_cast<size_t>(t)]) {
                const DeferredTriangle& tri = deferredTriangles[static_cast<size_t>(t)];
                if (tri.group != current.group) {
                    if (current.count > 0) batches.push_back(current);
                    current = Batch{written, 0, tri.group};
                }
                out[3 * written] = tri.indices[0];
                out[3 * written + 1] = tri.indices[1];
                out[3 * written + 2] = tri.indices[2];
                written++;
                current.count++;
            }
        }
        if (current.count > 0) batches.push_back(current);
    }
    sorted->unLockInt(false);
    sorted->setActive();

    for (const Batch& batch : batches) {
        const VertexGroup& group = vertexGroups[static_cast<size_t>(batch.group)];
        restoreState(group.stateBlock);
        flushRenderStates();
        flushTextureStates();
        group.vertices->setActive(0);
        if (device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0,
                                         static_cast<uint32_t>(group.vertices->getVertexCount()),
                                         static_cast<uint32_t>(batch.first * 3),
                                         static_cast<uint32_t>(batch.count)) != GfxResult::Ok)
            fatalError("Renderer::drawDeferred - couldn't draw VertexGroup");
    }
}

void Renderer::drawRecordedDraws()
{
    for (const DeferredDraw& draw : deferredDraws) {
        const VertexGroup& group = vertexGroups[static_cast<size_t>(draw.group)];
        restoreState(group.stateBlock);
        flushRenderStates();
        flushTextureStates();
        group.vertices->setActive(0);
        draw.indices->setActive();
        device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0,
                                     static_cast<uint32_t>(group.vertices->getVertexCount()),
                                     static_cast<uint32_t>(scaled(draw.first, 3)), static_cast<uint32_t>(draw.count));
    }
}

void Renderer::clearDeferredLists()
{
    for (const VertexGroup& group : vertexGroups) releaseStateBlock(group.stateBlock);
    deferredTriangles.clear();
    deferredDraws.clear();
    vertexGroups.clear();
    nearestDepth = 100000.0f;
    farthestDepth = 0.0f;
}
