#pragma once

#include <cstdint>

#include "core/Matrix.h"
#include "core/Ref.h"
#include "effects/Effect.h"

class Mesh;
class PointRenderLight;

// A flight through a tunnel of 1500 environment-mapped spikes that stand on an invisible tube
// of radius 450 and point towards its axis. One curving path, made of nested table sines,
// serves twice: init walks it to place the rings of spikes, and the flight walks it again in
// steps of 1 ms of effect time to move the viewer's frame, so the viewer always sits on the
// tunnel's axis. The tunnel is drawn in the viewer's frame, lit by one white point light that
// swings back and forth ahead. After 20 s the flight starts again at the entrance.
//
// Every render call, in any pass and also while disabled, first switches all of the
// Renderer's lights off; it draws in the normal and the glow pass.
class Effect23 : public Effect {
public:
    explicit Effect23(Renderer* renderer);
    ~Effect23() override;

    // Time and path back to the start, a new light and both meshes built anew.
    void init();

    void render(Object* caller, int pass) override;
    // Runs one path step for every whole millisecond that the time is ahead of the path.
    void advanceTime(double seconds) override;

    Mesh* getSpikeMesh() const { return spikeMesh.get(); }
    Mesh* getWallMesh() const { return wallMesh.get(); }
    PointRenderLight* getLight() const { return light.get(); }
    const Matrix& getViewerFrame() const { return viewerFrame; }
    double getPathTime() const { return pathTime; }

private:
    // One step of 1 ms along the path at path time t: the three angles grow by the path's
    // rates, the frame turns to them and moves 2 units along its own z axis. A step at a path
    // time above the flight's length restarts the flight instead (time, path time, angles and
    // the viewer frame back to their start).
    void pathStep(float t, Matrix& frame);

    // The flight's length in seconds of path time: rings x steps per ring x 1 ms.
    float flightLength() const { return float(ringCount * stepsPerRing) * 0.001f; }
    void buildSpikes();
    void buildWall();

    Ref<Mesh> spikeMesh;
    Ref<Mesh> wallMesh;
    Ref<PointRenderLight> light;
    double pathTime = 0;
    Matrix viewerFrame;
    float angles[3] = {0, 0, 0};
    int32_t ringCount = 100;
    int32_t sides = 15;
    float radius = 450;
    int32_t stepsPerRing = 200;
    int32_t pointsPerEdge = 5;
    int32_t levels = 3;
    float spikeLength = 350;
};
