/*
 * Simulates the particles in glowParticles and copies them into a separate drawable set.
 * advanceTime moves them in fixed steps and merely records in allSettled whether they have all
 * faded; render reads that flag and starts the next burst, so no new burst begins while the effect
 * is not being drawn. init has to run before either has something to show.
 */
#include "effects/Effect19.h"

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "render/Mesh.h"
#include "render/Particles.h"
#include "render/Renderer.h"

Effect19::Effect19(Renderer* renderer) : Effect(renderer) {}

Effect19::~Effect19() = default;

void Effect19::init()
{
    time = 0;
    physicsTime = 0;
    allSettled = false;
    particles = new Particles(renderer);
    particles->addMaterials(2);
    // Both glow; material 1 takes its colour away from the picture instead of adding it.
    const int blendOps[2] = {1, 3};
    for (int m = 0; m < 2; m++) {
        Material* material = particles->getMaterial(m);
        *material->textureNames.append() = "Glowy";
        material->lit = false;
        material->twoSided = false;
        material->srcBlend = 1;
        material->destBlend = 1;
        material->blendOp = blendOps[m];
    }
    // Has to come before burst, which sizes glowParticles by the number of particles in the set.
    particles->addParticles(particleCount);
    burst(Vector3(0, 0, 0));
}

void Effect19::burst(const Vector3& centre)
{
    burstTransform.setTranslation(centre);
    glowParticles.setSize(particles ? particles->getNumParticles() : 0);
    for (GlowParticle& p : glowParticles) {
        // Half of the kind 2 draws fall back to kind 0, which leaves shares of 1/2, 1/3 and 1/6
        // for kinds 0, 1 and 2: about 350, 233 and 117 of 700.
        int kind = randomInt(3);
        if (kind == 2 && randomInt(2) == 0) kind = 0;
        // Separate statements keep the order in which the random values are drawn.
        float x = randomFloat() - 0.5f;
        float y = randomFloat() - 0.5f;
        float z = randomFloat() - 0.5f;
        p.position.set(x, y, z);
        p.age = 0;
        p.size = 10;
        p.rotation = 0;
        float vx = (2 * randomFloat() - 1) * 0.6666667f;
        float vy = 2 * randomFloat() + 0.1f;
        float vz = (2 * randomFloat() - 1) * 0.6666667f;
        p.velocity.set(vx, vy, vz);
        p.acceleration.set(0, -0.02f, 0);
        p.settled = false;
        switch (kind) {
        case 0:
            p.material = 0;
            p.color = Color(1, 0.5f, 0, 1);
            break;
        case 1:
            p.material = 0;
            p.color = Color(1, 0.5f, 0, 1);
            p.velocity *= 1.3f;
            p.size *= 0.8f;
            break;
        default:
            p.material = 1;
            p.size = 20;
            p.color = Color(1, 1, 1, 1);
            break;
        }
    }
    if (particles) particles->invalidate();
    allSettled = false;
}

// The first step after a burst just ages the particle, so it starts from its initial place. Later
// steps move with the old velocity before changing it. Red starts at 1 for all kinds and is the
// last channel to fade: 0.98 to the power 194 is the first value below 0.02, so a particle settles
// in its 195th step, after about 1.95 s.
void Effect19::step(GlowParticle& p)
{
    if (p.age > 0) {
        p.position += p.velocity;
        p.velocity += p.acceleration;
        p.color.r *= 0.98f;
        p.color.g *= 0.98f;
        p.color.b *= 0.98f;
        if (p.color.r <= 0.02f && p.color.g <= 0.02f && p.color.b <= 0.02f) p.settled = true;
    }
    p.age += stepSeconds;
}

void Effect19::advanceTime(double seconds)
{
    if (!enabled) return;
    time += seconds;
    // Counted in double: a clock set far ahead or to a non-number must not overflow an int.
    double steps = std::trunc((time - physicsTime) * 100);
    // Written as a negated comparison so that a non-number returns here as well.
    if (!(steps >= 1)) return;
    // Stays true if the particles were settled after each step of this call, the first included.
    // When they fade in the second of three steps the result is still false, and the next call
    // that runs a step sets the flag.
    bool running = true;
    for (double n = 0; n < steps; n++) {
        for (GlowParticle& p : glowParticles) {
            step(p);
            running = running && p.settled;
        }
        physicsTime += stepSeconds;
    }
    allSettled = running;
}

void Effect19::render(Object* caller, int pass)
{
    (void)caller;
    if (!drawsIn(pass, passNormal | passGlow)) return;
    // Before init there is nothing to draw and nothing to burst into.
    if (particles.isEmpty() || !renderer) return;
    // burst clears the flag, so the first drawing pass after the fade starts the new burst and the
    // other pass draws the same one.
    if (allSettled) {
        float x = (randomFloat() - 0.5f) * 100;
        float y = (randomFloat() - 0.5f) * 100;
        float z = (randomFloat() - 0.5f) * 100;
        burst(Vector3(x, y, z));
    }
    int count = glowParticles.getCount();
    for (int i = 0; i < count && i < particles->getNumParticles(); i++) {
        const GlowParticle& source = glowParticles[i];
        Particle* target = particles->getParticle(i);
        target->material = source.material;
        target->position = source.position;
        target->color = source.color;
        target->rotation = source.rotation;
        target->size = source.size;
    }
    renderer->setObjectTransform(burstTransform, 0);
    particles->render();
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
