/*
 * Packs float colours into 32-bit ARGB, limits them to 0..1 and stores them as four raw floats in
 * the order r, g, b, a.
 */
#include "core/Color.h"

#include <cmath>

#include "core/wFile.h"

const Color blackColor(0, 0, 0, 0);

namespace {
uint32_t channel(float v)
{
    // The truncation toward zero of the product; the bit pattern of the int is kept.
    float scaled = v * 255.0f;
    // Converting a float outside the int range is undefined, so such values give 0; NaN fails both
    // comparisons and gives 0 too.
    if (!(scaled > -2147483648.0f && scaled < 2147483647.0f)) return 0;
    return uint32_t(int32_t(scaled));
}

float clamped(float v)
{
    if (std::isnan(v)) return 0;
    if (v < 0) return 0;
    if (v > 1) return 1;
    return v;
}
} // namespace

uint32_t Color::toARGB() const
{
    // A component of 0.5 becomes 127. A negative one sets high bits that spill over the channels
    // above it: -1 gives 0xFFFFFF01.
    return (((((channel(a) << 8) | channel(r)) << 8) | channel(g)) << 8) | channel(b);
}

void Color::clamp()
{
    r = clamped(r);
    g = clamped(g);
    b = clamped(b);
    a = clamped(a);
}

void Color::serialize(wFile& file)
{
    float v[4] = {r, g, b, a};
    file.write(v, 16);
}

void Color::import(wFile& file)
{
    float v[4];
    file.read(v, 16);
    set(v[0], v[1], v[2], v[3]);
}
