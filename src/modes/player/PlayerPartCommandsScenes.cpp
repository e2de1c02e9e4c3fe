// The words for scenes, display matrices, cameras and the frame's projection.

#include "core/Matrix.h"
#include "modes/player/AktionsSkript.h"
#include "modes/player/DisplayMatrix.h"
#include "modes/player/PlayerPart.h"
#include "modes/player/PlayerPartWords.h"
#include "modes/player/SceneEntry.h"
#include "render/Mesh.h"
#include "scene/MeshContainer.h"
#include "scene/OneLight.h"

using namespace playerWords;

// Applies the words for scenes, display matrices and cameras to the entries that the frame's
// drawing reads. Most handlers set a value in the update phase and return to a neutral one at
// start and end, such as an identity placement or the index -1 for none. Scenes and matrices are
// looked up by number, and a failed lookup leaves the state as it is. Cameras and parents are kept
// as indices and resolved later, while a scene's placement is taken as a matrix at the moment the
// word runs.
void PlayerPart::displaySceneWord(const Aktion& c, Phase phase, float, float)
{
    if (SceneEntry* entry = sceneParameter(c, 0)) entry->displayed = entry->animated = phase == Phase::update;
}

void PlayerPart::updateSceneWord(const Aktion& c, Phase phase, float, float)
{
    // Leaves the displayed flag alone, so a scene can run and light the others without being drawn
    // itself.
    if (SceneEntry* entry = sceneParameter(c, 0)) entry->animated = phase == Phase::update;
}

void PlayerPart::setDisplayMatrixWord(const Aktion& c, Phase phase, float, float)
{
    SceneEntry* entry = sceneParameter(c, 0);
    if (!entry) return;
    if (phase != Phase::update) {
        entry->placement.setIdentity();
        return;
    }
    // Fetched anew by each update, so the scene follows a display matrix that moves.
    if (DisplayMatrix* m = matrixParameter(c, 1)) entry->placement = m->getMatrix();
}

void PlayerPart::setTimeScaleWord(const Aktion& c, Phase phase, float, float)
{
    // Only the start goes back to normal speed; the end writes the given scale once more, which
    // therefore stays in force.
    if (SceneEntry* entry = sceneParameter(c, 0)) entry->timeScale = phase == Phase::start ? 1.0f : number(c, 1);
}

void PlayerPart::setStartTimeWord(const Aktion& c, Phase phase, float, float now)
{
    if (phase == Phase::start) return;
    // An end counts only if the command also began in this frame. Otherwise the updates have
    // already set the clock, and setting it again would throw it back.
    if (phase == Phase::end && !startedThisFrame) return;
    SceneEntry* entry = sceneParameter(c, 0);
    if (!entry) return;
    // With given time 2, scale 0.5, start 10 and now 10.4, an update sets the clock to 2, while
    // the end phase sets it to 2.2.
    float given = number(c, 1), scale = number(c, 2);
    // A command whose span passed between two frames: the clock as if it had read the given
    // time at the command's start.
    entry->time = phase == Phase::update ? given : given + scale * (now - c.start);
    entry->timeScale = scale;
}

void PlayerPart::setCameraWord(const Aktion& c, Phase phase, float, float)
{
    SceneEntry* entry = sceneParameter(c, 0);
    if (!entry) return;
    if (phase != Phase::update) {
        // With -1 the scene has no camera of its own and setSceneView falls back to effectCamera.
        entry->camera = -1;
        return;
    }
    int index = integer(c, 1);
    // The index is stored only if the matrix exists; otherwise the previous camera stays.
    if (matrixParameter(c, 1)) entry->camera = index;
}

void PlayerPart::disableFogForSceneWord(const Aktion& c, Phase phase, float, float)
{
    if (SceneEntry* entry = sceneParameter(c, 0)) entry->fogOff = phase == Phase::update;
}

void PlayerPart::animateCameraFovWord(const Aktion& c, Phase, float t, float)
{
    // Zero means that the scene has no angle of its own, and render then uses the frame's
    // projection for it.
    if (SceneEntry* entry = sceneParameter(c, 0)) entry->fov = inside(t) ? lerp(c, 1, 2, t) : 0.0f;
}

void PlayerPart::animateLightIntensityWord(const Aktion& c, Phase, float t, float)
{
    MeshContainer* scene = sceneObjectParameter(c, 0);
    if (!scene) return;
    Ref<OneLight> light = scene->getOneLightByName(text(c, 1));
    if (!light) return;
    float value = lerp(c, 2, 3, t);
    // The kind decides which class the light really is, and the cast is valid only for the
    // matching one. Lights of other kinds keep their intensity.
    if (light->getKind() == 2 || light->getKind() == 4)
        static_cast<DirectionalLight*>(light.get())->setIntensity(value);
    else if (light->getKind() == 3)
        static_cast<PointLight*>(light.get())->setIntensity(value);
}

