#pragma once

#include <string>

#include "host/gfx/PipelineKey.h"

// The GLSL 1.20 programs that draw a pipeline key with Direct3D 8's fixed-function rules:
// the light model, the spot cone, texture-coordinate generation and padding, the stage
// cascade, bump environment mapping, fog and the alpha test. Matrices arrive in the device's
// row-vector layout, which GL reads transposed, so M * v computes Direct3D's v x M.
//
// Attribute locations: position 0, normal 1, diffuse 2, specular 3, coordinate set k at 4 + k.
std::string generateVertexProgram(const PipelineKey& key);
std::string generateFragmentProgram(const PipelineKey& key);

constexpr int attributePosition = 0;
constexpr int attributeNormal = 1;
constexpr int attributeDiffuse = 2;
constexpr int attributeSpecular = 3;
constexpr int attributeTexCoord0 = 4;
