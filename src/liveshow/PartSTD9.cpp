/*
 * Draws a room from one ripple surface placed six times, hair balls inside it, and an optional
 * window onto a nested PartSTD7. init builds the parts and update passes half of its step to them.
 * render draws the room, then hands over to renderPicture while the picture key is held. That
 * method draws the nested scene into a texture target and shows it on a framed quad, keeping the
 * window's slide and height in the pip fields between renders.
 */
#include "liveshow/PartSTD9.h"

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "effects/Effect15.h"
#include "effects/Effect25.h"
#include "liveshow/PartSTD7.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/RenderStates.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"
#include "render/Texture.h"

namespace {

const float pi = 3.1415927f;

// Builds a 0.6 by 0.48 rectangle around the origin from two triangles that share the diagonal from
// corner 0 to corner 2. Texture row 0 lies on the upper edge. Without a renderer the mesh is
// returned with no display made for it.
Ref<Mesh> makePictureQuad(Renderer* renderer)
{
    Ref<Mesh> quad(new Mesh);
    Mesh& m = *quad;
    m.setNumberOfMaterials(1);
    m.setNumberOfTextureSets(1);
    m.setNumberOfVertices(4);
    m.getVertex(0)->set(-0.3f, 0.24f, 0);
    m.getVertex(1)->set(0.3f, 0.24f, 0);
    m.getVertex(2)->set(0.3f, -0.24f, 0);
    m.getVertex(3)->set(-0.3f, -0.24f, 0);
    m.addColors(1, false);
    m.getColor(0)->set(1, 1, 1, 1);
    m.setNumberOfFaces(2);
    m.getFace(0)->setVertexIndices(0, 1, 2)->setColorIndices(0, 0, 0)->setMaterial(0);
    m.getFace(1)->setVertexIndices(2, 3, 0)->setColorIndices(0, 0, 0)->setMaterial(0);
    TexCoordSet* coordinates = m.getTexCoordSet(0);
    coordinates->setCount(4, 2);
    coordinates->get(0)->set(0, 0, 0, 0);
    coordinates->get(1)->set(1, 0, 0, 0);
    coordinates->get(2)->set(1, 1, 0, 0);
    coordinates->get(3)->set(0, 1, 0, 0);
    m.getTexFaceSet(0)->setCount(2);
    m.getTexFaceSet(0)->get(0)->setIndices(0, 1, 2);
    m.getTexFaceSet(0)->get(1)->setIndices(2, 3, 0);
    if (renderer) m.createMeshDisplay(renderer, false);
    return quad;
}

Matrix rotationX(float angle)
{
    Matrix m;
    m.setRotationX(angle);
    return m;
}

Matrix rotationZ(float angle)
{
    Matrix m;
    m.setRotationZ(angle);
    return m;
}

Matrix uniformScale(float s)
{
    Matrix m;
    m.scaleAffine(s);
    return m;
}

} // namespace

PartSTD9::PartSTD9(PartSTDFunctions* owner) : ScenePart(owner) {}

PartSTD9::~PartSTD9() = default;

void PartSTD9::init()
{
    Renderer* renderer = getRenderer();
    time = 0;
    ripples = new Effect15(renderer);
    ripples->init(Vector3(0, 0, 0));
    ripples->setEnabled(true);
    fuzzy = new Effect25(renderer);
    fuzzy->init();
    fuzzy->setEnabled(true);
    // The inner scene reads this scene's owner's keys.
    inner = new PartSTD7(getOwner());
    inner->init();
    if (renderer) {
        pictureTarget = renderer->createRenderTarget();
        pictureTarget->setSize(pictureSize, pictureSize);
    }
    frameTexture = rmTexture.getTexture("tunnel2");
    quad = makePictureQuad(renderer);
    resetSetup();
    // Comes last because render needs the objects above and the set-up from resetSetup.
    render(nullptr, passNormal);
}

void PartSTD9::update(double seconds)
{
    double half = seconds / 2;
    time += half;
    if (ripples.isEmpty()) return;
    ripples->advanceTime(half);
    fuzzy->advanceTime(half);
    // The nested scene adds the step it is given unchanged, so one second moves both clocks by
    // 0.5.
    inner->update(half);
}

void PartSTD9::warmUp()
{
    update(0);
    // render reaches the inner scene only while the picture key is held, so it is drawn directly
    // here.
    if (!inner.isEmpty()) inner->render(nullptr, passNormal);
    render(nullptr, passNormal);
}

Vector3 PartSTD9::setupEye(int setup, float u)
{
    switch (setup) {
    case 1: return orbit(-400, 0, -250, -400, u);
    case 2: return Vector3(-200, -250, -400);
    case 3: return orbit(400, 0, -250, -400, u);
    default: return orbit(-400, 0, 250, -400, u);
    }
}

