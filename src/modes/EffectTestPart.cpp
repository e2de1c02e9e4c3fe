/*
 * Loads a large set of effects, all switched off, and lets the keyboard show them one by one or
 * together for as long as their keys are held. onKey asks effectsOfKey which effects a key stands
 * for and switches them on or off; update advances the time of all of them; render calls them in a
 * fixed order, whether on or off, and leaves it to each effect to draw or not. Effects that share
 * one frame rely on that order: clip planes and the projector's view first, then the background,
 * the effects, the queued drawing, the mirror and projection, and last the glow and the status
 * text.
 */
#include "modes/EffectTestPart.h"

#include "app/resourceRenderer.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/String.h"
#include "core/Vector3.h"
#include "core/loadingScreenStep.h"
#include "core/mathHelpers.h"
#include "effects/CollidingBoxesEffect.h"
#include "effects/Effect1.h"
#include "effects/Effect10.h"
#include "effects/Effect11.h"
#include "effects/Effect12.h"
#include "effects/Effect13.h"
#include "effects/Effect14.h"
#include "effects/Effect15.h"
#include "effects/Effect16.h"
#include "effects/Effect17.h"
#include "effects/Effect18.h"
#include "effects/Effect19.h"
#include "effects/Effect2.h"
#include "effects/Effect20.h"
#include "effects/Effect21.h"
#include "effects/Effect22.h"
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
#include "effects/Effect32.h"
#include "effects/Effect33.h"
#include "effects/Effect34.h"
#include "effects/Effect35.h"
#include "effects/Effect36.h"
#include "effects/Effect37.h"
#include "effects/Effect38.h"
#include "effects/Effect4.h"
#include "effects/Effect5.h"
#include "effects/Effect6.h"
#include "effects/Effect7.h"
#include "effects/Effect8.h"
#include "effects/Effect9.h"
#include "effects/SkyBox.h"
#include "io/Image.h"
#include "io/IniFile.h"
#include "liveshow/FeedbackLayer.h"
#include "liveshow/ScreenFilter1.h"
#include "modes/viewerTestLights.h"
#include "render/RenderLight.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"
#include "render/StencilShadow.h"

namespace {

// These are the Windows virtual key codes of Shift and Control. Letter keys have the codes of
// their capital letters there, which is why key values are compared with character constants
// below.
constexpr int keyShift = 0x10;
constexpr int keyControl = 0x11;
constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.14159265f;

// A fresh effect of the class, initialised by the call and then switched off.
template <class E, class Init>
Ref<E> loaded(Renderer* renderer, Init init)
{
    Ref<E> effect(new E(renderer));
    // The effect is switched off after its set-up, so whatever init does to the flag, each effect
    // starts hidden until its key is pressed.
    init(*effect);
    effect->setEnabled(false);
    return effect;
}

} // namespace

EffectTestPart::EffectTestPart(Renderer* renderer) : ViewerControls(renderer)
{
    setCurrent();
    setResourceRenderer(renderer);
}

EffectTestPart::~EffectTestPart() = default;

