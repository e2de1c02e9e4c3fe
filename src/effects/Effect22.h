#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Color.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Particles;

// One bubble of the pool, moved by the fixed physics steps and copied into the particle set
// for drawing. A new record is all zero but for the colour's alpha.
class BubbleParticle : public Object {
public:
    Vector3 position;
    Color color{0, 0, 0, 1};
    int32_t material = 0;
    float size = 0;
    float rotation = 0;
    double age = 0;  // seconds since birth
    Vector3 velocity;      // units per step
    Vector3 acceleration;  // units per step per step
    bool dead = false;
};

// Bubbles rising from the world origin: white, additively blended camera-facing quads of
// random size that float upwards ever faster, wobble on three sine curves and vanish after
// 7 s. A pool of 700; on average 20 new bubbles a second, each in the first free slot. The
// physics runs in fixed steps of 0.01 s; draws in passes 1 and 16.
class Effect22 : public Effect {
public:
    static constexpr int bubbleCount = 700;
    static constexpr double stepSeconds = 0.01;
    static constexpr double lifeSeconds = 7;

    explicit Effect22(Renderer* renderer);
    ~Effect22() override;

    // Builds the particle set with its one material; every bubble starts dead.
    void init();

    void render(Object* caller, int pass) override;
    // Runs every whole 0.01 s step that fits between the physics time and the clock (the
    // remainder carries over); after each step a bubble is born with a chance of one in five.
    void advanceTime(double seconds) override;

    // Brings the first dead bubble to life at the point; with no dead one nothing happens.
    // Returns the index of the bubble born, or -1.
    int birth(const Vector3& point);

    Particles* getParticles() const { return particles.get(); }
    Array<BubbleParticle>& getBubbles() { return bubbles; }
    double getPhysicsTime() const { return physicsTime; }

private:
    static void step(BubbleParticle& bubble);

    Ref<Particles> particles;
    double physicsTime = 0;
    Array<BubbleParticle> bubbles;
};
