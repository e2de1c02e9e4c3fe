/*
 * Draws a mirroring water surface in three steps that have to run in this order. The scene is
 * rendered mirrored into a target, that picture is coloured through a quad, and the water mesh
 * then looks it up while a bump map distorts it. The steps hand each other the target and the
 * renderer's current state, and render saves and restores what they share. One clock drives both
 * the drift of the bump pattern and the turning of its matrix. Until init has run with a renderer,
 * nothing is drawn.
 */
#include "effects/Effect38.h"

#include "bases/MainPart.h"
#include "bases/PartSTDFunctions.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "io/Image.h"
#include "render/BumpMapTexture.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"
#include "render/quadFaces.h"

namespace {

// Two triangles over four vertices with one colour and one material, two-sided.
Ref<Mesh> square(const Vector3 (&corners)[4], bool textured, float grey)
{
    Ref<Mesh> mesh(new Mesh);
    Mesh& m = *mesh;
    m.setNumberOfMaterials(1);
    m.getMaterial(0)->twoSided = true;
    if (textured) {
        m.setNumberOfTextureSets(1);
        m.getTexCoordSet(0)->setCount(4, 2);
        m.getTexFaceSet(0)->setCount(2);
    }
    m.setNumberOfVertices(4);
    for (int v = 0; v < 4; v++) m.getVertex(v)->set(corners[v].x, corners[v].y, corners[v].z);
    m.setNumberOfFaces(2);
    m.addColors(1, false);
    m.getColor(0)->set(grey, grey, grey, 1);
    setQuadFaces(m, 0, false);
    if (textured) {
        // The coordinates go round the square in the order of the corners. For the water they are
        // only a start, as scrollBump rewrites them before each draw.
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int v = 0; v < 4; v++) m.getTexCoordSet(0)->get(v)->set(uv[v][0], uv[v][1], 0, 0);
        setQuadTexFaces(m, 0, false);
    }
    return mesh;
}

} // namespace

Effect38::Effect38(Renderer* renderer) : Effect(renderer) {}

Effect38::~Effect38() = default;

void Effect38::init()
{
    time = 0;
    // This overwrites what an owner has written to tint and offset, so a water colour has to be
    // set after init.
    for (int i = 0; i < 3; i++) {
        tint[i] = 1;
        offset[i] = 0;
    }
    // All three vectors have y = 0, and so has the plane. It must agree with waterHeight: changing
    // only one would part the surface from the height where the reflection is clipped.
    plane.setPlane(Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 0, 0));
    waterHeight = 0;
    halfSizeX = halfSizeZ = 2500;
    bumpAmplitude = 0.05f;
    tiles = 30;

    const Vector3 surface[4] = {Vector3(-halfSizeX, 0, -halfSizeZ), Vector3(halfSizeX, 0, -halfSizeZ),
                                Vector3(halfSizeX, 0, halfSizeZ), Vector3(-halfSizeX, 0, halfSizeZ)};
    water = square(surface, true, 0.5f);
    const Vector3 unit[4] = {Vector3(-0.5f, 0.5f, 0), Vector3(0.5f, 0.5f, 0), Vector3(0.5f, -0.5f, 0),
                             Vector3(-0.5f, -0.5f, 0)};
    quad = square(unit, false, 1);
    // The meshes exist even without a renderer, but the target and the mesh displays do not, and
    // render checks for these.
    if (!renderer) return;
    target = renderer->createRenderTarget();
    target->setSize(reflectionSize, reflectionSize);
    water->createMeshDisplay(renderer, true);
    quad->createMeshDisplay(renderer, true);

    bump = renderer->createBumpMapTexture();
    Ref<Image> picture = loadImageWithAlpha("water_bump", nullptr, -1, -1);
    if (picture && !picture->isEmpty()) {
        bump->create(picture->width, picture->height, true);
        // The picture goes into the top level first because the smaller levels are generated from
        // it.
        Ref<Image> top = bump->getImage(0);
        if (top && !top->isEmpty()) top->blit(*picture, 0, 0);
        bump->generateMipLevelsFromTop();
        bump->buildBumpMap();
    }
}