void EffectTestPart::init()
{
    Renderer* r = renderer;
    loadingScreenStart(r);
    skyBox = new SkyBox(r);
    skyBox->init(demoConfig.getString("skyBoxFileName"));
    feedbackLayer = new FeedbackLayer(r);
    feedbackLayer->init(20);
    glowFilter = new ScreenFilter1(r);
    glowFilter->init(10, 0.05f);
    if (configBool("RGBDirLights")) addRgbTestLights(r, testLights);

    printer = new Effect13(r);
    printer->init(true, 0);

    effect1 = loaded<Effect1>(r, [](Effect1& e) { e.init(); });
    effect2 = loaded<Effect2>(r, [](Effect2& e) { e.init("farbverl1"); });
    effect3 = loaded<Effect3>(r, [](Effect3& e) { e.init(); });
    // Each pointer gets its own start value, 0.25 apart: number 3 gets 0.75. The index is captured
    // by value for the call.
    for (int i = 0; i < pointerCount; ++i)
        *effect4.append() = loaded<Effect4>(r, [i](Effect4& e) { e.init(float(i) * 0.25f); });
    effect5 = loaded<Effect5>(r, [](Effect5& e) { e.init(loadImageWithAlpha("TUNNEL", "QL-LOGO1U", 32, 32)); });
    // Three points of the horizontal plane at y = -100, and a matrix that moves to the same
    // height.
    effect6 = loaded<Effect6>(r, [](Effect6& e) {
        e.init(Vector3(0, -100, 0), Vector3(1, -100, 0), Vector3(0, -100, 1), Matrix(Vector3(0, -100, 0)));
    });
    effect7 = loaded<Effect7>(r, [](Effect7& e) { e.init(); });
    effect8 = loaded<Effect8>(r, [](Effect8& e) { e.init(); });
    effect9 = loaded<Effect9>(r, [](Effect9& e) { e.init(); });
    for (int i = 0; i < tunnelCount; ++i) *effect10.append() = loaded<Effect10>(r, [](Effect10& e) { e.init(); });
    effect11 = loaded<Effect11>(r, [](Effect11& e) { e.init("QL-INTROSCREENC", "einblend1"); });
    effect12 = loaded<Effect12>(r, [](Effect12& e) { e.init("perolObj1"); });
    effect14 = loaded<Effect14>(r, [](Effect14& e) { e.init(Vector3(0, -400, 0)); });
    effect15 = loaded<Effect15>(r, [](Effect15& e) { e.init(Vector3(0, -400, 0)); });
    effect16 = loaded<Effect16>(r, [](Effect16& e) { e.init(); });
    effect17 = loaded<Effect17>(r, [](Effect17& e) { e.init(); });
    effect18 = loaded<Effect18>(r, [](Effect18& e) { e.init(); });
    effect19 = loaded<Effect19>(r, [](Effect19& e) { e.init(); });
    fog = loaded<Effect20>(r, [](Effect20& e) { e.init(); });
    effect21 = loaded<Effect21>(r, [](Effect21& e) { e.init(); });
    effect22 = loaded<Effect22>(r, [](Effect22& e) { e.init(); });
    effect23 = loaded<Effect23>(r, [](Effect23& e) { e.init(); });
    effect24 = loaded<Effect24>(r, [](Effect24& e) { e.init(); });
    effect25 = loaded<Effect25>(r, [](Effect25& e) { e.init(); });
    effect26 = loaded<Effect26>(r, [](Effect26& e) { e.init("spikes", 25, 25, 10, 10, 0.76f, 1, 0, 1); });
    effect27 = loaded<Effect27>(r, [](Effect27& e) { e.init(); });
    collidingBoxes = loaded<CollidingBoxesEffect>(r, [](CollidingBoxesEffect& e) { e.init(); });
    effect28 = loaded<Effect28>(r, [](Effect28& e) { e.init(); });
    effect29 = loaded<Effect29>(r, [](Effect29& e) { e.init(); });
    effect30 = loaded<Effect30>(r, [](Effect30& e) { e.init("envitest1"); });
    effect31 = loaded<Effect31>(r, [](Effect31& e) { e.init(); });
    effect32 = loaded<Effect32>(r, [](Effect32& e) { e.init(); });
    effect33 = loaded<Effect33>(r, [](Effect33& e) { e.init(); });
    effect34 = loaded<Effect34>(r, [](Effect34& e) {
        e.init("tunnel");
        // Cubes scattered over a sphere of radius 500 around the origin.
        for (int i = 0; i < cubeCount; ++i) {
            // The two angles give a unit direction, as the squares of its three parts add up to 1,
            // so every cube is 500 units from the origin. Angles 0 and 0 give (0, 500, 0). Since b
            // is drawn evenly as an angle, the cubes lie denser towards the two z poles.
            float a = randomFloat() * twoPi;
            float b = randomFloat() * twoPi;
            e.createCube(Vector3(fastSin(a) * fastCos(b) * 500, fastCos(a) * fastCos(b) * 500, fastSin(b) * 500), 20);
        }
    });
    effect35 = loaded<Effect35>(r, [](Effect35& e) { e.init("perolObj1"); });
    effect36 = loaded<Effect36>(r, [](Effect36& e) { e.init(); });
    effect37 = loaded<Effect37>(r, [](Effect37& e) { e.init(); });
    effect38 = loaded<Effect38>(r, [](Effect38& e) { e.init(); });

    // Only created here; render gives both lights their colours, and the front light its
    // direction, on each call.
    frontLight = new DirectionalRenderLight(r);
    ambientLight = new AmbientRenderLight(r, blackColor);
    skyBoxShown = true;
    loadingScreenFinish();
}

