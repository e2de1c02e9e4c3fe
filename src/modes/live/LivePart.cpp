/*
 * Runs the live show by filling fixed slots with parts and layers and drawing them as LiveRules
 * decides. init must come first, since it fills the slots and resets the rules; preload then warms
 * everything up behind the loading screen. Input arrives through setKey and setController, and
 * each render call lets the rules read it back through this object before anything is drawn. The
 * slots hide the concrete classes: whatever goes beyond PartSTD is stored as a callable, left
 * empty where the class has no such method.
 */
#include "modes/live/LivePart.h"

#include "bases/PartSTD.h"
#include "bases/resourceRenderer.h"
#include "core/Color.h"
#include "core/loadingScreenStep.h"
#include "io/Image.h"
#include "io/IniFile.h"
#include "io/dataPath.h"
#include "liveshow/AlphaMapLayer.h"
#include "liveshow/EffectLayer.h"
#include "liveshow/EinblendLayer.h"
#include "liveshow/FadeGlowLayer.h"
#include "liveshow/FotoLayer.h"
#include "liveshow/GreetingsLayer.h"
#include "liveshow/GridMeshLayer.h"
#include "liveshow/LyricsLayer.h"
#include "liveshow/PartSTD1.h"
#include "liveshow/PartSTD10.h"
#include "liveshow/PartSTD11.h"
#include "liveshow/PartSTD12.h"
#include "liveshow/PartSTD2.h"
#include "liveshow/PartSTD3.h"
#include "liveshow/PartSTD4.h"
#include "liveshow/PartSTD5.h"
#include "liveshow/PartSTD6.h"
#include "liveshow/PartSTD7.h"
#include "liveshow/PartSTD8.h"
#include "liveshow/PartSTD9.h"
#include "liveshow/ScreenFilter1.h"
#include "liveshow/TextureLayer.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

namespace {

constexpr int screenShotSize = 512;
constexpr int screenShotQuality = 25;

// A part or layer with a warm-up of its own uses it; the others are updated by 0 and drawn
// once in the normal frame.
template <class T>
void warmUpOf(T& object)
{
    // The test is made at compile time for each class, so a class without warmUp still compiles
    // and takes the other branch.
    if constexpr (requires { object.warmUp(); })
        object.warmUp();
    else {
        object.update(0.0);
        object.render(nullptr, passNormal);
    }
}

} // namespace

LivePart::LivePart(Renderer* renderer) : MainPart(renderer), renderer(renderer)
{
    setCurrent();
    setResourceRenderer(renderer);
}

// The members go in reverse order: the glow filter, the layers from the last, the parts from the
// last.
LivePart::~LivePart() = default;

// The concrete type is known only in here, so the extra operations are captured now, with a typed
// pointer. The lambdas hold that bare pointer while the slot's reference keeps the object alive,
// so a part must not be replaced without replacing its callables too.
template <class T, class... Arguments>
void LivePart::makePart(int index, Arguments... arguments)
{
    T* part = new T(this);
    parts[index].part = part;
    part->init(arguments...);
    parts[index].warmUp = [part] { warmUpOf(*part); };
    if constexpr (requires { part->setGlowFilter(Ref<ScreenFilter1>()); })
        parts[index].setGlowFilter = [part](Ref<ScreenFilter1> filter) { part->setGlowFilter(filter); };
}

template <class T, class... Arguments>
void LivePart::makeLayer(Layer layer, Arguments... arguments)
{
    T* made = new T(this);
    layers[layer].layer = made;
    made->init(arguments...);
    made->setActive(true);
    layers[layer].warmUp = [made] { warmUpOf(*made); };
    // setAmount is preferred when a class has both setters. With neither, the callable stays empty
    // and render skips the layer when it hands out the amounts.
    if constexpr (requires { made->setAmount(0.0f); })
        layers[layer].setAmount = [made](float value) { made->setAmount(value); };
    else if constexpr (requires { made->setTarget(0.0f); })
        layers[layer].setAmount = [made](float value) { made->setTarget(value); };
}

void LivePart::init()
{
    loadingScreenStart(renderer);

    makePart<PartSTD1>(0);
    makePart<PartSTD2>(1);
    makePart<PartSTD3>(2);
    makePart<PartSTD4>(3);
    makePart<PartSTD5>(4);
    makePart<PartSTD6>(5);
    makePart<PartSTD7>(6);
    makePart<PartSTD8>(7);
    makePart<PartSTD9>(8);
    makePart<PartSTD10>(9);
    makePart<PartSTD11>(10);
    makePart<PartSTD12>(11);

    makeLayer<FotoLayer>(LiveRules::fotoLayer);
    makeLayer<EffectLayer>(LiveRules::effectLayer);
    makeLayer<TextureLayer>(LiveRules::textureLayer);
    makeLayer<FadeGlowLayer>(LiveRules::fadeGlowLayer);
    // The cast holds because the line above has just put a FadeGlowLayer into this slot. The
    // pointer does not own the layer; the slot does.
    fadeGlow = static_cast<FadeGlowLayer*>(layers[LiveRules::fadeGlowLayer].layer.get());
    makeLayer<AlphaMapLayer>(LiveRules::alphaMapLayer);
    makeLayer<GridMeshLayer>(LiveRules::gridMeshLayer);
    makeLayer<LyricsLayer>(LiveRules::lyricsLayer0, 0);
    makeLayer<LyricsLayer>(LiveRules::lyricsLayer1, 1);
    makeLayer<GreetingsLayer>(LiveRules::greetingsLayer);
    makeLayer<EinblendLayer>(LiveRules::logoLayer, "quarnoltevorlanx256px", true);
    makeLayer<EinblendLayer>(LiveRules::endScreenLayer, "EndScreen", false);

    glowFilter = new ScreenFilter1(renderer);
    glowFilter->init(10, 0.05f);
    rules.reset(demoConfig.getBool("waitForFader"));
}

