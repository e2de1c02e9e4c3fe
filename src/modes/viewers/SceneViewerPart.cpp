/*
 * Plays a loaded scene against a timing script of cameras, fog, text and mesh colours. init loads
 * everything and hangs callbacks on the scene's nodes; update advances the clock, evaluates the
 * text and fog fades, then applies the stamps that have come due. render walks the scene twice,
 * and the callbacks read the viewer's members (scenePass, time, lastStep, the index arrays) to
 * decide what a node draws. They hold a raw pointer to the viewer, so the destructor has to take
 * them off. Jumps in time go through restart, which replays the script.
 */
#include "modes/viewers/SceneViewerPart.h"

#include <algorithm>
#include <vector>

#include "bases/resourceRenderer.h"
#include "core/Color.h"
#include "core/Projection.h"
#include "core/diagnostics.h"
#include "core/loadingScreenStep.h"
#include "core/mathHelpers.h"
#include "effects/Effect13.h"
#include "effects/Effect20.h"
#include "effects/SkyBox.h"
#include "io/IniFile.h"
#include "liveshow/FeedbackLayer.h"
#include "liveshow/ScreenFilter1.h"
#include "modes/viewers/TextLine.h"
#include "modes/viewers/TextObject.h"
#include "modes/viewers/TextObjects.h"
#include "modes/viewers/TimeStamp.h"
#include "modes/viewers/TimingScriptFile.h"
#include "render/Mesh.h"
#include "render/MeshDisplay.h"
#include "render/RenderLight.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"
#include "scene/MeshContainer.h"
#include "scene/MeshFont.h"
#include "scene/OneCamera.h"
#include "scene/OneMesh.h"
#include "scene/RM_Object.h"

namespace {

constexpr int keyA = 'A';
constexpr int keyB = 'B';
constexpr int keyC = 'C';
constexpr int keyT = 'T';
// Shorter durations count as instant, which also keeps valueAt from dividing by zero.
constexpr float shortest = 1e-7f;
// Alphabet places a letter can move during one line's duration: at half the duration it has moved
// up to 25.
constexpr int rollStepsPerLine = 50;

// Tags are matched anywhere in a node's name, so one name may carry several of them.
const char* const rotesTag = "rotes";
const char* const billboardTag = "billboard";
const char* const alphaTag = "alpha";

bool contains(const String& name, const char* tag) { return name.find(tag) >= 0; }

const Vector3 textColourAtStart(0, 0.5f, 1);
const Vector3 fogColourAtStart(0.735f, 0.661f, 0.093f);
constexpr float fogEndAtStart = 6;

template <class T>
T lerp(const T& from, const T& to, float f)
{
    return from + (to - from) * f;
}

Color opaque(const Vector3& v) { return Color(v.x, v.y, v.z, 1); }

} // namespace

// Linear value at time t: from 6 to 10 with start 2 and duration 4, t = 3 gives f = 0.25 and the
// value 7. The call also changes the fade: once it is over, from becomes to, and later calls
// return the target. f has no lower bound, so the result lies between the two ends only for t at
// or after start.
template <class T>
T SceneViewerPart::Fade<T>::valueAt(float t)
{
    float f = 1;
    if (duration > shortest) f = (t - start) / duration;
    if (duration <= shortest || f >= 0.9999999f) {
        from = to;
        f = 1;
    }
    return lerp(from, to, f);
}

// The new fade sets out from the previous target, not from the value reached so far: while a fade
// from 6 to 10 is under way, a new target of 2 gives a fade from 10 to 2.
template <class T>
void SceneViewerPart::Fade<T>::startTo(const T& target, float now, float length)
{
    from = to;
    to = target;
    start = now;
    duration = length;
    if (duration < shortest) from = to;
}

// The members are defined in this source file, so other files can link against them only for the
// types instantiated here.
template struct SceneViewerPart::Fade<Vector3>;
template struct SceneViewerPart::Fade<float>;

