/*
 * Turns integer coordinates and a seed into repeatable pseudo-random numbers and builds tiling
 * noise on them. A hash gives each lattice point its value, tileNoise blends four of them, and
 * tileFractal sums octaves of that. Sequence carries its own state instead, so its results depend
 * on call order.
 */
#include "sampleshow/noise.h"

#include <cmath>

namespace sample {

uint32_t hashInts(int32_t a, int32_t b, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B9u ^ uint32_t(a) * 0x85EBCA6Bu ^ uint32_t(b) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double hashUnit(int32_t a, int32_t b, uint32_t seed) { return (hashInts(a, b, seed) >> 8) / double(1u << 24); }

double tileNoise(double u, double v, int period, uint32_t seed)
{
    double x = u * period, y = v * period;
    double fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // Wraps the cell indices: with period 4 the right neighbour of cell 3 is cell 0, so opposite
    // edges meet.
    auto lattice = [&](int cx, int cy) {
        cx %= period;
        cy %= period;
        if (cx < 0) cx += period;
        if (cy < 0) cy += period;
        return hashUnit(cx, cy, seed);
    };
    double a = lattice(ix, iy), b = lattice(ix + 1, iy);
    double c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double tileFractal(double u, double v, int basePeriod, int octaves, uint32_t seed, double persistence)
{
    double sum = 0, weight = 1, total = 0;
    int period = basePeriod;
    for (int i = 0; i < octaves; ++i) {
        sum += tileNoise(u, v, period, seed + uint32_t(i) * 7919u) * weight;
        total += weight;
        weight *= persistence;
        period *= 2;
    }
    // Dividing by the summed weights keeps the result in 0..1; octaves must be at least 1.
    return sum / total;
}

// Xorshift maps zero to itself, so the state must never be zero; the constructor ensures that.
double Sequence::next()
{
    // xorshift32
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state >> 8) / double(1u << 24);
}

} // namespace sample
