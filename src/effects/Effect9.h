#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Mesh;
class NormalMapTexture;
class SphereMapTexture;

// One ball of the metaball field.
class Metaball : public Object {
public:
    // In box coordinates, 0 to 800 per axis.
    Vector3 position;
    // The same point in field coordinates, 0 to 4 per axis.
    Vector3 fieldPosition;
    float strength = 1.0f;
    Color color{1, 1, 1, 1};
};

// The iso-surface of ten moving metaballs in a cube of 800 units, centred on the origin: the
// field is sampled on a 30 x 30 x 30 grid and polygonised by walking from each ball to the
// surface and flooding along it, so only the cells the surface passes through are visited.
// The surface is drawn sphere-mapped with "metaballs_bump", then multiplied (twice the product)
// with a DOT3 normal map of the same picture lit by a light circling the surface. Draws in
// passes 1, 2, 4, 8 and 16.
class Effect9 : public Effect {
public:
    explicit Effect9(Renderer* renderer);
    ~Effect9() override;

    // The grid, ten balls at random places near the middle, the surface mesh, the sphere map
    // and the normal map, and a first surface.
    void init();

    void render(Object* caller, int pass) override;
    void advanceTime(double seconds) override;

    // Only ten balls have colours; any other count is a fatal report and adds none.
    void addMetaBalls(int count);

    // Rebuilds the whole surface into the surface mesh from the current ball positions.
    void polygonize();
    // Polygonises cell (a, b, c), marks it done and returns its cube index.
    int polygonizeCell(int a, int b, int c);
    // Pushes the cell on the flood stack unless it is polygonised or queued already.
    void queueCell(int a, int b, int c);

    // The field of all balls at q (field coordinates).
    float fieldAt(const Vector3& q) const;
    // The corner colour the balls give at q (field coordinates).
    Color colorAt(const Vector3& q) const;
    // The surface normal at p (box coordinates), pointing away from the balls.
    Vector3 normalAt(const Vector3& p) const;

    Mesh* getSurface() const { return surface.get(); }
    NormalMapTexture* getNormalMap() const { return normalMap.get(); }
    SphereMapTexture* getSphereMap() const { return sphereMap.get(); }
    int getBallCount() const { return balls.getCount(); }
    Metaball* getBall(int i) const { return balls[i].get(); }
    int getSurfaceVertexCount() const { return surfaceVertexCount; }
    int64_t getVertexTotal() const { return vertexTotal; }
    bool isRepolygonizePending() const { return repolygonize; }
    const Vector3& getLight() const { return light; }
    float getThreshold() const { return threshold; }
    // 0 untouched, 1 polygonised, 2 queued, as left by the last polygonisation.
    int getCellState(int a, int b, int c) const { return cellStates[a + (b + c * ny) * nx]; }

private:
    void moveBalls();
    int cornerIndex(int a, int b, int c) const { return a + (b + c * (ny + 1)) * (nx + 1); }
    void evaluateCorner(int index, int a, int b, int c);

    Ref<Mesh> surface;
    Array<Color> ballColors;
    bool repolygonize = false;
    Ref<NormalMapTexture> normalMap;
    Ref<SphereMapTexture> sphereMap;
    Matrix placement;
    Vector3 light{0, 0, 0};
    float boxX = 800, boxY = 800, boxZ = 800;
    int nx = 30, ny = 30, nz = 30;
    float fieldX = 4, fieldY = 4, fieldZ = 4;
    float threshold = 200.0f / 21.0f;
    // Vertices made since init over all polygonisations; 64 bits, so that it cannot wrap in a
    // long run and make old cache entries look current.
    int64_t vertexTotal = 0;
    Array<Ref<Metaball>> balls;
    Array<int> cellStates;
    Array<float> cornerValues;
    Array<Color> cornerColors;
    Array<int> cornerDone;
    Array<int> floodStack;
    // Per corner and edge direction: the vertex total when the edge's vertex was made plus its
    // index in that surface; an entry below the current total is from an earlier surface.
    Array<int64_t> edgeCacheX;
    Array<int64_t> edgeCacheY;
    Array<int64_t> edgeCacheZ;
    int surfaceVertexCount = 0;
    int stackDepth = 0;
    int movedBallCount = 0;
};