SceneViewerPart::SceneViewerPart(Renderer* renderer) : ViewerControls(renderer)
{
    setCurrent();
    setResourceRenderer(renderer);
}

SceneViewerPart::~SceneViewerPart()
{
    // The nodes and meshes may outlive the viewer in the scene cache: no callback may point here.
    if (scene) {
        for (int i = 0; i < scene->getOneMeshCount(); ++i) {
            Ref<OneMesh> node = scene->getOneMesh(i);
            node->setPreRenderCallback(nullptr, 0, nullptr);
            node->setPostRenderCallback(nullptr, 0, nullptr);
            // meshPreRender puts this callback on the mesh, not on the node, so it has to be
            // cleared there as well.
            if (Ref<Mesh> mesh = node->getMesh()) mesh->setRenderCallback(nullptr, 0, nullptr);
        }
    }
}

// The text light is element 0 because init stores it there. Before init the result is null, so
// callers test it.
DirectionalRenderLight* SceneViewerPart::getTextLight() const
{
    return directionalLights.getCount() > 0 ? directionalLights[0].get() : nullptr;
}

int SceneViewerPart::alphabetIndex(char c)
{
    for (int i = 0; i < alphabetLength; ++i)
        if (alphabet[i] == c) return i;
    return -1;
}

void SceneViewerPart::init()
{
    loadingScreenStart(renderer);
    skyBox = new SkyBox(renderer);
    skyBox->init(demoConfig.getString("skyBoxFileName"));
    feedbackLayer = new FeedbackLayer(renderer);
    feedbackLayer->init(20);
    glowFilter = new ScreenFilter1(renderer);
    glowFilter->init(10, 0.05f);

    scene = rmObject.getObject(demoConfig.getString("loadedObject"));
    if (scene) {
        scene->startTimeSensors(time);
        scene->setLightsOn(true);
    }

    textObjects = new TextObjects();
    textObjects->read("texte");
    timingScript = new TimingScriptFile();
    timingScript->read("script");

    // Sets the starting fades and applies the stamps due at time 0. It has to follow the reading
    // of the script and come before the fog, which takes its first colour from fogColorFade.
    restart(0);

    fog = new Effect20(renderer);
    fog->init();
    fog->setFogColor(opaque(fogColorFade.from));
    fog->setFogRange(0, 6.1f);

    int nodeCount = scene ? scene->getOneMeshCount() : 0;
    std::vector<bool> textPlaced(size_t(textObjects->getCount()), false);
    for (int i = 0; i < nodeCount; ++i) {
        Ref<OneMesh> node = scene->getOneMesh(i);
        node->setPreRenderCallback(&SceneViewerPart::meshPreRender, i, this);
        node->setPostRenderCallback(&SceneViewerPart::meshPostRender, i, this);
        // flashPhase and fadeIndex run parallel to the scene's node numbers; -1 means no flash
        // running and no colour fade. meshPostRender checks its index against flashPhase alone
        // before reading both, so they must grow together.
        flashPhase.append(1);
        flashPhase[flashPhase.getCount() - 1] = -1;
        fadeIndex.append(1);
        fadeIndex[fadeIndex.getCount() - 1] = -1;
        for (int j = 0; j < textObjects->getCount(); ++j) {
            // A node named like a text object becomes the place of its text. The callback then
            // gets the text object's index j instead of the node's i, and without a post callback
            // the node takes no part in the flashing. If several text objects share the name, the
            // last one wins.
            if (textObjects->get(j)->name == node->getName()) {
                node->setPreRenderCallback(&SceneViewerPart::textMeshPreRender, j, this);
                node->setPostRenderCallback(nullptr, 0, nullptr);
                textPlaced[size_t(j)] = true;
            }
        }
    }
    for (int j = 0; j < textObjects->getCount(); ++j)
        if (!textPlaced[size_t(j)] && scene)
            debugLog(String("SceneViewerPart::init - no mesh for the text object:") + textObjects->get(j)->name);

    Ref<DirectionalRenderLight> textLight(new DirectionalRenderLight(renderer));
    textLight->setDiffuse(Color(0, 0.5f, 1, 1));
    textLight->setSpecular(Color(0, 0, 0, 1));
    textLight->setIntensity(1);
    textLight->setDirection(Vector3(1, 0, 1).getNormalized());
    textLight->setEnabled(true);
    Ref<DirectionalRenderLight> topLight(new DirectionalRenderLight(renderer));
    topLight->setDiffuse(Color(1, 1, 1, 1));
    topLight->setSpecular(Color(1, 1, 1, 1));
    topLight->setIntensity(1);
    topLight->setDirection(Vector3(0, -1, 0));
    topLight->setEnabled(true);
    directionalLights.append(2);
    directionalLights[0] = textLight;
    directionalLights[1] = topLight;

    printer = new Effect13(renderer);
    printer->init(true, 0);

    brightness = demoConfig.getFloat("ObjectBright");
    ambientLight = new AmbientRenderLight(renderer, blackColor);
    ambientLight->setColour(Color(brightness, brightness, brightness, 1));
    ambientLight->setEnabled(true);

    font = new MeshFont(renderer);
    font->load("berlinFont");

    // Two black strips of two triangles each, spanning y from 0.4 to 0.5 and from -0.5 to -0.4,
    // which drawBars lays over the picture.
    bars = new Mesh();
    bars->setNumberOfMaterials(1);
    bars->setNumberOfTextureSets(0);
    bars->setNumberOfFaces(4);
    bars->setNumberOfVertices(8);
    bars->addColors(1, false);
    bars->getColor(0)->set(0, 0, 0, 1);
    const Vector3 corners[8] = {{-0.5f, 0.5f, 0},  {0.5f, 0.5f, 0},  {0.5f, 0.4f, 0},  {-0.5f, 0.4f, 0},
                                {-0.5f, -0.4f, 0}, {0.5f, -0.4f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}};
    for (int i = 0; i < 8; ++i) *bars->getVertex(i) = corners[i];
    const int corner[4][3] = {{0, 1, 2}, {2, 3, 0}, {4, 5, 6}, {6, 7, 4}};
    for (int f = 0; f < 4; ++f)
        bars->getFace(f)->setVertexIndices(corner[f][0], corner[f][1], corner[f][2])->setColorIndices(0, 0, 0)->setMaterial(0);
    bars->createMeshDisplay(renderer, false);
}

