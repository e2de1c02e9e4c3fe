/*
 * Draws a scene object with a glowing trail behind each vertex of its meshes. init makes one
 * TrailSet for each node whose mesh has faces. render first sets the object to the current time
 * and draws it, then sets up the blending shared by the trails, and each set pulls its trails
 * after the moved vertices in the normal pass.
 */
#include "effects/Effect35.h"

#include <algorithm>
#include <cstring>

#include "bases/PartSTDFunctions.h"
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

// ---- vertex trails

uint32_t TrailSet::pointColour(int point, int pointCount)
{
    // Fades towards the tail: of 10 points the first has full colour and the last f = 0.1, so red
    // 0.1, green 0.06, blue 0.03. Under the blending set in Effect35::render, darker means
    // fainter.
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
    // Vertex to world by the node's matrix, then by the owner's transform.
    const Matrix placement = node->getWorldMatrix() * objectTransform;
    // An animation that changed the vertex count moves only the trails both have.
    const int count = std::min(trails.getCount(), mesh->getNumVertices());
    for (int v = 0; v < count; v++) {
        Vector3 head = mesh->vertices[v];
        head.transformCoord(placement);
        // No time step enters here, so the trails advance by one step per normal pass.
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
    // The glow pass draws the points left by the last normal pass, so the trails do not move twice
    // in a frame.
    if (pass == passNormal) {
        update(kept);
        fillVertices();
    }
    renderer->setObjectTransform(Matrix(), 0);
    if (pass == passNormal || pass == passGlow) buffers.draw(renderer);
    // Effect35 sets the transform once for all its trail sets, so each must put it back for the
    // next one.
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
    // The object's lights stay off except during render, which switches them on at its start and
    // off at its end.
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
        // Has to come before the trails, which read the node matrices and vertices for this time.
        object->setTime(time);
        object->render(transform);
    }

    renderer->setObjectTransform(transform, 0);
    renderer->disableLights();
    renderer->setRenderState(RS::lighting, 0);
    renderer->setTexture(0, nullptr);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    // Result is source + picture * (1 - source), which brightens without passing 1: 0.6 over 0.5
    // gives 0.6 + 0.5 * 0.4 = 0.8.
    renderer->setRenderState(RS::destBlend, BlendFactor::invSrcColor);
    renderer->setDeferred(0);
    // Trails write no depth, so they do not hide one another and overlaps add up.
    renderer->setRenderState(RS::zWriteEnable, 0);

    for (int i = 0; i < trailSets.getCount(); i++) trailSets[i]->render(caller, pass);

    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
    if (object) object->setLightsOn(false);
}
