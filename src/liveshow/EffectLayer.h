#pragma once

#include "bases/PartSTD.h"
#include "core/Ref.h"

class Effect16;

// The live show's soft dots: one soft-dot effect whose size follows the layer's eased amount.
// Its amount never switches the layer off; a size not above 1e-7 switches the effect off
// instead, so the layer keeps running while nothing is drawn.
class EffectLayer : public PartSTD {
public:
    explicit EffectLayer(PartSTDFunctions* owner);
    ~EffectLayer() override;

    // Eases on every call; while active in the normal frame hands the eased amount to the
    // effect as its size and renders it.
    void render(Object* caller, int passFlags) override;
    // While active: the time and the effect move on.
    void update(double seconds) override;
    virtual void setActive(bool on) { active = on; }

    // Makes the effect with the owner's Renderer, switched off; time and amounts back to 0.
    void init();
    // Stores the target amount only.
    void setAmount(float value) { targetAmount = value; }

    bool isActive() const { return active; }
    double getTime() const { return time; }
    float getTargetAmount() const { return targetAmount; }
    float getCurrentAmount() const { return currentAmount; }
    Effect16* getEffect() const { return effect.get(); }

private:
    double time = 0;
    bool active = false;
    Ref<Effect16> effect;
    float targetAmount = 0;
    float currentAmount = 0;
};
