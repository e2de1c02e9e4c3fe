#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Object.h"
#include "core/Ref.h"
#include "core/Vector3.h"
#include "effects/Effect.h"

class Particles;

// A lattice cell: its four corner point indices, a and b along the top edge, d and c below
// them.
struct LatticeCell {
    int32_t a, b, c, d;
};

// Where a particle sits: a cell and a position inside it (u across from a to b, v from the
// bottom edge d-c up to the top edge a-b).
struct LatticePlacement {
    int32_t cell;
    float u, v;
};

// The flowing surface of Effect28: cells over a grid of corner points, and the fixed place of
// every particle on it.
class ParticleLattice : public Object {
public:
    Array<LatticeCell> cells;
    Array<Vector3> points;
    Array<LatticePlacement> placements;
};

// 2000 soft grey additive particles riding a 30 x 30 lattice whose corner points flow through
// nested sines of the effect time within 800 units of the origin on each axis. Each particle
// keeps a random cell and a random place in it from init; the whole picture is a function of
// the time, recomputed at every drawing, so any frame rate gives the same motion. The quads
// are drawn at once, unsorted: with additive blending the order does not matter. Draws in
// passes 1 and 16.
class Effect28 : public Effect {
public:
    explicit Effect28(Renderer* renderer);
    ~Effect28() override;

    // Builds the lattice, draws the particles' random places and makes the particle set.
    void init();

    void render(Object* caller, int pass) override;
    // Only moves the time.
    void advanceTime(double seconds) override;

    // Moves the lattice points to the surface of the current time, then every particle record
    // onto its place in its cell.
    void placeParticles();

    ParticleLattice* getLattice() const { return lattice.get(); }
    Particles* getParticles() const { return particles.get(); }

private:
    void moveLattice();

    int32_t cellsAcross = 30;
    int32_t cellsDown = 30;
    int32_t particleCount = 2000;
    float extent[3] = {800, 800, 800};
    Ref<ParticleLattice> lattice;
    Ref<Particles> particles;
};
