/*
 * Builds the text of a VRML scene in memory, in the order the calls are made, and text() hands it
 * over. define() records the DEF names, and shapeUse() and route() look them up, so a node has to
 * be defined before it is referred to. beginTransform() and endTransform() must come in pairs,
 * because they raise and lower the depth that line() indents by. A broken rule ends the program
 * through fail() or checkKeys(), so no call reports an error to its caller.
 */
#include "sampleshow/VrmlWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace sample {

// Prints five decimals, then drops trailing zeros and a bare point: 0.25 goes from "0.25000" to
// "0.25", and 2 from "2.00000" through "2." to "2". Infinity and NaN have no VRML spelling and are
// written as 0.
std::string number(double value)
{
    if (!std::isfinite(value)) value = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.5f", value);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    // A tiny negative value such as -0.000001 prints as "-0.00000" and has been trimmed to "-0" by
    // now.
    if (s == "-0") s = "0";
    return s;
}

std::string vec(const Vec3& v) { return number(v.x) + " " + number(v.y) + " " + number(v.z); }
std::string vec(const Rgb& c) { return number(c.r) + " " + number(c.g) + " " + number(c.b); }
std::string rotation(const AxisAngle& r) { return number(r.x) + " " + number(r.y) + " " + number(r.z) + " " + number(r.angle); }
AxisAngle yaw(double angle) { return {0, 1, 0, angle}; }

namespace {
// Node, field and keyword names that define() refuses as DEF names. The comparison is exact, so
// "Transform" is refused but "transform" is not.
const char* const reservedNames[] = {
    "Transform", "Switch", "Shape", "Appearance", "Material", "ImageTexture", "TextureTransform", "IndexedFaceSet",
    "Sphere", "Coordinate", "TextureCoordinate", "Normal", "Color", "Viewpoint", "TimeSensor",
    "PositionInterpolator", "ColorInterpolator", "CoordinateInterpolator", "OrientationInterpolator", "PointLight",
    "SpotLight", "DirectionalLight", "ROUTE", "USE", "TO", "DEF", "children", "choice", "whichChoice", "translation",
    "rotation", "scale", "scaleOrientation", "appearance", "material", "texture", "geometry", "url", "diffuseColor",
    "ambientIntensity", "specularColor", "emissiveColor", "shininess", "transparency", "ccw", "solid",
    "colorPerVertex", "normalPerVertex", "coord", "texCoord", "point", "vector", "color", "coordIndex",
    "texCoordIndex", "normalIndex", "colorIndex", "radius", "position", "orientation", "fieldOfView", "description",
    "loop", "cycleInterval", "key", "keyValue", "intensity", "location", "on", "attenuation", "direction",
    "cutOffAngle", "beamWidth", "none", "noSource", "noCoord", "Group",
};

std::string lower(std::string s)
{
    // The cast matters: std::tolower is undefined for a negative char, which a byte above 127 can
    // be.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Joins formatted items with commas, starting a new row before every perLine-th item; with 6 per
// line, items 0 to 5 share the first row and item 6 opens the second. The separator goes before an
// item, so the end has no stray comma. An empty list gives an empty string, and perLine must not
// be 0.
template <class T, class F> std::string list(const std::vector<T>& items, F format, int perLine)
{
    std::string s;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) s += (i % size_t(perLine) == 0) ? ",\n      " : ", ";
        s += format(items[i]);
    }
    return s;
}
} // namespace

VrmlWriter::VrmlWriter(const std::string& name, bool bones) : sceneName(name), bonesAllowed(bones)
{
    // VRML 97 requires this header to be the very first line of the file. The scene name appears
    // only in the comment and in error messages; it is not taken as a DEF name.
    out = "#VRML V2.0 utf8\n# sample show scene \"" + name + "\" (generated)\n";
}

// Does not return, so the code after a failed check can rely on the rule having held.
void VrmlWriter::fail(const std::string& message) const
{
    std::fprintf(stderr, "sampleshow: scene %s: %s\n", sceneName.c_str(), message.c_str());
    std::exit(1);
}

