#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Particles;

// One particle of a burst, moved by the fixed physics steps and copied into the particle set
// for drawing.
class GlowParticle : public Object {
public:
    Vector3 position;  // relative to the burst centre
    Color color{0, 0, 0, 1};
    int32_t material = 0;  // 0 adds its light, 1 subtracts it
    float size = 0;
    float rotation = 0;
    double age = 0;  // seconds since the burst
    Vector3 velocity;      // units per step
    Vector3 acceleration;  // units per step per step
    bool settled = false;  // its colour has faded to (almost) black
};

// Bursts of 700 glowing camera-facing quads: they fly out of one point, fall under a constant
// pull and darken step by step; once every one of them has gone dark the next drawing pass
// starts a new burst at a random point near the origin. Most particles glow orange and add
// their light; one in six is a larger white one that subtracts its colour from the picture.
// The physics runs in fixed steps of 0.01 s, independent of the frame rate. Draws in passes
// 1 and 16.
class Effect19 : public Effect {
public:
    static constexpr int particleCount = 700;
    static constexpr double stepSeconds = 0.01;

    explicit Effect19(Renderer* renderer);
    ~Effect19() override;

    // Builds the particle set with its two materials and starts the first burst at the origin.
    void init();

    void render(Object* caller, int pass) override;
    // Runs every whole 0.01 s step that fits between the physics time and the clock; the
    // remainder carries over to the next call.
    void advanceTime(double seconds) override;

    // A new burst centred on the point: every particle gets a new kind, place and motion.
    void burst(const Vector3& centre);

    Particles* getParticles() const { return particles.get(); }
    Array<GlowParticle>& getGlowParticles() { return glowParticles; }
    const Matrix& getBurstTransform() const { return burstTransform; }
    double getPhysicsTime() const { return physicsTime; }
    bool isAllSettled() const { return allSettled; }

private:
    static void step(GlowParticle& particle);

    Ref<Particles> particles;
    double physicsTime = 0;
    bool allSettled = false;
    Array<GlowParticle> glowParticles;
    Matrix burstTransform;
};
