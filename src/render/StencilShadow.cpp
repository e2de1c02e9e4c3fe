/*
 * Darkens the parts of the picture that lie in the shadow of queued meshes, by counting shadow
 * volumes in the stencil buffer. addCaster records a mesh with the transforms of that moment.
 * render then lets buildVolume extrude each mesh's silhouette away from the light into volumeMesh,
 * draws the volumes into the stencil only, and has darken cover the screen where the count is high
 * enough. With selfShadow set, the volumes of all casters are gathered and drawn once; otherwise
 * each caster's volume is drawn by itself, between two passes that mark its own pixels. render
 * empties the queue when it is done.
 */
#include "render/StencilShadow.h"

#include "core/Projection.h"
#include "io/IniFile.h"
#include "render/Mesh.h"
#include "render/MeshDisplay.h"
#include "render/Renderer.h"
#include "render/quadFaces.h"

Ref<StencilShadow> stencilShadow;

namespace {

constexpr int allBits = -1;

constexpr int markBit0 = 1 << 29;
constexpr int markBit1 = 1 << 30;

bool inside(int index, int count) { return index >= 0 && index < count; }

// Stencil counting that leaves colour and depth as they are.
void stencilOnlyStates(Renderer* r, int reference)
{
    r->setRenderState(RS::zWriteEnable, 0);
    r->setRenderState(RS::stencilEnable, 1);
    r->setRenderState(RS::shadeMode, ShadeMode::flat);
    r->setRenderState(RS::stencilFunc, Compare::always);
    r->setRenderState(RS::stencilZFail, StencilOperation::keep);
    r->setRenderState(RS::stencilFail, StencilOperation::keep);
    r->setRenderState(RS::stencilRef, reference);
    r->setRenderState(RS::stencilMask, allBits);
    r->setRenderState(RS::stencilWriteMask, allBits);
    r->setRenderState(RS::alphaBlendEnable, 1);
    // Zero times the source plus one times the destination leaves the colour untouched.
    r->setRenderState(RS::srcBlend, BlendFactor::zero);
    r->setRenderState(RS::destBlend, BlendFactor::one);
    r->setDeferred(0);
}

// Sets fixed values, not the ones in force before stencilOnlyStates. The blend factors stay
// changed, which has no effect while blending is off.
void defaultStates(Renderer* r)
{
    r->setRenderState(RS::shadeMode, ShadeMode::gouraud);
    r->setRenderState(RS::cullMode, CullMode::ccw);
    r->setRenderState(RS::zWriteEnable, 1);
    r->setRenderState(RS::stencilEnable, 0);
    r->setRenderState(RS::alphaBlendEnable, 0);
    r->setDeferred(1);
}

void widen(Vector3& low, Vector3& high, const Vector3& p)
{
    if (p.x < low.x) low.x = p.x;
    if (p.y < low.y) low.y = p.y;
    if (p.z < low.z) low.z = p.z;
    if (p.x > high.x) high.x = p.x;
    if (p.y > high.y) high.y = p.y;
    if (p.z > high.z) high.z = p.z;
}

} // namespace

// Both switches are read once, so demoConfig must be loaded before this object is made.
StencilShadow::StencilShadow(Renderer* renderer) : renderer(renderer)
{
    selfShadow = demoConfig.getBool("stencilSelfShadow");
    directional = demoConfig.getBool("stencilDirectional");
}

StencilShadow::~StencilShadow() = default;

// Call it while the mesh's object and view transforms are set: both are copied here, which lets
// casters seen under different cameras share one queue.
void StencilShadow::addCaster(Ref<Mesh> mesh, Vector3 light, float extrusionLength)
{
    Ref<ShadowCaster> caster(new ShadowCaster);
    caster->mesh = mesh;
    caster->world = renderer->getObjectTransform(0);
    caster->camera = renderer->getViewTransform();
    caster->light = light;
    caster->extrusionLength = extrusionLength;
    *casters.append() = caster;
}

void StencilShadow::render()
{
    triangleCount = 0;
    prepareMeshes();
    for (int i = 0; i < casters.getCount(); i++) {
        ShadowCaster& caster = *casters[i];
        if (caster.mesh.isEmpty()) continue;
        renderer->setObjectTransform(caster.world, 0);
        renderer->setViewTransform(caster.camera);
        buildVolume(*caster.mesh, caster.light, caster.extrusionLength);
    }
    if (selfShadow) renderVolumes();
    // triangleCount counts the volume faces drawn, so the screen pass is skipped when no caster
    // gave a silhouette.
    if (volumeMesh && triangleCount > 0) darken();
    casters.clear();
}

