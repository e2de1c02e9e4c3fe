/*
 * Builds triangle meshes whose corners index points, normals, texture coordinates and colours
 * separately, with -1 for an attribute a corner lacks. That lets faces share points, which the
 * closed-mesh test relies on, and still have hard edges and texture seams. The generators fill the
 * arrays, add triangles and let windOutward turn them to agree with the normals, so normals must
 * be in place before that call. Tori and closed tubes go through one wrapping grid, and swept
 * tubes first compute frames along their curve. A line of text is joined from letter meshes that
 * are already wound.
 */
#include "sampleshow/geometry.h"

#include <map>
#include <tuple>

#include "sampleshow/glyphs.h"

namespace sample {

// Copies other behind the existing data. Normals are taken over unchanged, so factor should be
// positive: a negative one would mirror the points but not the normals. other must be a different
// mesh, since the loops grow the arrays they would be reading. normalPerVertex is not taken over
// and must already suit both meshes.
void MeshData::append(const MeshData& other, const Vec3& offset, double factor)
{
    // The sizes before anything is added are the shifts for the new indices: with 4 points
    // present, the other mesh's point 2 becomes 6.
    int p0 = int(points.size()), n0 = int(normals.size()), t0 = int(uvs.size()), c0 = int(colours.size());
    for (const Vec3& p : other.points) points.push_back(p * factor + offset);
    normals.insert(normals.end(), other.normals.begin(), other.normals.end());
    uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
    colours.insert(colours.end(), other.colours.begin(), other.colours.end());
    for (auto tri : other.triangles) {
        for (Corner& c : tri) {
            c.point += p0;
            // An absent attribute must stay -1; shifting it would turn it into a valid but
            // unrelated index.
            if (c.normal >= 0) c.normal += n0;
            if (c.uv >= 0) c.uv += t0;
            if (c.colour >= 0) c.colour += c0;
        }
        triangles.push_back(tri);
    }
}

// The two callbacks have to describe the same deformation, as nothing here derives one from the
// other. The normal callback may return any length except zero, because the result is normalised.
// Triangles are not rewound, so a mapping that mirrors needs windOutward afterwards.
void MeshData::transform(const std::function<Vec3(const Vec3&)>& position, const std::function<Vec3(const Vec3&)>& normal)
{
    for (Vec3& p : points) p = position(p);
    for (Vec3& n : normals) n = normalize(normal(n));
}

void MeshData::translate(const Vec3& offset)
{
    for (Vec3& p : points) p = p + offset;
}

// No factor may be zero, because the normals are divided by them. A negative factor mirrors the
// mesh and reverses its winding, which is left as it is here.
void MeshData::scale(const Vec3& f)
{
    for (Vec3& p : points) p = {p.x * f.x, p.y * f.y, p.z * f.z};
    // Dividing keeps normals perpendicular to a stretched surface: with f = (2, 1, 1) a normal
    // along (1, 1, 0) becomes (0.5, 1, 0), leaning away from the stretched axis as the slope gets
    // flatter.
    for (Vec3& n : normals) n = normalize({n.x / f.x, n.y / f.y, n.z / f.z});
}

// Makes each triangle counter-clockwise seen from the side its normals point to. It trusts the
// normals and does not look at the shape as a whole, so wrong normals give wrong winding.
// Triangles without normals have a zero wanted direction and stay as they are.
void MeshData::windOutward()
{
    for (auto& tri : triangles) {
        Vec3 a = points[size_t(tri[0].point)], b = points[size_t(tri[1].point)], c = points[size_t(tri[2].point)];
        Vec3 geometric = cross(b - a, c - a);
        Vec3 wanted{};
        if (normalPerVertex) {
            // The sum of the three corner normals is more robust than one of them on a coarse
            // curved surface, and its length does not matter because only the sign of the dot
            // product is used.
            for (const Corner& corner : tri)
                if (corner.normal >= 0) wanted = wanted + normals[size_t(corner.normal)];
        } else if (tri[0].normal >= 0) {
            wanted = normals[size_t(tri[0].normal)];
        }
        // Whole corners are swapped, so each point keeps its own normal, texture coordinate and
        // colour.
        if (dot(geometric, wanted) < 0) std::swap(tri[1], tri[2]);
    }
}

// Replaces the normals by one per point, averaged over the triangles that use it. The direction
// comes from the current winding, so the triangles must already be wound consistently. Edges whose
// points are shared between faces lose their hard look.
void MeshData::smoothNormals()
{
    normals.assign(points.size(), Vec3{});
    for (auto& tri : triangles) {
        Vec3 a = points[size_t(tri[0].point)], b = points[size_t(tri[1].point)], c = points[size_t(tri[2].point)];
        // Left unnormalised on purpose: its length is twice the triangle's area, so large faces
        // weigh more in the average than slivers.
        Vec3 face = cross(b - a, c - a);
        for (Corner& corner : tri) {
            normals[size_t(corner.point)] = normals[size_t(corner.point)] + face;
            corner.normal = corner.point;
        }
    }
    for (Vec3& n : normals) n = normalize(n);
    normalPerVertex = true;
}

// Counts how many triangles use each edge, and every edge must have exactly two. Edges are
// compared by point index, so two points at the same place but with different indices leave a gap.
// An edge with four triangles, where two solids touch, also fails, and a mesh without triangles is
// not closed.
bool MeshData::isClosed() const
{
    std::map<std::pair<int, int>, int> edges;
    for (const auto& tri : triangles)
        for (int i = 0; i < 3; ++i) {
            int a = tri[size_t(i)].point, b = tri[size_t((i + 1) % 3)].point;
            // The smaller index goes first, so neighbours that run along the edge in opposite
            // directions count towards the same entry.
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    for (const auto& [edge, count] : edges)
        if (count != 2) return false;
    return !edges.empty();
}

// A mesh without points returns 1e300 on each axis, and boundsMax returns -1e300, so an empty mesh
// shows as a minimum above its maximum.
Vec3 MeshData::boundsMin() const
{
    Vec3 m{1e300, 1e300, 1e300};
    for (const Vec3& p : points) m = {std::min(m.x, p.x), std::min(m.y, p.y), std::min(m.z, p.z)};
    return m;
}

Vec3 MeshData::boundsMax() const
{
    Vec3 m{-1e300, -1e300, -1e300};
    for (const Vec3& p : points) m = {std::max(m.x, p.x), std::max(m.y, p.y), std::max(m.z, p.z)};
    return m;
}

MeshData box(const Vec3& lo, const Vec3& hi)
{
    MeshData m;
    // The bits of i choose the side on each axis, bit 0 for x, bit 1 for y and bit 2 for z: corner
    // 5 is (hi.x, lo.y, hi.z).
    for (int i = 0; i < 8; ++i) m.points.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    m.normals = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Each side as four corners counter-clockwise seen from outside, starting bottom left.
    const int sides[6][4] = {{0, 4, 6, 2}, {5, 1, 3, 7}, {0, 1, 5, 4}, {6, 7, 3, 2}, {1, 0, 2, 3}, {4, 5, 7, 6}};
    for (int s = 0; s < 6; ++s) {
        Corner c[4];
        // Row s of sides belongs to normal s: row 0 holds corners 0, 4, 6 and 2, which all lie at
        // lo.x, and normal 0 points to -x. Sharing 8 points keeps the box closed while each side
        // stays flat.
        for (int k = 0; k < 4; ++k) c[k] = {sides[s][k], s, k, -1};
        m.triangles.push_back({c[0], c[1], c[2]});
        m.triangles.push_back({c[0], c[2], c[3]});
    }
    m.windOutward();
    return m;
}

// Stacks rings of points between two single pole points. rings counts the bands from pole to pole
// and must be at least 2, so that there is a ring for the two pole fans to meet. With 4 rings and
// 8 segments there are 1 + 3 * 8 + 1 = 26 points, and the bottom pole is point 25.
MeshData uvSphere(double radius, int rings, int segments)
{
    MeshData m;
    m.points.push_back({0, radius, 0});
    m.normals.push_back({0, 1, 0});
    for (int r = 1; r < rings; ++r) {
        double theta = pi * r / rings;
        for (int s = 0; s < segments; ++s) {
            double phi = 2 * pi * s / segments;
            Vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), -std::sin(theta) * std::sin(phi)};
            m.points.push_back(n * radius);
            m.normals.push_back(n);
        }
    }
    m.points.push_back({0, -radius, 0});
    m.normals.push_back({0, -1, 0});
    int bottom = int(m.points.size()) - 1;
    // One column more than there are points around a ring: the seam needs both u = 0 and u = 1 at
    // the same points, or the last segment would run the whole texture backwards.
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) m.uvs.push_back({double(s) / segments, 1 - double(r) / rings});
    // Wraps the segment, so the last quad joins the first point. With 8 segments ring(2, 3) is 12,
    // and ring(1, 8) is 1 again, while uv(1, 8) is 17 and does not wrap.
    auto ring = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    auto uv = [&](int r, int s) { return r * (segments + 1) + s; };
    for (int s = 0; s < segments; ++s) {
        m.triangles.push_back({Corner{0, 0, uv(0, s), -1}, Corner{ring(1, s), ring(1, s), uv(1, s), -1},
                               Corner{ring(1, s + 1), ring(1, s + 1), uv(1, s + 1), -1}});
        // Only the bands between two rings need quads; with rings = 2 there are none and the pole
        // fans touch directly.
        for (int r = 1; r < rings - 1; ++r) {
            Corner a{ring(r, s), ring(r, s), uv(r, s), -1}, b{ring(r + 1, s), ring(r + 1, s), uv(r + 1, s), -1};
            Corner c{ring(r + 1, s + 1), ring(r + 1, s + 1), uv(r + 1, s + 1), -1};
            Corner d{ring(r, s + 1), ring(r, s + 1), uv(r, s + 1), -1};
            m.triangles.push_back({a, b, c});
            m.triangles.push_back({a, c, d});
        }
        m.triangles.push_back({Corner{bottom, bottom, uv(rings, s), -1},
                               Corner{ring(rings - 1, s + 1), ring(rings - 1, s + 1), uv(rings - 1, s + 1), -1},
                               Corner{ring(rings - 1, s), ring(rings - 1, s), uv(rings - 1, s), -1}});
    }
    m.windOutward();
    return m;
}

