#pragma once

#include "bases/PartSTD.h"
#include "core/Ref.h"
#include "core/String.h"

class Effect11;

// A full-screen picture faded in through the grey mask "einblend1" by the layer's eased
// amount: 0 shows nothing, 1 every part at its mask brightness, 2 the whole picture. Added over
// the screen, or, when made without blending, covering it opaquely (its black parts too).
class EinblendLayer : public PartSTD {
public:
    explicit EinblendLayer(PartSTDFunctions* owner);
    ~EinblendLayer() override;

    // Eases on every call; draws while active in the normal frame.
    void render(Object* caller, int passFlags) override;
    // While active: the time and the picture's ripple move on.
    void update(double seconds) override;
    virtual void setActive(bool on) { active = on; }

    // The picture's fade-in effect with the mask "einblend1"; blend true adds the picture,
    // false draws it opaque. Amounts back to 0.
    void init(const String& picture, bool blend);
    // Active from 1e-7 on, inactive below it.
    void setAmount(float value);

    bool isActive() const { return active; }
    bool isBlended() const { return blend; }
    double getTime() const { return time; }
    float getTargetAmount() const { return targetAmount; }
    float getCurrentAmount() const { return currentAmount; }
    Effect11* getEffect() const { return effect.get(); }

private:
    Ref<Effect11> effect;
    double time = 0;
    bool active = false;
    float targetAmount = 0;
    float currentAmount = 0;
    bool blend = true;
};
