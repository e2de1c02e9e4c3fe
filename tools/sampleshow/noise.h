#pragma once

#include <cstdint>

namespace sample {

// Deterministic pseudo-random values from integer coordinates (no global state).
uint32_t hashInts(int32_t a, int32_t b, uint32_t seed);
double hashUnit(int32_t a, int32_t b, uint32_t seed);

// Value noise on a lattice of period cells per unit that wraps, so the result tiles over
// u, v in 0..1. Values from 0 to 1.
double tileNoise(double u, double v, int period, uint32_t seed);
// Several octaves of tileNoise, each of twice the period and a given fraction of the weight.
double tileFractal(double u, double v, int basePeriod, int octaves, uint32_t seed, double persistence = 0.5);

// A small sequence generator for placements (same seed, same sequence).
class Sequence {
public:
    explicit Sequence(uint32_t seed) : state(seed ? seed : 1) {}
    double next();  // 0 <= value < 1
    double range(double low, double high) { return low + (high - low) * next(); }

private:
    uint32_t state;
};

} // namespace sample
