#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/Vector3.h"

class Mesh;
class Renderer;

// One mesh registered for the frame's shadows, with the world and camera matrices it was drawn
// with, the light position in world space (for a directional light, the direction towards the
// light) and how far the volume reaches beyond the mesh.
class ShadowCaster : public Object {
public:
    Ref<Mesh> mesh;
    Matrix world;
    Matrix camera;
    Vector3 light;
    float extrusionLength = 0;
};

// Hard shadows through stencil shadow volumes. Meshes register as casters while the frame is
// drawn; once per frame, after the mode has drawn, render extrudes every caster's silhouette
// away from its light, counts the volumes into the stencil (which every clear sets to 128) and
// darkens each pixel that lies inside a volume with a 0.4 grey. Without self-shadowing each
// caster's own visible pixels are kept out of the shadows. Holds device buffers through its
// meshes: release it while the device exists.
class StencilShadow : public Object {
public:
    explicit StencilShadow(Renderer* renderer);
    ~StencilShadow() override;

    // Registers a caster with the Renderer's current world matrix 0 and camera.
    void addCaster(Ref<Mesh> mesh, Vector3 light, float extrusionLength);
    // Draws the frame's shadows and forgets the casters.
    void render();
    // The volume triangles drawn by the last render.
    int getTriangleCount() const { return triangleCount; }
    int getCasterCount() const { return casters.getCount(); }

    Renderer* renderer;
    Array<int> vertexMap;
    Ref<Mesh> volumeMesh;
    Ref<Mesh> screenQuad;
    int markBit = 0;
    // Configuration stencilSelfShadow: every caster's shadow may fall on every caster, itself
    // included.
    bool selfShadow = false;
    int triangleCount = 0;
    Array<Ref<ShadowCaster>> casters;
    // Configuration stencilDirectional: the light is a direction, the same for every vertex.
    bool directional = false;

private:
    void prepareMeshes();
    void buildVolume(Mesh& mesh, const Vector3& light, float extrusionLength);
    void renderVolumes();
    void markCasterStencil(Mesh& mesh, int reference);
    void darken();
    void makeMeshes();
};

// The program's one shadow renderer, made at start-up when stencilShadows is set.
extern Ref<StencilShadow> stencilShadow;
