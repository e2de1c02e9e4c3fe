#pragma once

#include "core/String.h"
#include "modes/player/AktionsSkript.h"

// The parameter reading the show player's command words share.
namespace playerWords {

inline float number(const Aktion& c, int index) { return AktionsSkript::getParameterFloat(c, index); }
// An integer parameter: the value plus 0.5, truncated toward zero, saturated.
inline int integer(const Aktion& c, int index) { return AktionsSkript::getParameterInt(c, index); }
inline String text(const Aktion& c, int index) { return AktionsSkript::getParameterString(c, index); }
// a + (b - a) x t with a and b the parameters at the two indices.
inline float lerp(const Aktion& c, int from, int to, float t)
{
    float a = number(c, from);
    return a + (number(c, to) - a) * t;
}
// Strictly between a command's start and end calls.
inline bool inside(float t) { return t > 0.0f && t < 1.0f; }

} // namespace playerWords
