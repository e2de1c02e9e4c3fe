#include "sampleshow/features.h"
#include "sampleshow/glyphs.h"
#include "sampleshow/noise.h"
#include "sampleshow/recipes.h"
#include "sampleshow/sceneHelpers.h"

namespace sample {

namespace {
// Shown on all six inner faces of the sky box in four orientations: symmetric across both
// centre lines, a soft gradient with a faint grid, so no seam shows.
Picture skyBoxGrid()
{
    Picture p(256, 256);
    p.paint([](double u, double v) {
        double x = std::fabs(u - 0.5) * 2, y = std::fabs(v - 0.5) * 2;
        double r = std::max(x, y);
        Rgb c = mix(rgb8(70, 100, 150), rgb8(20, 30, 60), std::pow(r, 1.5));
        double gx = std::fabs(std::fmod(x * 4 + 1000, 1.0) - 0.5), gy = std::fabs(std::fmod(y * 4 + 1000, 1.0) - 0.5);
        double grid = std::max(smoothstep(0.47, 0.5, gx), smoothstep(0.47, 0.5, gy));
        return c + Rgb{0.12, 0.16, 0.2} * grid;
    });
    p.mirrorSymmetric();
    return p;
}

// A near-white glossy lacquer: a faint cool sheen and soft streaks of reflected light.
Picture glossWhite()
{
    Picture p(256, 256);
    p.paint([](double u, double v) {
        double sheen = 0.5 + 0.5 * std::sin(2 * pi * (u * 2 + v));
        double grain = tileFractal(u, v, 16, 2, 5);
        double g = 0.9 + 0.06 * sheen + 0.03 * grain;
        return Rgb{g, g, g + 0.02};
    });
    p.clampAll();
    return p;
}

// A colourful tile: a framed square with a diamond and dots, shown once per cube side.
Picture tunnelTile()
{
    Picture p(256, 256);
    p.paint([](double u, double v) {
        double x = std::fabs(u - 0.5) * 2, y = std::fabs(v - 0.5) * 2;
        double diamond = x + y;
        Rgb c = mix(rgb8(30, 20, 90), rgb8(200, 40, 120), smoothstep(0.2, 1.2, diamond));
        if (std::max(x, y) > 0.86) c = rgb8(250, 200, 40);
        if (std::max(x, y) > 0.93) c = rgb8(30, 20, 60);
        if (diamond < 0.7 && diamond > 0.6) c = rgb8(60, 220, 230);
        return c;
    });
    for (int i = 0; i < 4; ++i) p.disc(128 + 70 * std::cos(i * pi / 2), 128 + 70 * std::sin(i * pi / 2), 14, rgb8(255, 240, 120));
    p.disc(128, 128, 22, rgb8(255, 255, 255));
    return p;
}

void perolObject(SampleFolder& out)
{
    VrmlWriter s("perolobj1");
    // Few vertices (about 200): the vertex trails add a chain of links behind every one of
    // them, and a thousand chains over an object 40 units across add up to a white ball.
    s.beginTransform("PerolBody");
    s.shape(torusKnot(2, 3, 150, 26, 32, 5), textured("", lit({0.95, 0.35, 0.1}, 0.4, {0.6, 0.6, 0.6})));
    s.beginTransform("PerolOrbit");
    s.beginTransform("PerolMoonA", {{185, 0, 0}});
    s.shape(icosphere(30, 0), textured("", lit({0.15, 0.6, 1.0}, 0.5, {0.7, 0.7, 0.7})));
    s.endTransform();
    s.beginTransform("PerolMoonB", {{-185, 0, 0}});
    s.shape(torus(28, 10, 10, 4), textured("", lit({0.3, 1.0, 0.35}, 0.5, {0.7, 0.7, 0.7})));
    s.endTransform();
    s.endTransform();
    s.endTransform();
    s.directionalLight("PerolSun", 0.7, {1, 1, 1}, {-0.4, -0.8, -0.5});
    s.timeSensor("PerolClock", 8);
    std::vector<double> keys;
    std::vector<AxisAngle> turns;
    turnKeys(8, keys, turns);
    s.orientationInterpolator("PerolSpin", keys, turns);
    s.positionInterpolator("PerolBob", {0, 0.25, 0.5, 0.75, 1},
                           {{-185, 0, 0}, {-185, 40, 0}, {-185, 0, 0}, {-185, -40, 0}, {-185, 0, 0}});
    s.route("PerolClock.fraction_changed", "PerolSpin.set_fraction");
    s.route("PerolSpin.value_changed", "PerolOrbit.set_rotation");
    s.route("PerolClock.fraction_changed", "PerolBob.set_fraction");
    s.route("PerolBob.value_changed", "PerolMoonB.set_translation");
    writeScene(out, "perolobj1", s);
}
// The object viewer's fog ends 6.1 units from the eye, so its scenes are a few units across and
// their cameras stand close.

// The importer's features at the viewer's scale: one mesh on two nodes, a sphere, per-face
// normals with vertex colours, points moved by a coordinate interpolator, a blended pane and a
// point light.
void viewerImportScene(SampleFolder& out)
{
    VrmlWriter s("viewerimport");
    s.viewpoint("ViewerImportCam", {0, 0.4, 3.2}, lookRotation(Vec3{0, -0.4, -3.2}), 0.8, "viewer import");
    s.beginTransform("ShareA", {{-0.6, 0.3, 0}});
    ShapeOptions sharedGeometry;
    sharedGeometry.geometryName = "ViewerShareGeo";
    s.shape(box({-0.15, -0.15, -0.15}, {0.15, 0.15, 0.15}), textured("checker.jpg"), sharedGeometry);
    s.endTransform();
    s.beginTransform("ShareB", {{-0.6, -0.3, 0}, {0, 1, 0, 0.6}});
    s.shapeUse("ViewerShareGeo");
    s.endTransform();
    s.beginTransform("MarkerBall", {{0, 0.55, 0}});
    s.sphere(0.12, textured("", lit({0.9, 0.8, 0.2})));
    s.endTransform();
    MeshData facets = icosphere(0.2, 1);
    facets.normals.clear();
    facets.normalPerVertex = false;
    for (auto& tri : facets.triangles) {
        Vec3 a = facets.points[size_t(tri[0].point)], b = facets.points[size_t(tri[1].point)],
             c = facets.points[size_t(tri[2].point)];
        facets.normals.push_back(normalize(cross(b - a, c - a)));
        int n = int(facets.normals.size()) - 1;
        for (Corner& corner : tri) corner.normal = n;
    }
    for (const Vec3& p : facets.points) facets.colours.push_back({0.5 + p.x * 2.5, 0.5 + p.y * 2.5, 0.5 + p.z * 2.5});
    for (auto& tri : facets.triangles)
        for (Corner& corner : tri) corner.colour = corner.point;
    s.beginTransform("Facets", {{0.6, 0.1, 0}});
    s.shape(facets, textured("", lit({1, 1, 1}, 0.2)));
    s.endTransform();
    MeshData sheet = gridPlane(1.2, 1.2, 6, 6, 1);
    s.beginTransform("WobbleSheet", {{0, -0.5, 0}});
    ShapeOptions animatedPoints = twoSided();
    animatedPoints.coordName = "ViewerWobblePts";
    s.shape(sheet, textured("checker.jpg", lit({1, 1, 1}, 0.4)), animatedPoints);
    s.endTransform();
    Material glass = lit({0.7, 0.9, 1.0}, 0.4, {0.5, 0.5, 0.5});
    glass.transparency = 0.3;
    s.beginTransform("GlassPane", {{0, 0, 0.5}});
    s.shape(quad({-0.25, -0.25, 0}, {0.5, 0, 0}, {0, 0.5, 0}), textured("checker.jpg", glass), twoSided());
    s.endTransform();
    s.pointLight("ViewerLamp", 0.9, {1, 1, 1}, {0, 1, 1.5}, 10);
    s.timeSensor("WobbleClock", 2);
    std::vector<std::vector<Vec3>> frames;
    for (int k = 0; k < 4; ++k) {
        std::vector<Vec3> frame = sheet.points;
        for (Vec3& p : frame) p.y = 0.12 * std::sin(p.x * 5 + k * pi / 2) * std::cos(p.z * 4);
        frames.push_back(frame);
    }
    s.coordinateInterpolator("ViewerWobble", {0, 0.333, 0.667, 1}, frames);
    s.route("WobbleClock.fraction_changed", "ViewerWobble.set_fraction");
    s.route("ViewerWobble.value_changed", "ViewerWobblePts.set_point");
    writeScene(out, "viewerimport", s);
}

// A skinned arm bent by its second bone, at the viewer's scale.
void viewerBonesScene(SampleFolder& out)
{
    VrmlWriter s("viewerbones", true);
    s.viewpoint("ViewerBoneCam", {1, 0.5, 3}, lookRotation(Vec3{0, -0.5, -3}), 0.8, "viewer bones");
    s.beginTransform("Arm");
    s.shape(sweepTube([](double t) { return Vec3{2 * t, 0, 0}; }, [](double) { return 0.15; }, false, 16, 12),
            textured("checker.jpg", lit({0.9, 0.85, 0.8}, 0.3)));
    s.endTransform();
    s.beginTransform("Bone01");
    s.shape(box({0, -0.04, -0.04}, {1, 0.04, 0.04}), textured("", lit({0.5, 0.5, 0.5})));
    s.beginTransform("Bone02", {{1, 0, 0}});
    s.shape(box({0, -0.04, -0.04}, {1, 0.04, 0.04}), textured("", lit({0.5, 0.5, 0.5})));
    s.endTransform();
    s.endTransform();
    s.directionalLight("ViewerBoneSun", 0.8, {1, 1, 1}, {-0.3, -1, -0.6});
    s.timeSensor("ViewerBendClock", 2);
    s.orientationInterpolator("ViewerBend", {0, 0.5, 1}, {{0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 1, 0}});
    s.route("ViewerBendClock.fraction_changed", "ViewerBend.set_fraction");
    s.route("ViewerBend.value_changed", "Bone02.set_rotation");
    writeScene(out, "viewerbones", s);
}
} // namespace

void generateFirstLight(SampleFolder& out)
{
    out.picture("skyboxgrid", skyBoxGrid(), JpegKind::Photo);
    out.picture("dpt - hochglanzlackweiss1", glossWhite(), JpegKind::Photo);
    out.picture("vanteko", emblemPicture(256, 128, "VANTEKO", rgb8(120, 230, 255), 0), JpegKind::Photo);
    out.picture("water_bump", ripplePicture(256, 31, 0.25, 0.85, 1), JpegKind::Grey);
    Picture tile = tunnelTile();
    out.picture("tunnel", tile, JpegKind::Photo);
    out.picture("TUNNEL", tile, JpegKind::Photo);
    perolObject(out);
    viewerImportScene(out);
    viewerBonesScene(out);
}

} // namespace sample