// Starts from the 20 faces of an icosahedron and splits each into four per level, giving 80 faces
// and 42 points after one level and 320 and 162 after two. Triangles are of more even size than on
// uvSphere, but there are no texture coordinates.
MeshData icosphere(double radius, int subdivisions)
{
    const double t = (1 + std::sqrt(5.0)) / 2;
    std::vector<Vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                           {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    // The points stay on the unit sphere until the end, so each also serves as its own normal;
    // radius is applied only when the mesh is filled.
    for (Vec3& p : v) p = normalize(p);
    std::vector<std::array<int, 3>> faces = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11},
                                             {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                             {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9},
                                             {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    for (int level = 0; level < subdivisions; ++level) {
        std::map<std::pair<int, int>, int> middles;
        // Returns the index of the point halfway along an edge, made once and then found again by
        // the neighbouring triangle. Without this lookup the two would get separate points and the
        // sphere would no longer be closed.
        auto middle = [&](int a, int b) {
            auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto found = middles.find(key);
            if (found != middles.end()) return found->second;
            v.push_back(normalize(v[size_t(a)] + v[size_t(b)]));
            int index = int(v.size()) - 1;
            middles[key] = index;
            return index;
        };
        std::vector<std::array<int, 3>> next;
        for (const auto& f : faces) {
            int a = middle(f[0], f[1]), b = middle(f[1], f[2]), c = middle(f[2], f[0]);
            // The three corner triangles and the middle one run the same way round as their
            // parent.
            next.push_back({f[0], a, c});
            next.push_back({f[1], b, a});
            next.push_back({f[2], c, b});
            next.push_back({a, b, c});
        }
        faces = next;
    }
    MeshData m;
    for (const Vec3& p : v) {
        m.points.push_back(p * radius);
        m.normals.push_back(p);
    }
    for (const auto& f : faces)
        m.triangles.push_back({Corner{f[0], f[0], -1, -1}, Corner{f[1], f[1], -1, -1}, Corner{f[2], f[2], -1, -1}});
    m.windOutward();
    return m;
}

namespace {
// A surface over a grid of (a, b) with both directions wrapping (a closed tube or ring).
// frame(i, j) gives the position and the outward normal of grid vertex (i, j).
MeshData wrappedGrid(int countA, int countB, const std::function<std::pair<Vec3, Vec3>(int, int)>& frame,
                     double repeatA, double repeatB)
{
    // Holds countA * countB points but one more row and column of texture coordinates, because
    // only the points wrap. For a 3 x 4 grid vertex(3, 4) is 0 again, while uv(3, 4) is 19, the
    // last entry, with the full repeat counts.
    MeshData m;
    for (int i = 0; i < countA; ++i)
        for (int j = 0; j < countB; ++j) {
            auto [p, n] = frame(i, j);
            m.points.push_back(p);
            m.normals.push_back(normalize(n));
        }
    for (int i = 0; i <= countA; ++i)
        for (int j = 0; j <= countB; ++j) m.uvs.push_back({repeatA * i / countA, repeatB * j / countB});
    auto vertex = [&](int i, int j) { return (i % countA) * countB + (j % countB); };
    auto uv = [&](int i, int j) { return i * (countB + 1) + j; };
    for (int i = 0; i < countA; ++i)
        for (int j = 0; j < countB; ++j) {
            Corner a{vertex(i, j), vertex(i, j), uv(i, j), -1};
            Corner b{vertex(i + 1, j), vertex(i + 1, j), uv(i + 1, j), -1};
            Corner c{vertex(i + 1, j + 1), vertex(i + 1, j + 1), uv(i + 1, j + 1), -1};
            Corner d{vertex(i, j + 1), vertex(i, j + 1), uv(i, j + 1), -1};
            m.triangles.push_back({a, b, c});
            m.triangles.push_back({a, c, d});
        }
    m.windOutward();
    return m;
}

// A frame along a curve that turns as little as possible (parallel transport).
struct CurveFrames {
    std::vector<Vec3> position, tangent, normal, binormal;
};

// Samples position and tangent along t = 0 to 1, then carries one normal from ring to ring. A
// closed curve gets no ring at t = 1, since that would double the first one; an open curve gets
// rings + 1.
CurveFrames curveFrames(const std::function<Vec3(double)>& curve, int rings, bool closed)
{
    CurveFrames f;
    int count = closed ? rings : rings + 1;
    for (int i = 0; i < count; ++i) {
        double t = closed ? double(i) / rings : double(i) / rings;
        double h = 1e-4;
        // A central difference, cut to one side at the ends so that an open curve is not evaluated
        // outside 0 to 1.
        Vec3 tangent = normalize(curve(std::min(1.0, t + h)) - curve(std::max(0.0, t - h)));
        // A closed curve is evaluated slightly outside 0 to 1, so it has to continue periodically
        // there.
        if (closed) tangent = normalize(curve(t + h) - curve(t - h));
        f.position.push_back(curve(t));
        f.tangent.push_back(tangent);
    }
    // Up is the starting direction unless the curve begins nearly vertical, where the cross
    // product would be close to zero; then x is used.
    Vec3 seed = std::fabs(f.tangent[0].y) < 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    // The double cross product leaves the part of seed that is perpendicular to the tangent.
    Vec3 n = normalize(cross(cross(f.tangent[0], seed), f.tangent[0]));
    for (int i = 0; i < count; ++i) {
        // Removes what points along the new tangent from the previous normal. The rings must be
        // close enough that the curve turns well below 90 degrees between them, or almost nothing
        // would remain to normalise.
        if (i > 0) n = normalize(n - f.tangent[size_t(i)] * dot(n, f.tangent[size_t(i)]));
        f.normal.push_back(n);
        f.binormal.push_back(cross(f.tangent[size_t(i)], n));
    }
    return f;
}
} // namespace

MeshData torus(double ringRadius, double tubeRadius, int ringSegments, int tubeSegments)
{
    // The ring lies in the xz plane around the y axis. At i = 0, j = 0 the point is (ringRadius +
    // tubeRadius, 0, 0), the outermost one; a quarter turn of j gives (ringRadius, tubeRadius, 0),
    // the top.
    return wrappedGrid(
        ringSegments, tubeSegments,
        [&](int i, int j) {
            double a = 2 * pi * i / ringSegments, b = 2 * pi * j / tubeSegments;
            Vec3 centre{ringRadius * std::cos(a), 0, -ringRadius * std::sin(a)};
            Vec3 out{std::cos(a) * std::cos(b), std::sin(b), -std::sin(a) * std::cos(b)};
            return std::make_pair(centre + out * tubeRadius, out);
        },
        20, 2);
}

// Runs a round tube along the curve; radius is asked with the same parameter, 0 to 1. A closed
// curve becomes a wrapping grid without ends, an open one gets a cap at each end.
MeshData sweepTube(const std::function<Vec3(double)>& curve, const std::function<double(double)>& radius,
                   bool closedCurve, int rings, int sides)
{
    CurveFrames f = curveFrames(curve, rings, closedCurve);
    if (closedCurve) {
        // Parallel transport does not return to its start on a closed curve: spread the twist.
        Vec3 end = f.normal.back();
        Vec3 start = f.normal.front();
        // The signed angle about the first tangent that turns the last normal onto the first.
        double twist = std::atan2(dot(cross(end, start), f.tangent.front()), dot(end, start));
        for (int i = 0; i < rings; ++i) {
            // With a twist of 90 degrees and 60 rings, ring 30 turns by 45 and ring 59 by 88.5
            // degrees; the step back to ring 0 takes the remaining 1.5, so no single band shows
            // the whole twist.
            double turn = twist * i / rings;
            Vec3 n = f.normal[size_t(i)] * std::cos(turn) + f.binormal[size_t(i)] * std::sin(turn);
            f.normal[size_t(i)] = n;
            f.binormal[size_t(i)] = cross(f.tangent[size_t(i)], n);
        }
        return wrappedGrid(
            rings, sides,
            [&](int i, int j) {
                double b = 2 * pi * j / sides;
                Vec3 out = f.normal[size_t(i)] * std::cos(b) + f.binormal[size_t(i)] * std::sin(b);
                return std::make_pair(f.position[size_t(i)] + out * radius(double(i) / rings), out);
            },
            8, 1);
    }
    MeshData m;
    int count = rings + 1;
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < sides; ++j) {
            double b = 2 * pi * j / sides;
            Vec3 out = f.normal[size_t(i)] * std::cos(b) + f.binormal[size_t(i)] * std::sin(b);
            m.points.push_back(f.position[size_t(i)] + out * radius(double(i) / rings));
            m.normals.push_back(out);
        }
    // Point indices wrap only around the tube, not along it, and the extra column again holds the
    // seam at v = 1.
    for (int i = 0; i < count; ++i)
        for (int j = 0; j <= sides; ++j) m.uvs.push_back({double(i) / rings, double(j) / sides});
    auto vertex = [&](int i, int j) { return i * sides + (j % sides); };
    auto uv = [&](int i, int j) { return i * (sides + 1) + j; };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            Corner a{vertex(i, j), vertex(i, j), uv(i, j), -1}, b{vertex(i + 1, j), vertex(i + 1, j), uv(i + 1, j), -1};
            Corner c{vertex(i + 1, j + 1), vertex(i + 1, j + 1), uv(i + 1, j + 1), -1};
            Corner d{vertex(i, j + 1), vertex(i, j + 1), uv(i, j + 1), -1};
            m.triangles.push_back({a, b, c});
            m.triangles.push_back({a, c, d});
        }
    // Flat caps: a centre vertex with its own normal; rim corners take the cap's normal too.
    for (int end = 0; end < 2; ++end) {
        int i = end == 0 ? 0 : rings;
        Vec3 capNormal = end == 0 ? -f.tangent.front() : f.tangent.back();
        int centre = int(m.points.size());
        m.points.push_back(f.position[size_t(i)]);
        int normal = int(m.normals.size());
        m.normals.push_back(capNormal);
        int centreUv = int(m.uvs.size());
        m.uvs.push_back({double(i) / rings, 0.5});
        for (int j = 0; j < sides; ++j) {
            // The rim reuses the tube's points, which keeps the mesh closed. Both ends list their
            // corners in the same order although they face opposite ways; windOutward turns the
            // one that is wrong.
            Corner a{centre, normal, centreUv, -1}, b{vertex(i, j), normal, uv(i, j), -1};
            Corner c{vertex(i, j + 1), normal, uv(i, j + 1), -1};
            m.triangles.push_back({a, b, c});
        }
    }
    m.windOutward();
    return m;
}

