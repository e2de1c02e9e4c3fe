/*
 * Supplies table-based sine, a seeded random generator, remainder helpers and a filter for
 * non-finite floats. initMath must run before fastSin, which otherwise reads a table of zeros. The
 * generator state and the replacement count are shared by all callers.
 */
#include "core/mathHelpers.h"

#include <cmath>
#include <cstring>
#include <ctime>

float sinTable[sinTableSize];

namespace {
uint32_t randomState = 1;
} // namespace

void seedRandom(uint32_t seed) { randomState = seed; }

int randomNext()
{
    randomState = randomState * 214013u + 2531011u;
    // Takes bits 16 to 30, as the low bits of such a generator repeat quickly. Seed 1 gives the
    // state 2745024 and the result 41.
    return int((randomState >> 16) & 0x7FFF);
}

void initMath()
{
    seedRandom(uint32_t(std::time(nullptr)));
    const float step = float(2.0 * M_PI / 65536.0);
    for (int i = 0; i < sinTableSize; ++i) sinTable[i] = float(std::sin(double(i) * double(step)));
}

float randomFloat() { return float(randomNext()) * 3.0518509e-05f; }

int randomInt(int n)
{
    if (n <= 0) return 0;
    if (n < 32767) return randomNext() % n;
    // Two or more draws combined; computed in 64 bits, then reduced as the 32-bit sum was.
    long long sum = 0;
    long long k = 1;
    while (k < n) {
        sum += (long long)randomNext() * k;
        k *= 32767;
    }
    // The low 32 bits can read as negative, hence the correction by n below.
    int32_t wrapped = int32_t(uint32_t(uint64_t(sum)));
    int result = wrapped % n;
    return result < 0 ? result + n : result;
}

float fastSin(float x)
{
    float t = x * 0.15915494f;
    // For -pi/2 the fraction is -0.25, and adding a full turn gives 3/4 of the table, about entry
    // 49152.
    float r = fraction(t) * 6.2831855f;
    if (r < 0) r += 6.2831855f;
    // The product is taken at higher precision, so pi lands just below entry 32768. r can round
    // up to exactly 2 pi for tiny negative angles; the index is clamped to the last entry.
    double product = double(r) * double(10430.378f);
    // NaN fails both comparisons and lands on entry 65535, so the index stays within the table.
    int index = (product >= 0 && product < 65535.0) ? int(product) : (product < 0 ? 0 : 65535);
    return sinTable[index];
}

// Uses the library sine, not the table, so it does not depend on initMath.
float fastCos(float x) { return std::sin(x + 1.5707964f); }
float tangent(float x) { return std::tan(x); }
float arcCos(float x) { return std::acos(x); }
float arcTan2(float y, float x) { return std::atan2(y, x); }
float squareRoot(float x) { return std::sqrt(x); }
float absFloat(float x) { return std::fabs(x); }
int absInt(int n) { return n < 0 ? -n : n; }
float floorAbs(float x) { return std::floor(std::fabs(x)); }

float fraction(float x)
{
    float a = std::fabs(x);
    float f = a - std::floor(a);
    return x < 0 ? -f : f;
}

float positiveMod(float a, float b)
{
    float q = a / b;
    float f = fraction(q);
    float e = b * f;
    if (e < 0) e += b;
    return e;
}

namespace {
long long replacedCount = 0;
}

int keepFinite(float* values, int count, float fallback)
{
    int replaced = 0;
    for (int i = 0; i < count; ++i) {
        if (std::isfinite(values[i])) continue;
        values[i] = fallback;
        ++replaced;
    }
    // This total is never reset; callers compare two readings.
    replacedCount += replaced;
    return replaced;
}

long long nonFiniteReplacements() { return replacedCount; }

int32_t floatBits(float x)
{
    int32_t bits;
    std::memcpy(&bits, &x, 4);
    return bits;
}