void StencilShadow::makeMeshes()
{
    volumeMesh = new Mesh;
    volumeMesh->setNumberOfMaterials(1);
    Material* volume = volumeMesh->getMaterial(0);
    volume->textureNames.setSize(1);
    volume->textureNames[0] = "notexture";
    // renderVolumes tells the two sides of a volume apart by culling, so its faces must stay
    // one-sided.
    volume->twoSided = false;

    screenQuad = new Mesh;
    Mesh& q = *screenQuad;
    q.setNumberOfMaterials(1);
    q.addColors(1, false);
    q.colors[0].set(0.4f, 0.4f, 0.4f, 1.0f);
    q.setNumberOfTextureSets(1);
    TexCoordSet* coords = q.getTexCoordSet(0);
    coords->setCount(4, 2);
    coords->get(0)->set(0, 0, 0, 0);
    coords->get(1)->set(1, 0, 0, 0);
    coords->get(2)->set(1, 1, 0, 0);
    coords->get(3)->set(0, 1, 0, 0);
    q.setNumberOfVertices(4);
    q.vertices[0].set(-0.5f, 0.5f, 0);
    q.vertices[1].set(0.5f, 0.5f, 0);
    q.vertices[2].set(0.5f, -0.5f, 0);
    q.vertices[3].set(-0.5f, -0.5f, 0);
    q.setNumberOfFaces(2);
    setQuadFaces(q, 0, false);
    q.getTexFaceSet(0)->setCount(2);
    setQuadTexFaces(q, 0, false);
    q.createMeshDisplay(renderer, false);
}

// Empties the volume and turns its box inside out, so that the first point sets both bounds: x = 5
// is below 100000 and above -100000.
void StencilShadow::prepareMeshes()
{
    if (volumeMesh.isEmpty() || screenQuad.isEmpty()) makeMeshes();
    volumeMesh->setNumberOfVertices(0);
    volumeMesh->setNumberOfFaces(0);
    BoundingBox& box = volumeMesh->getBoundingBox();
    box.center.set(0, 0, 0);
    box.radius = 0;
    box.min.set(100000, 100000, 100000);
    box.max.set(-100000, -100000, -100000);
}

