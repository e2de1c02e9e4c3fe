/*
 * Keeps a fixed pool of bubbles, moves them on a physics clock of their own and copies them slot
 * by slot into a particle set. advanceTime lets that clock catch up with the effect's time,
 * stepping the whole pool and at times calling birth. render leaves the pool unchanged and works
 * on the copies.
 */
#include "effects/Effect22.h"

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/Matrix.h"
#include "core/mathHelpers.h"
#include "render/Mesh.h"
#include "render/Particles.h"
#include "render/Renderer.h"

Effect22::Effect22(Renderer* renderer) : Effect(renderer) {}

Effect22::~Effect22() = default;

void Effect22::init()
{
    time = 0;
    physicsTime = 0;
    particles = new Particles(renderer);
    particles->addMaterials(1);
    Material* material = particles->getMaterial(0);
    *material->textureNames.append() = "Bubble";
    material->lit = false;
    material->twoSided = false;
    material->srcBlend = 1;
    material->destBlend = 1;
    material->blendOp = 1;
    particles->addParticles(bubbleCount);
    // Sized from the particle set, so that index i means the same bubble in both.
    bubbles.setSize(particles->getNumParticles());
    for (BubbleParticle& bubble : bubbles) {
        bubble.dead = true;
        bubble.material = 0;
    }
    particles->invalidate();
}

void Effect22::step(BubbleParticle& bubble)
{
    // A newborn bubble spends its first step at its birth point and just ages. Dead slots are
    // stepped too, which does no harm because birth resets all that changes here.
    if (bubble.age > 0) {
        bubble.position += bubble.velocity;
        bubble.velocity += bubble.acceleration;
        if (bubble.age > lifeSeconds) bubble.dead = true;
    }
    bubble.age += stepSeconds;
}

int Effect22::birth(const Vector3& point)
{
    for (int i = 0; i < bubbles.getCount(); i++) {
        BubbleParticle& bubble = bubbles[i];
        if (!bubble.dead) continue;
        bubble.position = point;
        bubble.age = 0;
        bubble.rotation = 0;
        // A random value of 0.5 gives a size of 4.1, a starting rise of 0.06 units per step and a
        // gain of about 0.019 per step.
        bubble.size = 8 * randomFloat() + 0.1f;
        float rise = (randomFloat() + 0.1f) * 0.1f;
        bubble.velocity.set(0, rise, 0);
        bubble.acceleration.set(0, 0.025f * randomFloat() + 0.006666667f, 0);
        bubble.dead = false;
        bubble.material = 0;
        bubble.color = Color(1, 1, 1, 1);
        return i;
    }
    return -1;
}

void Effect22::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    // Counted in double: a clock set far ahead or to a non-number must not overflow an int.
    double steps = std::trunc((time - physicsTime) * 100);
    for (double n = 0; n < steps; n++) {
        for (BubbleParticle& bubble : bubbles) step(bubble);
        // Advances by whole steps, not to the clock: a first frame of 0.016 s runs one step and
        // leaves 0.006 s, so a second such frame runs two.
        physicsTime += stepSeconds;
        if (randomInt(5) == 0) birth(Vector3(0, 0, 0));
    }
}

void Effect22::render(Object* caller, int pass)
{
    (void)caller;
    if (!drawsIn(pass, passNormal | passGlow)) return;
    // Before init there is nothing to draw.
    if (particles.isEmpty() || !renderer) return;
    int count = bubbles.getCount();
    for (int i = 0; i < count && i < particles->getNumParticles(); i++) {
        const BubbleParticle& source = bubbles[i];
        Particle* target = particles->getParticle(i);
        float age = float(source.age);
        target->material = source.material;
        // The wobble goes into the copy alone, so the physics path stays straight. At age 0 the
        // cosine already lifts the bubble 6.3 above its position.
        target->position = source.position + Vector3(6.3f * fastSin(12 * age), 6.3f * fastCos(13 * age),
                                                     6.3f * fastSin(15 * age));
        target->rotation = source.rotation;
        // Dead bubbles keep their slot and are hidden by a size of 0.
        target->size = source.dead ? 0 : source.size;
        target->color = source.color;
    }
    renderer->setObjectTransform(Matrix(), 0);
    particles->render();
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