void SceneViewerPart::preload()
{
    renderer->beginScene();
    renderer->clear(3, blackColor, 0, 1.0f);
    renderer->endScene();
    renderer->present();
    loadingScreenFinish();
}

// Rebuilds the scripted state for time t by replaying the script from its first entry, since a
// stamp holds one change and not a full state. Cursor and time must be set before the replay.
// restart(30) applies the stamps up to 30 at once and in order, so later ones override earlier
// ones, and fades among them begin at 30, not at their own times.
void SceneViewerPart::restart(double t)
{
    cameraTime = 0;
    cameraScaling = 1;
    cameraName = String();
    textColorFade = Fade<Vector3>{textColourAtStart, textColourAtStart, 0, 0};
    fogColorFade = Fade<Vector3>{fogColourAtStart, fogColourAtStart, 0, 0};
    fogEndFade = Fade<float>{fogEndAtStart, fogEndAtStart, 0, 0};
    if (timingScript) timingScript->cursor = 0;
    time = t;
    applyTimeStamps();
}

// Carries out entries from the cursor up to the first one in the future, so they must stand in
// order of time. The cursor moves past each applied entry, so none is repeated until restart sets
// it back. Fades start at now: a stamp for 5.00 lasting 2 seconds, reached at 5.02, ends at 7.02.
void SceneViewerPart::applyTimeStamps()
{
    if (!timingScript) return;
    const float now = float(time);
    while (timingScript->cursor < timingScript->getCount()) {
        const TimeStamp* entry = timingScript->get(timingScript->cursor);
        if (entry->time > now) break;
        switch (entry->kind) {
        case TimeStamp::camera: cameraName = entry->cameraName; break;
        case TimeStamp::cameraTime: cameraTime = entry->cameraTimeValue; break;
        case TimeStamp::cameraScaling: cameraScaling = entry->cameraScalingValue; break;
        case TimeStamp::textColor: textColorFade.startTo(entry->textColorValue, now, entry->textColorDuration); break;
        case TimeStamp::fogColor: fogColorFade.startTo(entry->fogColorValue, now, entry->fogColorDuration); break;
        case TimeStamp::fogPlane: fogEndFade.startTo(entry->fogPlaneValue, now, entry->fogPlaneDuration); break;
        case TimeStamp::meshColor: {
            // There is one record per mesh name: a further stamp for the same mesh reuses it and
            // sets out from the colour the last one led to.
            int found = -1;
            for (int i = 0; i < meshColorFades.getCount() && found < 0; ++i)
                if (meshColorFades[i].meshName == entry->meshName) found = i;
            MeshColorFade record;
            if (found >= 0) {
                meshColorFades[found].from = meshColorFades[found].to;
                record = meshColorFades[found];
            }
            record.active = true;
            record.start = now;
            record.duration = entry->meshColorDuration;
            record.to = entry->meshColorValue;
            record.meshName = entry->meshName;
            if (record.duration < shortest) record.from = record.to;
            int index = found;
            if (index < 0) {
                index = meshColorFades.getCount();
                meshColorFades.append(1);
            }
            meshColorFades[index] = record;
            // The first node of that name gets the record's index, which meshPreRender looks up.
            // The smaller count keeps the loop inside fadeIndex, which init fills only after its
            // restart.
            int nodeCount = scene ? std::min(scene->getOneMeshCount(), fadeIndex.getCount()) : 0;
            bool named = false;
            for (int i = 0; i < nodeCount && !named; ++i) {
                named = scene->getOneMesh(i)->getName() == entry->meshName;
                if (named) fadeIndex[i] = index;
            }
            if (!named && scene)
                debugLog(String("SceneViewerPart::applyTimeStamps - no mesh named:") + entry->meshName);
            break;
        }
        case TimeStamp::end: postQuit(); break;
        default: break;
        }
        timingScript->cursor += 1;
    }
}

