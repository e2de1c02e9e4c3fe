/*
 * Draws one textured quad flat on the screen, on top of whatever the frame already holds. The
 * setters only store values; each render turns them into corner positions and vertex alpha, swaps
 * in its own camera, projection and blend state, draws, and puts the state back for the scenes
 * that follow. init has to run first, because render returns early while there is no quad.
 */
#include "liveshow/OverlayLayer.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "liveshow/TextureLayer.h"
#include "liveshow/screenFilter.h"
#include "render/BaseTexture.h"
#include "render/Mesh.h"
#include "render/Renderer.h"

namespace {

// A combined pass value is drawn only when every one of its bits is in this mask; a single foreign
// bit makes render skip the whole call.
constexpr int drawnPasses = passNormal | passReflection | passScreenFilter | passGlow;

} // namespace

OverlayLayer::OverlayLayer(PartSTDFunctions* owner) : PartSTD(owner) {}

OverlayLayer::~OverlayLayer() = default;

void OverlayLayer::init() { quad = overlayLayer::makeQuad(getRenderer(), 1); }

void OverlayLayer::setTexture(Ref<BaseTexture> newTexture) { texture = newTexture; }

// Nothing is clamped, so a rectangle may reach past the screen edges. The corners are rebuilt at
// each render, so the last call before it wins.
void OverlayLayer::setRect(float left, float top, float w, float h)
{
    x = left;
    y = top;
    width = w;
    height = h;
}

void OverlayLayer::render(Object*, int passFlags)
{
    if (!active || passFlags <= 0 || (passFlags & drawnPasses) != passFlags || quad.isEmpty()) return;
    Renderer* renderer = getRenderer();
    if (!renderer) return;
    Mesh& m = *quad;

    screenFilter::setColor(m, Color(1, 1, 1, alpha));
    // Screen y runs downwards and quad y upwards, with the origin in the middle. A rectangle at
    // 0.25, 0.25 of size 0.5 by 0.5 gets left -0.25, top 0.25, right 0.25 and bottom -0.25.
    const float left = x - 0.5f, top = 0.5f - y;
    m.getVertex(0)->set(left, top, 0);
    m.getVertex(1)->set(left + width, top, 0);
    m.getVertex(2)->set(left + width, top - height, 0);
    m.getVertex(3)->set(left, top - height, 0);
    m.updateMeshDisplay(false, true, false, true);

    // These five values belong to the caller and differ from pass to pass, so they are kept and
    // put back. The other states are set to fixed values at the end instead.
    const Matrix keptCamera = renderer->getViewTransform();
    const Matrix keptViewPre = renderer->getViewPreTransform();
    const bool keptFlip = renderer->viewFlip;
    const int keptClipPlanes = renderer->getRenderState(RS::clipPlaneEnable);
    const Projection keptProjection = renderer->getProjection();
    // Clip planes left on by the pass could cut pieces out of the quad.
    renderer->setRenderState(RS::clipPlaneEnable, 0);

    Projection screen(-1, -1, 1, 1, 1, 1000, true);
    screen.setAspectCorrection(false);
    renderer->setProjection(screen);
    Matrix identity;
    identity.setIdentity();
    renderer->setObjectTransform(identity, 0);
    renderer->setViewPreTransform(identity);
    renderer->viewFlip = false;
    renderer->setViewTransform(identity);

    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::srcAlpha);
    renderer->setRenderState(RS::destBlend, BlendFactor::invSrcAlpha);
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::zWriteEnable, 0);
    // Always passing the depth test puts the quad over nearer geometry, and with depth writes off
    // it leaves the depth buffer as the scene made it.
    renderer->setRenderState(RS::zFunc, Compare::always);
    renderer->setDeferred(0);
    // Vertex alpha times texture alpha: a layer alpha of 0.5 on a texel of 0.5 gives 0.25, so
    // three quarters of the picture behind stay visible.
    renderer->setTextureState(0, TSS::alphaOp, TextureOp::modulate);
    renderer->setTextureState(0, TSS::alphaArg1, TextureArg::current);
    renderer->setTextureState(0, TSS::alphaArg2, TextureArg::texture);
    // Clamping stops linear filtering from mixing in texels of the opposite edge along the border.
    renderer->setTextureState(0, TSS::addressU, TextureAddress::clamp);
    renderer->setTextureState(0, TSS::addressV, TextureAddress::clamp);
    renderer->setTextureState(0, TSS::mipFilter, TextureFilter::none);
    renderer->setTexture(0, texture.get());
    m.renderMeshDisplay();

    renderer->setProjection(keptProjection);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
    renderer->viewFlip = keptFlip;
    renderer->setViewPreTransform(keptViewPre);
    renderer->setViewTransform(keptCamera);
    renderer->resetTextureStates();
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
    renderer->setRenderState(RS::clipPlaneEnable, keptClipPlanes);
    // Set after the general reset, so the next drawing finds wrapped addressing and linear filters
    // whatever the reset chose.
    renderer->setTextureState(0, TSS::addressU, TextureAddress::wrap);
    renderer->setTextureState(0, TSS::addressV, TextureAddress::wrap);
    for (int index : {TSS::magFilter, TSS::minFilter, TSS::mipFilter})
        renderer->setTextureState(0, index, TextureFilter::linear);
}