void Effect38::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}

Matrix Effect38::reflectionLookup() const
{
    // The camera matrix with its y column negated, taken back through the camera's inverse.
    Matrix flipY;
    // The reflection was drawn upside down, so y is negated before projecting. The last matrix
    // then maps -1..1 to 0..1 after the division by w: x = -w gives 0 and x = w gives 1.
    flipY.m22 = -1;
    Matrix projection;
    projection.setProjection(renderer->getProjection(), renderer->getAspectRatio());
    Matrix toPicture;
    toPicture.m11 = toPicture.m22 = 0.5f;
    toPicture.m41 = toPicture.m42 = 0.5f;
    return flipY * projection * toPicture;
}

void Effect38::scrollBump(float eyeX, float eyeZ)
{
    if (water.isEmpty()) return;
    // The square moves with the eye, so the coordinates move by the same distance to hold the
    // pattern still. One repeat is 5000 / 30, about 167 units, and an eye 500 units along x adds 3
    // to u. The drift is cut to one repeat, which does not show in a repeating texture: at time
    // 4.5 it is 0.5.
    float u = eyeX / (2 * halfSizeX) * tiles + positiveMod(float(time) * 0.33333334f, 1);
    float v = eyeZ / (2 * halfSizeZ) * tiles;
    TexCoordSet* coords = water->getTexCoordSet(0);
    coords->get(0)->set(u, v, 0, 0);
    coords->get(1)->set(u + tiles, v, 0, 0);
    coords->get(2)->set(u + tiles, v + tiles, 0, 0);
    coords->get(3)->set(u, v + tiles, 0, 0);
    if (water->getDisplay()) water->updateMeshDisplay(false, false, true, false);
}

void Effect38::drawQuad(const float colour[3])
{
    // Both tinting steps share this mesh, so its single colour is uploaded again before each draw.
    // The blend factors set by the caller decide whether the colour multiplies or adds.
    quad->getColor(0)->set(colour[0], colour[1], colour[2], 1);
    quad->updateMeshDisplay(false, true, false, false);
    quad->renderMeshDisplay();
}

void Effect38::render(Object*, int pass)
{
    // The reflection pass is not in this mask. That ends the recursion when the mode, rendering
    // for renderReflection, calls this effect again.
    if (!renderer || !drawsIn(pass, passNormal | passScreenFilter)) return;
    if (target.isEmpty() || water.isEmpty() || !water->getDisplay() || !quad->getDisplay()) return;

    // Blended geometry the pass has left for sorting belongs to the picture, not to the
    // reflection: the re-render would otherwise draw it into the reflection target.
    renderer->drawDeferred();
    int fog = renderer->getRenderState(RS::fogEnable);
    Matrix camera = renderer->getViewTransform();
    int lighting = renderer->getRenderState(RS::lighting);
    // Saved before the first step, since renderReflection leaves its own target and view set.
    // tintReflection relies on that target, and only afterwards are these put back.
    Ref<RenderTarget> held = renderer->getTarget();

    renderReflection(camera);
    tintReflection();
    renderer->setTarget(held.get());
    renderer->setViewTransform(camera);
    drawWater(camera);

    renderer->setRenderState(RS::lighting, lighting);
    renderer->setRenderState(RS::fogEnable, fog);
}

void Effect38::renderReflection(const Matrix& camera)
{
    // The view matrix below is the same one as before, so this flag is what turns it into the
    // mirrored view. It has to be raised before the matrix is set.
    renderer->viewFlip = true;
    renderer->setTarget(target.get());
    renderer->setViewTransform(camera);
    // The mirror reverses every triangle's winding.
    renderer->setRenderState(RS::cullMode, CullMode::none);
    // Locked so that the objects drawn by the mode cannot bring culling back. The value is set
    // before locking, and the lock is lifted before the normal mode returns.
    renderer->setRenderStateEnabled(RS::cullMode, false);
    renderer->setClipPlane(0, plane);
    // Bit 0 switches plane 0. The other bits are kept: a mask of 2 becomes 3 here and 2 again
    // afterwards.
    renderer->setRenderState(RS::clipPlaneEnable, renderer->getRenderState(RS::clipPlaneEnable) | 1);
    if (MainPart* mode = MainPart::getCurrent()) mode->render(this, passReflection);
    renderer->setRenderState(RS::clipPlaneEnable, renderer->getRenderState(RS::clipPlaneEnable) & ~1);
    renderer->setRenderStateEnabled(RS::cullMode, true);
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
    renderer->viewFlip = false;
}

