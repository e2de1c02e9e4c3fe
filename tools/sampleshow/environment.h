#pragma once

#include <functional>
#include <string>

#include "sampleshow/Picture.h"
#include "sampleshow/SampleFolder.h"

namespace sample {

// A colour for every direction (unit vector, y up).
using Environment = std::function<Rgb(const Vec3& direction)>;

// Writes <base>_LF, _RT, _TP, _BM, _FR, _BA: the faces -X, +X, -Y, +Y, -Z, +Z of the cube
// texture, each edge x edge pixels. The loader puts _TP on the downward face and _BM on the
// upward one, so the sky of env lands in _BM.
void writeCubeMap(SampleFolder& out, const std::string& base, int edge, const Environment& env);

// A sphere map: the mirror ball seen along +z, its normal (x, y, -sqrt(1 - x^2 - y^2)).
Picture sphereMap(int size, const Environment& env);

// Environments several pictures share.
Environment skyEnvironment(const Rgb& zenith, const Rgb& horizon, const Rgb& ground, const Vec3& sunDirection,
                           const Rgb& sun);
Environment roomEnvironment();

} // namespace sample
