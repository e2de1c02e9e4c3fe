/*
 * Adds a flat, untextured quad onto the picture with an eased brightness, and supplies the quad,
 * set-up and clean-up helpers such overlays draw with. setAmount stores only the target and the
 * active flag; render moves the current amount towards it, writes it into the quad's colour and
 * draws between begin and end. init has to run first, since render draws nothing without a quad.
 */
#include "liveshow/TextureLayer.h"

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "effects/Effect.h"
#include "liveshow/screenFilter.h"
#include "render/Mesh.h"
#include "render/Renderer.h"

namespace overlayLayer {

Ref<Mesh> makeQuad(Renderer* renderer, int channels)
{
    Ref<Mesh> quad = screenFilter::makeQuad(nullptr, channels);
    quad->getMaterial(0)->twoSided = true;
    // The shared helper got nullptr above and so built no static display; this dynamic one lets
    // render rewrite the colour in place.
    if (renderer) quad->createMeshDisplay(renderer, true);
    return quad;
}

Projection begin(Renderer* renderer)
{
    Projection kept = setScreenSpace(renderer);
    renderer->setDeferred(0);
    return kept;
}

void end(Renderer* renderer, const Projection& kept)
{
    renderer->setProjection(kept);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}

} // namespace overlayLayer

TextureLayer::TextureLayer(PartSTDFunctions* owner) : PartSTD(owner) {}

TextureLayer::~TextureLayer() = default;

void TextureLayer::init()
{
    quad = overlayLayer::makeQuad(getRenderer(), 1);
    time = 0;
    targetAmount = 0;
    currentAmount = 0;
}

void TextureLayer::setAmount(float value)
{
    setActive(value >= overlayLayer::activeThreshold);
    targetAmount = value;
}

void TextureLayer::update(double seconds)
{
    if (active) time += seconds;
}

void TextureLayer::render(Object*, int passFlags)
{
    // Easing comes before the early returns, so it goes on while nothing is drawn. From 0 towards
    // 1 the calls give 0.5, 0.75, 0.875.
    currentAmount = overlayLayer::eased(currentAmount, targetAmount);
    if (!active || passFlags != passNormal || quad.isEmpty()) return;
    Renderer* renderer = getRenderer();
    if (!renderer) return;

    const float c = currentAmount;
    screenFilter::setColor(*quad, Color(c, c, c, 1));
    quad->updateMeshDisplay(false, true, false, false);

    Projection kept = overlayLayer::begin(renderer);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setTexture(0, nullptr);
    quad->renderMeshDisplay();
    overlayLayer::end(renderer, kept);
}