void Effect38::tintReflection()
{
    // render does not save the projection, and drawWater needs the scene's own one for
    // reflectionLookup, so it is restored at the end of this step.
    Projection kept = renderer->getProjection();
    Projection screen(-1, -1, 1, 1, 1, 1000, true);
    screen.setAspectCorrection(false);
    renderer->setProjection(screen);
    renderer->setObjectTransform(Matrix(), 0);
    renderer->setViewTransform(Matrix());
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::lighting, 0);
    // The picture is multiplied by the source colour, then the second quad adds to it. A value of
    // 0.6 with tint 0.5 and offset 0.1 becomes 0.3, then 0.4.
    renderer->setRenderState(RS::srcBlend, BlendFactor::zero);
    renderer->setRenderState(RS::destBlend, BlendFactor::srcColor);
    renderer->setRenderState(RS::zWriteEnable, 0);
    // The depth left by the reflected scene must not hide any part of the quad.
    renderer->setRenderState(RS::zFunc, Compare::always);
    renderer->setRenderState(RS::cullMode, CullMode::none);
    // Both quads have to be drawn at once, while this target is set and in this order, not kept
    // back for sorting.
    renderer->setDeferred(0);
    renderer->setTexture(0, nullptr);
    drawQuad(tint);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    drawQuad(offset);
    renderer->setProjection(kept);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
    renderer->setRenderState(RS::cullMode, CullMode::ccw);
}

void Effect38::drawWater(const Matrix& camera)
{
    Vector3 eye = camera.getTranslation();
    // Only x and z follow the eye. For an eye at (1200, 80, -300) the square is centred on (1200,
    // 0, -300).
    renderer->setObjectTransform(Matrix(Vector3(eye.x, waterHeight, eye.z)), 0);
    renderer->setTextureState(1, TSS::texCoordIndex, TexCoordGen::cameraSpacePosition);
    renderer->setTextureState(1, TSS::textureTransformFlags,
                              TextureTransformFlags::count4 | TextureTransformFlags::projected);
    renderer->setTextureTransform(reflectionLookup(), 1);

    // The two rows are a sine and cosine pair an eighth of pi apart, turning once in about 3.14
    // seconds. At time 0 they are (0, 0.05) and about (0.019, 0.046).
    float angle = 2 * float(time);
    bump->setBumpMatrixElement(0, fastSin(angle) * bumpAmplitude);
    bump->setBumpMatrixElement(1, fastCos(angle) * bumpAmplitude);
    bump->setBumpMatrixElement(2, fastSin(angle + 0.3926991f) * bumpAmplitude);
    bump->setBumpMatrixElement(3, fastCos(angle + 0.3926991f) * bumpAmplitude);
    scrollBump(eye.x, eye.z);

    // The reflection is read as a texture from here on, which is why render has already switched
    // back to the held target.
    BumpMapTexture::setStages(renderer, 0, bump.get(), target.get());
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    // The result is source + picture x source: 0.4 over 0.5 gives 0.4 + 0.2 = 0.6.
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::srcColor);
    renderer->setDeferred(0);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::fogEnable, 0);
    water->renderMeshDisplay();

    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
    // Without this reset, later draws using stage 1 would still take projected camera-space
    // coordinates. Lighting and fog are put back by render.
    renderer->setTextureState(1, TSS::texCoordIndex, TexCoordGen::none);
    renderer->setTextureState(1, TSS::textureTransformFlags, TextureTransformFlags::disable);
    renderer->setTextureState(1, TSS::colorOp, TextureOp::disable);
    renderer->setTextureState(1, TSS::alphaOp, TextureOp::disable);
    renderer->setTextureTransform(Matrix(), 1);
}
