#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/Vector3.h"

class Mesh;
class Material;
class Renderer;

// One sprite: a square of half edge size centred on position, turned by rotation about the
// view axis, in its own colour, drawn with one of the set's materials.
class Particle : public Object {
public:
    int32_t material = 0;
    Vector3 position;
    Color color{0, 0, 0, 1};
    float rotation = 0;
    float size = 0;
};

// A set of camera-facing sprites in one mesh, drawn through the depth-sorted deferred path so
// that blended particles come out back to front. The quads are rebuilt only when a particle or
// material was touched or the camera turned; with an unchanged particle count the device
// buffers are rewritten in place. A set without particles has no display and draws nothing.
class Particles : public Object {
public:
    static constexpr int PARTICLE3D = 1;
    static constexpr int cameraFacing = 2;

    explicit Particles(Renderer* renderer);
    ~Particles() override;

    // Appends n materials; returns the index of the last one.
    int addMaterials(int n);
    // The material to fill in (texture names, blending); marks the set changed.
    Material* getMaterial(int index);
    void addParticles(int n);
    // The particle to change in place; marks the set changed.
    Particle* getParticle(int index);
    int getNumParticles() const { return particles.getCount(); }
    // The next build makes a new display even with an unchanged particle count.
    void invalidate() { builtCount = 0; }
    void buildDisplayList();
    // Draws the set with every deferred triangle recorded earlier in the pass.
    void render();

    Mesh* getMesh() const { return mesh.get(); }

    Ref<Mesh> mesh;
    Array<Particle> particles;
    int32_t kind = cameraFacing;
    bool changed = true;
    Renderer* renderer;
    int32_t builtCount = 0;
    Matrix lastCameraRotation;

private:
    void clearGeometry();
    void makeQuads(const Matrix& cameraRotation);
};
