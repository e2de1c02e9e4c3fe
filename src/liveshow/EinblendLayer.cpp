/*
 * Fades a picture over the screen through an effect that init creates. setAmount switches the
 * layer and sets the target, update advances the effect, and render hands it the eased amount
 * under temporary render states and transforms.
 */
#include "liveshow/EinblendLayer.h"

#include "core/Matrix.h"
#include "effects/Effect11.h"
#include "liveshow/TextureLayer.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"

EinblendLayer::EinblendLayer(PartSTDFunctions* owner) : PartSTD(owner) {}

EinblendLayer::~EinblendLayer() = default;

void EinblendLayer::init(const String& picture, bool blended)
{
    effect = new Effect11(getRenderer());
    effect->init(picture, String("einblend1"));
    blend = blended;
    targetAmount = 0;
    currentAmount = 0;
}

void EinblendLayer::setAmount(float value)
{
    setActive(value >= overlayLayer::activeThreshold);
    targetAmount = value;
}

void EinblendLayer::update(double seconds)
{
    if (!active) return;
    time += seconds;
    if (!effect.isEmpty()) effect->advanceTime(seconds);
}

void EinblendLayer::render(Object* caller, int passFlags)
{
    currentAmount = overlayLayer::eased(currentAmount, targetAmount);
    if (!active || passFlags != passNormal || effect.isEmpty()) return;
    Renderer* renderer = getRenderer();
    if (!renderer) return;

    renderer->setRenderState(RS::lighting, 0);
    if (!blend) {
        // The effect asks for additive blending; the lock keeps the picture opaque.
        renderer->setRenderState(RS::alphaBlendEnable, 0);
        // Locked only after the 0 is written, so that 0 is the value that holds while the effect
        // renders.
        renderer->setRenderStateEnabled(RS::alphaBlendEnable, false);
    }
    const Matrix keptCamera = renderer->getViewTransform();
    Matrix identity;
    identity.setIdentity();
    // With identity view and object transforms the camera does not move the picture; the view is
    // put back after drawing.
    renderer->setViewTransform(identity);
    renderer->setObjectTransform(identity, 0);
    renderer->setRenderState(RS::fogEnable, 0);

    effect->setFade(currentAmount);
    effect->render(caller, passNormal);

    // Unlocked again, or later draws could not turn blending on.
    if (!blend) renderer->setRenderStateEnabled(RS::alphaBlendEnable, true);
    renderer->setViewTransform(keptCamera);
}