// Text and fog fades are evaluated before the due stamps are applied, so such a fade started here
// first shows after the next call, while a new camera name already counts in the next render. The
// scene's time runs at its own rate: with a scaling of 0.5, a step of 0.02 moves it by 0.01.
void SceneViewerPart::update(double seconds)
{
    time += seconds;
    cameraTime += float(seconds) * cameraScaling;
    const float now = float(time);
    if (DirectionalRenderLight* textLight = getTextLight()) textLight->setDiffuse(opaque(textColorFade.valueAt(now)));
    if (fog) {
        fog->setFogColor(opaque(fogColorFade.valueAt(now)));
        fog->setFogRange(fog->getFogStart(), fogEndFade.valueAt(now));
    }
    applyTimeStamps();
    // Kept for meshPostRender, which runs during render and is handed no step.
    lastStep = seconds;
}

void SceneViewerPart::render(Object* caller, int pass)
{
    if (fog) fog->render(caller, pass);
    // Only the normal pass sets the scene's time; other passes draw the scene as it was last set.
    if (pass == passNormal && scene) scene->setTime(cameraTime);

    if (scene) {
        Ref<OneCamera> camera;
        // A camera named by the script takes precedence. If the scene has none of that name, the
        // first camera is not tried and the view stays as the renderer holds it.
        if (cameraName.getLength() > 0) camera = scene->getOneCameraByName(cameraName);
        else if (configBool("useFirstFileCam")) camera = scene->getOneCamera(0);
        if (camera) renderer->setViewTransform(camera->getViewMatrix());
    }

    // The text light keeps its direction relative to the camera: the camera's turn only, not
    // its position.
    DirectionalRenderLight* textLight = getTextLight();
    if (textLight) {
        Vector3 direction = Vector3(1, -1, 1).getNormalized();
        direction.transformNormal(renderer->getViewTransform());
        direction.normalize();
        textLight->setDirection(direction);
    }

    // In the normal pass the background takes the fog's colour, so that it matches meshes lost in
    // the fog.
    renderer->clear(3, pass == passNormal && fog ? fog->getFogColor() : blackColor, 0, 1.0f);
    renderer->updateLights();
    // Off during the scene's walks, so that ordinary meshes are not lit by it; textMeshPreRender
    // switches it on around its letters.
    if (textLight) textLight->setEnabled(false);
    renderer->setDeferred(2);
    if (scene) {
        // The counter is a member because the node callbacks read it. The first walk takes the
        // nodes without "rotes" in their names, then come the bars, then the "rotes" nodes.
        for (scenePass = 0; scenePass < 2; ++scenePass) {
            scene->render(Matrix());
            if (scenePass == 0) drawBars();
        }
        scenePass = 0;
    }
    renderer->setDeferred(1);
    renderer->drawDeferred();
    if (textLight) textLight->setEnabled(true);

    if (pass != passNormal) return;
    if (glowOn && glowFilter) glowFilter->render(caller, pass);
    if (infoOn) {
        const String timeLine = String("Time:") + float(time);
        printStatus(printer.get(), caller, pass, &timeLine, 1);
    }
}

