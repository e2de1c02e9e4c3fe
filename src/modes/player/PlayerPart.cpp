/*
 * Builds and releases the show player, loads what the script names and resolves the slots its
 * commands refer to. init reads the script and loads its resources first, then creates targets,
 * filters, effects and layers, and starts the time line last; preload relies on all of that and
 * draws everything once. Lookups come in two layers: the getters return null quietly for a bad
 * index, while the parameter functions take the index from a command and report it. A reload
 * repeats only the script and resource part and leaves the built objects in place.
 */
#include "modes/player/PlayerPart.h"

#include "core/loadingScreenStep.h"
#include "bases/resourceRenderer.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "effects/Effect13.h"
#include "effects/Effect20.h"
#include "io/IniFile.h"
#include "liveshow/FadeGlowLayer.h"
#include "liveshow/OverlayLayer.h"
#include "liveshow/RemixFader.h"
#include "liveshow/ScreenFilter1.h"
#include "liveshow/ScreenFilter2.h"
#include "liveshow/ScreenFilter3.h"
#include "liveshow/ScreenFilter4.h"
#include "modes/player/AktionsSkript.h"
#include "modes/player/DisplayMatrix.h"
#include "modes/player/ImageEntry.h"
#include "modes/player/PlayerEffects.h"
#include "modes/player/SceneEntry.h"
#include "modes/player/TextTranslation.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "scene/MeshContainer.h"

namespace {

// Indexed like targets: the first three are shared by ScreenFilter1 and ScreenFilter2, the last
// two by ScreenFilter3 and ScreenFilter4. The last size also serves scratchTarget.
const int targetSizes[PlayerPart::targetCount] = {128, 128, 128, 512, 512};

// Controllers 0 to 19 start at 0 and are set back to 0 by the reload keys.
void zeroFirstControllers()
{
    for (int i = 0; i < 20; i++) controllerParameters.set(i, 0.0f);
}

} // namespace

// Makes itself the current mode and names the renderer for resources before anything is loaded;
// the heavy work waits for init.
PlayerPart::PlayerPart(Renderer* renderer) : MainPart(renderer), renderer(renderer)
{
    setCurrent();
    setResourceRenderer(renderer);
    zeroFirstControllers();
}

PlayerPart::~PlayerPart()
{
    scratchTarget = nullptr;
    quad = nullptr;
    fader = nullptr;
    for (int i = targetCount - 1; i >= 0; i--) targets[i] = nullptr;
    fadeGlow = nullptr;
    overlay = nullptr;
    // The effect set goes before the fog switch because it holds a bare pointer to it.
    effects.reset();
    fogSwitch = nullptr;
    displayMatrices.clear();
    images.clear();
    scenes.clear();
    textPrinter = nullptr;
    script = nullptr;
    screenFilter3 = nullptr;
    screenFilter4 = nullptr;
    screenFilter2 = nullptr;
    screenFilter1 = nullptr;
    // Cleared only if it still points here, so another mode that has become current in the
    // meantime is left alone.
    if (currentMode == this) currentMode = nullptr;
}