void EffectTestPart::preload() {}

// Gathers the effects for update. The printer is left out and advanced separately. A new effect
// has to be entered here as well as in init, effectsOfKey and render, or its time stands still.
Array<Effect*> EffectTestPart::allEffects() const
{
    Array<Effect*> all;
    auto add = [&all](Effect* e) {
        // Null entries are dropped, so the result can be used without checks, and before init it
        // is simply empty.
        if (e) *all.append() = e;
    };
    add(effect1.get());
    add(effect2.get());
    add(effect3.get());
    for (int i = 0; i < effect4.getCount(); ++i) add(effect4[i].get());
    add(effect5.get());
    add(effect6.get());
    add(effect7.get());
    add(effect8.get());
    add(effect9.get());
    for (int i = 0; i < effect10.getCount(); ++i) add(effect10[i].get());
    add(effect11.get());
    add(effect12.get());
    add(effect14.get());
    add(effect15.get());
    add(effect16.get());
    add(effect17.get());
    add(effect18.get());
    add(effect19.get());
    add(fog.get());
    add(effect21.get());
    add(effect22.get());
    add(effect23.get());
    add(effect24.get());
    add(effect25.get());
    add(effect26.get());
    add(effect27.get());
    add(collidingBoxes.get());
    add(effect28.get());
    add(effect29.get());
    add(effect30.get());
    add(effect31.get());
    add(effect32.get());
    add(effect33.get());
    add(effect34.get());
    add(effect35.get());
    add(effect36.get());
    add(effect37.get());
    add(effect38.get());
    return all;
}

void EffectTestPart::update(double seconds)
{
    time += seconds;
    Array<Effect*> all = allEffects();
    // Hidden effects are advanced too, not just those whose keys are held.
    for (int i = 0; i < all.getCount(); ++i) all[i]->advanceTime(seconds);
    if (printer) printer->advanceTime(seconds);
}

// Maps a key to its effects from two tables. With Shift, A to P use the first table alone: Shift
// and B gives effect26 and not effect6 as well. Q to Y have no entry there, so they give the same
// effect with or without Shift. Most keys stand for one effect, while F and K return whole groups.
// An unknown key gives an empty array.
Array<Effect*> EffectTestPart::effectsOfKey(int key, bool shift) const
{
    Array<Effect*> effects;
    auto one = [&effects](Effect* e) {
        if (e) *effects.append() = e;
    };
    if (shift && key >= 'A' && key <= 'P') {
        switch (key) {
        case 'A': one(effect25.get()); break;
        case 'B': one(effect26.get()); break;
        case 'C': one(effect27.get()); break;
        case 'D': one(collidingBoxes.get()); break;
        case 'E': one(effect28.get()); break;
        case 'F': one(effect29.get()); break;
        case 'G': one(effect30.get()); break;
        case 'H': one(effect31.get()); break;
        case 'I': one(effect32.get()); break;
        case 'J': one(effect33.get()); break;
        case 'K': one(effect34.get()); break;
        case 'L': one(effect35.get()); break;
        case 'M': one(effect36.get()); break;
        case 'N': one(effect37.get()); break;
        case 'O': one(effect38.get()); break;
        default: break; // P: the glow switch
        }
        // Returning here keeps Shift and P, which has no effect of its own, from reaching effect16
        // in the plain table.
        return effects;
    }
    switch (key) {
    case 'B': one(effect6.get()); break;
    case 'C': one(effect1.get()); break;
    case 'D': one(effect2.get()); break;
    case 'E': one(effect3.get()); break;
    case 'F':
        for (int i = 0; i < effect4.getCount(); ++i) one(effect4[i].get());
        break;
    case 'G': one(effect5.get()); break;
    case 'H': one(effect7.get()); break;
    case 'I': one(effect8.get()); break;
    case 'J': one(effect9.get()); break;
    case 'K':
        for (int i = 0; i < effect10.getCount(); ++i) one(effect10[i].get());
        break;
    case 'L': one(effect11.get()); break;
    case 'M': one(effect12.get()); break;
    case 'N': one(effect14.get()); break;
    case 'O': one(effect15.get()); break;
    case 'P': one(effect16.get()); break;
    case 'Q': one(effect17.get()); break;
    case 'R': one(effect18.get()); break;
    case 'S': one(effect19.get()); break;
    case 'T': one(fog.get()); break;
    case 'U': one(effect21.get()); break;
    case 'W': one(effect22.get()); break;
    case 'X': one(effect23.get()); break;
    case 'Y': one(effect24.get()); break;
    default: break;
    }
    return effects;
}