void SceneViewerPart::drawBars()
{
    if (!bars) return;
    // With the camera's own matrix as object transform, the bars stay fixed in front of the camera
    // wherever it moves.
    renderer->setObjectTransform(renderer->getViewTransform(), 0);
    Projection kept = renderer->getProjection();
    Projection flat(-1, -1, 1, 1, 1, 1000, true);
    flat.setAspectCorrection(false);
    renderer->setProjection(flat);
    renderer->setTexture(0, nullptr);
    // The depth test passes everywhere and no depth is written, so the bars cover the picture but
    // leave the scene's depth intact for the second walk. Afterwards these states get fixed
    // values, not the ones found on entry.
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setRenderState(RS::zFunc, Compare::always);
    bars->renderMeshDisplay();
    renderer->setProjection(kept);
    renderer->setRenderState(RS::lighting, 1);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
}

// Each letter stands 0.34 of the matrix's first row after the last, whatever its width: with a row
// of (2, 0, 0) the third letter is 1.36 from the first. world is a copy, so the caller's matrix is
// not moved.
void SceneViewerPart::drawText(Matrix world, const String& text)
{
    if (!font) return;
    Vector3 step = Vector3(world.m11, world.m12, world.m13) * 0.34f;
    for (int i = 0; i < text.getLength(); ++i) {
        renderer->setObjectTransform(world, 0);
        font->renderChar(text[i]);
        world.setTranslation(world.getTranslation() + step);
    }
}

// Turns the previous line into the new one by moving each letter through the alphabet, without
// wrapping round. From place 3 to place 40, x = 0.5 gives 25 steps and place 28; x = 0.8 gives 40
// steps, held at 40. Letters beyond the previous line's length appear at once. Outside 0 to 1, the
// negated test also catching NaN, the text comes back as it is.
String SceneViewerPart::rollText(const String& previous, const String& text, float x)
{
    if (!(x >= 0 && x <= 1)) return text;
    const int steps = int(x * rollStepsPerLine);
    const int common = std::min(previous.getLength(), text.getLength());
    String rolled;
    for (int k = 0; k < text.getLength(); ++k) {
        char c = text[k];
        if (k < common) {
            int a = alphabetIndex(text[k]);
            int b = alphabetIndex(previous[k]);
            // A character outside the alphabet has no place to roll from or to.
            if (a >= 0 && b >= 0) {
                if (b < a) b = std::min(b + steps, a);
                else if (b > a) b = std::max(b - steps, a);
                c = alphabet[b];
            }
        }
        rolled += c;
    }
    return rolled;
}

