/*
 * Writes the input of a scene viewer: a timing script, a list of text objects, a few textures and
 * the scene they belong to. generateSceneViewer puts the two text files into both misc folders,
 * then writes the pictures and last the scene that names them. The files are tied together by node
 * names: the script and the text list refer to cameras, a box and signs that sceneViewerScene
 * defines, so a rename there has to be repeated in the strings.
 */
#include "sampleshow/features.h"
#include "sampleshow/noise.h"
#include "sampleshow/recipes.h"
#include "sampleshow/sceneHelpers.h"

namespace sample {

namespace {
// The lines stand in ascending order of their leading number, from 0 to the end at 24. Camera01,
// Camera02 and Box01 have to exist in the scene.
const char* const timingScript =
    "# scene viewer timing script (generated)\n"
    "0 cam = Camera01\n"
    "0 cam time 0\n"
    "0 cam scaling 1\n"
    "0 fog color 0.20 0.25 0.30\n"
    "0 fog plane 600\n"
    "2 text color 1 0.6 0.2 time 2\n"
    "6 ambientLight 1 0.2 0.2 time 3 Box01\n"
    "10 cam = Camera02\n"
    "12 fog color 0.50 0.40 0.10 time 4\n"
    "14 fog plane 300 time 3\n"
    "18 cam scaling 0.5\n"
    "20 cam time 0\n"
    "24 end\n";

const char* const textObjects =
    "# scene viewer text objects (generated)\n"
    "Sign01 {\n"
    "  \"SAMPLE SHOW\" 1 1.5 0\n"
    "  \"SCENE VIEWER\" 8 1.5 0\n"
    "  \"TEST 123 (OK)!\" 15 1 0\n"
    "}\n"
    "Sign02 {\n"
    "  \"ABCDEFGHIJKLM\" 3 2 0\n"
    "  \"NOPQRSTUVWXYZ\" 9 2 0\n"
    "  \"0123456789 +-.,?!\" 16 2 0\n"
    "}\n";

// Gives the cut-out in grey when alpha is set, else the colours. Both calls evaluate the same
// noise with the same seed, so the ragged crown edge falls on the same pixels in both pictures.
Picture tree(bool alpha)
{
    Picture p(128, 256);
    p.paint([&](double u, double v) {
        double x = (u - 0.5) * 2;
        double crownTop = 0.05, crownBottom = 0.75;
        // A sine arch closed at both ends, times a factor growing from 0.55 to 1 downwards, which
        // puts the widest part below the middle. Halfway, at v = 0.4, the half width is 0.85 *
        // 0.775, about 0.66.
        double crownHalf = (v > crownTop && v < crownBottom) ? 0.85 * std::sin(pi * (v - crownTop) / (crownBottom - crownTop)) * (0.55 + 0.45 * (v - crownTop) / (crownBottom - crownTop)) : 0;
        double leaves = tileFractal(u * 2, v, 8, 3, 951);
        bool inCrown = std::fabs(x) < crownHalf * (0.8 + 0.4 * leaves);
        // The trunk starts at 0.6, inside the crown that ends at 0.75, so the two always join. The
        // crown is tested first below, so leaves cover the trunk's top.
        bool inTrunk = v >= 0.6 && v < 0.98 && std::fabs(x) < 0.09;
        if (alpha) {
            double a = inCrown || inTrunk ? 1 : 0;
            return Rgb{a, a, a};
        }
        if (inCrown) return mix(rgb8(30, 80, 25), rgb8(90, 160, 50), leaves);
        if (inTrunk) return rgb8(90, 60, 35);
        return rgb8(40, 60, 30);
    });
    return p;
}

void sceneViewerScene(SampleFolder& out)
{
    VrmlWriter s("sceneviewer");
    // Looks at (0, 20, 0), the centre of Box01.
    s.viewpoint("Camera01", {0, 120, 260}, lookRotation(Vec3{0, -100, -260}), 0.8, "overview");
    std::vector<double> keys;
    std::vector<Vec3> positions;
    std::vector<AxisAngle> rotations;
    orbitKeys(180, 50, {0, 20, 0}, keys, positions, rotations);
    // Takes the first key of the orbit as its resting place, so the camera does not jump when the
    // clock starts.
    s.viewpoint("Camera02", positions.front(), rotations.front(), 0.8, "orbit");

    s.beginTransform("Ground");
    s.shape(gridPlane(300, 300, 6, 6, 6), textured("stone.jpg", lit({0.8, 0.8, 0.8}, 0.1, {0.1, 0.1, 0.1})));
    s.endTransform();
    s.beginTransform("Box01", {{0, 20, 0}, {0, 1, 0, 0.5}});
    s.shape(box({-20, -20, -20}, {20, 20, 20}), textured("stone.jpg", lit({0.9, 0.9, 0.9}, 0.3)));
    s.endTransform();
    const Vec3 pillarPlaces[3] = {{-80, 0, 40}, {80, 0, 40}, {0, 0, -90}};
    for (int i = 0; i < 3; ++i) {
        std::string name = "Pillar0" + std::to_string(i + 1);
        s.beginTransform(name, {pillarPlaces[i]});
        s.shape(box({-8, 0, -8}, {8, 90, 8}), textured("", lit({0.7, 0.7, 0.75}, 0.3)));
        s.endTransform();
    }
    // Text nodes: the viewer draws the text groups of the same names from the node's origin
    // along its local x axis; the placeholder quads are never drawn.
    s.beginTransform("Sign01", {{-75, 70, -60}, {0, 1, 0, 0}, {4, 4, 4}});
    s.shape(quad({0, 0, 0}, {30, 0, 0}, {0, 6, 0}), textured("signboard.jpg"), twoSided());
    s.endTransform();
    s.beginTransform("Sign02", {{-75, 45, -60}, {0, 1, 0, 0}, {4, 4, 4}});
    s.shape(quad({0, 0, 0}, {30, 0, 0}, {0, 6, 0}), textured("signboard.jpg"), twoSided());
    s.endTransform();
    Material leafy = lit({1, 1, 1}, 0.1, {0.1, 0.1, 0.1});
    leafy.transparency = 0.2;
    s.beginTransform("tree_billboard01", {{110, 0, -40}});
    // The quad is centred on the node's vertical axis with its foot at height 0, so turning it
    // about that axis leaves the trunk in place. Its 50 by 100 units match the picture's 128 by
    // 256 pixels.
    s.shape(quad({0, 0, -25}, {0, 0, 50}, {0, 100, 0}), textured("tree+treealpha.jpg", leafy), twoSided());
    s.endTransform();
    Material glass = lit({0.8, 0.9, 1.0}, 0.6, {0.8, 0.8, 0.8});
    glass.transparency = 0.4;
    s.beginTransform("glass_alpha01", {{-40, 30, 50}});
    s.shape(quad({-25, -25, 0}, {50, 0, 0}, {0, 50, 0}), textured("glass.jpg", glass), twoSided());
    s.endTransform();
    Material red = lit({0.9, 0.1, 0.08}, 0.3, {0.5, 0.5, 0.5});
    // The emissive part keeps the title red even on faces no light reaches.
    red.emissive = {0.3, 0.02, 0.02};
    s.beginTransform("title_rotes", {{0, 110, -20}});
    s.shape(flatTextLine("SAMPLE SHOW", 120, 20), textured("", red), twoSided());
    s.endTransform();

    s.directionalLight("ViewerSun", 0.8, {1, 0.97, 0.92}, {-0.3, -1, -0.4});
    s.timeSensor("OrbitClock", 20);
    s.positionInterpolator("OrbitPath", keys, positions);
    s.orientationInterpolator("OrbitTurn", keys, rotations);
    s.timeSensor("PillarClock", 6);
    std::vector<double> turnTimes;
    std::vector<AxisAngle> turns;
    turnKeys(4, turnTimes, turns);
    s.orientationInterpolator("PillarTurn", turnTimes, turns);
    // One clock feeds both the path and the turn, so the camera's position and its direction
    // always belong to the same moment of the orbit.
    s.route("OrbitClock.fraction_changed", "OrbitPath.set_fraction");
    s.route("OrbitClock.fraction_changed", "OrbitTurn.set_fraction");
    s.route("OrbitPath.value_changed", "Camera02.set_position");
    s.route("OrbitTurn.value_changed", "Camera02.set_orientation");
    s.route("PillarClock.fraction_changed", "PillarTurn.set_fraction");
    // Only the second pillar turns, on its own 6-second clock; the other two stay still for
    // comparison.
    s.route("PillarTurn.value_changed", "Pillar02.set_rotation");
    writeScene(out, "sceneviewer", s);
}
} // namespace

void generateSceneViewer(SampleFolder& out)
{
    for (const char* misc : {folder::misc, folder::miscShort}) {
        out.writeText(std::string(misc) + "script.txt", timingScript);
        out.writeText(std::string(misc) + "texte.txt", textObjects);
    }
    Picture sign(128, 64);
    // The picture is twice as wide as high, so v is halved to keep the noise equally fine in both
    // directions.
    sign.paint([](double u, double v) { return mix(rgb8(60, 40, 25), rgb8(120, 85, 50), tileFractal(u, v * 0.5, 8, 3, 961)); });
    sign.rectangle(0, 0, 128, 3, rgb8(30, 20, 10));
    sign.rectangle(0, 61, 128, 64, rgb8(30, 20, 10));
    out.picture("signboard", sign, JpegKind::Photo);
    out.picture("tree", tree(false), JpegKind::Photo);
    out.picture("treealpha", tree(true), JpegKind::Grey);
    Picture glass(128, 128);
    glass.paint([](double u, double v) { return mix(rgb8(200, 225, 240), rgb8(235, 245, 250), 0.5 + 0.5 * std::sin((u + v) * 6)); });
    out.picture("glass", glass, JpegKind::Photo);
    sceneViewerScene(out);
}

} // namespace sample