void PlayerPart::init()
{
    // Frames written in render-out depend on the frame count alone, also where effects draw
    // random numbers: the generator starts from the same value in every such run.
    if (demoConfig.getBool("renderOut")) seedRandom(1);
    // Read before loadResources, which walks the commands to find what to load.
    script = new AktionsSkript();
    script->read();
    loadingScreenStart(renderer);
    loadResources();

    // The clearing loop below redirects the renderer, so the target in use is kept and put back
    // afterwards. Clearing makes a filter that reads a target before drawing into it find black.
    Ref<RenderTarget> kept = renderer->getTarget();
    for (int i = 0; i < targetCount; i++) {
        targets[i] = renderer->createRenderTarget();
        targets[i]->setSize(targetSizes[i], targetSizes[i]);
    }
    scratchTarget = renderer->createRenderTarget();
    scratchTarget->setSize(targetSizes[4], targetSizes[4]);
    for (Ref<RenderTarget>& target : targets) {
        renderer->setTarget(target.get());
        renderer->clear(3, blackColor, 0, 1.0f);
    }
    renderer->setTarget(kept.get());

    screenFilter1 = new ScreenFilter1(renderer);
    // The first two filters work on the same three targets, so what one leaves there is
    // overwritten when the other draws. The other two filters share T4 and T5 in the same way.
    screenFilter1->setTargets(targets[0], targets[1], targets[2]);
    screenFilter1->init(10, 0.05f);
    screenFilter2 = new ScreenFilter2(renderer);
    screenFilter2->setTargets(targets[0], targets[1], targets[2]);
    screenFilter2->init(10, 0.05f);
    screenFilter4 = new ScreenFilter4(renderer);
    screenFilter4->setTargets(targets[3], targets[4], targets[4]);
    screenFilter4->init(10, 0.15f);
    screenFilter3 = new ScreenFilter3(renderer);
    screenFilter3->setTargets(targets[3], targets[4]);
    screenFilter3->init(10, 0.15f);

    textPrinter = new Effect13(renderer);
    textPrinter->init(true, 0);
    fogSwitch = new Effect20(renderer);

    // Needs the fog switch to exist already, since the set stores its pointer at construction.
    effects = std::make_unique<PlayerEffects>(renderer, fogSwitch.get());

    // All ten exist from the start, so after init getDisplayMatrix gives null only for an index
    // outside 0 to 9. Each gets this player as owner to find its parent and its scene.
    for (int i = 0; i < displayMatrixCount; i++) {
        Ref<DisplayMatrix> m(new DisplayMatrix(this));
        displayMatrices.append(1)[0] = m;
    }

    fogSwitch->init();
    effects->init();

    overlay = new OverlayLayer(this);
    overlay->init();
    overlay->setActive(false);
    fadeGlow = new FadeGlowLayer(this);
    fadeGlow->init();
    fadeGlow->setActive(false);
    fader = new RemixFader(renderer);
    fader->init();
    fader->setEnabled(true);

    // Must be known before restartTimeLine, which does nothing unless it is 1. The start handlers
    // may touch effects, layers and slots, so this comes after those are built.
    revision = demoConfig.getInt("revision");
    restartTimeLine();

    colourQuadOn = false;
    buildQuad();
}

// Other revisions return at once and leave the time line as it is. The handlers get the current
// showTime, which is not set back here.
void PlayerPart::restartTimeLine()
{
    if (revision != 1) return;
    ScriptTimeLine::startAll(*script, *this, float(showTime));
    timeLine.restart();
}

void PlayerPart::buildQuad()
{
    quad = new Mesh();
    Mesh& m = *quad;
    m.setNumberOfMaterials(1);
    m.getMaterial(0)->twoSided = true;
    m.setNumberOfVertices(4);
    // A square of side 1 around the origin, going round from the top left. The two faces share the
    // diagonal between corners 0 and 2.
    const float corners[4][2] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    for (int v = 0; v < 4; v++) m.getVertex(v)->set(corners[v][0], corners[v][1], 0);
    m.addColors(1, false);
    m.getColor(0)->set(1, 1, 1, 1);
    m.setNumberOfFaces(2);
    // All corners of both faces use colour 0, so that single entry decides the colour of the whole
    // quad.
    m.getFace(0)->setVertexIndices(0, 1, 2)->setColorIndices(0, 0, 0)->setMaterial(0);
    m.getFace(1)->setVertexIndices(2, 3, 0)->setColorIndices(0, 0, 0)->setMaterial(0);
    m.createMeshDisplay(renderer, true);
}

// Also serves as the reload, so the lists of used slots are emptied first and hold just what the
// current script names.
void PlayerPart::loadResources()
{
    scenes.clear();
    usedScenes.clear();
    usedImages.clear();
    translations.clear();
    if (script) {
        for (int i = 0; i < script->getCount(); i++) {
            const Aktion& c = (*script)[i];
            // Translations are collected in a pass of their own, so that a loadImages command
            // finds them even when it stands earlier in the script.
            if (!(c.word == "deutsch")) continue;
            Ref<TextTranslation> translation(new TextTranslation());
            translation->imageName = AktionsSkript::getParameterString(c, 0);
            translation->replacement = AktionsSkript::getParameterString(c, 1);
            translations.append(1)[0] = translation;
        }
        for (int i = 0; i < script->getCount(); i++) {
            const Aktion& c = (*script)[i];
            // Words that belong to the time line are passed over silently here; only a word known
            // to neither side is logged, and loading goes on.
            if (c.word == "loadScene")
                loadSceneCommand(c);
            else if (c.word == "loadImages")
                loadImagesCommand(c);
            else if (!isCommandWord(c.word) && !(c.word == "deutsch"))
                debugLog(String("PlayerPart::loadResources - unknown command, ignored:") + c.word);
        }
    }
    resetRenderSettings();
}

