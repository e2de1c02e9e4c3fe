#pragma once

#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class CubeTexture;
class Mesh;

// A still cloud of 5000 axis-aligned boxes in one static mesh, drawn unlit with the cube
// texture "cubomat". The boxes gather along the three axes: a box is thrown far out along an
// axis when its other two random components are small, and grows with its distance from the
// centre planes. With the pulse on, an additive copy of the whole cloud textured with
// "cubomat2" swells about the origin from the cloud's own size to six times that size once
// every second of effect time. Draws in the normal and the glow pass.
class Effect24 : public Effect {
public:
    static constexpr int boxCount = 5000;

    explicit Effect24(Renderer* renderer);
    ~Effect24() override;

    // Time 0, both cube textures, and a new cloud from the random generator.
    void init();
    void setPulse(bool on) { pulse = on; }
    bool getPulse() const { return pulse; }

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    Mesh* getMesh() const { return mesh.get(); }

private:
    // The pulse copy's scale at the current time: a sawtooth from 1 up to just below 6.
    float pulseScale() const;
    void addBox(const Vector3& centre);

    // The cloud with its texture coordinates, and the copy drawn (see init).
    Ref<Mesh> mesh;
    Ref<Mesh> shape;
    Ref<CubeTexture> baseTexture;
    Ref<CubeTexture> pulseTexture;
    bool pulse = false;
};
