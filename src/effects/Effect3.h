#pragma once

#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class CubeTexture;
class Mesh;
class Texture;

// A closed tube of 100 rings of 10 vertices wound along a knotted curve around the origin. The
// curve, the tube's cross-section and a pulse on every other vertex of every other ring follow
// the clock, and the whole tube tumbles about three axes. In passes 1 and 8 it is drawn lit
// with a cube map of "torus_spec" (rebuilt from the current values at every such draw); in
// passes 4 and 16 it is drawn lit with the texture "torus" as last built.
class Effect3 : public Effect {
public:
    explicit Effect3(Renderer* renderer);
    ~Effect3() override;

    // Time 0; the shape's constants, the tube's mesh with its dynamic display, the texture and
    // the cube map.
    void init();

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // The curve point at parameter t (0 to 100 for one loop).
    Vector3 curvePoint(float t) const;
    // Places every vertex from the current weights and pulse and smooths the normals.
    void rebuildTube();

    Mesh* getMesh() const { return tube.get(); }
    Texture* getTexture() const { return texture.get(); }
    CubeTexture* getCubeMap() const { return cubeMap.get(); }
    const Matrix& getTransform() const { return transform; }
    float getPulse() const { return pulse; }
    float getWeight(int index) const { return index == 0 ? w1 : index == 1 ? w2 : w3; }
    bool isRebuildPending() const { return rebuild; }

private:
    Ref<Mesh> tube;
    Ref<Texture> texture;
    Ref<CubeTexture> cubeMap;
    float repeatAlong = 0;
    float repeatAround = 0;
    bool rebuild = false;
    Matrix transform;
    int rings = 0;
    int sides = 0;
    float radiusA = 0;
    float radiusB = 0;
    float baseRadius = 0;
    int heightFrequency = 0;
    float heightAmplitude = 0;
    int radiusFrequency = 0;
    float radiusAmplitude = 0;
    int ringWaveFrequency = 0;
    float pulseAmplitude = 0;
    int sideWaveFrequency = 0;
    float sideWaveAmplitude = 0;
    float w1 = 0, w2 = 0, w3 = 0;
    float pulse = 0;
};