void PlayerPart::enableObjectBlenderWord(const Aktion& c, Phase, float t, float)
{
    if (!inside(t)) {
        objectBlender = false;
        return;
    }
    SceneEntry* entry = sceneParameter(c, 0);
    if (!entry) return;
    objectBlenderScene = integer(c, 0);
    objectBlender = true;
    // The blended scene need not be displayed, but render advances the time and lights only of
    // animated scenes.
    entry->animated = true;
}

void PlayerPart::reloadTextureWord(const Aktion& c, Phase, float, float)
{
    // The meshes are searched only in the frame in which the command begins, not again in each
    // update.
    if (!startedThisFrame) return;
    MeshContainer* scene = sceneObjectParameter(c, 0);
    if (!scene) return;
    String oldName = text(c, 1), newName = text(c, 2);
    for (int i = 0; i < scene->getOneMeshCount(); i++)
        if (Ref<Mesh> mesh = scene->getMesh(i)) mesh->replaceTexture(oldName, newName);
}

void PlayerPart::setMatrixIdentityWord(const Aktion& c, Phase phase, float, float)
{
    DisplayMatrix* m = matrixParameter(c, 0);
    if (!m) return;
    if (phase != Phase::update) {
        m->resetToZero();
        return;
    }
    // Kind 0 stands for a matrix held in the entry itself. Kinds 1 and 2, set below, hold a scene
    // number and a name instead.
    m->kind = 0;
    m->matrix.setIdentity();
}

void PlayerPart::setMatrixZeroWord(const Aktion& c, Phase, float, float)
{
    // Needs no phase test, because zero is also the state that the other matrix words return to.
    if (DisplayMatrix* m = matrixParameter(c, 0)) m->resetToZero();
}

void PlayerPart::setMatrixFromSceneWord(const Aktion& c, Phase phase, float, float)
{
    DisplayMatrix* m = matrixParameter(c, 0);
    if (!m) return;
    if (phase != Phase::update) {
        m->resetToZero();
        return;
    }
    m->kind = 1;
    // Only the reference is stored; this handler does not check whether the scene or the name
    // exists.
    m->scene = integer(c, 1);
    m->name = text(c, 2);
}

void PlayerPart::setMatrixFromSceneCameraWord(const Aktion& c, Phase phase, float, float)
{
    DisplayMatrix* m = matrixParameter(c, 0);
    if (!m) return;
    if (phase != Phase::update) {
        m->resetToZero();
        return;
    }
    m->kind = 2;
    m->scene = integer(c, 1);
    m->name = text(c, 2);
}

void PlayerPart::disableMatrixElementWord(const Aktion& c, Phase phase, float, float)
{
    DisplayMatrix* m = matrixParameter(c, 0);
    if (!m) return;
    if (phase != Phase::update) {
        m->resetToZero();
        return;
    }
    // Freezes the value the matrix has now, its parent included.
    m->matrix = m->getMatrix();
    // Must follow the line above: the kind tells where the matrix comes from, so changing it first
    // would lose the value to be frozen.
    m->kind = 0;
}

void PlayerPart::setAddMatrixWord(const Aktion& c, Phase phase, float, float)
{
    DisplayMatrix* m = matrixParameter(c, 0);
    if (!m) return;
    if (phase != Phase::update) {
        m->parent = -1;
        return;
    }
    int parent = integer(c, 1);
    // Stored only if the parent exists; -1 stands for no parent.
    if (matrixParameter(c, 1)) m->parent = parent;
}

void PlayerPart::setEffectCameraWord(const Aktion& c, Phase phase, float, float)
{
    if (phase != Phase::update) {
        // Without this camera, scenes lacking their own and the effects draw with whatever view is
        // already set.
        effectCamera = -1;
        return;
    }
    int index = integer(c, 0);
    if (matrixParameter(c, 0)) effectCamera = index;
}

void PlayerPart::setEffectObjectTransformWord(const Aktion& c, Phase phase, float, float)
{
    if (phase != Phase::update) {
        effectObjectTransform = -1;
        return;
    }
    int index = integer(c, 0);
    if (matrixParameter(c, 0)) effectObjectTransform = index;
}

void PlayerPart::setNearFarWord(const Aktion& c, Phase phase, float, float)
{
    // Start puts the default range back, while update and end write the given one, so it outlasts
    // the command.
    if (phase == Phase::start) {
        nearZ = 0.25f;
        farZ = 5500.0f;
        return;
    }
    nearZ = number(c, 0);
    farZ = number(c, 1);
}

void PlayerPart::animateFovWord(const Aktion& c, Phase phase, float t, float)
{
    // The angle is in degrees; frameProjection converts it. It keeps its last value after the end.
    fov = phase == Phase::start ? number(c, 0) : phase == Phase::end ? number(c, 1) : lerp(c, 0, 1, t);
}
