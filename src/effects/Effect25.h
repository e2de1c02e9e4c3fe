#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Mesh;
class SphereMapTexture;

// One hair of the ball: point 0 is the ball's centre, point 1 the root on the ball's surface,
// the rest the free hair, each point one segment length from the one before.
class HairStrand : public Object {
public:
    Array<Vector3> points;
};

// A fuzzy ball: 140 hair strands of 20 points grow out of a small sphere that flies on a
// looping path and tumbles about three axes. Each segment of a strand turns most of the way
// towards where the motion dragged its end, so the hair trails behind. The strands are
// simulated in steps of 1/60 s of effect time and drawn as flat ribbons that face the camera,
// sphere-mapped with "fuzzyobj_envi". Draws in the normal, the screen-filter and the glow pass.
//
// The time of the last physics step is one value shared by every instance of the class.
class Effect25 : public Effect {
public:
    static constexpr float stepLength = 0.016666668f;

    explicit Effect25(Renderer* renderer);
    ~Effect25() override;

    // Time 0, every point at the origin, the texture and the ribbon mesh with its dynamic display.
    void init();
    // The object transform the ball is drawn with; moves nothing by itself.
    void setTransform(const Matrix& matrix) { placement = matrix; }

    void render(Object* caller, int pass) override;
    // Runs the whole number of 1/60 s steps in the time since the last step of any instance
    // and drops the rest.
    void advanceTime(double seconds) override;

    // One physics step at the current effect time.
    void physicsStep();

    int getStrandCount() const { return strands.getCount(); }
    const Array<Vector3>& getPoints(int strand) const { return strands[strand].points; }
    Mesh* getMesh() const { return ribbons.get(); }
    bool isDirty() const { return dirty; }
    const Matrix& getTransform() const { return placement; }

    // The step clock shared by all instances: whether it is set, its value, and forgetting it
    // (the next advance of any instance then starts it from that instance's time).
    static bool hasLastStepTime();
    static double getLastStepTime();
    static void resetLastStepTime();

private:
    void buildRibbons();

    Ref<Mesh> ribbons;
    Ref<SphereMapTexture> texture;
    Array<HairStrand> strands;
    float segmentLength = 9.0f;
    int32_t pointsPerStrand = 20;
    int32_t strandsAround = 20;
    int32_t strandRows = 7;
    float followWeight = 0.7f;
    Vector3 halfWidth{1.3f, 1.3f, 0};
    bool dirty = true;
    Matrix placement;
};
