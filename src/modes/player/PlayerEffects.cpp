/*
 * Holds the effect objects of the show and offers them one by one or as a whole set. Calls by
 * number go through objectsOf, which turns the number into object pointers; warm-up and advancing
 * walk the list from advancingOrder. Drawing names the members directly and leaves the fog switch
 * out. Nothing ties these lists together, so a new effect has to be entered in the constructor,
 * init, warmUpNumbers, objectsOf, advancingOrder and render.
 */
#include "modes/player/PlayerEffects.h"

#include "core/Matrix.h"
#include "core/String.h"
#include "core/diagnostics.h"
#include "core/loadingScreenStep.h"
#include "effects/Effect1.h"
#include "effects/Effect10.h"
#include "effects/Effect11.h"
#include "effects/Effect12.h"
#include "effects/Effect15.h"
#include "effects/Effect16.h"
#include "effects/Effect18.h"
#include "effects/Effect20.h"
#include "effects/Effect21.h"
#include "effects/Effect23.h"
#include "effects/Effect24.h"
#include "effects/Effect25.h"
#include "effects/Effect26.h"
#include "effects/Effect27.h"
#include "effects/Effect28.h"
#include "effects/Effect29.h"
#include "effects/Effect3.h"
#include "effects/Effect30.h"
#include "effects/Effect31.h"
#include "effects/Effect33.h"
#include "effects/Effect35.h"
#include "effects/Effect36.h"
#include "effects/Effect38.h"
#include "effects/Effect4.h"
#include "effects/Effect41.h"
#include "effects/Effect42.h"
#include "effects/Effect5.h"
#include "effects/Effect9.h"
#include "io/Image.h"

#include <vector>

namespace {

// Every effect number of the table but 23, in the order the warm-up switches them.
const int warmUpNumbers[] = {1, 3, 4, 5, 9, 10, 11, 12, 15, 16, 18, 20, 21, 24, 25, 26, 27,
                             28, 29, 30, 31, 33, 35, 36, 38, 41, 42};

} // namespace

// Only constructs the objects; their assets come with init. The fog switch is kept as a bare
// pointer, so its owner must keep it alive as long as this set. It may be null, since each loop
// that meets it checks the pointer first.
PlayerEffects::PlayerEffects(Renderer* renderer, Effect20* fogSwitch) : renderer(renderer), fogSwitch(fogSwitch)
{
    effect1 = new Effect1(renderer);
    effect3 = new Effect3(renderer);
    for (Ref<Effect4>& e : effect4) e = new Effect4(renderer);
    effect5 = new Effect5(renderer);
    effect9 = new Effect9(renderer);
    effect10 = new Effect10(renderer);
    effect11 = new Effect11(renderer);
    effect12 = new Effect12(renderer);
    effect15 = new Effect15(renderer);
    effect16 = new Effect16(renderer);
    effect18 = new Effect18(renderer);
    effect21 = new Effect21(renderer);
    effect23 = new Effect23(renderer);
    effect24 = new Effect24(renderer);
    effect24->setEnabled(false);
    effect25 = new Effect25(renderer);
    effect26 = new Effect26(renderer);
    effect27 = new Effect27(renderer);
    effect28 = new Effect28(renderer);
    effect29 = new Effect29(renderer);
    effect30 = new Effect30(renderer);
    effect31 = new Effect31(renderer);
    effect33 = new Effect33(renderer);
    effect35 = new Effect35(renderer);
    effect36 = new Effect36(renderer);
    effect38 = new Effect38(renderer);
    effect41 = new Effect41(renderer);
    effect42 = new Effect42(renderer);
    effect42->setEnabled(false);
}

// Defaulted here because the header only forward declares the effect classes, while here they are
// complete types for the Ref members to release.
PlayerEffects::~PlayerEffects() = default;