Matrix PartSTD9::wallTransform(int index)
{
    // The unrotated surface is the floor at y = -500. The other walls are turned first and then
    // moved 500 units outwards; in the opposite order the turn would swing the offset too, and
    // wall 1 would land on the floor instead of the ceiling.
    switch (index) {
    case 1: return rotationX(pi) * Matrix(Vector3(0, 500, 0));
    case 2: return rotationZ(pi / 2) * Matrix(Vector3(-500, 0, 0));
    case 3: return rotationZ(3 * pi / 2) * Matrix(Vector3(500, 0, 0));
    case 4: return rotationX(pi / 2) * Matrix(Vector3(0, 0, -500));
    case 5: return rotationX(3 * pi / 2) * Matrix(Vector3(0, 0, 500));
    default: return Matrix(Vector3(0, -500, 0));
    }
}

Matrix PartSTD9::pictureTransform() const { return Matrix(Vector3(pipOffset, 0.2f * fastSin(pipPhase), 0)); }

void PartSTD9::render(Object* caller, int pass)
{
    Renderer* renderer = getRenderer();
    if (!renderer || ripples.isEmpty()) return;
    renderer->disableLights();
    advanceSetupOnPress(setupCount);
    // Other passes stop here, after the set-up key has been handled but before the camera, the
    // target or the window state is touched.
    if (!placesCamera(pass)) return;
    placeCamera(setupEye(cameraSetup, float(time)), Vector3(0, 0, 0));

    renderer->setRenderState(RS::lighting, 0);
    renderer->clear(7, Color(0.15f, 0.16f, 0.17f, 1), 0, 1.0f);
    for (int wall = 0; wall < 6; wall++) {
        ripples->setTransform(wallTransform(wall));
        ripples->render(caller, pass);
    }

    const Matrix scale = uniformScale(1.5f);
    if (isKeyDown(crowdKey)) {
        for (int i = 0; i < 6; i++) {
            float k = float(i);
            // The places follow from the index, so they stay the same from frame to frame. The
            // scale comes after the move and stretches the offsets as well: ball 1 lies near (189,
            // 143, -62) and ends near (283, 214, -93).
            Vector3 v(200 * fastSin(1.23456f * k), 200 * fastSin(2.34567f * k), 200 * fastSin(3.45678f * k));
            fuzzy->setTransform(Matrix(v) * scale);
            fuzzy->render(caller, pass);
        }
    }
    fuzzy->setTransform(scale);
    fuzzy->render(caller, pass);

    // Clearing pipHeld on release makes the next press count as a new one.
    if (isKeyDown(pictureKey))
        renderPicture(caller, pass);
    else
        pipHeld = false;
}

void PartSTD9::renderPicture(Object* caller, int pass)
{
    Renderer* renderer = getRenderer();
    // The first move starts from the current time, so its step is zero and not the whole time
    // since init.
    if (!pipClockStarted) {
        pipLastTime = time;
        pipClockStarted = true;
    }
    // The window slides a third of a unit per second of part time. Time that passed with the key
    // up is added here too, but the new press below overwrites the offset.
    pipOffset += float((time - pipLastTime) / 3);
    pipLastTime = time;
    // A new press places the window at a new height and start.
    if (!pipHeld) {
        // Height is 0.2 * sin(phase) and the start is that height minus 0.2, so it lies between
        // -0.4 and 0. The first press gives a height of about 0.016 and a start of about -0.184.
        pipPhase += 1234.5677f;
        pipOffset = 0.2f * fastSin(pipPhase) - 0.2f;
        pipHeld = true;
    }
    if (pictureTarget.isEmpty() || quad.isEmpty()) return;
    const Matrix place = pictureTransform();

    Ref<RenderTarget> kept = renderer->getTarget();
    renderer->setTarget(pictureTarget.get());
    // This call places the inner scene's own camera, so the view transform is read only after it,
    // to be the one in force when the quad is drawn.
    inner->render(caller, pass);
    renderer->setTarget(kept.get());

    // Multiplied by the camera, the quad stays fixed on the screen whatever the camera does.
    const Matrix camera = renderer->getViewTransform();
    const Projection keptProjection = renderer->getProjection();
    Projection screen(-1, -1, 1, 1, 1, 1000, true);
    screen.setAspectCorrection(false);
    renderer->setProjection(screen);

    // The frame is the same quad enlarged by 2 percent before it is placed, so it stays centred on
    // the window. Drawn first, it leaves a rim of 0.006 at the sides once the picture covers it.
    Matrix frame;
    frame.scaleRotation(1.02f);
    renderer->setObjectTransform(frame * place * camera, 0);
    renderer->setTexture(0, frameTexture.get());
    quad->renderMeshDisplay();
    renderer->setObjectTransform(place * camera, 0);
    renderer->setTexture(0, pictureTarget.get());
    quad->renderMeshDisplay();
    renderer->setProjection(keptProjection);
}
