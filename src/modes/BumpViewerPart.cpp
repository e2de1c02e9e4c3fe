/*
 * Shows one object from the configuration as several moving copies, lit and shadowed from a
 * circling light, among drifting glow particles. init loads everything, update only adds up the
 * time, and render derives the light and the copies from that time. The particles are the
 * exception: their positions are kept in arrays and change with each render call. The mirror and
 * the glow filter get the caller and the pass, and the pass decides which steps belong to the
 * normal frame alone.
 */
#include "modes/BumpViewerPart.h"

#include "app/resourceRenderer.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/String.h"
#include "core/mathHelpers.h"
#include "effects/Effect13.h"
#include "effects/Effect6.h"
#include "effects/SkyBox.h"
#include "io/IniFile.h"
#include "liveshow/FeedbackLayer.h"
#include "liveshow/ScreenFilter1.h"
#include "modes/viewerTestLights.h"
#include "render/Mesh.h"
#include "render/Particles.h"
#include "render/RenderLight.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"
#include "render/StencilShadow.h"
#include "scene/MeshContainer.h"
#include "scene/OneCamera.h"

BumpViewerPart::BumpViewerPart(Renderer* renderer) : ViewerControls(renderer)
{
    setCurrent();
    setResourceRenderer(renderer);
}

BumpViewerPart::~BumpViewerPart() = default;

void BumpViewerPart::init()
{
    Renderer* r = renderer;
    skyBox = new SkyBox(r);
    skyBox->init(demoConfig.getString("skyBoxFileName"));
    feedbackLayer = new FeedbackLayer(r);
    feedbackLayer->init(20);
    glowFilter = new ScreenFilter1(r);
    glowFilter->init(10, 0.05f);

    scene = rmObject.getObject(demoConfig.getString("loadedObject"));
    // An object that could not be loaded leaves scene null; render then still shows the sky, the
    // particles and the status text.
    if (scene) {
        scene->startTimeSensors(0);
        scene->setLightsOn(true);
        scene->setShadow(Vector3(-200, 0, 0), 100, true);
    }
    if (configBool("RGBDirLights")) addRgbTestLights(r, testLights);

    printer = new Effect13(r);
    printer->init(true, 0);

    // Loaded and kept switched off: nothing in this mode enables the floor.
    mirrorFloor = new Effect6(r);
    // The three points span the horizontal plane at y = -100, and the matrix moves to the same
    // height.
    mirrorFloor->init(Vector3(0, -100, 0), Vector3(1, -100, 0), Vector3(0, -100, 1), Matrix(Vector3(0, -100, 0)));
    mirrorFloor->setEnabled(false);

    ambientLight = new AmbientRenderLight(r, blackColor);
    const float bright = configFloat("ObjectBright");
    ambientLight->setColour(Color(bright, bright, bright, 1));
    ambientLight->setEnabled(true);

    // Material 0 adds its glow to what lies behind, material 1 takes it away.
    particles = new Particles(r);
    particles->addMaterials(2);
    // With both blend factors ONE, add gives picture plus glow and revSubtract gives picture minus
    // glow. The order must match the material numbers 0 and 1 drawn at random below.
    const int operations[2] = {BlendOperation::add, BlendOperation::revSubtract};
    for (int m = 0; m < 2; ++m) {
        Material* material = particles->getMaterial(m);
        *material->textureNames.append() = "BumpGlow";
        material->lit = false;
        material->twoSided = false;
        material->srcBlend = BlendFactor::one;
        material->destBlend = BlendFactor::one;
        material->blendOp = operations[m];
    }
    particles->addParticles(particleCount);
    for (int i = 0; i < particleCount; ++i) {
        // Subtracting 0.5 centres the cloud on the origin: a random value of 0.75 gives 250. The
        // 0.1 added to the speed keeps every particle moving, as even a random 0 gives 3 units per
        // render call.
        float x = (randomFloat() - 0.5f) * 1000;
        float y = (randomFloat() - 0.5f) * 1000;
        float z = (randomFloat() - 0.5f) * 1000;
        *basePositions.append() = Vector3(x, y, z);
        *speeds.append() = (randomFloat() + 0.1f) * 30;
        *materials.append() = randomInt(2);
    }
}

void BumpViewerPart::preload() {}

void BumpViewerPart::update(double seconds) { time += seconds; }

void BumpViewerPart::onKey(int, int) {}