// Adds the walls of one caster's volume to volumeMesh, working in the mesh's own space and storing
// the result in view space. Without selfShadow it also draws them and empties volumeMesh again. It
// writes into the caster mesh too, facesAwayFromLight among other things.
void StencilShadow::buildVolume(Mesh& mesh, const Vector3& light, float extrusionLength)
{
    if (!selfShadow) prepareMeshes();
    int vertexCount = mesh.getNumVertices();
    vertexMap.setSize(vertexCount);
    for (int i = 0; i < vertexCount; i++) vertexMap[i] = -1;
    mesh.generateFaceNormals();

    BoundingBox& box = volumeMesh->getBoundingBox();
    // Starting from the box so far lets it grow over several casters when selfShadow gathers them.
    Vector3 low = box.min, high = box.max;

    Matrix world = renderer->getObjectTransform(0);
    Matrix inverseCamera = renderer->getViewTransform();
    inverseCamera.invert();
    Matrix toView = world * inverseCamera;
    Matrix inverseWorld = world;
    inverseWorld.invert();
    // A directional light is a direction: the caster's translation must not turn it.
    Vector3 lightLocal = light;
    if (directional) lightLocal.transformNormal(inverseWorld);
    else lightLocal.transformCoord(inverseWorld);

    mesh.generateShadowData();

    int faceCount = mesh.getNumFaces();
    Vector3 away = lightLocal * -1.0f;
    away.normalize();
    // Faces naming a vertex outside the list take no part: they count as lit and give no edge.
    auto usable = [&](const Face& f) {
        return inside(f.vertexIndices[0], vertexCount) && inside(f.vertexIndices[1], vertexCount) &&
               inside(f.vertexIndices[2], vertexCount);
    };
    for (Face& f : mesh.faces) {
        if (!usable(f)) {
            f.facesAwayFromLight = 0;
            continue;
        }
        Vector3 d = away;
        if (!directional) {
            Vector3 centroid = (mesh.vertices[f.vertexIndices[0]] + mesh.vertices[f.vertexIndices[1]] +
                                mesh.vertices[f.vertexIndices[2]]) *
                               0.33333334f;
            d = centroid - lightLocal;
            d.normalize();
        }
        // A face seen edge-on gives 0 and counts as lit. With a directional light from straight
        // above, away is (0, -1, 0): a bottom face with normal (0, -1, 0) gives 1 and faces away,
        // a top face gives -1 and is lit.
        f.facesAwayFromLight = d.dot(f.normal) > 0 ? 1 : 0;
    }

    markBit = markBit ? 0 : 1;
    int mark = markBit == 0 ? markBit0 : markBit1;
    int oldMark = markBit == 0 ? markBit1 : markBit0;

    // The near and far vertex of a mesh vertex, made once per caster.
    auto nearIndex = [&](int v) {
        if (vertexMap[v] != -1) return vertexMap[v];
        const Vector3& p = mesh.vertices[v];
        Vector3 u = away;
        if (!directional) {
            u = p - lightLocal;
            u.normalize();
        }
        Vector3 nearPoint = p;
        nearPoint.transformCoord(toView);
        // The push is made before the transform, so extrusionLength is in the mesh's own units:
        // from a point light at the origin, (1, 0, 0) with length 10 goes to (11, 0, 0).
        Vector3 farPoint = p + u * extrusionLength;
        farPoint.transformCoord(toView);
        int first = volumeMesh->getNumVertices();
        Vector3* made = volumeMesh->vertices.append(2);
        made[0] = nearPoint;
        made[1] = farPoint;
        widen(low, high, nearPoint);
        widen(low, high, farPoint);
        // Only the near index is kept; the far vertex is the next one, and the walls below rely on
        // that.
        vertexMap[v] = first;
        return first;
    };

    for (int fi = 0; fi < faceCount; fi++) {
        Face& f = mesh.faces[fi];
        for (int e = 0; e < 3; e++) f.neighbors[e] &= ~oldMark;
        if (!f.facesAwayFromLight || !usable(f)) continue;
        for (int e = 0; e < 3; e++) {
            int n = 0, m = 0;
            bool hasNeighbor = f.getNeighbor(e, faceCount, n, m);
            if (hasNeighbor) {
                const Face& other = mesh.faces[n];
                // Two faces turned the same way share an inner edge, which is not part of the
                // silhouette. An edge with no neighbour skips this test and gets a wall.
                if (other.facesAwayFromLight == f.facesAwayFromLight) continue;
                if (other.neighbors[m] & mark) continue;
            }
            int a = nearIndex(f.vertexIndices[e]);
            int b = nearIndex(f.vertexIndices[(e + 1) % 3]);
            Face* sides = volumeMesh->faces.append(2);
            // Near a, near b, far b, far a in two triangles. With a = 0 and b = 2 they are 0, 2, 3
            // and 3, 1, 0, both wound the same way, as the culling in renderVolumes needs.
            sides[0].setVertexIndices(a, b, b + 1)->setMaterial(0);
            sides[1].setVertexIndices(b + 1, a + 1, a)->setMaterial(0);
            f.neighbors[e] |= mark;
        }
    }

    box.min = low;
    box.max = high;
    box.center = (low + high) * 0.5f;
    box.radius = (low - box.center).length();

    if (!selfShadow) {
        // The caster's own visible pixels count from 64 while its volume is drawn and are then set
        // to 128, so darken, which needs at least 129, does not shade them for this volume.
        markCasterStencil(mesh, 64);
        renderVolumes();
        markCasterStencil(mesh, 128);
        prepareMeshes();
    }
}

