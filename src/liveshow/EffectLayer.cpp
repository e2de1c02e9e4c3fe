/*
 * Passes time and an eased amount on to one effect made by init. Nothing moves or draws until
 * setActive(true), since setAmount leaves the active flag alone.
 */
#include "liveshow/EffectLayer.h"

#include "effects/Effect16.h"
#include "liveshow/TextureLayer.h"

EffectLayer::EffectLayer(PartSTDFunctions* owner) : PartSTD(owner) {}

EffectLayer::~EffectLayer() = default;

void EffectLayer::init()
{
    effect = new Effect16(getRenderer());
    effect->init();
    effect->setEnabled(false);
    time = 0;
    targetAmount = 0;
    currentAmount = 0;
}

void EffectLayer::update(double seconds)
{
    if (!active) return;
    time += seconds;
    if (!effect.isEmpty()) effect->advanceTime(seconds);
}

void EffectLayer::render(Object* caller, int passFlags)
{
    // Eased before the early return, so the amount keeps following its target while inactive.
    currentAmount = overlayLayer::eased(currentAmount, targetAmount);
    if (!active || passFlags != passNormal || effect.isEmpty()) return;
    effect->setSize(currentAmount);
    effect->render(caller, passNormal);
}