namespace {

// A plain search is enough: the lists hold slot numbers below slotLimit without duplicates, so at
// most 256 entries.
bool contains(const Array<int>& list, int value)
{
    for (int i = 0; i < list.getCount(); i++)
        if (list[i] == value) return true;
    return false;
}

} // namespace

void PlayerPart::loadSceneCommand(const Aktion& c)
{
    int slot = AktionsSkript::getParameterInt(c, 0);
    if (slot < 0 || slot >= slotLimit) {
        reportScriptError(c, "slot out of range:", slot);
        return;
    }
    Ref<SceneEntry> entry(new SceneEntry());
    entry->scene = rmObject.getObject(AktionsSkript::getParameterString(c, 1));
    // The entry is stored below even when no scene was obtained. Such a slot has a SceneEntry, but
    // getSceneOfSlot gives null for it.
    if (entry->scene) {
        entry->scene->startTimeSensors(0.0);
        entry->scene->setLightsOn(true);
    }
    // A slot loaded twice is listed once, so preload draws it once, with the entry of the later
    // command.
    if (!contains(usedScenes, slot)) usedScenes.append(1)[0] = slot;
    // Grows the array just far enough: slot 7 with three entries present makes it eight long. It
    // never shrinks here, so higher slots survive.
    if (scenes.getCount() < slot + 1) scenes.setSize(slot + 1);
    scenes[slot] = entry;
}

void PlayerPart::loadImagesCommand(const Aktion& c)
{
    int slot = AktionsSkript::getParameterInt(c, 0);
    if (slot < 0 || slot >= slotLimit) {
        reportScriptError(c, "slot out of range:", slot);
        return;
    }
    Ref<ImageEntry> entry(new ImageEntry());
    // Parameter 0 is the slot and each further one names a texture, so parameter p becomes texture
    // p - 1. An entry is appended for every name, which keeps this numbering intact.
    for (int p = 1; p < c.getParameterCount(); p++) {
        String name = AktionsSkript::getParameterString(c, p);
        for (int k = 0; k < translations.getCount(); k++)
            if (translations[k]->imageName == name) {
                // The first matching translation wins, and the replacement is not looked up again,
                // so translations do not chain.
                name = translations[k]->replacement;
                break;
            }
        entry->textures.append(1)[0] = rmTexture.getTexture(name);
    }
    if (!contains(usedImages, slot)) usedImages.append(1)[0] = slot;
    if (images.getCount() < slot + 1) images.setSize(slot + 1);
    images[slot] = entry;
}

// These values repeat the initialisers in the header, so a changed default has to be changed in
// both places. For the matrix and scene indices and overblendMode, -1 stands for none.
void PlayerPart::resetRenderSettings()
{
    effectCamera = -1;
    effectObjectTransform = -1;
    nearZ = 0.25f;
    farZ = 5500.0f;
    fov = 45.0f;
    glowAmount = 0.2f;
    glowKind = 0;
    sphereFade = 0;
    objectBlender = false;
    objectBlenderScene = -1;
    overblend = false;
    overblendMode = -1;
    overblendAmount = 0;
}

// The start handlers run on the commands of the previous read, because the script is read again
// only after them. Without resources, changed loadScene, loadImages and deutsch lines have no
// effect until a later loadResources.
void PlayerPart::reloadScript(bool withResources)
{
    zeroFirstControllers();
    for (int& key : keys) key = 0;
    if (script) {
        ScriptTimeLine::startAll(*script, *this, float(showTime));
        script->read();
    }
    if (withResources) loadResources();
}