// The members are used without null checks, here and in render, because the constructor has filled
// every one of them.
void PlayerEffects::init()
{
    effect1->init();
    effect3->init();
    // The four Effect4 objects are spread evenly over one cycle: object i gets phase i / 4, so
    // object 3 starts at 0.75.
    const float phases[4] = {0.0f, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 4; i++) effect4[i]->init(phases[i]);
    effect5->init(loadImageWithAlpha("legovoxel1", "legovoxel2", 32, 32));
    effect9->init();
    effect10->init();
    effect11->init("QL-INTROSCREENC", "einblend1");
    effect12->init("perolObj1");
    effect15->init(Vector3(0, -400, 0));
    effect16->init();
    effect18->init();
    effect21->init();
    effect23->init();
    effect24->init();
    effect25->init();
    effect26->init("flag_envi", 20, 20, 10.0f, 25.0f, 0.8f, 1.0f, 0.0f, 1.0f);
    effect27->init();
    effect28->init();
    effect29->init();
    effect30->init("furObject");
    effect31->init();
    effect33->init();
    effect35->init("perolObj1");
    effect36->init();
    effect38->init();
    effect41->init("fakeLightRay");
    effect42->init("schwarmObject");
}

// 23 is tested by itself because the list leaves it out. Adding it to the list instead would also
// make setAllEffectsEnabled switch it.
bool PlayerEffects::isEffectNumber(int number)
{
    if (number == 23) return true;
    for (int n : warmUpNumbers)
        if (n == number) return true;
    return false;
}

namespace {

// The objects an effect number reaches (four for number 4), the fog switch for 20.
std::vector<Effect*> objectsOf(PlayerEffects& set, Effect20* fogSwitch, int number)
{
    // An empty result is how the callers recognise an unknown number. Number 20 with a null fog
    // switch is a different case: it gives a list with one null pointer, so the number counts as
    // known and the callers skip the entry. The pointers are borrowed and hold only while the set
    // keeps its objects.
    switch (number) {
    case 1: return {set.effect1.get()};
    case 3: return {set.effect3.get()};
    case 4: return {set.effect4[0].get(), set.effect4[1].get(), set.effect4[2].get(), set.effect4[3].get()};
    case 5: return {set.effect5.get()};
    case 9: return {set.effect9.get()};
    case 10: return {set.effect10.get()};
    case 11: return {set.effect11.get()};
    case 12: return {set.effect12.get()};
    case 15: return {set.effect15.get()};
    case 16: return {set.effect16.get()};
    case 18: return {set.effect18.get()};
    case 20: return {fogSwitch};
    case 21: return {set.effect21.get()};
    case 23: return {set.effect23.get()};
    case 24: return {set.effect24.get()};
    case 25: return {set.effect25.get()};
    case 26: return {set.effect26.get()};
    case 27: return {set.effect27.get()};
    case 28: return {set.effect28.get()};
    case 29: return {set.effect29.get()};
    case 30: return {set.effect30.get()};
    case 31: return {set.effect31.get()};
    case 33: return {set.effect33.get()};
    case 35: return {set.effect35.get()};
    case 36: return {set.effect36.get()};
    case 38: return {set.effect38.get()};
    case 41: return {set.effect41.get()};
    case 42: return {set.effect42.get()};
    default: return {};
    }
}

} // namespace

// An unknown number is reported before any object is touched, so it changes nothing.
void PlayerEffects::setEffectEnabled(int number, bool on)
{
    std::vector<Effect*> objects = objectsOf(*this, fogSwitch, number);
    if (objects.empty()) {
        fatalError(String("Could not enable effect:") + String(number));
        return;
    }
    for (Effect* e : objects)
        if (e) e->setEnabled(on);
}

// Effect23 keeps the state it had, also when the player's preload switches everything on and off
// again.
void PlayerEffects::setAllEffectsEnabled(bool on)
{
    for (int n : warmUpNumbers) setEffectEnabled(n, on);
}

// Sets an absolute time, where advanceTime adds a step. The number is checked as in
// setEffectEnabled, but here the caller also learns the outcome.
bool PlayerEffects::setEffectTime(int number, double seconds)
{
    std::vector<Effect*> objects = objectsOf(*this, fogSwitch, number);
    if (objects.empty()) {
        fatalError(String("Could not set effect Time:") + String(number));
        return false;
    }
    for (Effect* e : objects)
        if (e) e->setTime(seconds);
    return true;
}

