/*
 * Plays a loaded scene by feeding it the part clock, through a camera the scene itself supplies.
 * init may leave the scene empty, so its uses are guarded; the fog is created regardless and
 * serves render as the sign that init has run.
 */
#include "liveshow/PartSTD4.h"

#include "core/Color.h"
#include "core/Matrix.h"
#include "effects/Effect20.h"
#include "render/RenderLight.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"
#include "scene/MeshContainer.h"
#include "scene/OneCamera.h"
#include "scene/RM_Object.h"

PartSTD4::PartSTD4(PartSTDFunctions* owner) : ScenePart(owner) {}

PartSTD4::~PartSTD4() = default;

void PartSTD4::init()
{
    Renderer* renderer = getRenderer();
    time = 0;
    scene = rmObject.getObject("hakenbogen");
    if (!scene.isEmpty()) {
        scene->startTimeSensors(0);
        scene->setLightsOn(true);
    }
    fog = new Effect20(renderer);
    fog->init();
    fog->setEnabled(false);
    fog->setFogRange(0.2f, 16.0f);
    ambient = new AmbientRenderLight(renderer, blackColor);
    resetSetup();
}

void PartSTD4::update(double seconds)
{
    time += seconds;
    if (!scene.isEmpty()) scene->setTime(time);
}

void PartSTD4::render(Object* caller, int pass)
{
    Renderer* renderer = getRenderer();
    if (!renderer || fog.isEmpty()) return;
    renderer->disableLights();
    // The part clock is not reset, so the sensors get the current time as their new start: a press
    // at 12.5 begins the animation at 12.5, not at 0.
    if (setupKeyPressed() && !scene.isEmpty()) scene->startTimeSensors(time);

    if (placesCamera(pass) && !scene.isEmpty()) {
        Ref<OneCamera> camera = scene->getOneCamera(0);
        if (!camera.isEmpty()) renderer->setViewTransform(camera->getViewMatrix());
    }
    if (placesCamera(pass))
        renderer->clear(7, fog->getFogColor(), 0, 1.0f);
    else if (pass & passScreenFilter)
        renderer->clear(7, Color(0, 0, 0, 1), 0, 1.0f);

    renderer->setRenderState(RS::lighting, 1);
    // init makes this light black, and it stays so until a render with glowOn false turns it
    // white.
    if (!glowOn) ambient->setColour(Color(1, 1, 1, 1));
    ambient->setEnabled(true);

    fog->setEnabled(true);
    fog->render(caller, pass);
    if (!scene.isEmpty()) {
        scene->setLightsOn(true);
        scene->render(Matrix());
    }
    // Rendered again while disabled, so that the fog brackets the scene and is not left on for
    // later drawing.
    fog->setEnabled(false);
    fog->render(caller, pass);
}