// Both matrices are pure rotations, so the light stays 200 units from the origin at any time. The
// angle about Y completes a turn in 2 pi / 0.2, about 31.4 seconds.
Vector3 BumpViewerPart::lightPosition(float t)
{
    Matrix aboutX, aboutY;
    aboutX.setRotationX(0.3003003f * t);
    aboutY.setRotationY(0.2f * t);
    Vector3 v(-200, 0, 0);
    v.transformCoord(aboutX * aboutY);
    return v;
}

void BumpViewerPart::moveParticles()
{
    if (!particles) return;
    const int count = particles->getNumParticles();
    // Bounded by both counts, because the start positions live in an array apart from the
    // particles.
    for (int i = 0; i < count && i < basePositions.getCount(); ++i) {
        Particle* p = particles->getParticle(i);
        p->color = Color(1, 1, 1, 1);
        p->size = 10;
        p->rotation = 0;
        // The position is copied before the base moves, so a particle is drawn where the previous
        // call left it.
        p->position = basePositions[i];
        p->material = materials[i];
        Vector3& base = basePositions[i];
        base.x -= speeds[i];
        // Leaving on the low x side puts the particle back at exactly edge; y and z stay, so it
        // repeats the same line.
        if (base.x < -edge) base.x = edge;
    }
}

void BumpViewerPart::render(Object* caller, int pass)
{
    if (!renderer) return;
    const float t = float(time);
    BoundingBox* bounds = scene ? scene->getBoundingBox() : nullptr;
    // Other passes must keep the camera their caller has set, so the orbit camera belongs to the
    // normal frame. Without bounds the radius is 0 and a default centre is used.
    if (pass == passNormal) applyZoomedOrbitCamera(bounds ? bounds->radius : 0, bounds ? bounds->center : Vector3());
    if (mirrorFloor) mirrorFloor->setClipPlanes(caller, pass);
    if (pass == passNormal && scene) scene->setTime(time);
    // Runs in every pass and after the orbit camera, so a camera found in the object file replaces
    // whichever view was set before.
    if (scene && configBool("useFirstFileCam"))
        if (Ref<OneCamera> camera = scene->getOneCamera(0)) renderer->setViewTransform(camera->getViewMatrix());
    if (skyBox) skyBox->render(caller, pass);
    renderer->updateLights();

    if (scene) {
        Matrix world = getMouse().objectMatrix();
        const Vector3 light = lightPosition(t);
        scene->setShadow(light, 4000, true);
        renderer->setDeferred(2);
        scene->render(world);
        // Only the first copy casts shadows.
        scene->setShadowOn(true);
        // This copy stands at the light position and so shows where the light is.
        world.setTranslation(light);
        scene->render(world);
        for (int i = 0; i < orbitCount; ++i) {
            const float fi = float(i);
            // The copies circle in x and y at radius 100, one radian apart, while z swings at its
            // own rate. At time 0, copy 1 is at about (84, 54, 99).
            world.setTranslation(fastSin(t / 3 + fi) * 100, fastCos(t / 3 + fi) * 100,
                                 fastSin(0.4273504f * t + 1.4f * fi) * 100);
            scene->render(world);
        }
        renderer->setDeferred(1);
        // Empties the queue here, so the mirror, the particles and the glow come after the object
        // copies.
        renderer->drawDeferred();
    }
    if (mirrorFloor) mirrorFloor->renderMirror(caller, pass);

    // The particles move once per render call, so every re-render moves them on again.
    moveParticles();
    if (particles) {
        // The particle positions are already world positions, so the matrix left by the last
        // object copy must not apply to them.
        renderer->setObjectTransform(Matrix(), 0);
        particles->render();
    }

    // Limited to the normal frame, since the filter has the scene rendered again and would
    // otherwise start itself anew from that render.
    if (pass == passNormal && isGlowOn() && glowFilter) glowFilter->render(caller, pass);

    // Read after all drawing. The printed numbers are the translation row of the view matrix, m41
    // to m43.
    Matrix camera = renderer->getViewTransform();
    String lines[2] = {
        String("CameraPosition:") + camera.m41 + "," + camera.m42 + "," + camera.m43,
        String("ShadowTriangleCount:") + (stencilShadow ? stencilShadow->getTriangleCount() : 0),
    };
    printStatus(printer.get(), caller, pass, lines, 2);
}
