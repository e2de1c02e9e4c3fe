#pragma once

#include "core/Ref.h"
#include "liveshow/ScenePart.h"

class Effect31;
class Effect34;

// Scene 7 of the live show: the rotating ring layers among 600 additive "bubble" cubes
// scattered over a sphere of radius 1400, on dark blue. The ripple-room scene holds a second
// one that it draws into a small picture. Draws the glow filter.
class PartSTD7 : public ScenePart {
public:
    static constexpr int setupCount = 4;
    static constexpr int cubeCount = 600;
    static constexpr float sphereRadius = 1400;
    static constexpr float cubeHalfSize = 110;

    explicit PartSTD7(PartSTDFunctions* owner);
    ~PartSTD7() override;

    void init();
    void render(Object* caller, int pass) override;
    void update(double seconds) override;
    using ScenePart::setGlowFilter;

    static Vector3 setupEye(int setup, float u);
    // Adds the cubes at random places on the sphere, two random angles each.
    static void scatterOnSphere(Effect34& cubes);

    Effect31* getRings() const { return rings.get(); }
    Effect34* getCubes() const { return cubes.get(); }

private:
    Ref<Effect31> rings;
    Ref<Effect34> cubes;
};
