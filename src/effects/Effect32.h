#pragma once

#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "core/Vector4.h"
#include "effects/Effect.h"

class CubeTexture;
class Mesh;

// A turning, environment-mapped cube of half size 50 with a sphere of radius 50 inside whose
// centre wanders, so that the sphere pushes through the walls. The sphere is cut flat one unit
// beyond every wall it crosses, and a cap that writes depth only punches a hole of the size of
// the intersection circle into each crossed wall, through which the inside shows. A sphere of
// half the radius glows additively at the same centre. Everything uses the cube map
// "sv1_spheres". Drawn in passes 1 and 16.
class Effect32 : public Effect {
public:
    explicit Effect32(Renderer* renderer);
    ~Effect32() override;

    // Time 0; the cube map and the sphere, box and cap meshes.
    void init();

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // The sphere centre in the box's own frame.
    Vector3 getSphereCenter() const { return spherePlacement.getTranslation(); }
    const Matrix& getSpherePlacement() const { return spherePlacement; }
    const Matrix& getBoxRotation() const { return boxRotation; }
    // The world plane (positive inside) at coordinate value of axis (0 x, 1 y, 2 z) of the box
    // frame, its normal pointing towards the box centre.
    Vector4 wallPlane(int axis, float value) const;

    Mesh* getSphere() const { return sphere.get(); }
    Mesh* getBox() const { return box.get(); }
    Mesh* getCap() const { return cap.get(); }
    CubeTexture* getCubeMap() const { return cubeMap.get(); }

private:
    Ref<Mesh> sphere;
    Ref<Mesh> box;
    Ref<Mesh> cap;
    Ref<CubeTexture> cubeMap;
    int sphereSlices = 40;
    int sphereStacks = 40;
    float sphereRadius = 50.0f;
    float halfX = 50.0f, halfY = 50.0f, halfZ = 50.0f;
    int capSides = 40;
    float capHalfHeight = 1.0f;
    Matrix spherePlacement;
    Matrix boxRotation;
};
