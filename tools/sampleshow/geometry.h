#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "sampleshow/sampleMath.h"

namespace sample {

// One corner of a triangle: indices into the mesh's points, normals, texture coordinates
// and colours (-1 where the mesh has none of that kind).
struct Corner {
    int point = -1, normal = -1, uv = -1, colour = -1;
};

// Indexed triangles as the scenes store them: shared positions, and per-corner indices for
// the other attributes, so closed meshes share their vertices across texture seams.
struct MeshData {
    std::vector<Vec3> points;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<Rgb> colours;
    std::vector<std::array<Corner, 3>> triangles;
    // false: one normal per triangle (the first corner's normal index).
    bool normalPerVertex = true;

    // Appends another mesh, its points moved by offset and scaled by scale first.
    void append(const MeshData& other, const Vec3& offset = {}, double scale = 1.0);
    void transform(const std::function<Vec3(const Vec3&)>& position, const std::function<Vec3(const Vec3&)>& normal);
    void translate(const Vec3& offset);
    void scale(const Vec3& factors);
    // Turns every triangle whose geometric normal opposes its corners' normals, so that all of
    // them run counter-clockwise seen from the side the normals point to.
    void windOutward();
    // Smooth per-point normals from the faces around each point (normal index = point index).
    void smoothNormals();
    // Every edge shared by exactly two triangles (a closed two-manifold by vertex index).
    bool isClosed() const;
    Vec3 boundsMin() const;
    Vec3 boundsMax() const;
};

// An axis-aligned box with 8 shared corners, one normal per side, the whole texture per side.
MeshData box(const Vec3& low, const Vec3& high);
// A closed sphere with one vertex at each pole.
MeshData uvSphere(double radius, int rings, int segments);
// A closed icosahedron subdivided n times onto the sphere.
MeshData icosphere(double radius, int subdivisions);
// A closed ring around the y axis in the XZ plane.
MeshData torus(double ringRadius, double tubeRadius, int ringSegments, int tubeSegments);
// A tube swept along a curve (t from 0 to 1) with a radius per t. A closed curve wraps; an
// open one gets flat caps, so both kinds are closed meshes.
MeshData sweepTube(const std::function<Vec3(double)>& curve, const std::function<double(double)>& radius,
                   bool closedCurve, int rings, int sides);
// The (p, q) torus knot of the given size, as a closed tube.
MeshData torusKnot(int p, int q, double size, double tubeRadius, int rings, int sides);
// A flat grid in the XZ plane facing +y, centred on the origin, texture repeated uvRepeat times.
MeshData gridPlane(double width, double depth, int cellsX, int cellsZ, double uvRepeat);
// A rectangle from corner a along edges u and v (normal = u x v), texture 0..1.
MeshData quad(const Vec3& a, const Vec3& u, const Vec3& v);
// A closed box-shaped rectangular tube swept along a half circle in the XY plane: an arch.
MeshData arch(double radius, double thickness, double depth, int segments);

// A mesh-font letter: one cube of `dot` per lit dot of its 5 x 7 pattern, merged (shared
// corners, inner faces removed), left baseline at the origin, facing +z, `depth` deep.
MeshData dotLetter(char c, double dot, double depth);
// A line of flat block letters facing +z in the XY plane, centred on the origin, width at most
// `width`; texture u runs 0 at the left end to 1 at the right end.
MeshData flatTextLine(const std::string& text, double width, double maxHeight);
// One flat block letter at the origin (left baseline) of the given dot size, u 0..1 across it.
MeshData flatLetter(char c, double dot);

} // namespace sample
