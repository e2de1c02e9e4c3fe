/*
 * Draws a scene object as a kaleidoscope of eight mirrored copies, each cut by clip planes.
 * advanceTime lets place derive the frame and the object's placement from the clock, and render
 * combines the two for each octant, sets the planes and draws the scene with the cube texture that
 * init filled. The scene draws through the same renderer and could change its states, so render
 * locks some of them during the eight draws and releases them afterwards.
 */
#include "effects/Effect12.h"

#include "bases/PartSTDFunctions.h"
#include "core/Vector3.h"
#include "core/Vector4.h"
#include "core/mathHelpers.h"
#include "io/Image.h"
#include "render/CubeTexture.h"
#include "render/Renderer.h"
#include "render/TextureFormat.h"
#include "scene/MeshContainer.h"
#include "scene/RM_Object.h"

namespace {

constexpr float overlap = 0.03f;
// These bits enable clip planes 1 to 3, the indices set in render; the bit of plane 0 stays as the
// caller left it.
constexpr int clipPlaneBits = 2 | 4 | 8;

Matrix rotationX(float angle)
{
    Matrix m;
    m.setRotationX(angle);
    return m;
}
Matrix rotationY(float angle)
{
    Matrix m;
    m.setRotationY(angle);
    return m;
}
Matrix rotationZ(float angle)
{
    Matrix m;
    m.setRotationZ(angle);
    return m;
}

} // namespace

Effect12::Effect12(Renderer* renderer) : Effect(renderer) {}

Effect12::~Effect12() = default;

void Effect12::init(const String& objectName)
{
    time = 0;
    scene = rmObject.getObject(objectName);
    frame.setIdentity();

    cube = renderer->createCubeTexture();
    cube->create(256, true, defaultTextureFormat);
    Ref<Image> picture = loadImageWithAlpha("TRONIC", nullptr, 256, 256);
    for (int face = 0; face < 6; face++) {
        Ref<Image> image = cube->getImage(face);
        if (image.get() && picture.get()) image->blit(*picture, 0, 0);
    }
    cube->finalize();

    // The name is kept in lower case because isColorama compares it with a lower-case word.
    name = objectName.toLower();
    // A missing scene has been reported by the loader; the effect then draws nothing.
    if (scene.get()) scene->setLightsOn(false);
}

bool Effect12::isColorama() const { return name == String("colorama"); }

void Effect12::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    place();
}

// Both matrices are rebuilt from the clock instead of being turned a little further, so no
// rounding error builds up. A time set by the owner shows after the next advanceTime while
// enabled.
void Effect12::place()
{
    const float t = float(time);
    frame.setIdentity();
    frame.scaleAffine(2);
    frame *= rotationX(-0.4967742f * t);
    frame *= rotationY(-0.63870966f * t);

    placement = rotationX(-0.36129034f * t);
    placement *= rotationY(-0.5032258f * t);
    placement *= rotationZ(-0.58709675f * t);
    // Each coordinate swings between 0 and 80, so the object's origin stays in the positive
    // octant, which the sign flips in render then mirror into the others. At time 0 it is at 40,
    // 80, 80.
    placement.setTranslation((fastSin(t) + 1) * 80 / 2, (fastCos(0.75f * t) + 1) * 80 / 2,
                             (fastCos(0.6f * t) + 1) * 80 / 2);
    if (isColorama()) placement.scaleRotation(3);
}

void Effect12::render(Object* caller, int pass)
{
    if (!renderer || scene.isEmpty() ||
        !drawsIn(pass, passNormal | passScreenFilter | passMirror | passGlow))
        return;
    const bool mirrorPass = pass == passMirror;
    const bool keptMirror = renderer->isMirror();
    scene->setLightsOn(true);
    renderer->setRenderState(RS::clipPlaneEnable, renderer->getRenderState(RS::clipPlaneEnable) | clipPlaneBits);
    renderer->setRenderState(RS::lighting, isColorama() ? 1 : 0);
    scene->setTime(time);
    renderer->setRenderState(RS::cullMode, CullMode::none);
    // The lock comes after the state is set, since a locked state would ignore the call. Cull mode
    // is locked only in the mirror pass; elsewhere the scene may choose its own.
    renderer->setRenderStateEnabled(RS::lighting, false);
    if (mirrorPass) renderer->setRenderStateEnabled(RS::cullMode, false);
    renderer->setTexture(0, cube.get());
    // The scene's untextured materials would clear stage 0; the lock keeps the cube there.
    renderer->setRenderStateEnabled(RSLock::textures, false);

    // The clip planes are made in world space from points of the frame's space.
    const Matrix toWorld = frame * renderer->getObjectPreTransform();
    auto point = [&](float x, float y, float z) {
        Vector3 p(x, y, z);
        p.transformCoord(toWorld);
        return p;
    };
    auto clip = [&](int index, const Vector3& p1, const Vector3& p2, const Vector3& p3) {
        Vector4 plane;
        plane.setPlane(p1, p2, p3);
        renderer->setClipPlane(index, plane);
    };

    for (int d = 0; d < 8; d++) {
        const float sx = (d & 1) ? -1.0f : 1.0f;
        const float sy = (d & 2) ? -1.0f : 1.0f;
        const float sz = (d & 4) ? -1.0f : 1.0f;
        Matrix flipped = placement;
        // Negating a column negates one output coordinate, so the copy is mirrored in the frame's
        // own planes before the frame turns it into the world.
        for (int row = 0; row < 4; row++) {
            flipped.set(row, 0, flipped.get(row, 0) * sx);
            flipped.set(row, 1, flipped.get(row, 1) * sy);
            flipped.set(row, 2, flipped.get(row, 2) * sz);
        }
        const Matrix world = flipped * frame;
        // An odd number of negated axes reverses the winding of the triangles: d = 1 flips one
        // axis and sets the mirror flag, d = 5 flips two and keeps the caller's.
        const int flips = (sx < 0) + (sy < 0) + (sz < 0);
        renderer->setMirror(flips % 2 == 1 ? true : keptMirror);

        const float side = mirrorPass ? -1.0f : 1.0f;
        // Outside the mirror pass, d = 1 gives l = -1 and o = 0.03, so that copy reaches slightly
        // past the border at x = 0.
        float l = sx * side;
        float o = -overlap * l;
        clip(1, point(o, 0, 0), point(o, 1, 0), point(o, 0, l));
        l = sy * side;
        o = -overlap * l;
        // The sign of l in the third point decides which way a plane faces. It is negated here
        // because (1, 0, 0) x (0, 0, -l) points along l on y, just as the products of the other
        // two planes point along l on x and z.
        clip(2, point(0, o, 0), point(1, o, 0), point(0, o, -l));
        l = sz * side;
        o = -overlap * l;
        clip(3, point(0, 0, o), point(1, 0, o), point(0, l, o));

        scene->render(world);
    }

    // The locks have to be released here, or later drawing could not set lighting, cull mode or
    // textures.
    renderer->setRenderStateEnabled(RS::lighting, true);
    renderer->setRenderStateEnabled(RS::cullMode, true);
    renderer->setRenderStateEnabled(RSLock::textures, true);
    renderer->setMirror(keptMirror);
    renderer->setRenderState(RS::clipPlaneEnable, renderer->getRenderState(RS::clipPlaneEnable) & ~clipPlaneBits);
    scene->setLightsOn(false);
}
