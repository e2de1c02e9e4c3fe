/*
 * Flies textured quads towards the eye in a fixed-step simulation. advanceTime turns clock time
 * into whole steps, step launches, steers, moves and ages the sprites, and render draws the
 * placements that the last step left. The sprites share one quad mesh and differ in texture and
 * placement. init has to run first, since without the quad nothing moves or is drawn.
 */
#include "effects/Effect7.h"

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "render/quadFaces.h"

Effect7::Effect7(Renderer* renderer) : Effect(renderer) {}

Effect7::~Effect7() = default;

void Effect7::init()
{
    // time, consumed and stepCount restart together: a consumed left ahead of the clock would hold
    // back the steps until the clock caught up.
    time = 0;
    consumed = 0;
    stepLength = stepSeconds;
    halfWidth = 100;
    halfHeight = 60;
    speed = 3.0f;
    steering = 0.03f;
    stepCount = 0;
    sprites.clear();

    quad = new Mesh;
    Mesh& mesh = *quad;
    mesh.setNumberOfMaterials(1);
    mesh.getMaterial(0)->twoSided = true;
    mesh.setNumberOfTextureSets(1);
    mesh.setNumberOfFaces(2);
    mesh.setNumberOfVertices(4);
    mesh.addColors(1, false);
    mesh.getVertex(0)->set(-halfWidth, halfHeight, 0);
    mesh.getVertex(1)->set(halfWidth, halfHeight, 0);
    mesh.getVertex(2)->set(halfWidth, -halfHeight, 0);
    mesh.getVertex(3)->set(-halfWidth, -halfHeight, 0);
    setQuadFaces(mesh, 0, false);
    mesh.getTexFaceSet(0)->add(2, false);
    setQuadTexFaces(mesh, 0, false);
    TexCoordSet* coords = mesh.getTexCoordSet(0);
    coords->add(4, false, 2);
    coords->get(0)->set(0, 0, 0, 0);
    coords->get(1)->set(1, 0, 0, 0);
    coords->get(2)->set(1, 1, 0, 0);
    coords->get(3)->set(0, 1, 0, 0);
    mesh.getColor(0)->set(0.5f, 0.5f, 0.5f, 1);
    mesh.createMeshDisplay(renderer, false);

    textures.clear();
    for (const char* name : {"aTeam", "vanTeko", "knight"}) *textures.append() = rmTexture.getTexture(name);
}

Texture* Effect7::getPicture(int index) const
{
    if (index < 0 || index >= textures.getCount()) return nullptr;
    return textures[index].get();
}

// Fills the first empty slot before growing the array. The sprite born in step 0 dies in step 300,
// so the fourth birth, in step 384, takes its slot and three slots are enough.
void Effect7::birth(const Vector3& position, const Vector3& direction, const Ref<Texture>& texture)
{
    Ref<FaceSprite>* slot = nullptr;
    for (Ref<FaceSprite>& candidate : sprites) {
        if (candidate.isEmpty()) {
            slot = &candidate;
            break;
        }
    }
    if (!slot) slot = sprites.append();
    Ref<FaceSprite> sprite = new FaceSprite;
    sprite->position = position;
    sprite->velocity = direction;
    sprite->velocity.normalize();
    sprite->texture = texture;
    *slot = sprite;
}

void Effect7::step()
{
    // The mask acts as a remainder only because birthInterval is a power of two. Birth comes
    // before the loop, so a newborn has a placement before it is drawn.
    if ((stepCount & (birthInterval - 1)) == 0 && textures.getCount() > 0)
        birth(Vector3(0, 100, 0), Vector3(0, 0, -1), textures[randomInt(textures.getCount())]);

    const Vector3 eye = renderer ? renderer->getViewTransform().getTranslation() : Vector3();
    for (Ref<FaceSprite>& slot : sprites) {
        if (slot.isEmpty()) continue;
        FaceSprite& sprite = *slot;
        Vector3 homing = sprite.position - eye;
        homing.normalize();
        homing *= -1;
        // Keeps 97 percent of the velocity and adds 3 percent of the unit vector to the eye. A
        // sprite flying at (0, 0, -1) with the eye straight behind it slows to z = -0.94 and moves
        // 2.82 units.
        sprite.velocity += (homing - sprite.velocity) * steering;
        sprite.position += sprite.velocity * speed;
        sprite.placement.setLookAtInverse(sprite.position, sprite.position - sprite.velocity, Vector3(0, 1, 0));
        // Has to stay last in the loop: emptying the slot can destroy the object that sprite
        // refers to.
        if (++sprite.age > lifeSteps) slot = Ref<FaceSprite>();
    }
    stepCount++;
}

void Effect7::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    // Nothing flies before init. Counted in double: a clock set far ahead or to a non-number
    // must not overflow an int.
    if (quad.isEmpty()) return;
    const double steps = std::trunc((time - consumed) / stepLength);
    // Written as a negation so that NaN also returns. With 0.04 s unspent there are 2.4 steps: two
    // run and about 0.0067 s remain.
    if (!(steps >= 1)) return;
    for (double n = 0; n < steps; n++) {
        step();
        consumed += stepLength;
    }
}

void Effect7::render(Object* caller, int pass)
{
    (void)caller;
    if (!renderer || quad.isEmpty() || !drawsIn(pass, passNormal | passScreenFilter | passMirror | passGlow)) return;
    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setDeferred(0);
    for (const Ref<FaceSprite>& sprite : sprites) {
        if (sprite.isEmpty()) continue;
        renderer->setTexture(0, sprite->texture.get());
        renderer->setObjectTransform(sprite->placement, 0);
        quad->renderMeshDisplay();
    }
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