// Checks and registers a name but writes no text; the caller writes the DEF itself. The empty test
// comes first because the digit test reads name[0].
void VrmlWriter::define(const std::string& name)
{
    if (name.empty()) fail("empty DEF name");
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') fail("bad character in the name " + name);
    if (std::isdigit(static_cast<unsigned char>(name[0]))) fail("name starts with a digit: " + name);
    for (const char* reserved : reservedNames)
        if (name == reserved) fail("reserved word used as a name: " + name);
    // Matches anywhere and in either case, so "Backbone" is refused too unless the scene allows
    // bones.
    if (!bonesAllowed && lower(name).find("bone") != std::string::npos) fail("\"bone\" in a name: " + name);
    // insert() reports false for a name already in the set, so one lookup both finds duplicates
    // and registers new names.
    if (!names.insert(name).second) fail("name defined twice: " + name);
}

// Indents by two spaces per depth level. Only the first row of a text with line breaks gets the
// indent.
void VrmlWriter::line(const std::string& text)
{
    out.append(size_t(depth) * 2, ' ');
    out += text;
    out += '\n';
}

// Adds neither indent nor line break and leaves depth alone. A node written this way needs a
// define() call before route() or shapeUse() will accept its name.
void VrmlWriter::raw(const std::string& text) { out += text; }

// Leaves two levels open, the node body and its children list, so whatever is written next becomes
// a child until endTransform() closes both.
void VrmlWriter::beginTransform(const std::string& name, const Placement& p)
{
    define(name);
    line("DEF " + name + " Transform {");
    ++depth;
    line("translation " + vec(p.translation));
    line("rotation " + rotation(p.rotation));
    line("scale " + vec(p.scale));
    line("scaleOrientation 0 0 1 0");
    line("children [");
    ++depth;
}

void VrmlWriter::endTransform(const std::vector<std::pair<std::string, std::string>>& routes)
{
    --depth;
    line("]");
    // Written between the closing "]" and "}", with depth lowered once, so the routes sit in the
    // node body and not among the children. They are written as given: the checks in route() do
    // not apply here.
    for (const auto& [from, to] : routes) line("ROUTE " + from + " TO " + to);
    --depth;
    line("}");
}

namespace {
std::string materialText(const Material& m)
{
    // An empty result tells shape() that the specular colour needs a shininess above 0. The colour
    // is compared as written text, so a component of 0.000001 already counts as black.
    if (vec(m.specular) != "0 0 0" && m.shininess <= 0) return "";
    return "material Material { diffuseColor " + vec(m.diffuse) + " ambientIntensity " + number(m.ambientIntensity) +
           " specularColor " + vec(m.specular) + " emissiveColor " + vec(m.emissive) + " shininess " +
           number(m.shininess) + " transparency " + number(m.transparency) + " }";
}
} // namespace

