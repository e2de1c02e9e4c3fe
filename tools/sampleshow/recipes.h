#pragma once

#include <string>

#include "sampleshow/Picture.h"

namespace sample {

// Picture recipes several features share.

// A soft round glow on pure black: e^power with e = max(0, 1 - r / R), R = radius x size / 2.
Picture glowPicture(int size, const Rgb& centre, const Rgb& rim, double radius = 0.95, double power = 2.0);
// Tileable grey height map from fractal noise, its range stretched to low..high.
Picture heightMapPicture(int size, int basePeriod, int octaves, uint32_t seed, double low, double high);
// Tileable ripples: sums of sines with integer frequencies plus a little noise.
Picture ripplePicture(int size, uint32_t seed, double low, double high, int variant = 0);
// A checkerboard of n x n squares.
Picture checkerPicture(int size, int squares, const Rgb& a, const Rgb& b);
// Mirror-symmetric colourful design for pictures put on all six faces of a cube.
Picture symmetricPattern(int size, const Rgb& a, const Rgb& b, const Rgb& c, uint32_t seed);
// An emblem on black (for additive drawing): concentric shapes and a word of our own.
Picture emblemPicture(int width, int height, const std::string& word, const Rgb& colour, int style);
// A landscape "photograph": sky, sun, hills from noise, a lake.
Picture landscapePicture(int size, uint32_t seed, bool evening);
// A stone wall texture, tileable.
Picture stonePicture(int size, uint32_t seed);
// Soft grey-scale alpha with a rounded rectangle: white inside, soft edge, black outside.
Picture roundedMask(int width, int height, double margin, double softness, double cornerRadius);

} // namespace sample
