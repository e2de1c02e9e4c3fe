#include "effects/Effect37.h"

#include "bases/MainPart.h"
#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "render/DepthTarget.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "scene/MeshContainer.h"
#include "scene/RM_Object.h"

namespace {

// What the lit re-render may not change, locked and unlocked in this order.
constexpr int lockedDuringProjection[] = {RSLock::textures, RSLock::textureStates, RS::alphaBlendEnable,
                                          RS::srcBlend, RS::destBlend, RS::zWriteEnable, RSLock::deferred,
                                          RS::lighting};

} // namespace

Effect37::Effect37(Renderer* renderer) : Effect(renderer) {}

Effect37::~Effect37() = default;

void Effect37::init()
{
    time = 0;
    if (!renderer) return;
    depthTarget = renderer->createDepthTarget();
    depthTarget->setSize(depthSize, depthSize);
    texture = rmTexture.getTexture("vanteko");
    model = rmObject.getObject("perolobj1");
    if (model) {
        model->startTimeSensors(0.0);
        model->setLightsOn(true);
    }

    projectorCamera.setLookAtInverse(Vector3(-250, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0));
    // The camera's square frustum with its near plane a hundred times further out: the depth
    // clear of 0.975 and the bias of 400000 then keep the scene's depth inside the map (up to
    // about 850 units away) and let an occluder about 50 units in front of a surface shadow
    // it, where a near plane of 0.25 left nothing beyond 10 units in the map.
    projectorFrustum.set(-15, -15, 15, 15, 25, 5500, false);
    projectorFrustum.setAspectCorrection(false);
    projectorProjection.setProjection(projectorFrustum, 1.0f);
    projectorProjection.debugPrint("lfrustumMatrix");

    // Clip x, y from [-1, 1] to [0, 1] with y downwards and half a texel of offset; the depth
    // into the 24-bit range, lowered a little so that a surface does not shadow itself.
    const float w = float(depthTarget->getWidth() > 0 ? depthTarget->getWidth() : depthSize);
    textureBias = Matrix(0.5f, 0, 0, 0, 0, -0.5f, 0, 0, 0, 0, 16777216.0f, 0, 0.5f + 0.5f / w, 0.5f + 0.5f / w,
                         -400000.0f, 1);
}

Matrix Effect37::textureMatrix(const Matrix& camera) const
{
    Matrix toProjector = projectorCamera;
    toProjector.invert();
    return camera * toProjector * projectorProjection * textureBias;
}

void Effect37::renderProjectorView(Object*, int pass)
{
    if (!enabled || !renderer || pass != passNormal || depthTarget.isEmpty()) return;
    // Blended geometry still waiting belongs to the picture, not to the depth map.
    renderer->drawDeferred();
    Matrix camera = renderer->getViewTransform();
    Projection projection = renderer->getProjection();
    Ref<RenderTarget> held = renderer->getTarget();

    renderer->setTarget(depthTarget.get());
    renderer->clear(3, Color(0, 0, 0, 1), 0, 0.975f);
    int colorWrite = renderer->getRenderState(RS::colorWriteEnable);
    renderer->setRenderState(RS::colorWriteEnable, ColorWriteBits::none);
    renderer->setRenderStateEnabled(RS::colorWriteEnable, false);
    renderer->setRenderState(RS::shadeMode, ShadeMode::flat);
    renderer->setViewTransform(projectorCamera);
    renderer->setProjection(projectorFrustum);
    if (MainPart* mode = MainPart::getCurrent()) mode->render(this, passProjector);
    renderer->setRenderState(RS::shadeMode, ShadeMode::gouraud);
    renderer->setRenderStateEnabled(RS::colorWriteEnable, true);
    renderer->setRenderState(RS::colorWriteEnable, colorWrite);

    renderer->setTarget(held.get());
    renderer->setViewTransform(camera);
    renderer->setProjection(projection);
}

void Effect37::renderProjection(Object*, int pass)
{
    if (!enabled || !renderer || pass != passNormal || depthTarget.isEmpty()) return;
    // The lit re-render draws with deferred drawing locked off: what the scene left for sorting
    // is drawn now, with its own states, instead of under the projector's.
    renderer->drawDeferred();
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setDeferred(0);
    renderer->setRenderState(RS::zWriteEnable, 0);

    renderer->setTexture(0, depthTarget.get());
    renderer->setTextureState(0, TSS::texCoordIndex, TexCoordGen::cameraSpacePosition);
    renderer->setTextureState(0, TSS::textureTransformFlags,
                              TextureTransformFlags::count4 | TextureTransformFlags::projected);
    renderer->setTextureState(0, TSS::magFilter, TextureFilter::linear);
    renderer->setTextureState(0, TSS::minFilter, TextureFilter::linear);
    renderer->setTextureState(0, TSS::mipFilter, TextureFilter::none);
    renderer->setTextureTransform(textureMatrix(renderer->getViewTransform()), 0);

    for (int index : lockedDuringProjection) renderer->setRenderStateEnabled(index, false);
    if (MainPart* mode = MainPart::getCurrent()) mode->render(this, passProjector);
    for (int index : lockedDuringProjection) renderer->setRenderStateEnabled(index, true);

    renderer->setTextureState(0, TSS::texCoordIndex, TexCoordGen::none);
    renderer->setTextureState(0, TSS::textureTransformFlags, TextureTransformFlags::disable);
    renderer->setTextureTransform(Matrix(), 0);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);

    if (model) {
        Matrix world;
        world.m11 = world.m22 = world.m33 = 0.1f;
        model->render(world * projectorCamera);
        model->setTime(time);
    }
}

void Effect37::render(Object*, int) {}

void Effect37::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}
