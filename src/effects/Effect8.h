#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class CubeTexture;
class Mesh;

// Thirty balls of radius 40, each a 22 x 22 sphere whose surface bulges towards its neighbours,
// reflecting a cube map made of the picture "HIMMEL" on all six faces. The centres are points
// of thirty Lissajous-like orbits taken at effect time 0: the balls are built once, at init, and
// then stand still. Drawn lit in passes 1, 4, 8 and 16.
class Effect8 : public Effect {
public:
    static constexpr int defaultBallCount = 30;
    static constexpr float defaultRadius = 40.0f;
    static constexpr int defaultSegments = 22;

    explicit Effect8(Renderer* renderer);
    ~Effect8() override;

    // Time 0, the cube map and the balls.
    void init();

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // The point of ball i's orbit at time t (seconds).
    static Vector3 orbitPoint(int i, float t);
    // A vertex of the ball centred at P in direction N (unit) on a sphere of the radius, pulled
    // towards every centre it faces. Centres equal to P pull nothing.
    static Vector3 pulledVertex(const Vector3& centre, const Vector3& direction, float radius,
                                const Array<Vector3>& centres);

    Mesh* getMesh() const { return balls.get(); }
    CubeTexture* getCube() const { return cube.get(); }
    const Array<Vector3>& getCentres() const { return centres; }
    int getBallCount() const { return ballCount; }
    int getSegments() const { return segments; }

private:
    void buildBalls();

    Ref<Mesh> balls;
    bool rebuild = false;
    Matrix placement;
    Ref<CubeTexture> cube;
    Array<Vector3> centres;
    int ballCount = defaultBallCount;
    float radius = defaultRadius;
    int segments = defaultSegments;
};
