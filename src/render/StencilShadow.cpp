#include "render/StencilShadow.h"

#include "core/Projection.h"
#include "io/IniFile.h"
#include "render/Mesh.h"
#include "render/MeshDisplay.h"
#include "render/Renderer.h"

Ref<StencilShadow> stencilShadow;

// The Renderer's abstract states used here, with their abstract values.
namespace {

constexpr int zWriteEnable = 0, zFunc = 1, cullMode = 3, lighting = 4, shadeMode = 5;
constexpr int srcBlend = 9, destBlend = 10, alphaBlendEnable = 11;
constexpr int stencilEnable = 28, stencilFail = 29, stencilZFail = 30, stencilPass = 31;
constexpr int stencilFunc = 32, stencilRef = 33, stencilMask = 34, stencilWriteMask = 35;
constexpr int fogEnable = 36, colorWriteEnable = 45;

constexpr int cullCw = 1, cullCcw = 2;
constexpr int shadeFlat = 0, shadeGouraud = 1;
constexpr int blendZero = 0, blendOne = 1, blendSrcColor = 2;
constexpr int compareLessEqual = 3, compareAlways = 7;
constexpr int stencilKeep = 0, stencilReplace = 2, stencilIncr = 6, stencilDecr = 7;
constexpr int allBits = -1;

constexpr int markBit0 = 1 << 29;
constexpr int markBit1 = 1 << 30;

bool inside(int index, int count) { return index >= 0 && index < count; }

// Stencil counting that leaves colour and depth as they are.
void stencilOnlyStates(Renderer* r, int reference)
{
    r->setRenderState(zWriteEnable, 0);
    r->setRenderState(stencilEnable, 1);
    r->setRenderState(shadeMode, shadeFlat);
    r->setRenderState(stencilFunc, compareAlways);
    r->setRenderState(stencilZFail, stencilKeep);
    r->setRenderState(stencilFail, stencilKeep);
    r->setRenderState(stencilRef, reference);
    r->setRenderState(stencilMask, allBits);
    r->setRenderState(stencilWriteMask, allBits);
    r->setRenderState(alphaBlendEnable, 1);
    r->setRenderState(srcBlend, blendZero);
    r->setRenderState(destBlend, blendOne);
    r->setDeferred(0);
}

void defaultStates(Renderer* r)
{
    r->setRenderState(shadeMode, shadeGouraud);
    r->setRenderState(cullMode, cullCcw);
    r->setRenderState(zWriteEnable, 1);
    r->setRenderState(stencilEnable, 0);
    r->setRenderState(alphaBlendEnable, 0);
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

StencilShadow::StencilShadow(Renderer* renderer) : renderer(renderer)
{
    selfShadow = demoConfig.getBool("stencilSelfShadow");
    directional = demoConfig.getBool("stencilDirectional");
}

StencilShadow::~StencilShadow() = default;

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
    q.faces[0].setVertexIndices(0, 1, 2)->setColorIndices(0, 0, 0)->setMaterial(0);
    q.faces[1].setVertexIndices(2, 3, 0)->setColorIndices(0, 0, 0)->setMaterial(0);
    TexFaceSet* texFaces = q.getTexFaceSet(0);
    texFaces->setCount(2);
    texFaces->get(0)->setIndices(0, 1, 2);
    texFaces->get(1)->setIndices(2, 3, 0);
    q.createMeshDisplay(renderer, false);
}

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

void StencilShadow::buildVolume(Mesh& mesh, const Vector3& light, float extrusionLength)
{
    if (!selfShadow) prepareMeshes();
    int vertexCount = mesh.getNumVertices();
    vertexMap.setSize(vertexCount);
    for (int i = 0; i < vertexCount; i++) vertexMap[i] = -1;
    mesh.generateFaceNormals();

    BoundingBox& box = volumeMesh->getBoundingBox();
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
        Vector3 farPoint = p + u * extrusionLength;
        farPoint.transformCoord(toView);
        int first = volumeMesh->getNumVertices();
        Vector3* made = volumeMesh->vertices.append(2);
        made[0] = nearPoint;
        made[1] = farPoint;
        widen(low, high, nearPoint);
        widen(low, high, farPoint);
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
                if (other.facesAwayFromLight == f.facesAwayFromLight) continue;
                if (other.neighbors[m] & mark) continue;
            }
            int a = nearIndex(f.vertexIndices[e]);
            int b = nearIndex(f.vertexIndices[(e + 1) % 3]);
            Face* sides = volumeMesh->faces.append(2);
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
    Matrix world = renderer->getCallerObjectTransform(0);
    Matrix identity;
    renderer->setViewTransform(identity);
    renderer->setObjectTransform(identity, 0);