bool SceneViewerPart::isSkippedInThisPass(const String& name) const
{
    bool rotes = contains(name, rotesTag);
    return scenePass == 0 ? rotes : !rotes;
}

// Mixes the mesh into the picture by its alpha: 0.25 gives a quarter mesh and three quarters
// background. Depth writing is off so that the mesh does not hide what is drawn behind it later.
void SceneViewerPart::drawBlended(Mesh* mesh)
{
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::srcAlpha);
    renderer->setRenderState(RS::destBlend, BlendFactor::invSrcAlpha);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);
    mesh->renderMeshDisplay();
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setDeferred(1);
}

// Returns false for nodes that belong to the other walk and for those it has drawn itself, true
// for ordinary ones. The billboard tag is tested before alpha, so a name with both is treated as a
// billboard.
bool SceneViewerPart::meshPreRender(OneMesh* node, void* object, int index)
{
    auto* viewer = static_cast<SceneViewerPart*>(object);
    const String name = node->getName();
    if (viewer->isSkippedInThisPass(name)) return false;
    Renderer* renderer = viewer->renderer;
    Ref<Mesh> mesh = node->getMesh();
    if (contains(name, billboardTag)) {
        if (!mesh) return false;
        Matrix camera = renderer->getViewTransform();
        Matrix world = renderer->getCallerObjectTransform(0);
        Matrix preTransform = renderer->getObjectPreTransform();
        Matrix inverseCamera = camera;
        inverseCamera.invert();
        // This gives the node's place relative to the camera. With the view set to identity below,
        // a fixed quarter turn about Y in place of its rotation keeps the same side of the mesh
        // towards the viewer.
        Matrix w = world * inverseCamera;
        // The rotation part about to be replaced also holds the scale, so it is measured first.
        // The first row's length serves for all axes: a node scaled by 2, 1, 1 is drawn at 2
        // throughout.
        float s = Vector3(world.m11, world.m12, world.m13).length();
        Matrix facing;
        facing.setRotationY(1.5708f);
        facing.scaleRotation(s);
        w.setRotationPart(facing);
        renderer->setObjectPreTransform(Matrix());
        renderer->setViewTransform(Matrix());
        renderer->setObjectTransform(w, 0);
        viewer->drawBlended(mesh.get());
        renderer->setObjectPreTransform(preTransform);
        renderer->setViewTransform(camera);
        return false;
    }
    if (contains(name, alphaTag)) {
        if (mesh) viewer->drawBlended(mesh.get());
        return false;
    }
    // Checked at every drawing, because a stamp can give the node a fade at any time in the show.
    if (mesh && index >= 0 && index < viewer->fadeIndex.getCount() && viewer->fadeIndex[index] != -1)
        mesh->setRenderCallback(&SceneViewerPart::meshColorFadeCallback, index, viewer);
    return true;
}

// Gives the material the record's current colour, with components above 1 cut to 1. The record
// stays active after its fade ends, so the mesh keeps the target colour.
bool SceneViewerPart::meshColorFadeCallback(Mesh*, MeshDisplayMaterial* material, int index, void* object)
{
    auto* viewer = static_cast<SceneViewerPart*>(object);
    if (index < 0 || index >= viewer->fadeIndex.getCount()) return true;
    int record = viewer->fadeIndex[index];
    if (record < 0 || record >= viewer->meshColorFades.getCount()) return true;
    MeshColorFade& fade = viewer->meshColorFades[record];
    if (!fade.active) return true;
    // valueAt works on a temporary, so the from it may have changed is copied back into the
    // record.
    Fade<Vector3> rule{fade.from, fade.to, fade.start, fade.duration};
    Vector3 value = rule.valueAt(float(viewer->time));
    fade.from = rule.from;
    Color colour(std::min(value.x, 1.0f), std::min(value.y, 1.0f), std::min(value.z, 1.0f), 1);
    material->diffuse = colour;
    material->ambient = colour;
    return true;
}

