/*
 * Sets up one scene with its lights and effects, then draws it from a clock that the keys can
 * rewrite. update adds each step to that clock and passes the step to three of the effects, while
 * render gives the scene the absolute time, so setting the clock moves the animation too. A frame
 * is drawn in a fixed order: fog, camera, clear, scene, glow, status text. A null scene is
 * tolerated throughout, and the rest of the frame is still drawn.
 */
#include "modes/viewers/ViewerPart.h"

#include "bases/resourceRenderer.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector3.h"
#include "effects/Effect13.h"
#include "effects/Effect20.h"
#include "effects/Effect37.h"
#include "effects/Effect38.h"
#include "effects/Effect39.h"
#include "effects/Effect6.h"
#include "effects/SkyBox.h"
#include "io/IniFile.h"
#include "liveshow/FeedbackLayer.h"
#include "liveshow/ScreenFilter1.h"
#include "render/Mesh.h"
#include "render/RenderLight.h"
#include "render/Renderer.h"
#include "scene/MeshContainer.h"
#include "scene/OneCamera.h"
#include "scene/RM_Object.h"

namespace {
constexpr int keyA = 'A';
constexpr int keyB = 'B';
constexpr int keyC = 'C';
} // namespace

ViewerPart::ViewerPart(Renderer* renderer) : ViewerControls(renderer)
{
    setCurrent();
    setResourceRenderer(renderer);
}

// Defaulted here because the header only forward-declares the types its Ref members hold; they are
// complete in this file.
ViewerPart::~ViewerPart() = default;

void ViewerPart::init()
{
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

    if (demoConfig.getBool("RGBDirLights")) {
        const Color diffuse[3] = {Color(1, 0, 0, 1), Color(0, 1, 0, 1), Color(0, 0, 1, 1)};
        const Vector3 direction[3] = {Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, 1)};
        for (int i = 0; i < 3; ++i) {
            Ref<DirectionalRenderLight> light(new DirectionalRenderLight(renderer));
            light->setDiffuse(diffuse[i]);
            light->setSpecular(Color(1, 1, 1, 1));
            light->setIntensity(1);
            light->setDirection(direction[i].getNormalized());
            light->setEnabled(true);
            // append makes an empty slot at the end, which the next line fills.
            testLights.append(1);
            testLights[testLights.getCount() - 1] = light;
        }
    }

    printer = new Effect13(renderer);
    printer->init(true, 0);

    mirrorFloor = new Effect6(renderer);
    mirrorFloor->init(Vector3(0, -100, 0), Vector3(1, -100, 0), Vector3(0, -100, 1), Matrix(Vector3(0, -100, 0)));
    mirrorFloor->setEnabled(false);

    float brightness = demoConfig.getFloat("ObjectBright");
    ambientLight = new AmbientRenderLight(renderer, blackColor);
    // The one brightness goes to red, green and blue, so 0.3 gives the neutral grey (0.3, 0.3,
    // 0.3).
    ambientLight->setColour(Color(brightness, brightness, brightness, 1));
    ambientLight->setEnabled(true);

    textureProjector = new Effect37(renderer);
    textureProjector->init();
    reflectingWater = new Effect38(renderer);
    reflectingWater->init();
    dotPlane = new Effect39(renderer);
    dotPlane->init();

    fog = new Effect20(renderer);
    fog->init();
    fog->setFogColor(Color(0.735f, 0.661f, 0.093f, 1));
    fog->setFogRange(0, 6.1f);
}

void ViewerPart::update(double seconds)
{
    time += seconds;
    if (textureProjector) textureProjector->advanceTime(seconds);
    if (reflectingWater) reflectingWater->advanceTime(seconds);
    if (dotPlane) dotPlane->advanceTime(seconds);
}

void ViewerPart::render(Object* caller, int pass)
{
    if (fog) fog->render(caller, pass);
    // Only the normal pass steps the mouse and the scene's time; other passes draw with the state
    // it left. With a box radius of 50 and a zoom of 2, the camera stands 100 from the box centre.
    if (pass == passNormal && scene) {
        BoundingBox* box = scene->getBoundingBox();
        applyZoomedOrbitCamera(box->radius, box->center);
        scene->setTime(time);
    }
    // Taken after the orbit camera call, whose mouse step changes the object's angles; read
    // earlier, the turn would lag behind.
    Matrix object = mouse.objectMatrix();
    if (configBool("useFirstFileCam") && scene) {
        // Replaces the orbit view set above; if the scene has no camera 0, the view stays as it
        // was.
        if (Ref<OneCamera> camera = scene->getOneCamera(0)) renderer->setViewTransform(camera->getViewMatrix());
    }
    renderer->clear(3, pass == passNormal && fog ? fog->getFogColor() : blackColor, 0, 1.0f);
    renderer->updateLights();

    renderer->setDeferred(2);
    if (scene) scene->render(object);
    renderer->setDeferred(1);
    renderer->drawDeferred();

    if (pass == passNormal && glowOn && glowFilter) glowFilter->render(caller, pass);
    printStatus(printer.get(), caller, pass, nullptr, 0);
}

void ViewerPart::onKey(int key, int released)
{
    if (!released && key == keyA) {
        time = 0;
        if (scene) scene->startTimeSensors(0);
    }
    // Runs after the A branch and before B and C, and for releases too. If C at time 12.5 is the
    // first key event, the mark becomes 12.5 here and the jump below changes nothing.
    noteKeyEvent();
    if (released) return;
    if (key == keyB) setMark(time);
    if (key == keyC) {
        time = getMark();
        if (scene) scene->startTimeSensors(0);
    }
}