void LivePart::setGlow(bool on)
{
    glowOn = on;
    // Cleared before the loop, so the same call hands out either the filter or an empty reference.
    // Only init creates a filter, so switching on again later passes the empty reference.
    if (!on) glowFilter = nullptr;
    for (PartSlot& slot : parts)
        if (slot.setGlowFilter) slot.setGlowFilter(glowFilter);
}

void LivePart::preload()
{
    renderer->beginScene();
    for (PartSlot& slot : parts) {
        if (slot.warmUp) slot.warmUp();
        // Empty slots count as well, so the parts take 12 steps and the layers 11, whatever the
        // slots hold.
        loadingScreenStep();
    }
    // The greetings warm up between the two lyrics layers.
    static constexpr Layer warmUpOrder[] = {
        LiveRules::fotoLayer,     LiveRules::effectLayer,    LiveRules::textureLayer, LiveRules::fadeGlowLayer,
        LiveRules::alphaMapLayer, LiveRules::gridMeshLayer,  LiveRules::lyricsLayer0, LiveRules::greetingsLayer,
        LiveRules::lyricsLayer1,  LiveRules::logoLayer,      LiveRules::endScreenLayer};
    for (Layer layer : warmUpOrder) {
        if (layers[layer].warmUp) layers[layer].warmUp();
        loadingScreenStep();
    }
    // The warm-ups have drawn into this scene; clearing after them makes the presented frame black
    // instead of showing their pictures.
    clearToBlack();
    renderer->endScene();
    renderer->present();
    loadingScreenFinish();
}

void LivePart::update(double seconds)
{
    for (PartSlot& slot : parts)
        if (slot.part) slot.part->update(seconds);
    for (LayerSlot& slot : layers)
        if (slot.layer) slot.layer->update(seconds);
}

void LivePart::render(Object* caller, int passFlags)
{
    // Must stay ahead of the black start return: apply is what notices controller 13, and without
    // it the black screen would never end.
    rules.apply(*this);
    // The amounts go out before fadeGlowActive is asked, so the pixel-fade layer already has this
    // call's value of controller 13.
    for (int layer = 0; layer < LiveRules::layerCount; ++layer)
        if (layers[layer].setAmount) layers[layer].setAmount(rules.amount(Layer(layer), *this));

    if (rules.showsBlackStart()) {
        clearToBlack();
        return;
    }

    // While the fade is active, pass 1 neither draws the part nor calls partDrawn; other passes
    // still do both.
    if (LiveRules::fadeReplacesPart(fadeGlowActive(), passFlags)) {
        clearToBlack();
    } else {
        // A slot without its part shows black rather than what the last frame left.
        if (PartSTD* part = parts[rules.getCurrentPart()].part.get())
            part->render(caller, passFlags);
        else
            clearToBlack();
        // Also reached after the black clear for an empty slot, so arming the end screen depends
        // on the selection, not on the part being there.
        rules.partDrawn();
    }

    // The greetings layer stands before the logo and the end screen in the enum. Leaving it out
    // here and drawing it after the loop puts it over both.
    for (int layer = 0; layer < LiveRules::layerCount; ++layer)
        if (layer != LiveRules::greetingsLayer && layers[layer].layer) layers[layer].layer->render(caller, passFlags);
    if (LiveRules::showsGreetings(*this, passFlags))
        if (PartSTD* greetings = layers[LiveRules::greetingsLayer].layer.get()) greetings->render(caller, passFlags);
}

bool LivePart::fadeGlowActive() const { return fadeGlow && fadeGlow->isActive(); }

void LivePart::clearToBlack() { renderer->clear(3, blackColor, 0, 1.0f); }

int LivePart::getKey(int index)
{
    // A slot outside the range reads as not held, since 0 means released wherever the rules test a
    // key.
    if (index < 0 || index >= keyCount) return 0;
    return keys[index];
}

float LivePart::getController(int index) { return controllerParameters.get(index); }

void LivePart::setController(int index, float value) { controllerParameters.set(index, value); }

void LivePart::setKey(int index, int velocity)
{
    if (index < 0 || index >= keyCount) return;
    keys[index] = velocity;
}

void LivePart::screenShot()
{
    Ref<RenderTarget> target = renderer->getTarget();
    Ref<Image> picture = target->getImage(0);
    Ref<Image> shot(new Image());
    shot->create(screenShotSize, screenShotSize);
    // The proportions of the target are not kept: a picture of 1024 x 768 shrinks to a half in
    // width but to two thirds in height.
    shot->blitScaled(*picture, 0, 0, screenShotSize, screenShotSize);
    shot->saveJPG(inProgramFolder("screenShot"), screenShotQuality);
}

void LivePart::onKey(int, int) {}
void LivePart::onMouseMove(float, float) {}
void LivePart::onLeftButton(int) {}
void LivePart::onMiddleButton(int) {}
void LivePart::onRightButton(int) {}

PartSTD* LivePart::getPart(int index) const
{
    // Null can mean an index out of range or a slot not filled yet, as before init, so callers
    // have to test the result.
    if (index < 0 || index >= LiveRules::partCount) return nullptr;
    return parts[index].part.get();
}

PartSTD* LivePart::getLayer(Layer layer) const
{
    if (layer < 0 || layer >= LiveRules::layerCount) return nullptr;
    return layers[layer].layer.get();
}
