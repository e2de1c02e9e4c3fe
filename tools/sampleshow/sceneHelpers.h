#pragma once

#include <string>
#include <vector>

#include "sampleshow/SampleFolder.h"
#include "sampleshow/VrmlWriter.h"

namespace sample {

// data/vrml/<name>.wrl
void writeScene(SampleFolder& out, const std::string& name, const VrmlWriter& scene);
// A lit material with some specular light.
Material lit(const Rgb& diffuse, double shininess = 0.25, const Rgb& specular = {0.4, 0.4, 0.4});
// An appearance with a material and a texture url ("" for none).
Appearance textured(const std::string& url, const Material& material = lit({0.9, 0.9, 0.9}));
// An appearance without material: drawn unlit, white times the texture.
Appearance unlit(const std::string& url);
// A sphere with lumps, its normals recomputed from the displaced surface.
MeshData blob(double radius, double lumpiness, int rings, int segments);
// Keys 0, 1/steps, ..., 1 of a whole turn about y.
void turnKeys(int steps, std::vector<double>& keys, std::vector<AxisAngle>& values);
// Keys of a camera circling the centre at a radius and height, looking at `target`, one key
// every 10 degrees; its rotations continue smoothly from key to key.
void orbitKeys(double radius, double height, const Vec3& target, std::vector<double>& keys,
               std::vector<Vec3>& positions, std::vector<AxisAngle>& rotations);
// Keys of a camera flying along a path (t 0..1), looking ahead along it.
void pathKeys(const std::function<Vec3(double)>& path, int steps, std::vector<double>& keys,
              std::vector<Vec3>& positions, std::vector<AxisAngle>& rotations);
// The mesh-font node of a character: "A", "_7", "_AUF", ...
std::string meshFontNodeName(char c);

} // namespace sample