// p is the number of turns around the y axis and q the number of swings of radius and height on
// the way. Both being whole numbers makes the curve periodic, as the closed sweep needs. They
// should have no common factor, or the curve would retrace itself.
MeshData torusKnot(int p, int q, double size, double tubeRadius, int rings, int sides)
{
    auto curve = [=](double t) {
        double a = 2 * pi * t;
        // The radius swings between size / 3 and size and the height between -size / 3 and size /
        // 3, so the centre line stays within size of the axis.
        double r = size * (2 + std::cos(q * a)) / 3;
        return Vec3{r * std::cos(p * a), size * std::sin(q * a) / 3, -r * std::sin(p * a)};
    };
    return sweepTube(curve, [=](double) { return tubeRadius; }, true, rings, sides);
}

MeshData gridPlane(double width, double depth, int cellsX, int cellsZ, double uvRepeat)
{
    MeshData m;
    m.normals.push_back({0, 1, 0});
    for (int k = 0; k <= cellsZ; ++k)
        for (int i = 0; i <= cellsX; ++i) {
            // Rows run from the near edge at +depth / 2 to the far edge, so v grows towards -z.
            // Points and texture coordinates are added in pairs, which lets one index serve for
            // both.
            m.points.push_back({-width / 2 + width * i / cellsX, 0, depth / 2 - depth * k / cellsZ});
            m.uvs.push_back({uvRepeat * i / cellsX, uvRepeat * k / cellsZ});
        }
    auto at = [&](int i, int k) { return k * (cellsX + 1) + i; };
    for (int k = 0; k < cellsZ; ++k)
        for (int i = 0; i < cellsX; ++i) {
            Corner a{at(i, k), 0, at(i, k), -1}, b{at(i + 1, k), 0, at(i + 1, k), -1};
            Corner c{at(i + 1, k + 1), 0, at(i + 1, k + 1), -1}, d{at(i, k + 1), 0, at(i, k + 1), -1};
            m.triangles.push_back({a, b, c});
            m.triangles.push_back({a, c, d});
        }
    m.windOutward();
    return m;
}

