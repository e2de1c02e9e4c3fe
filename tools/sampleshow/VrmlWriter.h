#pragma once

#include <set>
#include <string>
#include <vector>

#include "sampleshow/geometry.h"
#include "sampleshow/sampleMath.h"

namespace sample {

struct Material {
    Rgb diffuse{0.8, 0.8, 0.8};
    double ambientIntensity = 0.3;
    Rgb specular{0.3, 0.3, 0.3};
    Rgb emissive{0, 0, 0};
    double shininess = 0.2;
    double transparency = 0;
};

struct Appearance {
    bool hasMaterial = true;
    Material material;
    // The ImageTexture url ("" for none), for example "checker.jpg" or "!envi-envroom.jpg".
    std::string url;
    bool textureTransform = false;
};

struct ShapeOptions {
    std::string geometryName; // DEF of the IndexedFaceSet, for sharing by USE
    std::string coordName;    // DEF of the Coordinate, for a CoordinateInterpolator
    bool ccw = true;          // one-sided, for closed meshes
    bool writeTexCoords = true;
    bool writeColours = true;
};

// A two-sided shape (no back-face culling): open sheets and quads.
inline ShapeOptions twoSided()
{
    ShapeOptions o;
    o.ccw = false;
    return o;
}

struct Placement {
    Vec3 translation{};
    AxisAngle rotation{0, 1, 0, 0};
    Vec3 scale{1, 1, 1};
};

// Writes a VRML 97 scene in the subset the importer reads: every Transform and animated node
// DEF'd with a unique name, placement fields before children, triangles only, numbers in
// fixed point. A rule broken by the generator's own scene code stops the generator.
class VrmlWriter {
public:
    // bonesAllowed: the scene may hold nodes whose name contains "bone".
    explicit VrmlWriter(const std::string& sceneName, bool bonesAllowed = false);

    void beginTransform(const std::string& name, const Placement& placement = {});
    // Routes written after the children list, inside the Transform's own body.
    void endTransform(const std::vector<std::pair<std::string, std::string>>& routes = {});
    void shape(const MeshData& mesh, const Appearance& appearance, const ShapeOptions& options = {});
    void shapeUse(const std::string& geometryName);
    // The marker form: a Shape whose only geometry is a Sphere.
    void sphere(double radius, const Appearance& appearance);
    void sphereMarker(double radius);

    void directionalLight(const std::string& name, double intensity, const Rgb& colour, const Vec3& direction);
    void pointLight(const std::string& name, double intensity, const Rgb& colour, const Vec3& location, double radius);
    void spotLight(const std::string& name, double intensity, const Rgb& colour, const Vec3& location,
                   const Vec3& direction, double cutOffAngle, double beamWidth, double radius, bool on = true);
    void viewpoint(const std::string& name, const Vec3& position, const AxisAngle& orientation, double fieldOfView,
                   const std::string& description);
    void timeSensor(const std::string& name, double cycleInterval, bool loop = true);
    void positionInterpolator(const std::string& name, const std::vector<double>& keys, const std::vector<Vec3>& values);
    void orientationInterpolator(const std::string& name, const std::vector<double>& keys,
                                 const std::vector<AxisAngle>& values);
    void colorInterpolator(const std::string& name, const std::vector<double>& keys, const std::vector<Rgb>& values);
    void coordinateInterpolator(const std::string& name, const std::vector<double>& keys,
                                const std::vector<std::vector<Vec3>>& values);
    void route(const std::string& from, const std::string& to);
    // Text the subset has no writer for (a Switch, a Group); the caller keeps it valid.
    void raw(const std::string& text);
    // Registers a DEF name written through raw().
    void define(const std::string& name);

    std::string text() const;

private:
    void line(const std::string& text);
    void fail(const std::string& message) const;
    std::string sceneName;
    bool bonesAllowed;
    std::set<std::string> names;
    std::string out;
    int depth = 0;
};

// Numbers as the scenes write them: fixed point, up to 5 decimals, C locale, no "-0".
std::string number(double value);
std::string vec(const Vec3& v);
std::string vec(const Rgb& c);
std::string rotation(const AxisAngle& r);
// Rotation of angle about the y axis (a turn seen from above).
AxisAngle yaw(double angle);

} // namespace sample