// Makes ordinary meshes flash as wireframes at random. A phase of -1 is rest; a random number
// below 0.01 sets it to 0, and from the next call it grows by the frame's step until it passes 1.
// Meshes with an active colour record never start a flash.
void SceneViewerPart::meshPostRender(OneMesh* node, void* object, int index)
{
    auto* viewer = static_cast<SceneViewerPart*>(object);
    const String name = node->getName();
    if (viewer->isSkippedInThisPass(name) || contains(name, billboardTag) || contains(name, alphaTag)) return;
    if (index < 0 || index >= viewer->flashPhase.getCount()) return;
    int record = viewer->fadeIndex[index];
    if (record >= 0 && record < viewer->meshColorFades.getCount() && viewer->meshColorFades[record].active) return;
    float& phase = viewer->flashPhase[index];
    if (phase < 0) {
        if (randomFloat() < 0.01f) phase = 0;
        return;
    }
    Ref<Mesh> mesh = node->getMesh();
    Renderer* renderer = viewer->renderer;
    const float brightness = viewer->brightness;
    phase += float(viewer->lastStep);
    // Half a sine wave from the resting brightness up to 1 and back: with brightness 0.2, phase
    // 0.5 gives 0.8 + 0.2 = 1 and phase 1 gives about 0.2.
    float b = fastSin(phase * 3.1416f) * (1 - brightness) + brightness;
    renderer->setRenderState(RS::fillMode, FillMode::wireframe);
    if (viewer->ambientLight) viewer->ambientLight->setColour(Color(b, b, b, 1));
    if (mesh) mesh->renderMeshDisplay();
    if (phase > 1) phase = -1;
    // The ambient light is shared, so it returns to its resting value before other meshes are
    // drawn.
    if (viewer->ambientLight) viewer->ambientLight->setColour(Color(brightness, brightness, brightness, 1));
    renderer->setRenderState(RS::fillMode, FillMode::solid);
}

// Draws the text object's current line at the node's place and returns false, so the mesh itself
// only marks the position. It does not consult scenePass, unlike the other node callbacks.
bool SceneViewerPart::textMeshPreRender(OneMesh*, void* object, int groupIndex)
{
    auto* viewer = static_cast<SceneViewerPart*>(object);
    if (!viewer->textObjects || groupIndex < 0 || groupIndex >= viewer->textObjects->getCount()) return false;
    TextObject* group = viewer->textObjects->get(groupIndex);
    const int count = group->getLineCount();
    if (count == 0) return false;
    if (group->currentLine < 0 || group->currentLine >= count) group->currentLine = 0;
    const TextLine* line = group->getLine(group->currentLine);
    const float t = float(viewer->time);
    const String previous = group->currentLine > 0 ? group->getLine(group->currentLine - 1)->text : String();
    // A line without a duration gets -1, which avoids the division by zero and makes rollText
    // return the full text.
    const float x = line->duration != 0 ? (t - line->start) / line->duration : -1;
    const String shown = rollText(previous, line->text, x);

    Renderer* renderer = viewer->renderer;
    DirectionalRenderLight* textLight = viewer->getTextLight();
    if (textLight) textLight->setEnabled(true);
    viewer->drawText(renderer->getCallerObjectTransform(0), shown);
    if (textLight) textLight->setEnabled(false);

    // Moves on after drawing and by at most one line per call, so a line that has come due appears
    // with the following call. The last line stays.
    if (group->currentLine < count - 1 && t >= group->getLine(group->currentLine + 1)->start) group->currentLine += 1;
    return false;
}

void SceneViewerPart::onKey(int key, int released)
{
    if (!released && key == keyA) {
        restart(0);
        if (scene) scene->startTimeSensors(0);
    }
    noteKeyEvent();
    if (released) return;
    if (key == keyB) setMark(time);
    // C replays the script up to the time marked with B, while the scene's time sensors start from
    // 0 just as they do for A.
    if (key == keyC) {
        restart(getMark());
        if (scene) scene->startTimeSensors(0);
    }
    if (key == keyT) infoOn = !infoOn;
}
