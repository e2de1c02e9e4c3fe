#include "liveshow/OverlayLayer.h"

#include "app/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "liveshow/ScreenFilter1.h"
#include "liveshow/TextureLayer.h"
#include "render/BaseTexture.h"
#include "render/Mesh.h"
#include "render/Renderer.h"

namespace {

constexpr int drawnPasses = passNormal | passReflection | passScreenFilter | passGlow;

} // namespace

OverlayLayer::OverlayLayer(PartSTDFunctions* owner) : PartSTD(owner) {}

OverlayLayer::~OverlayLayer() = default;

void OverlayLayer::init() { quad = overlayLayer::makeQuad(getRenderer(), 1); }

void OverlayLayer::setTexture(Ref<BaseTexture> newTexture) { texture = newTexture; }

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
    const float left = x - 0.5f, top = 0.5f - y;
    m.getVertex(0)->set(left, top, 0);
    m.getVertex(1)->set(left + width, top, 0);
    m.getVertex(2)->set(left + width, top - height, 0);
    m.getVertex(3)->set(left, top - height, 0);
    m.updateMeshDisplay(false, true, false, true);

    const Matrix keptCamera = renderer->getViewTransform();
    const Matrix keptViewPre = renderer->getViewPreTransform();
    const bool keptFlip = renderer->viewFlip;
    const int keptClipPlanes = renderer->getRenderState(25);
    const Projection keptProjection = renderer->getProjection();
    renderer->setRenderState(25, 0);

    Projection screen(-1, -1, 1, 1, 1, 1000, true);
    screen.setAspectCorrection(false);
    renderer->setProjection(screen);
    Matrix identity;
    identity.setIdentity();
    renderer->setObjectTransform(identity, 0);
    renderer->setViewPreTransform(identity);
    renderer->viewFlip = false;
    renderer->setViewTransform(identity);

    renderer->setRenderState(11, 1);
    renderer->setRenderState(9, 4);
    renderer->setRenderState(10, 5);
    renderer->setRenderState(4, 0);
    renderer->setRenderState(0, 0);
    renderer->setRenderState(1, 7);
    renderer->setDeferred(0);
    renderer->setTextureState(0, 11, 3);
    renderer->setTextureState(0, 14, 0);
    renderer->setTextureState(0, 15, 3);
    renderer->setTextureState(0, 0, 2);
    renderer->setTextureState(0, 1, 2);
    renderer->setTextureState(0, 6, 0);
    renderer->setTexture(0, texture.get());
    m.renderMeshDisplay();

    renderer->setProjection(keptProjection);
    renderer->setRenderState(0, 1);
    renderer->setRenderState(11, 0);
    renderer->setDeferred(1);
    renderer->viewFlip = keptFlip;
    renderer->setViewPreTransform(keptViewPre);
    renderer->setViewTransform(keptCamera);
    renderer->resetTextureStates();
    renderer->setRenderState(1, 3);
    renderer->setRenderState(25, keptClipPlanes);
    renderer->setTextureState(0, 0, 0);
    renderer->setTextureState(0, 1, 0);
    for (int index = 4; index <= 6; index++) renderer->setTextureState(0, index, 2);
}
