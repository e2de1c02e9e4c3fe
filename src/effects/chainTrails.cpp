/*
 * Drags chains of points behind a moving head and draws them as lines. scatterTrail sizes and
 * seeds a trail, followTrail moves it, and TrailBuffers writes the points into a vertex buffer
 * whose index list, made once in build, joins neighbouring points. Without buffers from build,
 * fill and draw do nothing. The trails given to fill must have trailLength + 1 points each,
 * because the indices assume that spacing.
 */
#include "effects/chainTrails.h"

#include <algorithm>
#include <cstring>

#include "core/Color.h"
#include "core/mathHelpers.h"
#include "render/IndexBuffer.h"
#include "render/RenderCaps.h"
#include "render/Renderer.h"
#include "render/VertexBuffer.h"
#include "render/VertexFormat.h"

void followTrail(Array<Vector3>& trail, const Vector3& head, float follow, float linkLength)
{
    const int count = trail.getCount();
    if (count == 0) return;
    trail[0] = head;
    if (count == 1) return;
    trail[1] = head;
    // Points 0 and 1 coincide, so the first direction is the normalising rule's (0, 1, 0).
    Vector3 direction = (trail[1] - trail[0]).getNormalized();
    for (int k = 2; k < count; k++) {
        // Point k - 1 has already moved while point k is still at its old place, so the loop has
        // to run from head to tail.
        Vector3 towardsOld = (trail[k] - trail[k - 1]).getNormalized();
        // A follow factor of 0 keeps each link in line with the one before it, giving a straight
        // chain; 1 points the link fully at the old place, and values between bend it part of the
        // way.
        direction = (direction + (towardsOld - direction) * follow).getNormalized();
        trail[k] = trail[k - 1] + direction * linkLength;
    }
}

void scatterTrail(Array<Vector3>& trail, const Vector3& centre, int trailLength)
{
    // A trail has one point more than it has links; a negative length gives an empty trail, which
    // followTrail leaves alone.
    trail.setSize(std::max(trailLength + 1, 0));
    for (Vector3& point : trail) {
        float z = randomFloat() * 50;
        float y = randomFloat() * 50;
        float x = randomFloat() * 50;
        point = centre + Vector3(x, y, z);
    }
}

void TrailBuffers::build(Renderer* renderer, int trailCount, int trailLength)
{
    vertices = nullptr;
    indices = nullptr;
    lineCount = 0;
    bufferVertexCount = 0;
    if (!renderer || trailCount <= 0 || trailLength <= 0) return;

    const RenderCaps* caps = renderer->getCaps();
    const int64_t vertexLimit = std::min<int64_t>(caps->MaxVertexIndex, 65535);
    const int64_t lineLimit = caps->MaxPrimitiveCount;
    // The products are taken in 64 bits so that large counts are clamped instead of wrapping.
    // Three trails of length 4 ask for 12 lines and 15 vertices.
    lineCount = int(std::clamp<int64_t>(int64_t(trailCount) * trailLength, 0, lineLimit));
    bufferVertexCount = int(std::clamp<int64_t>(int64_t(trailCount) * (trailLength + 1), 0, vertexLimit));
    // A device that takes no lines or vertices gets no buffers (an empty buffer is a device
    // failure); the trails are then kept but not drawn.
    if (lineCount <= 0 || bufferVertexCount <= 0) {
        lineCount = 0;
        bufferVertexCount = 0;
        return;
    }

    VertexFormat format;
    format.setTransformed(false);
    format.setPosition(true);
    format.setNormal(false);
    format.setDiffuse(true);
    format.setTexCoordCount(0);
    vertices = renderer->createVertexBuffer();
    vertices->init(bufferVertexCount, &format, VertexBuffer::dynamicFlag);
    indices = renderer->createIndexBuffer();
    indices->init(2 * lineCount, false);

    int32_t* index = indices->lockInt(0, -1, true);
    if (!index) return;
    int written = 0;
    for (int t = 0; t < trailCount && written < lineCount; t++) {
        const int base = t * (trailLength + 1);
        for (int j = 0; j < trailLength && written < lineCount; j++, written++) {
            // Both ends of a link must lie in the buffer. With length 4 the second trail starts at
            // vertex 5; if only 8 vertices fit, its links 5-6 and 6-7 stay, while 7-8 and 8-9
            // become 0-0.
            const bool inside = base + j + 1 < bufferVertexCount;
            index[2 * written] = inside ? base + j : 0;
            index[2 * written + 1] = inside ? base + j + 1 : 0;
        }
    }
    indices->unLockInt(false);
}

void TrailBuffers::fill(const Array<Array<Vector3>>& trails, uint32_t (*colourOf)(int point, int pointCount))
{
    if (!isBuilt()) return;
    uint8_t* bytes = vertices->lock(0, -1, false);
    if (!bytes) return;
    const VertexFormat* format = vertices->getFormat();
    const int stride = format->getStride();
    const int positionOffset = format->getPositionOffset();
    const int diffuseOffset = format->getDiffuseOffset();
    int written = 0;
    for (int t = 0; t < trails.getCount() && written < bufferVertexCount; t++) {
        const Array<Vector3>& trail = trails[t];
        const int pointCount = trail.getCount();
        for (int j = 0; j < pointCount && written < bufferVertexCount; j++, written++) {
            uint8_t* vertex = bytes + size_t(written) * size_t(stride);
            const float position[3] = {trail[j].x, trail[j].y, trail[j].z};
            std::memcpy(vertex + positionOffset, position, sizeof(position));
            const uint32_t diffuse = colourOf(j, pointCount);
            std::memcpy(vertex + diffuseOffset, &diffuse, sizeof(diffuse));
        }
    }
    vertices->unLock();
}

void TrailBuffers::draw(Renderer* renderer)
{
    if (isBuilt()) renderer->drawIndexedLines(vertices, indices, 0, -1);
}