// Writes a Shape with its appearance, then the point, normal, texture and colour arrays, then the
// index lists that refer to them. The optional arrays and their index lists are governed by the
// same flags, so one is not written without the other.
void VrmlWriter::shape(const MeshData& mesh, const Appearance& appearance, const ShapeOptions& options)
{
    if (mesh.triangles.empty()) fail("a shape without triangles");
    if (options.ccw && !appearance.hasMaterial) fail("a one-sided shape needs a material");
    // Lower-casing the url and comparing it with itself finds capitals: "checker.jpg" passes,
    // "Checker.jpg" stops the generator.
    if (appearance.url.find('/') != std::string::npos || appearance.url != lower(appearance.url))
        fail("texture urls are plain lower-case names: " + appearance.url);
    bool texCoords = options.writeTexCoords && !mesh.uvs.empty();
    bool colours = options.writeColours && !mesh.colours.empty();
    bool normals = !mesh.normals.empty();
    for (const auto& tri : mesh.triangles)
        for (const Corner& c : tri) {
            // Normal, texture and colour indices are checked only when their array will be
            // written, so a mesh without normals may leave c.normal at any value.
            if (c.point < 0 || size_t(c.point) >= mesh.points.size()) fail("point index out of range");
            if (normals && (c.normal < 0 || size_t(c.normal) >= mesh.normals.size())) fail("normal index out of range");
            if (texCoords && (c.uv < 0 || size_t(c.uv) >= mesh.uvs.size())) fail("texture index out of range");
            if (colours && (c.colour < 0 || size_t(c.colour) >= mesh.colours.size())) fail("colour index out of range");
        }

    line("Shape {");
    ++depth;
    line("appearance Appearance {");
    ++depth;
    if (appearance.hasMaterial) {
        std::string m = materialText(appearance.material);
        if (m.empty()) fail("specular colour without shininess");
        line(m);
    }
    if (!appearance.url.empty()) line("texture ImageTexture { url \"" + appearance.url + "\" }");
    if (appearance.textureTransform) line("textureTransform TextureTransform { scale 2 2 rotation 0 translation 0 0 }");
    --depth;
    line("}");
    // Registering the name here is what lets a later shapeUse() refer to this geometry.
    if (!options.geometryName.empty()) define(options.geometryName);
    line(options.geometryName.empty() ? "geometry IndexedFaceSet {" : "geometry DEF " + options.geometryName + " IndexedFaceSet {");
    ++depth;
    line(std::string("ccw ") + (options.ccw ? "TRUE" : "FALSE"));
    // The same for both kinds of shape; the choice between one-sided and two-sided is carried by
    // the ccw field above.
    line("solid FALSE");
    line("colorPerVertex TRUE");
    line(std::string("normalPerVertex ") + (mesh.normalPerVertex ? "TRUE" : "FALSE"));
    std::string coordDef = options.coordName.empty() ? "" : "DEF " + options.coordName + " ";
    // A CoordinateInterpolator routed to this node replaces the whole point list, so its frames
    // need as many points as the mesh, in the same order.
    if (!options.coordName.empty()) define(options.coordName);
    line("coord " + coordDef + "Coordinate { point [");
    // The rows go straight into out with a fixed indent, since line() would indent only the first
    // of them.
    out += "      " + list(mesh.points, [](const Vec3& p) { return vec(p); }, 6) + "\n";
    line("] }");
    if (normals) {
        line("normal Normal { vector [");
        // Scaled to unit length while writing; the order stays the same, so the normal indices
        // still fit.
        out += "      " + list(mesh.normals, [](const Vec3& n) { return vec(normalize(n)); }, 6) + "\n";
        line("] }");
    }
    if (texCoords) {
        line("texCoord TextureCoordinate { point [");
        out += "      " + list(mesh.uvs, [](const Vec2& t) { return number(t.x) + " " + number(t.y); }, 8) + "\n";
        line("] }");
    }
    if (colours) {
        line("color Color { color [");
        out += "      " + list(mesh.colours, [](const Rgb& c) { return vec(c); }, 6) + "\n";
        line("] }");
    }
    // Writes one index list, with pick choosing which index of a corner to use. Per vertex, each
    // triangle gives three indices and the end mark -1: corners 0 1 2 and 2 1 3 become "0, 1, 2,
    // -1, 2, 1, 3, -1". Per face, it gives the index of its first corner alone. A new row starts
    // every 8 triangles.
    auto indexArray = [&](const char* field, auto pick, bool perFace) {
        std::string s = std::string(field) + " [";
        size_t n = 0;
        for (const auto& tri : mesh.triangles) {
            s += n % 8 == 0 ? "\n      " : " ";
            if (perFace) {
                s += std::to_string(pick(tri[0])) + ",";
            } else {
                s += std::to_string(pick(tri[0])) + ", " + std::to_string(pick(tri[1])) + ", " +
                     std::to_string(pick(tri[2])) + ", -1,";
            }
            ++n;
        }
        // Each triangle ends in a comma, so the last one is taken off before the bracket closes.
        if (s.back() == ',') s.pop_back();
        line(s + " ]");
    };
    indexArray("coordIndex", [](const Corner& c) { return c.point; }, false);
    // With normalPerVertex FALSE, VRML expects one normal index per face and no -1 marks. Only the
    // first corner's normal is then used.
    if (normals) indexArray("normalIndex", [](const Corner& c) { return c.normal; }, !mesh.normalPerVertex);
    if (texCoords) indexArray("texCoordIndex", [](const Corner& c) { return c.uv; }, false);
    if (colours) indexArray("colorIndex", [](const Corner& c) { return c.colour; }, false);
    --depth;
    line("}");
    --depth;
    line("}");
}

