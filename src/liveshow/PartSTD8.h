#pragma once

#include "core/Ref.h"
#include "liveshow/ScenePart.h"

class Effect34;
class Effect35;
class Matrix;

// Scene 8 of the live show: the vertex trails of the animated object "perolObj1", tumbling and
// wandering at the centre of 600 "ufonew" cubes on a sphere of radius 1400, on grey. Draws the
// glow filter.
class PartSTD8 : public ScenePart {
public:
    static constexpr int setupCount = 4;

    explicit PartSTD8(PartSTDFunctions* owner);
    ~PartSTD8() override;

    void init();
    void render(Object* caller, int pass) override;
    void update(double seconds) override;
    using ScenePart::setGlowFilter;

    static Vector3 setupEye(int setup, float u);
    // The placement of the trails at part time t: scaled by 5, tumbling about x, y and z and
    // wandering within 100 units of the centre.
    static Matrix trailTransform(float t);

    Effect35* getTrails() const { return trails.get(); }
    Effect34* getCubes() const { return cubes.get(); }

private:
    Ref<Effect35> trails;
    Ref<Effect34> cubes;
};