// u and v are the two edges leaving corner a and must not be parallel. The face looks along
// cross(u, v), so swapping them turns it round.
MeshData quad(const Vec3& a, const Vec3& u, const Vec3& v)
{
    MeshData m;
    m.points = {a, a + u, a + u + v, a + v};
    m.normals = {normalize(cross(u, v))};
    m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.triangles.push_back({Corner{0, 0, 0, -1}, Corner{1, 0, 1, -1}, Corner{2, 0, 2, -1}});
    m.triangles.push_back({Corner{0, 0, 0, -1}, Corner{2, 0, 2, -1}, Corner{3, 0, 3, -1}});
    m.windOutward();
    return m;
}

MeshData arch(double radius, double thickness, double depth, int segments)
{
    // A square-section tube along a half circle, with flat normals on each of its four sides.
    MeshData m;
    m.normals = {{0, 0, 1}, {0, 0, -1}};
    // Angle 0 is the foot at +x, the middle is the top, and pi is the foot at -x.
    auto ringPoint = [&](int i, double r, double z) {
        double a = pi * i / segments;
        return Vec3{r * std::cos(a), r * std::sin(a), z};
    };
    double inner = radius - thickness / 2, outer = radius + thickness / 2;
    // corners per ring: 0 inner front, 1 outer front, 2 outer back, 3 inner back
    for (int i = 0; i <= segments; ++i) {
        m.points.push_back(ringPoint(i, inner, depth / 2));
        m.points.push_back(ringPoint(i, outer, depth / 2));
        m.points.push_back(ringPoint(i, outer, -depth / 2));
        m.points.push_back(ringPoint(i, inner, -depth / 2));
    }
    for (int i = 0; i <= segments; ++i) {
        double a = pi * i / segments;
        // Two normals per ring, outward and inward, shared by neighbouring segments so that the
        // curved sides shade smoothly. They follow the front and back normals, so ring 3 has its
        // outward one at 8 and its inward one at 9.
        m.normals.push_back({std::cos(a), std::sin(a), 0});
        m.normals.push_back({-std::cos(a), -std::sin(a), 0});
    }
    for (int i = 0; i <= segments; ++i)
        for (int k = 0; k < 2; ++k) m.uvs.push_back({double(i) / segments * 4, double(k)});
    auto p = [&](int i, int c) { return i * 4 + c; };
    auto radial = [&](int i, bool out) { return 2 + i * 2 + (out ? 0 : 1); };
    auto uv = [&](int i, int k) { return i * 2 + k; };
    for (int i = 0; i < segments; ++i) {
        // Adds the quad between corners c0 and c1 from ring i to ring i + 1; n0 and n1 are the
        // normals at those two rings and are equal on the flat front and back.
        auto side = [&](int c0, int c1, int n0, int n1) {
            Corner a{p(i, c0), n0, uv(i, 0), -1}, b{p(i + 1, c0), n1, uv(i + 1, 0), -1};
            Corner c{p(i + 1, c1), n1, uv(i + 1, 1), -1}, d{p(i, c1), n0, uv(i, 1), -1};
            m.triangles.push_back({a, b, c});
            m.triangles.push_back({a, c, d});
        };
        side(0, 1, 0, 0);                                   // front
        side(2, 3, 1, 1);                                   // back
        side(1, 2, radial(i, true), radial(i + 1, true));   // outer
        side(3, 0, radial(i, false), radial(i + 1, false)); // inner
    }
    // The two feet, closing the tube.
    for (int end = 0; end < 2; ++end) {
        int i = end == 0 ? 0 : segments;
        int n = int(m.normals.size());
        m.normals.push_back(end == 0 ? Vec3{0, -1, 0} : Vec3{0, -1, 0});
        // Both feet end at y = 0 and face down. They borrow the four texture coordinates of the
        // first segment; the order 0, 1, 3, 2 goes round that patch instead of crossing it.
        Corner a{p(i, 0), n, 0, -1}, b{p(i, 1), n, 1, -1}, c{p(i, 2), n, 3, -1}, d{p(i, 3), n, 2, -1};
        m.triangles.push_back({a, b, c});
        m.triangles.push_back({a, c, d});
    }
    m.windOutward();
    return m;
}