// Repeats a geometry by reference, so its points are not written again. Pass the geometryName of
// an earlier shape(); the appearance is not shared, and the default material is written instead.
void VrmlWriter::shapeUse(const std::string& geometryName)
{
    if (names.count(geometryName) == 0) fail("USE of an undefined geometry: " + geometryName);
    line("Shape {");
    ++depth;
    line("appearance Appearance { " + materialText(Material{}) + " }");
    line("geometry USE " + geometryName);
    --depth;
    line("}");
}

void VrmlWriter::sphere(double radius, const Appearance& appearance)
{
    line("Shape {");
    ++depth;
    // Material and texture are each optional; with neither, the Appearance node is written empty.
    line("appearance Appearance { " + (appearance.hasMaterial ? materialText(appearance.material) : std::string()) +
         (appearance.url.empty() ? "" : " texture ImageTexture { url \"" + appearance.url + "\" }") + " }");
    line("geometry Sphere { radius " + number(radius) + " }");
    --depth;
    line("}");
}

void VrmlWriter::sphereMarker(double radius)
{
    line("Shape { appearance Appearance { " + materialText(Material{}) + " } geometry Sphere { radius " + number(radius) + " } }");
}

void VrmlWriter::directionalLight(const std::string& name, double intensity, const Rgb& colour, const Vec3& direction)
{
    define(name);
    // The direction is scaled to unit length, so its length does not affect the light: 0 0 -2 is
    // written as 0 0 -1.
    line("DEF " + name + " DirectionalLight { on TRUE intensity " + number(intensity) + " color " + vec(colour) +
         " direction " + vec(normalize(direction)) + " }");
}

void VrmlWriter::pointLight(const std::string& name, double intensity, const Rgb& colour, const Vec3& location,
                            double radius)
{
    define(name);
    // Attenuation 1 0 0 is constant in VRML, so the light keeps its full strength up to the radius
    // and does not fade with distance.
    line("DEF " + name + " PointLight { on TRUE intensity " + number(intensity) + " color " + vec(colour) +
         " location " + vec(location) + " radius " + number(radius) + " attenuation 1 0 0 }");
}

void VrmlWriter::spotLight(const std::string& name, double intensity, const Rgb& colour, const Vec3& location,
                           const Vec3& direction, double cutOffAngle, double beamWidth, double radius, bool on)
{
    define(name);
    // A beam equal to the cut-off is accepted. VRML gives both angles in radians, and the light
    // falls off between the two.
    if (beamWidth <= 0 || beamWidth > cutOffAngle) fail("spot light beam wider than its cut-off");
    line("DEF " + name + " SpotLight { on " + (on ? "TRUE" : "FALSE") + " intensity " + number(intensity) +
         " color " + vec(colour) + " location " + vec(location) + " direction " + vec(normalize(direction)) +
         " cutOffAngle " + number(cutOffAngle) + " beamWidth " + number(beamWidth) + " radius " + number(radius) +
         " attenuation 1 0 0 }");
}

void VrmlWriter::viewpoint(const std::string& name, const Vec3& position, const AxisAngle& orientation,
                           double fieldOfView, const std::string& description)
{
    define(name);
    // The description is placed between the quotes unchanged, so it must not contain a double
    // quote or a backslash.
    line("DEF " + name + " Viewpoint { position " + vec(position) + " orientation " + rotation(orientation) +
         " fieldOfView " + number(fieldOfView) + " description \"" + description + "\" }");
}

void VrmlWriter::timeSensor(const std::string& name, double cycleInterval, bool loop)
{
    define(name);
    if (cycleInterval <= 0) fail("time sensor without a cycle");
    line("DEF " + name + " TimeSensor { loop " + (loop ? "TRUE" : "FALSE") + " cycleInterval " + number(cycleInterval) + " }");
}

