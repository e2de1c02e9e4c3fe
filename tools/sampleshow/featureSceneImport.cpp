/*
 * Draws the test textures and writes four VRML scenes: a group of objects to look at, a scene with
 * one small case per import feature, an arm over two bones and a mesh alphabet.
 * generateSceneImport writes the pictures, then calls one builder per scene. Each builder fills
 * its own VrmlWriter and ends by handing it to writeScene. Scenes refer to pictures by file name,
 * and routes refer to nodes by node name, so these strings have to change together.
 */
#include "sampleshow/environment.h"
#include "sampleshow/features.h"
#include "sampleshow/glyphs.h"
#include "sampleshow/noise.h"
#include "sampleshow/recipes.h"
#include "sampleshow/sceneHelpers.h"

namespace sample {

namespace {
Picture checker()
{
    Picture p = checkerPicture(256, 8, rgb8(225, 225, 215), rgb8(50, 70, 120));
    // Orientation marks: red in the top left, green along the top edge, a small "F".
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64 - y; ++x) p.set(x, y, rgb8(220, 40, 30));
    p.rectangle(96, 4, 160, 14, rgb8(40, 190, 60));
    // An "F" has no mirror symmetry, so a flipped or turned texture shows at once, which the
    // checks alone would hide.
    boldFace().draw(p, "F", 200, 108, 60, rgb8(240, 170, 30));
    return p;
}

// Gives the coverage in grey when mask is set, else the colours. Both come from the same outline
// formulas, so the two pictures line up when a material combines them.
Picture leaf(bool mask)
{
    Picture p(128, 128);
    p.paint([&](double u, double v) {
        // A leaf along the diagonal: width from a sine of the position along its midrib.
        double along = (u + (1 - v)) / 2;
        double across = (u - (1 - v)) / std::sqrt(2.0);
        // The blade is closed at along 0.1 and 0.95 and widest, 0.26 to each side, halfway at
        // 0.525. The clamp holds the sine at its ends, so no second leaf appears beyond them.
        double halfWidth = 0.26 * std::sin(pi * clamp01((along - 0.1) / 0.85));
        double inside = halfWidth - std::fabs(across);
        // The stem runs on to 0.12, a little past the blade's start at 0.1, so that no gap opens
        // where the blade is still thinner than the stem.
        double stem = (along < 0.12 && std::fabs(across) < 0.012) ? 1.0 : 0.0;
        if (mask) {
            // The edge goes from clear to opaque over 1/60 of the picture, about two pixels of
            // 128.
            double a = std::max(clamp01(inside * 60), stem);
            return Rgb{a, a, a};
        }
        // The 20th power narrows the sine's humps to thin lines. Subtracting the distance from the
        // midrib makes the veins slant towards the tip, alike on both sides.
        double veins = std::pow(std::fabs(std::sin((along * 14 - std::fabs(across) * 10) * pi)), 20) * 0.5;
        double rib = std::exp(-across * across * 8000);
        Rgb green = mix(rgb8(40, 110, 30), rgb8(120, 180, 50), along);
        green = mix(green, rgb8(190, 220, 120), std::max(veins, rib) * 0.8);
        // Outside the leaf the colour stays dark green, so filtering across the outline mixes in a
        // leaf-like tone.
        if (inside <= 0 && stem == 0) return rgb8(30, 60, 20);
        return green;
    });
    return p;
}

void viewerObject(SampleFolder& out)
{
    VrmlWriter s("viewerobject");
    s.viewpoint("ViewCam", {0, 14, 37}, lookRotation(Vec3{0, -14, -37}), 0.8, "view");
    s.viewpoint("SideCam", {37, 6, 0}, lookRotation(Vec3{-37, -6, 0}), 0.8, "side");

    s.beginTransform("Stage");
    s.beginTransform("Body", {{-7, 0, 0}});
    s.shape(box({-3, -3, -3}, {3, 3, 3}), textured("checker.jpg"));
    s.endTransform();
    s.beginTransform("CubeBlob", {{0, 0, -2}});
    // The prefix goes with the picture's layout: "!envi-" stands before the cube map envroom,
    // "!senvi-" before the sphere map chromeball.
    s.shape(blob(3.2, 0.12, 16, 24), textured("!envi-envroom.jpg", lit({1, 1, 1}, 0.6, {0.8, 0.8, 0.8})));
    s.endTransform();
    s.beginTransform("SphereBlob", {{7, 0, 0}});
    s.shape(blob(3.0, 0.08, 16, 24), textured("!senvi-chromeball.jpg", lit({1, 1, 1}, 0.6, {0.8, 0.8, 0.8})));
    s.endTransform();
    Material leafMaterial = lit({1, 1, 1}, 0.1, {0.1, 0.1, 0.1});
    leafMaterial.transparency = 0.3;
    s.beginTransform("LeafQuad", {{-1, 4, 4}, {1, 0, 0, -0.4}});
    s.shape(quad({-3, -3, 0}, {6, 0, 0}, {0, 6, 0}), textured("leaf+leafmask.jpg", leafMaterial), twoSided());
    s.endTransform();
    Material glowMaterial = lit({0, 0, 0}, 0.1, {0, 0, 0});
    glowMaterial.emissive = {0.9, 0.5, 0.2};
    glowMaterial.transparency = 0.5;
    s.beginTransform("GlowQuad", {{5, 5, 3}});
    s.shape(quad({-2, -2, 0}, {4, 0, 0}, {0, 4, 0}), textured("", glowMaterial), twoSided());
    s.endTransform();
    s.beginTransform("PlainRing", {{0, -5.5, 0}});
    s.shape(torus(5, 1.0, 32, 12), textured("notexture.jpg", lit({0.85, 0.3, 0.25}, 0.3)));
    s.endTransform();
    s.endTransform();

    s.directionalLight("ViewSun", 0.8, {1, 0.97, 0.9}, {-0.3, -1, -0.5});
    s.pointLight("ViewLamp", 0.9, {0.6, 0.8, 1.0}, {6, 10, 12}, 60);
    s.timeSensor("SpinClock", 8);
    std::vector<double> keys;
    std::vector<AxisAngle> turns;
    turnKeys(4, keys, turns);
    s.orientationInterpolator("BodySpin", keys, turns);
    // The clock's fraction picks a turn from BodySpin, which is passed on as Body's rotation. The
    // other objects under Stage have no route and stand still.
    s.route("SpinClock.fraction_changed", "BodySpin.set_fraction");
    s.route("BodySpin.value_changed", "Body.set_rotation");
    writeScene(out, "viewerobject", s);
}

void importTest(SampleFolder& out)
{
    VrmlWriter s("importtest");
    // The description has braces inside a string, so a reader that matches braces to find the end
    // of a node has to skip quoted text.
    s.viewpoint("ImportCam", {0, 40, 220}, lookRotation(Vec3{0, -40, -220}), 0.8, "import test {camera}");

    // One mesh, two nodes: the second uses the first one's IndexedFaceSet.
    Appearance shared = textured("checker.jpg");
    shared.textureTransform = true;
    s.beginTransform("ShareA", {{-60, 30, 0}});
    ShapeOptions sharedGeometry;
    sharedGeometry.geometryName = "ShareGeo";
    s.shape(box({-15, -15, -15}, {15, 15, 15}), shared, sharedGeometry);
    s.endTransform();
    s.beginTransform("ShareB", {{-60, -30, 0}, {0, 1, 0, 0.6}});
    // The name must already have been given by the shape above, as VRML resolves USE only to an
    // earlier DEF. The node's own turn of 0.6 radians keeps it distinct from ShareA.
    s.shapeUse("ShareGeo");
    s.endTransform();

    s.beginTransform("MarkerBall", {{0, 60, 0}});
    s.sphere(8, textured("", lit({0.9, 0.8, 0.2})));
    s.endTransform();

    // A scale animation.
    s.beginTransform("Pulse", {{60, 30, 0}});
    s.shape(torus(14, 5, 24, 10), textured("!envi2-envroom.jpg", lit({1, 1, 1}, 0.5, {0.7, 0.7, 0.7})));
    s.endTransform();

    // Points animated by a CoordinateInterpolator.
    MeshData sheet = gridPlane(60, 60, 5, 5, 1);
    s.beginTransform("WobbleSheet", {{0, -50, 0}});
    ShapeOptions animatedPoints = twoSided();
    // Names the point list itself, not the node around it, so that the Wobble route can replace
    // the points.
    animatedPoints.coordName = "WobblePts";
    s.shape(sheet, textured("!senvi2-chromeball.jpg", lit({1, 1, 1}, 0.5, {0.6, 0.6, 0.6})), animatedPoints);
    s.endTransform();

    // Per-face normals and per-vertex colours.
    MeshData facets = icosphere(14, 1);
    // The smooth normals have to go first: the loop then adds one normal per triangle, so normal k
    // belongs to triangle k, and all three corners carry that index.
    facets.normals.clear();
    facets.normalPerVertex = false;
    for (auto& tri : facets.triangles) {
        Vec3 a = facets.points[size_t(tri[0].point)], b = facets.points[size_t(tri[1].point)],
             c = facets.points[size_t(tri[2].point)];
        facets.normals.push_back(normalize(cross(b - a, c - a)));
        int n = int(facets.normals.size()) - 1;
        for (Corner& corner : tri) corner.normal = n;
    }
    // Maps each coordinate from the ball's radius of 14 to a colour: -14 gives 0, 0 gives 0.5 and
    // 14 gives 1. Colours are added in point order, so a corner's point index serves as its colour
    // index too.
    for (const Vec3& p : facets.points) facets.colours.push_back({0.5 + p.x / 28, 0.5 + p.y / 28, 0.5 + p.z / 28});
    for (auto& tri : facets.triangles)
        for (Corner& corner : tri) corner.colour = corner.point;
    s.beginTransform("Facets", {{60, -30, 0}});
    s.shape(facets, textured("notexture.jpg", lit({1, 1, 1}, 0.2)));
    s.endTransform();

    // Blended (0.3) and additive (0.5) materials.
    Material glass = lit({0.7, 0.9, 1.0}, 0.4, {0.5, 0.5, 0.5});
    glass.transparency = 0.3;
    s.beginTransform("GlassPane", {{0, 0, 30}});
    s.shape(quad({-20, -20, 0}, {40, 0, 0}, {0, 40, 0}), textured("checker.jpg", glass), twoSided());
    s.endTransform();
    Material additive = lit({0, 0, 0}, 0.1, {0, 0, 0});
    additive.emissive = {0.3, 0.6, 1.0};
    additive.transparency = 0.5;
    s.beginTransform("GlowPane", {{0, 0, -30}});
    s.shape(quad({-20, -20, 0}, {40, 0, 0}, {0, 40, 0}), textured("", additive), twoSided());
    s.endTransform();

    s.pointLight("Lamp", 0.9, {1, 1, 1}, {0, 80, 80}, 400);
    // Aimed at the origin: 100 times the direction leads from the lamp's place to (0, 0, 0).
    s.spotLight("Spot", 1.0, {1, 0.9, 0.7}, {-80, 100, 60}, {0.8, -1, -0.6}, 0.8, 0.5, 600);
    s.timeSensor("Clock", 4);

    // A Switch: its choice is not built, its route is.
    s.define("Chooser");
    // Names inside raw text are given to define by hand, so renaming such a node means changing
    // both places.
    s.define("Hidden");
    s.raw("DEF Chooser Switch {\n  whichChoice 0\n  choice [\n    DEF Hidden Transform { translation 0 0 0 rotation 0 1 0 0 scale 1 1 1 scaleOrientation 0 0 1 0 children [ ] }\n  ]\n  ROUTE Clock.fraction_changed TO LampTint.set_fraction\n}\n");
    // A Transform inside a Group (read as a top-level Transform).
    s.define("GroupChild");
    s.raw("Group {\n  children [\n    DEF GroupChild Transform { translation 0 -80 0 rotation 0 1 0 0 scale 1 1 1 scaleOrientation 0 0 1 0 children [ ] }\n  ]\n}\n");

    s.colorInterpolator("LampTint", {0, 0.5, 1}, {{1, 1, 1}, {1, 0.4, 0.2}, {1, 1, 1}});
    s.positionInterpolator("CamMove", {0, 0.5, 1}, {{0, 40, 220}, {40, 50, 200}, {0, 40, 220}});
    s.positionInterpolator("Grow", {0, 0.5, 1}, {{1, 1, 1}, {1.4, 1.4, 1.4}, {1, 1, 1}});
    std::vector<std::vector<Vec3>> frames;
    for (int k = 0; k < 4; ++k) {
        std::vector<Vec3> frame = sheet.points;
        // Only the height changes, so every frame keeps the sheet's point count and order, which
        // the interpolator needs to match WobblePts. The wave moves on a quarter period per frame:
        // the point at x = 0, z = 0 goes through 0, 6, 0 and -6.
        for (Vec3& p : frame) p.y = 6 * std::sin(p.x / 12 + k * pi / 2) * std::cos(p.z / 15);
        frames.push_back(frame);
    }
    s.coordinateInterpolator("Wobble", {0, 0.333, 0.667, 1}, frames);
    // LampTint gets its fraction from the ROUTE inside the Chooser text alone, so the lamp changes
    // colour only if that route was read.
    s.route("LampTint.value_changed", "Lamp.set_color");
    s.route("Clock.fraction_changed", "CamMove.set_fraction");
    // CamMove starts and ends at the camera's own position, so the view does not jump. The
    // orientation has no route and stays as set for that position.
    s.route("CamMove.value_changed", "ImportCam.set_position");
    s.route("Clock.fraction_changed", "Grow.set_fraction");
    s.route("Grow.value_changed", "Pulse.set_scale");
    s.route("Clock.fraction_changed", "Wobble.set_fraction");
    s.route("Wobble.value_changed", "WobblePts.set_point");
    writeScene(out, "importtest", s);
}

void boneTest(SampleFolder& out)
{
    VrmlWriter s("bonetest", true);
    s.viewpoint("BoneCam", {200, 80, 650}, lookRotation(Vec3{0, -80, -650}), 0.8, "bones");
    s.beginTransform("Arm");
    // The tube runs 400 units along x with radius 30, enclosing both bones, which are 200 long
    // each and only 8 to a side.
    s.shape(sweepTube([](double t) { return Vec3{400 * t, 0, 0}; }, [](double) { return 30.0; }, false, 16, 12),
            textured("checker.jpg", lit({0.9, 0.85, 0.8}, 0.3)));
    s.endTransform();
    s.beginTransform("Bone01");
    s.shape(box({0, -8, -8}, {200, 8, 8}), textured("", lit({0.5, 0.5, 0.5})));
    // As a child placed at the end of Bone01, Bone02 turns about x = 200, the middle of the tube.
    // It alone is routed, bending by up to one radian about z and back.
    s.beginTransform("Bone02", {{200, 0, 0}});
    s.shape(box({0, -8, -8}, {200, 8, 8}), textured("", lit({0.5, 0.5, 0.5})));
    s.endTransform();
    s.endTransform();
    s.directionalLight("BoneSun", 0.8, {1, 1, 1}, {-0.3, -1, -0.6});
    s.timeSensor("BendClock", 4);
    s.orientationInterpolator("Bend", {0, 0.5, 1}, {{0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 1, 0}});
    s.route("BendClock.fraction_changed", "Bend.set_fraction");
    s.route("Bend.value_changed", "Bone02.set_rotation");
    writeScene(out, "bonetest", s);
}

void berlinFont(SampleFolder& out)
{
    VrmlWriter s("berlinfont");
    Material grey = lit({0.82, 0.82, 0.85}, 0.3, {0.5, 0.5, 0.5});
    int index = 0;
    // Walks the alphabet to its terminating zero, one node per character. The index only spaces
    // the letters: the fourth stands at x = 9.
    for (const char* c = meshFontAlphabet; *c; ++c, ++index) {
        // Letters stand in a row for previewing; the font ignores the node's translation.
        s.beginTransform(meshFontNodeName(*c), {{index * 3.0, 0, 0}});
        s.shape(dotLetter(*c, 0.5, 0.6), textured("", grey));
        s.endTransform();
    }
    writeScene(out, "berlinfont", s);
}
} // namespace

void generateSceneImport(SampleFolder& out)
{
    out.picture("checker", checker(), JpegKind::Photo);
    writeCubeMap(out, "envroom", 128, roomEnvironment());
    Environment mirrorWorld = skyEnvironment(rgb8(40, 90, 190), rgb8(200, 225, 245), rgb8(70, 60, 50), {0.4, 0.6, -0.5},
                                             rgb8(255, 240, 200));
    out.picture("chromeball", sphereMap(256, mirrorWorld), JpegKind::Photo);
    out.picture("leaf", leaf(false), JpegKind::Photo);
    out.picture("leafmask", leaf(true), JpegKind::Grey);
    viewerObject(out);
    importTest(out);
    boneTest(out);
    berlinFont(out);
}

} // namespace sample
