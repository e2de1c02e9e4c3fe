#pragma once

#include "core/Array.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Mesh;
class CubeTexture;

// A chrome water surface with ripples: a two-buffer wave simulation of 204 x 204 cells stepped
// at a fixed 60 steps per second, with random drops, shown on a 50 x 50-cell grid of 1000 x
// 1000 units that samples every fourth simulation cell and reflects the cube texture "chrome1".
// The surface is placed by the owner's transform alone; the position given to init only says
// where the drops fall.
class Effect15 : public Effect {
public:
    static constexpr int simulationWidth = 204;
    static constexpr int simulationHeight = 204;
    static constexpr int gridCells = 50;
    static constexpr int samplesPerCell = 4;
    // The length of one simulation step in seconds, as compared with the time gone by.
    static constexpr double stepLength = 0.016666668;

    explicit Effect15(Renderer* renderer);
    ~Effect15() override;

    // Clears the simulation, builds the grid (flat) and loads the cube texture.
    void init(const Vector3& position);
    void setTransform(const Matrix& matrix) { transform = matrix; }
    const Matrix& getTransform() const { return transform; }

    // Passes 1, 2 (so that the water shows in reflections) and 16.
    void render(Object* caller, int pass) override;
    // Runs the whole simulation steps that the time gone by since the last step holds. Less
    // than one step's time waits for the next advance; once steps run, the fraction of a step
    // left over is dropped.
    void advanceTime(double seconds) override;

    // One wave step; one drop of the given radius (world units) at a world point, which the
    // next step spreads. advanceTime runs both; a drop outside the surface is cut at its edges.
    void simulationStep();
    void drop(const Vector3& point, float radius);

    // The simulation: buffer 0 or 1, row by row; newest() is the buffer the last step wrote.
    float* buffer(int which) { return buffers.data() + which * simulationWidth * simulationHeight; }
    int newest() const { return stepCounter & 1; }
    int getStepCounter() const { return stepCounter; }
    double getLastStepTime() const { return lastStepTime; }
    Mesh* getMesh() const { return mesh.get(); }
    CubeTexture* getCube() const { return cube.get(); }

private:
    void updateVertices();

    Ref<Mesh> mesh;
    Ref<CubeTexture> cube;
    float halfSizeX = 500, halfSizeZ = 500;
    int cellsX = gridCells, cellsZ = gridCells;
    int samplesX = samplesPerCell, samplesZ = samplesPerCell;
    Vector3 position;
    Array<float> buffers;
    int width = simulationWidth, height = simulationHeight;
    int stepCounter = 0;
    bool displayDirty = false;
    Matrix transform;
    // The effect time up to which the simulation has stepped; set at the first advance.
    double lastStepTime = 0;
    bool stepClockStarted = false;
};
