#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "modes/viewers/ViewerControls.h"

class AmbientRenderLight;
class CollidingBoxesEffect;
class DirectionalRenderLight;
class Effect;
class Effect1;
class Effect2;
class Effect3;
class Effect4;
class Effect5;
class Effect6;
class Effect7;
class Effect8;
class Effect9;
class Effect10;
class Effect11;
class Effect12;
class Effect13;
class Effect14;
class Effect15;
class Effect16;
class Effect17;
class Effect18;
class Effect19;
class Effect20;
class Effect21;
class Effect22;
class Effect23;
class Effect24;
class Effect25;
class Effect26;
class Effect27;
class Effect28;
class Effect29;
class Effect30;
class Effect31;
class Effect32;
class Effect33;
class Effect34;
class Effect35;
class Effect36;
class Effect37;
class Effect38;
class FeedbackLayer;
class ScreenFilter1;
class SkyBox;

// Mode 5, the effect test bench: nearly every effect of the program, each loaded once with
// fixed arguments and shown only while its letter key is held (Shift picks a second bank for
// A to P), drawn in one fixed order inside the sky box under the orbit camera around the
// origin, with the mirror floor and the texture projector wrapped around everything else.
class EffectTestPart : public ViewerControls {
public:
    static constexpr int pointerCount = 4;
    static constexpr int tunnelCount = 10;
    static constexpr int cubeCount = 600;

    explicit EffectTestPart(Renderer* renderer);
    ~EffectTestPart() override;

    void init() override;
    // The init ends the loading screen itself.
    void preload() override;
    void update(double seconds) override;
    void render(Object* caller, int pass) override;
    // key: a virtual-key code; released: 0 pressed, 1 released.
    void onKey(int key, int released) override;

    // The effects a letter switches under the bank of the Shift state; empty for a key that
    // switches none (A without Shift, P with Shift, V, Z and every non-letter).
    Array<Effect*> effectsOfKey(int key, bool shift) const;

    bool isShiftHeld() const { return shiftHeld; }
    bool isCtrlHeld() const { return ctrlHeld; }
    bool isSkyBoxShown() const { return skyBoxShown; }
    Effect13* getPrinter() const { return printer.get(); }
    Effect6* getMirrorFloor() const { return effect6.get(); }
    Effect24* getBoxCloud() const { return effect24.get(); }
    // Every effect but the printer, in member order (the advancing order).
    Array<Effect*> allEffects() const;

private:
    Ref<SkyBox> skyBox;
    Ref<ScreenFilter1> glowFilter;
    // Made and initialised like the other viewers' layers, never drawn.
    Ref<FeedbackLayer> feedbackLayer;
    Ref<AmbientRenderLight> ambientLight;

    Ref<Effect1> effect1;
    Ref<Effect2> effect2;
    Ref<Effect3> effect3;
    Array<Ref<Effect4>> effect4;
    Ref<Effect5> effect5;
    Ref<Effect6> effect6;
    Ref<Effect7> effect7;
    Ref<Effect8> effect8;
    Ref<Effect9> effect9;
    Array<Ref<Effect10>> effect10;
    Ref<Effect11> effect11;
    Ref<Effect12> effect12;
    Ref<Effect13> printer;
    Ref<Effect14> effect14;
    Ref<Effect15> effect15;
    Ref<Effect16> effect16;
    Ref<Effect17> effect17;
    Ref<Effect18> effect18;
    Ref<Effect19> effect19;
    Ref<Effect20> fog;
    Ref<Effect21> effect21;
    Ref<Effect22> effect22;
    Ref<Effect23> effect23;
    Ref<Effect24> effect24;
    Ref<Effect25> effect25;
    Ref<Effect26> effect26;
    Ref<Effect27> effect27;
    Ref<CollidingBoxesEffect> collidingBoxes;
    Ref<Effect28> effect28;
    Ref<Effect29> effect29;
    Ref<Effect30> effect30;
    Ref<Effect31> effect31;
    Ref<Effect32> effect32;
    Ref<Effect33> effect33;
    Ref<Effect34> effect34;
    Ref<Effect35> effect35;
    Ref<Effect36> effect36;
    Ref<Effect37> effect37;
    Ref<Effect38> effect38;

    Array<Ref<DirectionalRenderLight>> testLights;
    Ref<DirectionalRenderLight> frontLight;

    bool skyBoxShown = false;
    bool shiftHeld = false;
    bool ctrlHeld = false;
};
