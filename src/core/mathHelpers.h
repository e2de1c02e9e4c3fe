#pragma once

#include <cstdint>

// The per-frame arithmetic of the effects and the scene: a table sine, random numbers and thin
// wrappers of the float functions.

constexpr int sinTableSize = 65536;
extern float sinTable[sinTableSize];

// Seeds the random generator with the current time and fills sinTable.
void initMath();

// The program's own 15-bit generator: results 0..32767, the same sequence for the same seed on
// every platform (the value ranges of randomFloat and randomInt rely on that maximum).
constexpr int randomMaximum = 32767;
void seedRandom(uint32_t seed);
int randomNext();

float randomFloat();
// 0..n-1; 0 for n of 0 or less.
int randomInt(int n);

float fastSin(float x);
float fastCos(float x);
float tangent(float x);
float arcCos(float x);
float arcTan2(float y, float x);
float squareRoot(float x);
float absFloat(float x);
int absInt(int n);
float floorAbs(float x);
// The fractional part with the sign of x: fraction(-1.25) = -0.25.
float fraction(float x);
// A value in [0, b) for b > 0: positiveMod(-1, 4) = 3.
float positiveMod(float a, float b);
// The bits of a float as an int, for device states that take a float.
int32_t floatBits(float x);

// Replaces every value that is not a finite number by fallback; returns how many it replaced.
// Readers of data files pass what they read through it, so the renderer only sees numbers.
int keepFinite(float* values, int count, float fallback = 0);
// Every replacement so far: a reader compares it before and after a file to report it once.
long long nonFiniteReplacements();
