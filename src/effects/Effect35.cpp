#include "effects/Effect35.h"

#include <algorithm>
#include <cstring>

#include "app/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/mathHelpers.h"
#include "render/IndexBuffer.h"
#include "render/Mesh.h"
#include "render/RenderCaps.h"
#include "render/Renderer.h"
#include "render/VertexBuffer.h"
#include "render/VertexFormat.h"
#include "scene/MeshContainer.h"
#include "scene/OneMesh.h"
#include "scene/RM_Object.h"

// ---- chain trails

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
        Vector3 towardsOld = (trail[k] - trail[k - 1]).getNormalized();
        direction = (direction + (towardsOld - direction) * follow).getNormalized();
        trail[k] = trail[k - 1] + direction * linkLength;
    }
}

void scatterTrail(Array<Vector3>& trail, const Vector3& centre, int trailLength)
{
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

// ---- vertex trails

uint32_t TrailSet::pointColour(int point, int pointCount)
{
    const float f = 1.0f - float(point) / float(pointCount);
    return Color(f, 0.6f * f, 0.3f * f, 1.0f).toARGB();
}

TrailSet::TrailSet(Renderer* renderer, const Ref<OneMesh>& node, int trailLength) : node(node), renderer(renderer)
{
    Mesh* mesh = node ? node->getMesh().get() : nullptr;
    if (mesh) {
        const Matrix world = this->node->getWorldMatrix();
        trails.setSize(mesh->getNumVertices());
        for (int v = 0; v < trails.getCount(); v++) {
            Vector3 position = mesh->vertices[v];
            position.transformCoord(world);
            scatterTrail(trails[v], position, trailLength);
        }
    }
    buffers.build(renderer, trails.getCount(), trailLength);
    fillVertices();
}

TrailSet::~TrailSet() = default;

void TrailSet::update(const Matrix& objectTransform)
{
    Mesh* mesh = node ? node->getMesh().get() : nullptr;
    if (!mesh) return;
    const Matrix placement = node->getWorldMatrix() * objectTransform;
    // An animation that changed the vertex count moves only the trails both have.
    const int count = std::min(trails.getCount(), mesh->getNumVertices());
    for (int v = 0; v < count; v++) {
        Vector3 head = mesh->vertices[v];
        head.transformCoord(placement);
        followTrail(trails[v], head, followFactor, linkLength);
    }
}

void TrailSet::fillVertices() { buffers.fill(trails, &TrailSet::pointColour); }

void TrailSet::render(Object* caller, int pass)
{
    (void)caller;
    if (!renderer) return;
    // The matrix the owner set, without the renderer's pre-transform: the trail points are
    // kept in that space, so that drawing them at identity applies the pre-transform once.
    const Matrix kept = renderer->getCallerObjectTransform(0);
    if (pass == passNormal) {
        update(kept);
        fillVertices();
    }
    renderer->setObjectTransform(Matrix(), 0);
    if (pass == passNormal || pass == passGlow) buffers.draw(renderer);
    renderer->setObjectTransform(kept, 0);
}

// ---- the effect

Effect35::Effect35(Renderer* renderer) : Effect(renderer) {}

Effect35::~Effect35() = default;

void Effect35::init(const String& objectName)
{
    time = 0;
    trailSets.clear();
    object = rmObject.getObject(objectName);
    // A missing scene has been reported by the loader; the effect then draws no object.
    if (object.isEmpty()) return;
    for (int i = 0; i < object->getOneMeshCount(); i++) {
        Ref<OneMesh> node = object->getOneMesh(i);
        Ref<Mesh> mesh = node ? node->getMesh() : Ref<Mesh>();
        if (mesh && mesh->getNumFaces() > 0) *trailSets.append() = new TrailSet(renderer, node, trailLength);
    }
    object->setLightsOn(false);
}

void Effect35::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}

void Effect35::render(Object* caller, int pass)
{
    if (!renderer || !drawsIn(pass, passNormal | passScreenFilter | passGlow)) return;

    if (object) {
        object->setLightsOn(true);
        object->setTime(time);
        object->render(transform);
    }

    renderer->setObjectTransform(transform, 0);
    renderer->disableLights();
    renderer->setRenderState(4, 0);
    renderer->setTexture(0, nullptr);
    renderer->setRenderState(11, 1);
    renderer->setRenderState(9, 1);
    renderer->setRenderState(10, 3);
    renderer->setDeferred(0);
    renderer->setRenderState(0, 0);

    for (int i = 0; i < trailSets.getCount(); i++) trailSets[i]->render(caller, pass);

    renderer->setRenderState(0, 1);
    renderer->setRenderState(11, 0);
    renderer->setDeferred(1);
    if (object) object->setLightsOn(false);
}