    volumeMesh->createMeshDisplay(renderer, false);

    stencilOnlyStates(renderer, 1);

    // Faces turned towards the camera count up, faces turned away count down: a pixel ends
    // above 128 by the number of volumes in front of it that contain it.
    renderer->setRenderState(cullMode, cullCcw);
    renderer->setRenderState(stencilPass, stencilIncr);
    renderer->setRenderState(stencilZFail, stencilKeep);
    renderer->setRenderStateEnabled(cullMode, false);
    volumeMesh->renderMeshDisplay();
    renderer->setRenderStateEnabled(cullMode, true);

    renderer->setRenderState(cullMode, cullCw);
    renderer->setRenderState(stencilPass, stencilDecr);
    renderer->setRenderState(stencilZFail, stencilKeep);
    renderer->setRenderStateEnabled(cullMode, false);
    volumeMesh->renderMeshDisplay();
    renderer->setRenderStateEnabled(cullMode, true);

    defaultStates(renderer);
    renderer->setViewTransform(camera);
    renderer->setObjectTransform(world, 0);
    triangleCount += volumeMesh->getNumFaces();
}

void StencilShadow::markCasterStencil(Mesh& mesh, int reference)
{
    stencilOnlyStates(renderer, reference);
    renderer->setRenderState(cullMode, cullCcw);
    renderer->setRenderState(stencilPass, stencilReplace);
    renderer->setRenderState(stencilZFail, stencilKeep);
    // A blended caster material sets its own blend factors and switches depth writes back on
    // after its part; neither colour nor depth may change here.
    renderer->setRenderState(colorWriteEnable, 0);
    renderer->setRenderStateEnabled(colorWriteEnable, false);
    renderer->setRenderStateEnabled(zWriteEnable, false);
    mesh.renderMeshDisplay();
    renderer->setRenderStateEnabled(zWriteEnable, true);
    renderer->setRenderStateEnabled(colorWriteEnable, true);
    renderer->setRenderState(colorWriteEnable, 15);
    defaultStates(renderer);
}

void StencilShadow::darken()
{
    renderer->setObjectTransform(renderer->getViewTransform(), 0);
    Projection saved = renderer->getProjection();
    Projection overlay(-1, -1, 1, 1, 1, 1000, true);
    overlay.setAspectCorrection(false);
    renderer->setProjection(overlay);
    renderer->setDeferred(0);

    // The mode's drawing leaves its stage, lighting, fog and colour-mask states behind.
    renderer->resetTextureStates();
    renderer->setTexture(0, nullptr);
    renderer->setRenderState(lighting, 0);
    renderer->setRenderState(fogEnable, 0);
    renderer->setRenderState(colorWriteEnable, 15);

    renderer->setRenderState(zWriteEnable, 0);
    renderer->setRenderState(zFunc, compareAlways);
    renderer->setRenderState(stencilEnable, 1);
    renderer->setRenderState(alphaBlendEnable, 1);
    renderer->setRenderState(srcBlend, blendZero);
    renderer->setRenderState(destBlend, blendSrcColor);
    renderer->setRenderState(stencilRef, 129);
    renderer->setRenderState(stencilFunc, compareLessEqual);
    renderer->setRenderState(stencilPass, stencilKeep);
    renderer->setRenderState(stencilFail, stencilKeep);
    renderer->setRenderState(stencilZFail, stencilKeep);
    screenQuad->renderMeshDisplay();

    renderer->setRenderState(cullMode, cullCcw);
    renderer->setRenderState(zWriteEnable, 1);
    renderer->setRenderState(zFunc, compareLessEqual);
    renderer->setRenderState(stencilEnable, 0);
    renderer->setRenderState(alphaBlendEnable, 0);
    renderer->setDeferred(1);
    renderer->setProjection(saved);
}
