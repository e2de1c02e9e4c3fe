#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class CubeTexture;
class Mesh;
class SphereMapTexture;

// A thin closed tube along a wavy curve rising on the y axis: x and z swing with two
// frequency-modulated sines each, the rings lie parallel to the x-z plane and the first and
// last ring collapse to the curve, so the ends are cones. Drawn spinning about the y axis and
// scrolling downwards at 250 units per second, jumping back up by one length.
class SpiralTube : public Object {
public:
    SpiralTube();
    ~SpiralTube() override;

    void setShape(float radius, int rings, int sides, float length, float amplitude);
    void setXWave(float a1, float a2, float b1, float b2);
    void setZWave(float c1, float c2, float d1, float d2);
    void setSpin(float rate);

    // Builds the static mesh; all four parameter groups must have been set before (a fatal
    // report otherwise, after which it builds with what it has).
    void build(Renderer* renderer);
    // The curve point at parameter t (0 to 1 covers the length), placed through the transform.
    Vector3 curvePoint(float t) const;
    // Places the tube for the time and draws it.
    void render(float seconds);

    Mesh* getMesh() const { return mesh.get(); }
    const Matrix& getTransform() const { return transform; }
    float getAmplitude() const { return amplitude; }
    float getSpinRate() const { return spinRate; }
    float getLength() const { return length; }

private:
    Ref<Mesh> mesh;
    Matrix transform;
    float amplitude = 0;
    float radius = 0;
    float length = 0;
    int rings = 0;
    int sides = 0;
    float a1 = 0, a2 = 0, b1 = 0, b2 = 0;
    float c1 = 0, c2 = 0, d1 = 0, d2 = 0;
    float spinRate = 0;
    bool shapeSet = false;
    bool xWaveSet = false;
    bool zWaveSet = false;
    bool spinSet = false;
    Renderer* renderer = nullptr;
};

// Forty spiral tubes of falling amplitude and rising spin, environment-mapped with the cube map
// "spirals_cube". Drawn in passes 1 and 16 and in any pass with the screen-filter bit.
class Effect33 : public Effect {
public:
    explicit Effect33(Renderer* renderer);
    ~Effect33() override;

    // Time 0; the two environment textures and the forty tubes.
    void init();

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    int getTubeCount() const { return tubes.getCount(); }
    SpiralTube* getTube(int index) const;
    CubeTexture* getCubeMap() const { return cubeMap.get(); }
    SphereMapTexture* getSphereMap() const { return sphereMap.get(); }

private:
    Ref<CubeTexture> cubeMap;
    Ref<SphereMapTexture> sphereMap;
    Array<Ref<SpiralTube>> tubes;
};
