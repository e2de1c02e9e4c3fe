#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Mesh;
class Texture;

// A growing "pointer": a flat, tapering ribbon tube that grows at 3 units per second along a
// wandering path out of the origin, with an arrowhead riding on its tip. After 30 seconds it
// starts again from nothing along the same path. The path is made on demand, one point per
// unit of length, from sines of the instance's phase, so instances of different phases take
// different paths. Drawn lit in passes 1, 2, 8 and 16, with an unlit tube in pass 4.
class Effect4 : public Effect {
public:
    explicit Effect4(Renderer* renderer);
    ~Effect4() override;

    // Time and length 0; the phase (0 to 1) chooses the path. Builds the head and the tube and
    // takes the texture "pointers".
    void init(float phase);

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // The path point at a distance along the path; makes the points it needs first.
    Vector3 pathPoint(float distance);
    // Places the rings of the current length and marks the display for a rebuild.
    void rebuildTube();
    void buildHead();

    Mesh* getTube() const { return tube.get(); }
    Mesh* getHead() const { return head.get(); }
    Texture* getTexture() const { return texture.get(); }
    const Matrix& getHeadTransform() const { return headTransform; }
    float getLength() const { return length; }
    int getPathPointCount() const { return pathPointCount; }
    const Vector3& getStoredPathPoint(int index) const { return path[index]; }
    bool isDisplayStale() const { return displayStale; }

private:
    Ref<Mesh> tube;
    Ref<Mesh> head;
    Ref<Texture> texture;
    Matrix tubeTransform;
    Matrix headTransform;
    float length = 0;
    float step = 1.0f;
    float ringRadiusOffset = 5.0f;
    float cornerAngle = 1.3613569f;
    float textureLength = 5.0f;
    float barbWidth = 10.0f;
    float headLength = 60.0f;
    bool displayStale = false;
    Array<Vector3> path;
    int pathPointCount = 0;
    Vector3 direction{0, 0, -1};
    float speed = 4.0f;
    float frequencies[6] = {0.26f, 0.12f, 0.22f, 0.33f, 0.32f, 0.31f};
    float amplitudes[3] = {8.0f, 8.0f, 8.0f};
    float phaseAngle = 0;
    float climbFactor = 0.5f;
};
