#pragma once

#include "core/Ref.h"

class Object;
class Renderer;
class Effect;
class Effect1;
class Effect3;
class Effect4;
class Effect5;
class Effect9;
class Effect10;
class Effect11;
class Effect12;
class Effect15;
class Effect16;
class Effect18;
class Effect20;
class Effect21;
class Effect23;
class Effect24;
class Effect25;
class Effect26;
class Effect27;
class Effect28;
class Effect29;
class Effect30;
class Effect31;
class Effect33;
class Effect35;
class Effect36;
class Effect38;
class Effect41;
class Effect42;

// The effects the show player's script can switch on: 31 objects in a fixed member order,
// addressed by the script through effect numbers (4 reaches all four Effect4 together, 20
// the player's fog switch, which the player owns and hands in). The player hands over to the
// set at its init (construction and initialisation), its preload (warm-up drawing), its
// update (advancing, also backwards while the author rewinds) and its picture (drawing in a
// fixed order, the tunnel ten times).
class PlayerEffects {
public:
    // Constructs every member with the Renderer, in member order; Effect24 and Effect42 start
    // switched off, every other member on. fogSwitch takes its place in the order of advancing
    // and warm-up between Effect18 and Effect21; it is not deleted here.
    PlayerEffects(Renderer* renderer, Effect20* fogSwitch);
    ~PlayerEffects();
    PlayerEffects(const PlayerEffects&) = delete;
    PlayerEffects& operator=(const PlayerEffects&) = delete;

    // Initialises every member with its fixed assets, in member order.
    void init();

    // Effect::setEnabled on the object(s) of the number; another number reports "Could not
    // enable effect:" and the number, fatally.
    void setEffectEnabled(int number, bool on);
    // setEffectEnabled for every number of the warm-up list (every number but 23).
    void setAllEffectsEnabled(bool on);
    // Sets the clock of the object(s) of the number; another number reports "Could not set
    // effect Time:" and the number, fatally, and returns false.
    bool setEffectTime(int number, double seconds);
    // True for the numbers of the table.
    static bool isEffectNumber(int number);

    // Renders each member in the order of advancing, the fog switch included (no caller,
    // pass 1), each followed by a loading-screen step.
    void warmUp();
    // Effect::advanceTime with the show's signed step on each member in the order of
    // advancing, the fog switch included.
    void advanceTime(double seconds);
    // Effect::render on every member in the order of drawing (the fog switch is not drawn
    // here); Effect10 is drawn ten times at growing scales, turning and scrolling with the
    // show time.
    void render(Object* caller, int pass, double showTime);

    // The members, for the script words that set effect values directly.
    Ref<Effect1> effect1;
    Ref<Effect3> effect3;
    Ref<Effect4> effect4[4];
    Ref<Effect5> effect5;
    Ref<Effect9> effect9;
    Ref<Effect10> effect10;
    Ref<Effect11> effect11;
    Ref<Effect12> effect12;
    Ref<Effect15> effect15;
    Ref<Effect16> effect16;
    Ref<Effect18> effect18;
    Ref<Effect21> effect21;
    Ref<Effect23> effect23;
    Ref<Effect24> effect24;
    Ref<Effect25> effect25;
    Ref<Effect26> effect26;
    Ref<Effect27> effect27;
    Ref<Effect28> effect28;
    Ref<Effect29> effect29;
    Ref<Effect30> effect30;
    Ref<Effect31> effect31;
    Ref<Effect33> effect33;
    Ref<Effect35> effect35;
    Ref<Effect36> effect36;
    Ref<Effect38> effect38;
    Ref<Effect41> effect41;
    Ref<Effect42> effect42;

private:
    Renderer* renderer;
    Effect20* fogSwitch;
};
