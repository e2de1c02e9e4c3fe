#pragma once

#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "core/Vector4.h"
#include "effects/Effect.h"

class Mesh;
class Texture;

// A glossy floor under the scene: a square of 4000 x 4000 units textured with
// "DPT - hochglanzlackweiss1", through which a mirror image of the whole scene shows. The owner
// calls setClipPlanes before it draws its scene and renderMirror after the scene and its
// deferred geometry, both with the caller and pass it was given. renderMirror has the current
// mode draw everything again (the mirror pass) reflected about the floor plane, then multiplies
// the picture by the blue-tinted floor.
class Effect6 : public Effect {
public:
    explicit Effect6(Renderer* renderer);
    ~Effect6() override;

    // a, b, c: three points of the floor plane, wound so that (c, b, a) faces the kept side;
    // placement: the floor's object transform.
    void init(const Vector3& a, const Vector3& b, const Vector3& c, const Matrix& placement);

    // In the normal and glow passes clip plane 0 keeps what lies above the floor; in the mirror
    // pass it keeps the mirror image below it. Other passes are left alone.
    void setClipPlanes(Object* caller, int pass);
    // Normal and glow passes: the mirrored re-render, then the floor; screen-filter pass: the
    // floor only, drawn black; every other pass (the mirror pass included): nothing.
    void renderMirror(Object* caller, int pass);

    // Owners draw the floor through setClipPlanes and renderMirror only; enabled, this reports a
    // fatal error.
    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    Mesh* getMesh() const { return floor.get(); }
    Texture* getTexture() const { return texture.get(); }
    const Matrix& getPlacement() const { return placement; }
    const Matrix& getReflection() const { return reflection; }
    const Vector4& getFloorPlane() const { return floorPlane; }
    const Vector4& getMirrorSidePlane() const { return mirrorSidePlane; }
    float getHalfSize() const { return halfSize; }

private:
    void addClipPlane(const Vector4& plane);

    Ref<Mesh> floor;
    Ref<Texture> texture;
    Matrix placement;
    float halfSize = 2000;
    Matrix reflection;
    Vector4 floorPlane{1, 0, 0, 0};
    Vector4 mirrorSidePlane{1, 0, 0, 0};
};