void StencilShadow::renderVolumes()
{
    if (volumeMesh.isEmpty() || volumeMesh->getNumVertices() == 0) return;
    Matrix camera = renderer->getViewTransform();
    // The caller's matrix is saved, not the one from getObjectTransform, because
    // setObjectTransform multiplies in the pre-transform again on the way back.
    Matrix world = renderer->getCallerObjectTransform(0);
    Matrix identity;
    renderer->setViewTransform(identity);
    renderer->setObjectTransform(identity, 0);

    volumeMesh->createMeshDisplay(renderer, false);

    stencilOnlyStates(renderer, 1);

    // Faces turned towards the camera count up, faces turned away count down: a pixel ends
    // above 128 by the number of volumes in front of it that contain it.
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
    renderer->setRenderState(RS::stencilPass, StencilOperation::incr);
    renderer->setRenderState(RS::stencilZFail, StencilOperation::keep);
    // Locked so that the material drawn next cannot change the cull mode. It must be unlocked
    // before the second pass, or the new mode would be dropped.
    renderer->setRenderStateEnabled(RS::cullMode, false);
    volumeMesh->renderMeshDisplay();
    renderer->setRenderStateEnabled(RS::cullMode, true);

    renderer->setRenderState(RS::cullMode, CullMode::cw);
    renderer->setRenderState(RS::stencilPass, StencilOperation::decr);
    renderer->setRenderState(RS::stencilZFail, StencilOperation::keep);
    renderer->setRenderStateEnabled(RS::cullMode, false);
    volumeMesh->renderMeshDisplay();
    renderer->setRenderStateEnabled(RS::cullMode, true);

    defaultStates(renderer);
    renderer->setViewTransform(camera);
    renderer->setObjectTransform(world, 0);
    triangleCount += volumeMesh->getNumFaces();
}

void StencilShadow::markCasterStencil(Mesh& mesh, int reference)
{
    stencilOnlyStates(renderer, reference);
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
    renderer->setRenderState(RS::stencilPass, StencilOperation::replace);
    renderer->setRenderState(RS::stencilZFail, StencilOperation::keep);
    // A blended caster material sets its own blend factors and switches depth writes back on
    // after its part; neither colour nor depth may change here.
    renderer->setRenderState(RS::colorWriteEnable, ColorWriteBits::none);
    // The lock comes after the value is stored, since setRenderState ignores a locked state. For
    // the same reason the unlocking below comes before the values are put back.
    renderer->setRenderStateEnabled(RS::colorWriteEnable, false);
    renderer->setRenderStateEnabled(RS::zWriteEnable, false);
    mesh.renderMeshDisplay();
    renderer->setRenderStateEnabled(RS::zWriteEnable, true);
    renderer->setRenderStateEnabled(RS::colorWriteEnable, true);
    renderer->setRenderState(RS::colorWriteEnable, ColorWriteBits::all);
    defaultStates(renderer);
}

void StencilShadow::darken()
{
    // With the camera's own placement as the object matrix, the view transform cancels it, so the
    // quad stays put in front of the camera wherever that is.
    renderer->setObjectTransform(renderer->getViewTransform(), 0);
    Projection saved = renderer->getProjection();
    Projection overlay(-1, -1, 1, 1, 1, 1000, true);
    overlay.setAspectCorrection(false);
    renderer->setProjection(overlay);
    renderer->setDeferred(0);

    // The mode's drawing leaves its stage, RS::lighting, fog and colour-mask states behind.
    renderer->resetTextureStates();
    renderer->setTexture(0, nullptr);
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::fogEnable, 0);
    renderer->setRenderState(RS::colorWriteEnable, ColorWriteBits::all);

    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setRenderState(RS::zFunc, Compare::always);
    renderer->setRenderState(RS::stencilEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::zero);
    // The picture is multiplied by the source colour: a source of 0.4 turns 200 into 80.
    renderer->setRenderState(RS::destBlend, BlendFactor::srcColor);
    renderer->setRenderState(RS::stencilRef, 129);
    // The device compares the reference with the stencil value, so 129 <= value passes: a pixel at
    // 128 stays as it is, and one at 129, inside one volume, is darkened.
    renderer->setRenderState(RS::stencilFunc, Compare::lessEqual);
    renderer->setRenderState(RS::stencilPass, StencilOperation::keep);
    renderer->setRenderState(RS::stencilFail, StencilOperation::keep);
    renderer->setRenderState(RS::stencilZFail, StencilOperation::keep);
    screenQuad->renderMeshDisplay();

    // Fixed values again, not the former ones; lighting and fog stay off, and the object transform
    // stays at the camera's placement.
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
    renderer->setRenderState(RS::stencilEnable, 0);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
    renderer->setProjection(saved);
}