// Builds a solid letter from lit dots and leaves out the walls between neighbours. Two lit dots
// side by side give 10 faces instead of 12 and share 4 of their corners. A character without a
// glyph gives an empty mesh.
MeshData dotLetter(char c, double dot, double depth)
{
    MeshData m;
    const uint8_t* rows = dotGlyph(c);
    if (!rows) return m;
    // Bit 4 is the leftmost dot. Positions outside the glyph count as unlit, so dots on its border
    // get their outer walls.
    auto lit = [&](int x, int y) { return x >= 0 && x < 5 && y >= 0 && y < 7 && (rows[y] >> (4 - x) & 1); };
    m.normals = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    std::map<std::tuple<int, int, int>, int> cornerIndex;
    // Grid corner (gx, gy, gz): gx 0..5 from the left, gy 0..7 from the baseline, gz 0 back, 1 front.
    auto corner = [&](int gx, int gy, int gz) {
        auto key = std::make_tuple(gx, gy, gz);
        auto found = cornerIndex.find(key);
        if (found != cornerIndex.end()) return found->second;
        int index = int(m.points.size());
        m.points.push_back({gx * dot, gy * dot, gz ? depth / 2 : -depth / 2});
        cornerIndex[key] = index;
        return index;
    };
    auto face = [&](int a, int b, int cc, int d, int normal) {
        Corner ca{a, normal, -1, -1}, cb{b, normal, -1, -1}, ccc{cc, normal, -1, -1}, cd{d, normal, -1, -1};
        m.triangles.push_back({ca, cb, ccc});
        m.triangles.push_back({ca, ccc, cd});
    };
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) {
            if (!lit(x, y)) continue;
            int gy = 6 - y; // rows count from the top, the grid from the baseline
            face(corner(x, gy, 1), corner(x + 1, gy, 1), corner(x + 1, gy + 1, 1), corner(x, gy + 1, 1), 5);
            face(corner(x + 1, gy, 0), corner(x, gy, 0), corner(x, gy + 1, 0), corner(x + 1, gy + 1, 0), 4);
            if (!lit(x - 1, y)) face(corner(x, gy, 0), corner(x, gy, 1), corner(x, gy + 1, 1), corner(x, gy + 1, 0), 0);
            if (!lit(x + 1, y))
                face(corner(x + 1, gy, 1), corner(x + 1, gy, 0), corner(x + 1, gy + 1, 0), corner(x + 1, gy + 1, 1), 1);
            // Row y + 1 is the one below, because glyph rows count downwards; its absence opens
            // the underside at gy.
            if (!lit(x, y + 1)) face(corner(x, gy, 0), corner(x + 1, gy, 0), corner(x + 1, gy, 1), corner(x, gy, 1), 2);
            if (!lit(x, y - 1))
                face(corner(x, gy + 1, 1), corner(x + 1, gy + 1, 1), corner(x + 1, gy + 1, 0), corner(x, gy + 1, 0), 3);
        }
    m.windOutward();
    return m;
}

