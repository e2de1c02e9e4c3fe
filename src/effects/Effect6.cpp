/*
 * Shows a reflection by drawing the scene a second time, mirrored about a plane, and then laying a
 * floor quad over the result. init derives two opposite clip planes and the reflection matrix from
 * the same three points. setClipPlanes turns clip plane 0 on for the scene, and renderMirror turns
 * it off again before the quad. The mirrored draw goes through the current MainPart, which is
 * entered again with passMirror.
 */
#include "effects/Effect6.h"

#include "bases/MainPart.h"
#include "bases/PartSTDFunctions.h"
#include "core/diagnostics.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "render/quadFaces.h"

Effect6::Effect6(Renderer* renderer) : Effect(renderer) {}

Effect6::~Effect6() = default;

void Effect6::init(const Vector3& a, const Vector3& b, const Vector3& c, const Matrix& floorPlacement)
{
    time = 0;
    // Reversing the point order flips the plane, so the two planes keep opposite halves of space.
    // The reflection is taken from floorPlane and has to be set after it.
    floorPlane.setPlane(c, b, a);
    mirrorSidePlane.setPlane(a, b, c);
    placement = floorPlacement;
    reflection.setReflection(floorPlane);
    halfSize = 2000;

    floor = new Mesh;
    Mesh& m = *floor;
    m.setNumberOfMaterials(1);
    m.getMaterial(0)->twoSided = true;
    m.setNumberOfTextureSets(1);
    m.setNumberOfVertices(4);
    m.getTexCoordSet(0)->setCount(4, 2);
    m.getTexFaceSet(0)->setCount(2);
    m.setNumberOfFaces(2);
    m.addColors(1, false);
    m.getColor(0)->set(0.6f, 0.6f, 1.0f, 1.0f);
    const float h = halfSize;
    // The quad lies in its own y = 0 plane; the placement must carry it onto the plane through a,
    // b and c, because the reflection uses only those points.
    m.getVertex(0)->set(-h, 0, h);
    m.getVertex(1)->set(h, 0, h);
    m.getVertex(2)->set(h, 0, -h);
    m.getVertex(3)->set(-h, 0, -h);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int v = 0; v < 4; v++) m.getTexCoordSet(0)->get(v)->set(uv[v][0], uv[v][1], 0, 0);
    setQuadFaces(m, 0, false);
    setQuadTexFaces(m, 0, false);
    if (!renderer) return;
    m.createMeshDisplay(renderer, false);
    texture = rmTexture.getTexture("DPT - hochglanzlackweiss1");
}

void Effect6::addClipPlane(const Vector4& plane)
{
    renderer->setClipPlane(0, plane);
    renderer->setRenderState(RS::clipPlaneEnable, renderer->getRenderState(RS::clipPlaneEnable) | 1);
}

void Effect6::setClipPlanes(Object*, int pass)
{
    if (!enabled || !renderer) return;
    if (pass == passNormal || pass == passGlow)
        addClipPlane(floorPlane);
    else if (pass == passMirror)
        addClipPlane(mirrorSidePlane);
}

void Effect6::renderMirror(Object*, int pass)
{
    if (!enabled || !renderer) return;
    // This test also ends the recursion: the mirrored draw below runs with passMirror, which
    // returns here.
    if (pass != passNormal && pass != passScreenFilter && pass != passGlow) return;

    if (pass != passScreenFilter) {
        Matrix keptPreTransform = renderer->getObjectPreTransform();
        renderer->setObjectPreTransform(reflection);
        bool keptMirror = renderer->isMirror();
        renderer->setMirror(!keptMirror);
        renderer->setRenderState(RS::cullMode, CullMode::cw);
        if (MainPart* mode = MainPart::getCurrent()) mode->render(this, passMirror);
        renderer->setMirror(keptMirror);
        renderer->setObjectPreTransform(keptPreTransform);
    }

    if (floor.isEmpty() || !floor->getDisplay()) return;
    // The floor lies on the clip plane itself, so plane 0 goes off first; the mask leaves the bits
    // of the other planes alone.
    renderer->setRenderState(RS::clipPlaneEnable, renderer->getRenderState(RS::clipPlaneEnable) & ~1);
    renderer->setTexture(0, texture.get());
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    // With a zero source factor the result is destination times source: 0.5 in the picture under
    // 0.6 from the floor gives 0.3.
    renderer->setRenderState(RS::srcBlend, BlendFactor::zero);
    // The screen filter's picture gets a black floor.
    renderer->setRenderState(RS::destBlend, pass == passScreenFilter ? BlendFactor::zero : BlendFactor::srcColor);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);
    renderer->setObjectTransform(placement, 0);
    floor->renderMeshDisplay();
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}

void Effect6::render(Object*, int)
{
    if (enabled) fatalError("Effect6::render - function called but not implemented");
}

void Effect6::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}