namespace {

// The members in the order of advancing and warm-up, the fog switch between Effect18 and
// Effect21.
std::vector<Effect*> advancingOrder(PlayerEffects& s, Effect20* fogSwitch)
{
    // The list has 31 entries: 27 listed numbers and 23 make 28, and number 4 stands for three
    // objects more.
    return {s.effect1.get(),  s.effect3.get(),  s.effect4[0].get(), s.effect4[1].get(), s.effect4[2].get(),
            s.effect4[3].get(), s.effect5.get(), s.effect9.get(),  s.effect10.get(), s.effect11.get(),
            s.effect12.get(), s.effect15.get(), s.effect16.get(), s.effect18.get(), fogSwitch,
            s.effect21.get(), s.effect23.get(), s.effect24.get(), s.effect25.get(), s.effect26.get(),
            s.effect27.get(), s.effect28.get(), s.effect29.get(), s.effect30.get(), s.effect31.get(),
            s.effect33.get(), s.effect35.get(), s.effect36.get(), s.effect38.get(), s.effect41.get(),
            s.effect42.get()};
}

} // namespace

// Whatever an effect sets up at its first draw happens here, behind the loading screen, instead of
// during the show. The step is taken for a null fog switch too, so the loading screen always gets
// 31 steps from this loop.
void PlayerEffects::warmUp()
{
    for (Effect* e : advancingOrder(*this, fogSwitch)) {
        if (e) e->render(nullptr, 1);
        loadingScreenStep();
    }
}

void PlayerEffects::advanceTime(double seconds)
{
    for (Effect* e : advancingOrder(*this, fogSwitch))
        if (e) e->advanceTime(seconds);
}

// No check for switched-off effects is made here: render is called on every member, on or off. The
// order of the calls is the order of painting, so moving a line can change which effect covers
// another.
void PlayerEffects::render(Object* caller, int pass, double showTime)
{
    effect1->render(caller, pass);
    effect3->render(caller, pass);
    for (Ref<Effect4>& e : effect4) e->render(caller, pass);
    effect5->render(caller, pass);
    effect9->render(caller, pass);
    // One tube drawn as ten nested ones, each turning about the tube axis at its own rate and
    // scrolling at its own speed.
    for (int i = 0; i < 10; i++) {
        // Only the cross-section is scaled; the length along z is left alone. The factor runs from
        // 0.5 for tube 0 to 0.5 + 0.81 = 1.31 for tube 9.
        float s = 0.5f + 0.09f * float(i);
        Matrix m;
        m.m11 = s;
        m.m22 = s;
        Matrix rotation;
        // The angle comes from the absolute show time and not from a running sum, so after a jump
        // or a rewind each tube stands as it would in normal play. At show time 3, tube 0 is
        // turned by about 1 and tube 9 by about 1.9. The product is formed in double and narrowed
        // last, which keeps it fine late in the show.
        rotation.setRotationZ(float((1.0 + 0.1 * i) * showTime * 0.33333334));
        m.multiply(rotation);
        // One object serves all ten draws, so its transform and travel must be set before each
        // render. The travel grows from 0.4 for tube 0 to 2.8 * 0.4 = 1.12 for tube 9, and the
        // object keeps the last tube's values after the loop.
        effect10->setTransform(m);
        effect10->setTravel(float((1.0 + 0.2 * i) * 0.4));
        effect10->render(caller, pass);
    }
    effect11->render(caller, pass);
    effect12->render(caller, pass);
    effect15->render(caller, pass);
    effect16->render(caller, pass);
    effect18->render(caller, pass);
    effect21->render(caller, pass);
    effect23->render(caller, pass);
    effect24->render(caller, pass);
    effect25->render(caller, pass);
    effect26->render(caller, pass);
    effect27->render(caller, pass);
    effect28->render(caller, pass);
    effect29->render(caller, pass);
    effect30->render(caller, pass);
    effect31->render(caller, pass);
    effect33->render(caller, pass);
    effect35->render(caller, pass);
    effect36->render(caller, pass);
    effect38->render(caller, pass);
    effect41->render(caller, pass);
    effect42->render(caller, pass);
}