// Makes a letter in the z = 0 plane facing +z, with its lower left corner at the origin. A
// character without a glyph gives an empty mesh.
MeshData flatLetter(char c, double dot)
{
    MeshData m;
    const uint8_t* rows = dotGlyph(c);
    if (!rows) return m;
    m.normals = {{0, 0, 1}};
    std::map<std::pair<int, int>, int> cornerIndex;
    auto corner = [&](int gx, int gy) {
        auto key = std::make_pair(gx, gy);
        auto found = cornerIndex.find(key);
        if (found != cornerIndex.end()) return found->second;
        int index = int(m.points.size());
        m.points.push_back({gx * dot, gy * dot, 0});
        // Added together with the point, so a corner's point index is also its texture index. The
        // letter's whole 5 x 7 box maps to 0 to 1.
        m.uvs.push_back({gx / 5.0, gy / 7.0});
        cornerIndex[key] = index;
        return index;
    };
    for (int y = 0; y < 7; ++y) {
        // Runs of lit dots in a row become one rectangle.
        int x = 0;
        while (x < 5) {
            if (!(rows[y] >> (4 - x) & 1)) {
                ++x;
                continue;
            }
            // A row lit at dots 0, 1, 3 and 4 gives two rectangles, 0 to 2 and 3 to 5. The dot at
            // x is lit, so end moves at least one on and the outer loop advances.
            int end = x;
            while (end < 5 && (rows[y] >> (4 - end) & 1)) ++end;
            int gy = 6 - y;
            int a = corner(x, gy), b = corner(end, gy), cc = corner(end, gy + 1), d = corner(x, gy + 1);
            m.triangles.push_back({Corner{a, 0, a, -1}, Corner{b, 0, b, -1}, Corner{cc, 0, cc, -1}});
            m.triangles.push_back({Corner{a, 0, a, -1}, Corner{cc, 0, cc, -1}, Corner{d, 0, d, -1}});
            x = end;
        }
    }
    m.windOutward();
    return m;
}

MeshData flatTextLine(const std::string& text, double width, double maxHeight)
{
    // Each character is 5 dots and a gap of 1; the line is fitted into width and maxHeight.
    int cells = int(text.size()) * 6 - 1;
    double dot = std::min(width / cells, maxHeight / 7);
    double lineWidth = cells * dot;
    MeshData m;
    for (size_t i = 0; i < text.size(); ++i) {
        MeshData letter = flatLetter(text[i], dot);
        // Centres the line on the origin. A character without a glyph adds nothing but still takes
        // up its 6 dots.
        m.append(letter, {-lineWidth / 2 + double(i) * 6 * dot, -3.5 * dot, 0});
    }
    // Texture u along the whole line, v up the letters.
    m.uvs.clear();
    for (size_t k = 0; k < m.points.size(); ++k) {
        const Vec3& p = m.points[k];
        m.uvs.push_back({(p.x + lineWidth / 2) / lineWidth, (p.y + 3.5 * dot) / (7 * dot)});
    }
    for (auto& tri : m.triangles)
        for (Corner& c : tri) c.uv = c.point;
    return m;
}

} // namespace sample