void EffectTestPart::onKey(int key, int released)
{
    // The second argument is nonzero when the key goes up, so the same code serves both
    // directions: down switches on, up switches off.
    const bool pressed = !released;
    // The two modifier keys only record their state and return; they never stand for an effect
    // themselves.
    if (key == keyShift) {
        shiftHeld = pressed;
        return;
    }
    if (key == keyControl) {
        ctrlHeld = pressed;
        return;
    }
    Array<Effect*> effects = effectsOfKey(key, shiftHeld);
    for (int i = 0; i < effects.getCount(); ++i) effects[i]->setEnabled(pressed);
    if (key == 'P' && shiftHeld) setGlow(pressed);
    // effect24 itself was switched by the loop above; this only chooses its pulse from the state
    // of Control at that moment.
    if (key == 'Y' && effect24) effect24->setPulse(ctrlHeld);
    // V and Z work the other way round: the status text and the sky box are visible normally and
    // hidden while the key is down.
    if (key == 'V' && printer) printer->setEnabled(!pressed);
    if (key == 'Z') skyBoxShown = !pressed;
}

void EffectTestPart::render(Object* caller, int pass)
{
    if (!renderer) return;
    const float t = float(time);
    // With no single object to frame, the orbit camera gets a fixed radius of 10 around the
    // origin. Other passes keep the view their caller has set.
    if (pass == passNormal) applyZoomedOrbitCamera(10, Vector3(0, 0, 0));

    // The mirror's clip planes and the projector's view have to be ready before the first effect
    // is drawn; the matching renderMirror and renderProjection follow near the end.
    if (effect6) effect6->setClipPlanes(caller, pass);
    if (effect37) effect37->renderProjectorView(caller, pass);
    if (fog) fog->render(caller, pass);
    // The projector's re-render keeps the states this render left in it, lighting on among
    // them; the sky box and the first effects are drawn unlit, as at the start of a frame.
    renderer->setRenderState(RS::lighting, 0);
    // The sky box takes the place of clearing the picture. While it is hidden the frame must be
    // cleared instead, or the previous picture would show through.
    if (skyBoxShown && skyBox)
        skyBox->render(caller, pass);
    else
        renderer->clear(3, blackColor, 0, 1.0f);

    auto draw = [caller, pass](Effect* e) {
        if (e) e->render(caller, pass);
    };
    draw(effect1.get());
    draw(effect2.get());

    // From here on the drawing is lit; effect1 and effect2 above are still drawn without lighting.
    renderer->setRenderState(RS::lighting, 1);
    if (frontLight) {
        frontLight->setDiffuse(Color(1, 1, 1, 1));
        frontLight->setSpecular(Color(1, 1, 1, 1));
        frontLight->setIntensity(13);
        frontLight->setDirection(Vector3(0, 0, 1));
        frontLight->setEnabled(true);
    }
    if (ambientLight) {
        ambientLight->setColour(Color(1, 1, 1, 1));
        ambientLight->setEnabled(true);
    }

    draw(effect3.get());
    for (int i = 0; i < effect4.getCount(); ++i) draw(effect4[i].get());

    // Comes after the front and ambient light have got their values, so the lights are updated
    // with this frame's settings. Lighting is then set once more for the effects that follow.
    renderer->enableLights();
    renderer->updateLights();
    renderer->setRenderState(RS::lighting, 1);

    draw(effect5.get());
    draw(effect7.get());
    draw(effect8.get());
    draw(effect9.get());

    // The tunnels widen with their index and turn the faster the further out they are.
    const int n = effect10.getCount();
    // With ten tunnels, number 4 gets the scale 0.5 + 0.009 * 10 * 4 = 0.86, the angle 1.4 * t / 3
    // and the travel 0.4 * 1.8 = 0.72. The scale depends on the count too, so more tunnels also
    // make each one wider. Only x and y are scaled, not the depth. With no tunnels the loop is not
    // entered, so the division by n does not happen.
    for (int i = 0; i < n; ++i) {
        Matrix scale;
        scale.m11 = scale.m22 = 0.5f + 0.009f * float(n) * float(i);
        Matrix turn;
        turn.setRotationZ((float(i) / float(n) + 1) * t / 3);
        effect10[i]->setTransform(scale * turn);
        effect10[i]->setTravel(0.4f * (1 + 0.2f * float(i)));
        effect10[i]->render(caller, pass);
    }

    if (effect11) {
        // The fade swings between 0 and 2 and starts at 1.
        effect11->setFade(fastSin(t) + 1);
        effect11->render(caller, pass);
    }

    // The pointers have different types, so the casts are needed to give the list one element
    // type. Effects 30, 35, 36 and 38 are missing on purpose of order: they are drawn further
    // down.
    for (Effect* e : {(Effect*)effect12.get(), (Effect*)effect14.get(), (Effect*)effect15.get(),
                      (Effect*)effect16.get(), (Effect*)effect17.get(), (Effect*)effect18.get(),
                      (Effect*)effect19.get(), (Effect*)effect21.get(), (Effect*)effect22.get(),
                      (Effect*)effect23.get(), (Effect*)effect24.get(), (Effect*)effect25.get(),
                      (Effect*)effect26.get(), (Effect*)effect27.get(), (Effect*)collidingBoxes.get(),
                      (Effect*)effect28.get(), (Effect*)effect29.get(), (Effect*)effect31.get(),
                      (Effect*)effect32.get(), (Effect*)effect33.get(), (Effect*)effect34.get()})
        draw(e);

    if (effect35) {
        Matrix rx, ry, rz;
        // The turn about X swings between -pi and pi in 15 seconds, the one about Y likewise in
        // about 24, and the one about Z runs on evenly. Each axis of the movement stays within 100
        // units. At time 0 the object is half turned about Y and stands at (0, 100, 0). The
        // unequal periods keep the motion from repeating soon.
        rx.setRotationX(fastSin(twoPi * t / 15) * pi);
        ry.setRotationY(fastCos(twoPi * t / 24.075f) * pi);
        rz.setRotationZ(twoPi * t / 25.515f);
        Matrix move(Vector3(fastSin(twoPi * t / 28) * 100, fastCos(twoPi * t / 27.4f) * 100,
                            fastSin(twoPi * t / 24.6f) * 100));
        // The move comes last in the product, so the object turns about its own origin and not
        // about the world's.
        effect35->setTransform(rx * ry * rz * move);
        effect35->render(caller, pass);
    }

    draw(effect36.get());
    draw(effect38.get());

    // Draws what the effects have queued so far. effect30, the mirror and the projection come
    // after it, so that they meet a picture that already holds the queued parts.
    renderer->setDeferred(1);
    renderer->drawDeferred();

    draw(effect30.get());

    if (effect6) effect6->renderMirror(caller, pass);
    if (effect37) effect37->renderProjection(caller, pass);

    // The filter has the scene rendered again in another pass; the check keeps that render from
    // starting the filter once more.
    if (pass == passNormal && isGlowOn() && glowFilter) glowFilter->render(caller, pass);

    // The numbers shown are the translation row of the view matrix. The triangle count reads 0
    // when there is no stencil shadow object.
    Matrix camera = renderer->getViewTransform();
    String lines[2] = {
        String("CameraPosition:") + camera.m41 + "," + camera.m42 + "," + camera.m43,
        String("ShadowTriangleCount:") + (stencilShadow ? stencilShadow->getTriangleCount() : 0),
    };
    printStatus(printer.get(), caller, pass, lines, 2);
}
