/*
 * Draws the device-side parts of a mesh and picks the texture behind each of their stages. A part
 * runs the mesh's render callback, binds its slots, sets blending, lighting and culling from its
 * material copy, issues one indexed draw and then puts the states back to fixed defaults. A slot
 * resolves its name to a texture once, in setName; apply and finishDraw must bracket the draw,
 * because a camera-relative texture has its flag on just between them.
 */
#include "render/MeshDisplay.h"

#include "core/diagnostics.h"
#include "render/CubeTexture.h"
#include "render/IndexBuffer.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/RenderMaterial.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"

namespace {

// Removes the first occurrence of the marker; false when the name does not hold it.
bool takeMarker(String& name, const char* marker, int length)
{
    int at = name.find(marker);
    if (at < 0) return false;
    name.erase(at, length);
    return true;
}

} // namespace

TextureSlot::TextureSlot(const String& name) { setName(name); }

// Defined here because the header merely forward declares the texture classes, whose full types
// the references need in order to release them.
TextureSlot::~TextureSlot() = default;

void TextureSlot::setName(const String& name)
{
    // A marker that is not found leaves rest unchanged, so the tests can run one after another on
    // the same string. "!envi2-sky" fails the first test, since "2" stands where "-" is expected,
    // and the second leaves "sky" as a camera-relative cube texture.
    String rest = name;
    if (takeMarker(rest, "!envi-", 6)) {
        cubeTexture = rmTexture.getCubeTexture(rest);
        cameraRelative = false;
        kind = cubeMap;
    } else if (takeMarker(rest, "!envi2-", 7)) {
        cubeTexture = rmTexture.getCubeTexture(rest);
        cameraRelative = true;
        kind = cubeMap;
    } else if (takeMarker(rest, "!senvi-", 7)) {
        sphereMapTexture = rmTexture.getSphereMapTexture(rest);
        cameraRelative = false;
        kind = sphereMap;
    } else if (takeMarker(rest, "!senvi2-", 8)) {
        sphereMapTexture = rmTexture.getSphereMapTexture(rest);
        cameraRelative = true;
        kind = sphereMap;
    } else if (name == "notexture") {
        cameraRelative = false;
        kind = noTexture;
    } else {
        texture = rmTexture.getTexture(name);
        cameraRelative = false;
        kind = plainTexture;
    }
}

void TextureSlot::apply(Renderer* renderer, int stage)
{
    BaseTexture* bound = nullptr;
    switch (kind) {
    case plainTexture: bound = texture.get(); break;
    case cubeMap:
        bound = cubeTexture.get();
        // The flag unbinds the texture, so the bind below sets the stage up afresh with the
        // camera's rotation.
        if (cameraRelative && cubeTexture) cubeTexture->setCameraRelative(true);
        break;
    case sphereMap:
        bound = sphereMapTexture.get();
        if (cameraRelative && sphereMapTexture) sphereMapTexture->setCameraRelative(true);
        break;
    default: break;
    }
    // An empty slot passes null, which clears the stage instead of leaving the previous part's
    // texture on it.
    renderer->setTexture(stage, bound);
}

void TextureSlot::finishDraw()
{
    if (!cameraRelative) return;
    if (kind == cubeMap && cubeTexture) cubeTexture->setCameraRelative(false);
    if (kind == sphereMap && sphereMapTexture) sphereMapTexture->setCameraRelative(false);
}

MeshDisplayPart::MeshDisplayPart(MeshDisplay* owner) : display(owner) {}

MeshDisplayPart::~MeshDisplayPart() = default;

void MeshDisplayPart::render(Renderer* renderer)
{
    if (!renderer || vertexBuffer.isEmpty() || indexBuffer.isEmpty() || material.isEmpty()) return;
    Mesh* mesh = display ? display->mesh : nullptr;
    MeshDisplayMaterial* m = material.get();
    // The callback runs before anything is read from the material, so its changes to slots,
    // colours or blending already count for this draw.
    if (mesh && mesh->renderCallback)
        mesh->renderCallback(mesh, m, mesh->renderCallbackValue, mesh->renderCallbackObject);

    int slotCount = m->textureSlots.getCount();
    if (slotCount > 0) {
        for (int i = 0; i < slotCount; i++) m->textureSlots[i]->apply(renderer, i);
    } else if (m->clearTextureWhenUntextured) {
        // Without slots and without this flag, stage 0 keeps whatever was bound before.
        renderer->setTexture(0, nullptr);
    }

    bool blended = m->blendOp != 0;
    if (blended) {
        renderer->setRenderState(RS::alphaBlendEnable, 1);
        renderer->setRenderState(RS::blendOp, m->blendOp);
        renderer->setRenderState(RS::srcBlend, m->srcBlend);
        renderer->setRenderState(RS::destBlend, m->destBlend);
        renderer->setRenderState(RS::zWriteEnable, 0);
    }
    if (m->lit) {
        RenderMaterial lighting;
        lighting.diffuse = m->diffuse;
        lighting.ambient = m->ambient;
        lighting.specular = m->specular;
        lighting.emissive = m->emissive;
        lighting.power = m->power;
        renderer->setMaterial(&lighting);
        renderer->setRenderState(RS::lighting, 1);
    }
    renderer->setRenderState(RS::cullMode, m->twoSided ? CullMode::none : CullMode::ccw);

    renderer->drawIndexedTriangles(vertexBuffer, indexBuffer, 0, -1);

    for (int i = 0; i < slotCount; i++) m->textureSlots[i]->finishDraw();
    // Back to the defaults, whatever was set before the part.
    if (m->lit) renderer->setRenderState(RS::lighting, 0);
    // The blend factors are not put back: they have no effect while blending is off, and the next
    // blended part sets its own.
    if (blended) {
        renderer->setRenderState(RS::alphaBlendEnable, 0);
        renderer->setRenderState(RS::blendOp, BlendOperation::add);
        renderer->setRenderState(RS::zWriteEnable, 1);
    }
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
}

MeshDisplay::~MeshDisplay() = default;