// Needs init to have run, since overlay and effects are used unchecked. Effects and overlay are
// switched on first so that they really draw, and off again at the end.
void PlayerPart::preload()
{
    renderer->beginScene();
    setAllEffectsEnabled(true);
    overlay->setActive(true);
    effects->warmUp();
    // Walks the slots the current script names, so entries left over from an earlier script are
    // not drawn.
    for (int i = 0; i < usedImages.getCount(); i++) {
        ImageEntry* entry = getImageEntry(usedImages[i]);
        if (!entry) continue;
        for (int k = 0; k < entry->textures.getCount(); k++) {
            overlay->setTexture(Ref<BaseTexture>(entry->textures[k].get()));
            loadingScreenStep();
            overlay->render(nullptr, passNormal);
            loadingScreenStep();
        }
    }
    for (int i = 0; i < usedScenes.getCount(); i++) {
        if (MeshContainer* scene = getSceneOfSlot(usedScenes[i])) scene->render(Matrix());
        loadingScreenStep();
    }
    // Wipes the trial drawings before the frame is presented, so none of them reaches the screen.
    renderer->clear(3, blackColor, 0, 1.0f);
    renderer->endScene();
    renderer->present();
    loadingScreenFinish();
    setAllEffectsEnabled(false);
    overlay->setActive(false);
}

// An index out of range reads as 0, the same as a key that was reset, so callers need no check of
// their own.
int PlayerPart::getKey(int index)
{
    if (index < 0 || index >= keyCount) return 0;
    return keys[index];
}

float PlayerPart::getController(int index) { return controllerParameters.get(index); }

// Before init has created the set this does nothing, as do the two functions below.
void PlayerPart::setEffectEnabled(int number, bool on)
{
    if (effects) effects->setEffectEnabled(number, on);
}

void PlayerPart::setAllEffectsEnabled(bool on)
{
    if (effects) effects->setAllEffectsEnabled(on);
}

void PlayerPart::setEffectTime(int number, double seconds)
{
    if (effects) effects->setEffectTime(number, seconds);
}

// Null means either an index beyond the array or a slot that was never filled. The array is only
// as long as the highest slot loaded, so its length is tested and not slotLimit.
SceneEntry* PlayerPart::getSceneEntry(int slot) const
{
    if (slot < 0 || slot >= scenes.getCount()) return nullptr;
    return scenes[slot].get();
}

MeshContainer* PlayerPart::getSceneOfSlot(int slot) const
{
    SceneEntry* entry = getSceneEntry(slot);
    return entry ? entry->scene.get() : nullptr;
}

ImageEntry* PlayerPart::getImageEntry(int slot) const
{
    if (slot < 0 || slot >= images.getCount()) return nullptr;
    return images[slot].get();
}

DisplayMatrix* PlayerPart::getDisplayMatrix(int index) const
{
    if (index < 0 || index >= displayMatrices.getCount()) return nullptr;
    return displayMatrices[index].get();
}

// The whole message is the key, for example "PlayerPart::loadScene - slot out of range:300". The
// same word with the same value stays silent from then on, even if called every frame, while
// another value is reported again.
void PlayerPart::reportScriptError(const Aktion& c, const char* what, int value)
{
    String message = String("PlayerPart::") + c.word + " - " + what + String(value);
    if (!reportedErrors.insert(message.getText()).second) return;
    fatalError(message);
}

SceneEntry* PlayerPart::sceneParameter(const Aktion& c, int index)
{
    int slot = AktionsSkript::getParameterInt(c, index);
    SceneEntry* entry = getSceneEntry(slot);
    if (!entry) reportScriptError(c, "no scene in slot:", slot);
    return entry;
}

// Null has two causes: no entry in the slot, which was reported, or an entry without a scene,
// which was not. Callers have to test the result either way.
MeshContainer* PlayerPart::sceneObjectParameter(const Aktion& c, int index)
{
    SceneEntry* entry = sceneParameter(c, index);
    return entry ? entry->scene.get() : nullptr;
}

ImageEntry* PlayerPart::imageParameter(const Aktion& c, int index)
{
    int slot = AktionsSkript::getParameterInt(c, index);
    ImageEntry* entry = getImageEntry(slot);
    if (!entry) reportScriptError(c, "no pictures in slot:", slot);
    return entry;
}

// Checks only the number; the kind, scene and parent stored in the matrix are resolved when it is
// evaluated.
DisplayMatrix* PlayerPart::matrixParameter(const Aktion& c, int index)
{
    int number = AktionsSkript::getParameterInt(c, index);
    DisplayMatrix* m = getDisplayMatrix(number);
    if (!m) reportScriptError(c, "no display matrix:", number);
    return m;
}