namespace {
// Needs at least one key, one value per key, and keys from 0 to 1 in rising order. Equal
// neighbours pass, so 0, 0.5, 0.5, 1 can make a jump, while 0, 0.6, 0.5 stops the generator. The
// empty test comes before front() and back(), which need an element.
void checkKeys(const std::vector<double>& keys, size_t values, const std::string& scene,
               const std::string& name)
{
    bool ascending = std::is_sorted(keys.begin(), keys.end());
    if (keys.empty() || keys.size() != values || !ascending || keys.front() < 0 || keys.back() > 1) {
        std::fprintf(stderr, "sampleshow: scene %s: bad keys in %s\n", scene.c_str(), name.c_str());
        std::exit(1);
    }
}
} // namespace

void VrmlWriter::positionInterpolator(const std::string& name, const std::vector<double>& keys,
                                      const std::vector<Vec3>& values)
{
    define(name);
    checkKeys(keys, values.size(), sceneName, name);
    line("DEF " + name + " PositionInterpolator {");
    line("  key [ " + list(keys, number, 12) + " ]");
    line("  keyValue [ " + list(values, [](const Vec3& v) { return vec(v); }, 6) + " ]");
    line("}");
}

void VrmlWriter::orientationInterpolator(const std::string& name, const std::vector<double>& keys,
                                         const std::vector<AxisAngle>& values)
{
    define(name);
    checkKeys(keys, values.size(), sceneName, name);
    // VRML turns the shorter way between two keys, so a step of half a turn or more loses its
    // direction. Angles 0, pi/2, pi pass and 0, pi stops; a full turn therefore takes at least
    // five keys. The 1e-9 lets rounded quarter turns through. Only angles are compared, not axes.
    for (size_t i = 1; i < values.size(); ++i)
        if (std::fabs(values[i].angle - values[i - 1].angle) > pi / 2 + 1e-9) fail("orientation keys more than 90 degrees apart in " + name);
    line("DEF " + name + " OrientationInterpolator {");
    line("  key [ " + list(keys, number, 12) + " ]");
    line("  keyValue [ " + list(values, [](const AxisAngle& r) { return rotation(r); }, 5) + " ]");
    line("}");
}

void VrmlWriter::colorInterpolator(const std::string& name, const std::vector<double>& keys, const std::vector<Rgb>& values)
{
    define(name);
    checkKeys(keys, values.size(), sceneName, name);
    line("DEF " + name + " ColorInterpolator {");
    line("  key [ " + list(keys, number, 12) + " ]");
    line("  keyValue [ " + list(values, [](const Rgb& c) { return vec(c); }, 6) + " ]");
    line("}");
}

void VrmlWriter::coordinateInterpolator(const std::string& name, const std::vector<double>& keys,
                                        const std::vector<std::vector<Vec3>>& values)
{
    define(name);
    checkKeys(keys, values.size(), sceneName, name);
    // keyValue is one flat list, the frames one after another. A reader finds the frame size by
    // dividing by the number of keys: 2 keys with 3 points each give 6 vectors, 3 per frame. That
    // is why the frames must be of equal size. checkKeys() has already ruled out an empty list, so
    // values.front() exists.
    std::vector<Vec3> all;
    for (const auto& frame : values) {
        if (frame.size() != values.front().size()) fail("coordinate keys of different sizes in " + name);
        all.insert(all.end(), frame.begin(), frame.end());
    }
    line("DEF " + name + " CoordinateInterpolator {");
    line("  key [ " + list(keys, number, 12) + " ]");
    line("  keyValue [ " + list(all, [](const Vec3& v) { return vec(v); }, 6) + " ]");
    line("}");
}

// Takes the node name from the text before the first point: "clock.fraction_changed" to
// "mover.set_fraction" looks up "clock" and "mover". Both must be defined by now, so routes are
// written after the nodes they join.
void VrmlWriter::route(const std::string& from, const std::string& to)
{
    std::string fromNode = from.substr(0, from.find('.'));
    std::string toNode = to.substr(0, to.find('.'));
    if (names.count(fromNode) == 0 || names.count(toNode) == 0) fail("route between unknown nodes: " + from + " TO " + to);
    if (to.find(".set_") == std::string::npos) fail("route target without set_: " + to);
    line("ROUTE " + from + " TO " + to);
}

// Returns a copy of what has been written so far; it closes nothing, so call it after the last
// endTransform().
std::string VrmlWriter::text() const { return out; }

} // namespace sample
