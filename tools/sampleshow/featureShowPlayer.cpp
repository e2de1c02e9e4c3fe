#include "sampleshow/actionScript.h"
#include "sampleshow/features.h"
#include "sampleshow/glyphs.h"
#include "sampleshow/noise.h"
#include "sampleshow/recipes.h"
#include "sampleshow/sceneHelpers.h"

namespace sample {

namespace {
// Byte 167 ends a line of a drawText string.
const std::string lineBreak = "\xA7";

void loadLines(ActionScript& s, bool german)
{
    s.load("loadScene(0, &showroom)");
    s.load("loadScene(1, &showobject)");
    s.load("loadScene(2, &showcams)");
    if (german) s.load("deutsch(&titlecard, &titlecard_de)");
    s.load("loadImages(0, &titlecard)");
    s.load("loadImages(1, &overlaylogo+overlaylogoalpha)");
    s.load("loadImages(2, &slide1, &slide2)");
}

// The sample show: about 64 s, every command word at least once.
//
// Commands that set the same value never overlap: each hands over to the next where it ends.
// Play mode ends a command once, while seek mode (the authoring revision) replays the end of
// every command that is over in every frame, in file order; a short command's end inside a
// longer one's span would undo the longer one from then on in seek mode and for one frame in
// play mode. So seek and play show the same frames.
std::string showScript(bool german)
{
    ActionScript s;
    loadLines(s, german);
    // The whole show: the camera rig moves; the room camera and the pedestal are display
    // matrices.
    s.add(0, 64, "updateScene(2)");
    s.add(0, 64, "setMatrixFromSceneCamera(0, 0, &RoomCam)");
    s.add(0, 64, "setMatrixFromScene(1, 0, &Pivot)");
    s.add(0, 64, "setMatrixFromScene(2, 2, &CamEye)");
    s.add(0, 64, "animateFov(45, 45)");

    // 0-6 s: the title, drawn behind the scenes (there are none yet), fading in.
    s.add(0, 6, "ISetEnabled(0)");
    s.add(0, 6, "IAnimateTransparency(0, 0, 1)");
    s.add(0, 6, "IAnimatePosition(0, 0, 0, 0, 0)");
    s.add(0, 6, "IAnimateSize(0, 1, 1, 1, 1)");
    s.add(0, 6, "ISetCurTechnique(0, 0)");
    s.add(0.5, 5, german ? "drawText(&BEISPIELSHOW" + lineBreak + "ZWEITE_ZEILE_\xC4\xD6\xDC)"
                         : "drawText(&SAMPLE_SHOW" + lineBreak + "LINE_TWO)");
    // The fog switch is effect number 20 as well: for one second enableEffect keeps it on.
    s.add(0, 5, "enableFog()");
    s.add(5, 1, "enableEffect(20)");
    s.add(6, 24, "enableFog()");
    s.add(0, 30, "animateFogColor(0, 0, 0, 0.2, 0.3, 0.4)");
    s.add(0, 30, "animateFogNearFar(100, 500, 2000, 4000)");

    // 6-30 s: the scenes. The room and the object on its pedestal are seen through one camera
    // at a time: the room camera, or the object's close-up camera, which moves with the
    // pedestal.
    s.add(6, 24, "displayScene(0)");
    s.add(6, 24, "displayScene(1)");
    s.add(6, 24, "setDisplayMatrix(1, 1)");
    s.add(6, 24, "setNearFar(0.5, 4000)");
    const double cameraChanges[] = {6, 14, 18, 26, 28, 30};
    for (int i = 0; i + 1 < 6; ++i) {
        const bool closeUp = i % 2 == 1;
        double from = cameraChanges[i], span = cameraChanges[i + 1] - from;
        s.add(from, span, closeUp ? "setCamera(0, 5)" : "setCamera(0, 0)");
        s.add(from, span, closeUp ? "setCamera(1, 5)" : "setCamera(1, 0)");
        if (closeUp) {
            s.add(from, span, "setMatrixFromSceneCamera(5, 1, &ObjectCam)");
            s.add(from, span, "setAddMatrix(5, 1)");
        }
    }
    // The lamp is dim, brightens and stays bright. Its commands cover the whole show, so that it
    // is set again in every frame in seek mode and in play mode alike: the order in which the
    // renderer hands out device light slots, and so the rounding of the light sum, is then the
    // same in both.
    s.add(0, 8, "animateLightIntensity(0, &RoomLamp, 0.2, 0.2)");
    s.add(8, 6, "animateLightIntensity(0, &RoomLamp, 0.2, 1.5)");
    s.add(14, 50, "animateLightIntensity(0, &RoomLamp, 1.5, 1.5)");
    // Pictures are placed in screen units: a square picture is 3/4 as wide as it is high on
    // the 4:3 screen.
    s.add(8, 6, "ISetEnabled(1)");
    s.add(8, 6, "ISetInFront(1)");
    s.add(8, 6, "IAnimateTransparency(1, 0.2, 1)");
    s.add(8, 6, "IAnimatePosition(1, 0.72, 0.04, 0.72, 0.04)");
    s.add(8, 6, "IAnimateSize(1, 0.24, 0.32, 0.24, 0.32)");
    s.add(10, 4, "setTimeScale(1, 0.5)");
    s.add(12, 0, "setStartTime(1, 2, 1)");
    s.add(15, 0, "reloadTexture(0, &panel_a, &panel_b)");
    s.add(16, 8, "setMatrixIdentity(3)");
    s.add(16, 6, "disableFogForScene(1)");
    s.add(17, 5, "setAddMatrix(3, 1)");
    s.add(18, 6, "ISetEnabled(2)");
    s.add(18, 6, "ISetInFront(2)");
    s.add(18, 6, "IAnimateTransparency(2, 1, 1)");
    s.add(18, 6, "IAnimatePosition(2, 0.05, 0.55, 0.1, 0.55)");
    s.add(18, 6, "IAnimateSize(2, 0.3, 0.4, 0.3, 0.4)");
    // Both scenes zoom together.
    s.add(20, 4, "animateCameraFov(0, 45, 30)");
    s.add(20, 4, "animateCameraFov(1, 45, 30)");
    s.add(21, 3, "ISetImageNr(2, 1)");
    s.add(22, 2, "disableMatrixElement(3)");
    s.add(22, 2, "animateSphereFadeIn(0, 1)");
    s.add(24, 2, "setMatrixZero(4)");
    s.add(24, 3, "animateScreenMultiply(1, 1, 1, 1, 0.6, 0.6)");
    // Close up, the object wears the picture of the room behind it.
    s.add(26, 2, "enableObjectBlender(1)");
    s.add(28, 2, "animateOverBlend(0, 0, 1)");
    s.add(28, 2, "animateOverBlendColor(0, 0, 0, 1, 1, 1)");

    // 30-57 s: the effects, one second each, seen through the effect camera on their own. The
    // camera rig's eye, 1500 units out, sees the large ones whole; the middle camera (650 units
    // out) and the room camera (250) the smaller ones, the close camera (42) the smallest; the
    // top camera looks down on the picture made of boxes. The effects that the rig's eye sees
    // cut, from inside or too dark have a viewpoint of their own in the camera scene, read into
    // matrix 9 for their second (see showCams). The masked picture fade-in and the soft dots
    // draw nothing here (the show player gives them neither fade nor size): they run over the
    // tunnel and the ripple water, which stay on for a second more. The reflecting water shows
    // the room, seen and lit as at the start of the show. The room's lights stay on for the lit
    // effects.
    s.add(30, 24, "updateScene(0)");
    s.add(54, 1, "displayScene(0)");
    s.add(54, 1, "setCamera(0, 0)");
    s.add(55, 3, "updateScene(0)");
    s.add(30, 28, "setMatrixFromSceneCamera(6, 2, &CloseCam)");
    s.add(30, 28, "setMatrixFromSceneCamera(7, 2, &MidCam)");
    s.add(30, 28, "setMatrixFromSceneCamera(8, 2, &TopCam)");
    struct Section {
        int effect;
        double start, duration;
        int camera;
        // The viewpoint read into matrix 9 (the camera then) for the section.
        const char* viewpoint = nullptr;
    };
    constexpr int ownView = 9;
    const Section effects[] = {{1, 30, 1, ownView, "LatticeCam"},
                               {3, 31, 1, ownView, "KnotCam"},
                               {4, 32, 1, 0},
                               {5, 33, 1, 8},
                               {9, 34, 1, ownView, "BlobCam"},
                               {10, 35, 2, 2},
                               {11, 36, 1, 2},
                               {12, 37, 1, 7},
                               {15, 38, 2, 2},
                               {16, 39, 1, 2},
                               {18, 40, 1, 6},
                               {21, 41, 1, 2},
                               {23, 42, 1, 2},
                               {24, 43, 1, 2},
                               {25, 44, 1, 7},
                               {26, 45, 1, ownView, "BannerCam"},
                               {27, 46, 1, ownView, "FlagCam"},
                               {28, 47, 1, 2},
                               {29, 48, 1, ownView, "PlantCam"},
                               {30, 49, 1, 6},
                               {31, 50, 1, 2},
                               {33, 51, 1, ownView, "SpiralCam"},
                               {35, 52, 1, 0},
                               {36, 53, 1, 2},
                               {38, 54, 1, 0},
                               {41, 55, 1, 2},
                               {42, 56, 1, ownView, "SwarmCam"}};
    // One setEffectCamera per run of seconds with the same camera.
    double cameraFrom = 30;
    int camera = -1;
    for (const Section& e : effects) {
        s.add(e.start, e.duration, "enableEffect(" + std::to_string(e.effect) + ")");
        if (e.viewpoint)
            s.add(e.start, e.duration,
                  "setMatrixFromSceneCamera(" + std::to_string(ownView) + ", 2, &" + e.viewpoint + ")");
        // The lattice camera stands 4700 units out: the far plane goes beyond the lattice's
        // back corners.
        if (e.effect == 1) s.add(e.start, e.duration, "setNearFar(1, 9000)");
        if (e.effect == 10) s.add(e.start, 0, "setEffectTime(10, 5)");
        if (e.effect == 12) s.add(e.start, e.duration, "setEffectObjectTransform(1)");
        if (e.effect == 24) s.add(e.start + 0.2, 0.6, "setMode2()");
        if (e.effect == 38) s.add(e.start, e.duration, "setWaterColor(1, 1, 1, 0, 0, 0.1)");
        if (e.effect == 41) {
            s.add(e.start, e.duration, "setLookAtPoint(1)");
            s.add(e.start, e.duration, "animateMaxDistance(100000, 20000)");
            s.add(e.start, e.duration, "animateScale(1, 2)");
        }
        // The swarm's darts, seen whole from 3000 units, drawn five times their length.
        if (e.effect == 42) s.add(e.start, e.duration, "animateScale(5, 5)");
        if (e.camera != camera && e.start > cameraFrom) {
            s.add(cameraFrom, e.start - cameraFrom, "setEffectCamera(" + std::to_string(camera) + ")");
            cameraFrom = e.start;
        }
        camera = e.camera;
    }
    s.add(cameraFrom, 57 - cameraFrom, "setEffectCamera(" + std::to_string(camera) + ")");
    // The glows, over effects that draw into the glow's own picture (the tunnel does not), each
    // at an amount at which it shows: the blur of kind 1 adds about the square of 1.6 times its
    // amount, the radial blur of kind 2 the eighth power of 4/3 of it. The torus knot (31 s)
    // mirrors a dark environment: its glow, drawn with its lit texture, shows it; the tubes
    // (32 s) share it. The additive boxes (33 s) are bright enough without one.
    s.add(31, 2, "enableGlow(0)");
    s.add(31, 2, "animateGlow(0.2, 0.2)");
    s.add(34, 1, "enableGlow(1)");
    s.add(34, 1, "animateGlow(0.5, 0.5)");
    s.add(37, 1, "enableGlow(2)");
    s.add(37, 1, "animateGlow(0.7, 0.7)");
    s.add(38, 0, "clearOldScreen()");
    s.add(38, 2, "enableGlow(3)");
    s.add(38, 2, "animateGlow(0.2, 0.8)");
    s.add(38, 2, "animateZoomRot(1, 1.05, 0, 10)");
    s.add(38, 2, "animateBias(0, 0.1)");
    // The faint tubes glow.
    s.add(40, 1, "enableGlow(0)");
    s.add(40, 1, "animateGlow(0.2, 0.2)");
    s.add(48, 2, "faderTo(10, 0, 1)");
    s.add(50, 1, "setKey(3)");

    // 57-64 s: the title again, fading in and out.
    s.add(57, 7, "ISetEnabled(0)");
    s.add(57, 1, "IAnimateTransparency(0, 0, 1)");
    s.add(58, 6, "IAnimateTransparency(0, 1, 0)");
    s.add(58.5, 4, german ? "drawText(&DANKE_F\xDCR_DAS_ZUSEHEN)" : "drawText(&THANK_YOU_FOR_WATCHING)");
    s.add(64, 0, "end()");
    return s.text(german ? "sample show action script, German texts (generated)"
                         : "sample show action script (generated)");
}

// The smoke run of a few seconds, which the end-to-end test probes: the title card with a text,
// the room through its camera, the logo in front of it, a red colour multiplication, the fader
// near its end (the picture at under half its brightness), two effects and the end.
std::string shortScript(bool german)
{
    ActionScript s;
    s.load("loadScene(0, &showroom)");
    if (german) s.load("deutsch(&titlecard, &titlecard_de)");
    s.load("loadImages(0, &titlecard)");
    s.load("loadImages(1, &overlaylogo+overlaylogoalpha)");
    s.add(0, 5, "setMatrixFromSceneCamera(0, 0, &RoomCam)");
    s.add(0, 1.5, "ISetEnabled(0)");
    s.add(0.2, 1.2, german ? "drawText(&KURZER_LAUF_\xC4\xD6\xDC)" : "drawText(&SHORT_RUN)");
    s.add(1, 1, "enableEffect(1)");
    s.add(1.5, 3.5, "displayScene(0)");
    s.add(1.5, 3.5, "setCamera(0, 0)");
    s.add(2, 1, "ISetEnabled(1)");
    s.add(2, 1, "ISetInFront(1)");
    s.add(2, 1, "IAnimatePosition(1, 0.7, 0.05, 0.7, 0.05)");
    s.add(2, 1, "IAnimateSize(1, 0.25, 0.3333, 0.25, 0.3333)");
    s.add(3, 0.5, "animateScreenMultiply(1, 0.2, 0.2, 1, 0.2, 0.2)");
    s.add(3.8, 0.6, "animateOverBlend(0, 0.96, 0.96)");
    s.add(4.5, 0.4, "enableEffect(23)");
    s.add(5, 0, "end()");
    return s.text(german ? "short smoke run, German texts (generated)" : "short smoke run (generated)");
}

Picture titleCard(bool german)
{
    Picture p = landscapePicture(512, 701, true);
    // darken towards the bottom so the title reads
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) p.set(x, y, p.at(x, y) * (1 - 0.45 * smoothstep(0.5, 1.0, y / 512.0)));
    std::string title = german ? "BEISPIELSHOW" : "SAMPLE SHOW";
    std::string line = german ? "Bilder, Szenen und Kl\xE4nge" : "pictures, scenes and sound";
    boldFace().drawCentred(p, title, 258, 392, 60, {0, 0, 0}, 45, 0.6);
    boldFace().drawCentred(p, title, 256, 390, 60, rgb8(255, 245, 225), 45);
    plainFace().drawCentred(p, line, 256, 436, 26, rgb8(230, 220, 240), 20);
    p.clampAll();
    return p;
}

Picture overlayLogo(bool alpha)
{
    Picture p(256, 256);
    if (alpha) {
        p.paint([](double u, double v) {
            double r = std::hypot(u - 0.5, v - 0.5) * 2;
            double a = 1 - smoothstep(0.78, 0.95, r);
            return Rgb{a, a, a};
        });
        return p;
    }
    p.paint([](double u, double v) {
        double r = std::hypot(u - 0.5, v - 0.5) * 2;
        return mix(rgb8(255, 200, 80), rgb8(200, 60, 30), r);
    });
    p.ring(128, 128, 84, 8, rgb8(255, 250, 230));
    boldFace().drawCentred(p, "S", 128, 160, 96, rgb8(255, 255, 255));
    return p;
}

Picture slide(int which)
{
    if (which == 0) return landscapePicture(256, 801, false);
    Picture p(256, 256);
    p.paint([](double u, double v) {
        int i = int(u * 6), j = int(v * 6);
        Rgb c = hashUnit(i, j, 9) > 0.5 ? rgb8(40, 50, 120) : rgb8(240, 90, 60);
        double x = std::fmod(u * 6, 1.0) - 0.5, y = std::fmod(v * 6, 1.0) - 0.5;
        if (std::hypot(x, y) < 0.3) c = rgb8(250, 230, 120);
        return c;
    });
    return p;
}

Picture panel(bool second)
{
    Picture p(256, 256);
    p.paint([&](double u, double v) {
        if (!second) {
            double stripes = std::fmod(u * 8 + v * 8, 2.0) < 1 ? 1 : 0;
            return mix(rgb8(30, 120, 200), rgb8(240, 240, 240), stripes);
        }
        double r = std::hypot(u - 0.5, v - 0.5);
        return mix(rgb8(230, 60, 90), rgb8(255, 220, 60), 0.5 + 0.5 * std::cos(r * 60));
    });
    return p;
}

Picture floorTiles()
{
    Picture p(512, 512);
    p.paint([](double u, double v) {
        double x = u * 8, y = v * 8;
        int i = int(x), j = int(y);
        double fx = x - i, fy = y - j;
        double joint = std::min({fx, 1 - fx, fy, 1 - fy});
        double grain = tileFractal(u, v, 32, 3, 901);
        Rgb tile = (i + j) % 2 ? rgb8(190, 180, 160) : rgb8(120, 110, 100);
        tile = tile * (0.85 + 0.2 * grain);
        return mix(rgb8(60, 55, 50), tile, smoothstep(0.01, 0.03, joint));
    });
    p.clampAll();
    return p;
}

void showRoom(SampleFolder& out)
{
    VrmlWriter s("showroom");
    std::vector<double> keys;
    std::vector<Vec3> positions;
    std::vector<AxisAngle> rotations;
    orbitKeys(2500, 700, {0, 150, 0}, keys, positions, rotations);
    s.viewpoint("RoomCam", positions.front(), rotations.front(), 0.8, "room");
    Material stone = lit({0.85, 0.85, 0.85}, 0.1, {0.15, 0.15, 0.15});
    s.beginTransform("Floor");
    s.shape(gridPlane(4000, 4000, 8, 8, 8), textured("floormipmap.jpg", stone));
    s.endTransform();
    MeshData walls;
    for (int side = 0; side < 4; ++side) {
        double a = side * pi / 2;
        Vec3 inward{-std::sin(a), 0, -std::cos(a)};
        Vec3 along{std::cos(a), 0, -std::sin(a)};
        Vec3 corner = inward * -2000 - along * 2000;
        // Low walls: the camera circles outside the room and looks in over them.
        MeshData wall = quad(corner, along * 4000, {0, 200, 0});
        for (Vec2& t : wall.uvs) t = {t.x * 16, t.y};
        walls.append(wall);
    }
    walls.windOutward();
    s.beginTransform("Walls");
    s.shape(walls, textured("stone.jpg", stone), twoSided());
    s.endTransform();
    MeshData pillars, panels;
    for (int i = 0; i < 8; ++i) {
        double a = 2 * pi * (i + 0.5) / 8;
        MeshData pillar = box({-80, 0, -80}, {80, 700, 80});
        pillar.translate({1300 * std::cos(a), 0, 1300 * std::sin(a)});
        (i % 4 == 1 ? panels : pillars).append(pillar);
    }
    s.beginTransform("Pillars");
    s.shape(pillars, textured("stone.jpg", stone));
    s.endTransform();
    s.beginTransform("PanelPillars");
    s.shape(panels, textured("panel_a.jpg", lit({1, 1, 1}, 0.2)));
    s.endTransform();
    s.beginTransform("Pivot", {{0, 0, 0}});
    s.shape(box({-120, 0, -120}, {120, 60, 120}), textured("stone.jpg", lit({0.7, 0.65, 0.6}, 0.3)));
    s.endTransform();
    s.directionalLight("RoomSun", 0.7, {1, 0.96, 0.9}, {-0.4, -1, -0.3});
    s.pointLight("RoomLamp", 1.0, {1, 0.85, 0.6}, {0, 600, 0}, 2000);
    s.timeSensor("RoomClock", 30);
    s.positionInterpolator("RoomCamPath", keys, positions);
    s.orientationInterpolator("RoomCamTurn", keys, rotations);
    s.timeSensor("PivotClock", 12);
    s.positionInterpolator("PivotPath", {0, 0.25, 0.5, 0.75, 1},
                           {{0, 0, 0}, {300, 0, -200}, {0, 0, -400}, {-300, 0, -200}, {0, 0, 0}});
    s.route("RoomClock.fraction_changed", "RoomCamPath.set_fraction");
    s.route("RoomClock.fraction_changed", "RoomCamTurn.set_fraction");
    s.route("RoomCamPath.value_changed", "RoomCam.set_position");
    s.route("RoomCamTurn.value_changed", "RoomCam.set_orientation");
    s.route("PivotClock.fraction_changed", "PivotPath.set_fraction");
    s.route("PivotPath.value_changed", "Pivot.set_translation");
    writeScene(out, "showroom", s);
}

void showObject(SampleFolder& out)
{
    VrmlWriter s("showobject");
    // The close-up looks at the body, 160 units above the object's origin.
    s.viewpoint("ObjectCam", {0, 260, 440}, lookRotation(Vec3{0, -100, -440}), 0.8, "close-up");
    MeshData body = uvSphere(100, 12, 16);
    s.beginTransform("ObjBody", {{0, 160, 0}});
    ShapeOptions animated;
    animated.coordName = "ObjPts";
    s.shape(body, textured("objskin.jpg", lit({1, 1, 1}, 0.4, {0.6, 0.6, 0.6})), animated);
    s.endTransform();
    s.beginTransform("ObjRing", {{0, 160, 0}});
    s.shape(torus(150, 12, 40, 8), textured("objskin.jpg", lit({0.9, 0.9, 1}, 0.5, {0.7, 0.7, 0.7})));
    s.endTransform();
    s.pointLight("ObjLamp", 0.9, {1, 1, 1}, {200, 400, 300}, 1500);
    s.timeSensor("ObjClock", 4);
    std::vector<std::vector<Vec3>> frames;
    for (int k = 0; k < 4; ++k) {
        std::vector<Vec3> frame = body.points;
        for (Vec3& p : frame) {
            Vec3 n = normalize(p);
            double wobble = 1 + 0.12 * std::sin(3 * std::atan2(n.z, n.x) + k * pi / 2) * (1 - n.y * n.y);
            p = p * wobble;
        }
        frames.push_back(frame);
    }
    frames.push_back(frames.front());
    s.coordinateInterpolator("ObjWobble", {0, 0.25, 0.5, 0.75, 1}, frames);
    std::vector<double> keys;
    std::vector<AxisAngle> turns;
    turnKeys(4, keys, turns);
    s.orientationInterpolator("ObjTurn", keys, turns);
    s.route("ObjClock.fraction_changed", "ObjWobble.set_fraction");
    s.route("ObjWobble.value_changed", "ObjPts.set_point");
    s.route("ObjClock.fraction_changed", "ObjTurn.set_fraction");
    s.route("ObjTurn.value_changed", "ObjRing.set_rotation");
    writeScene(out, "showobject", s);
}

void showCams(SampleFolder& out)
{
    VrmlWriter s("showcams");
    s.viewpoint("WideCam", {0, 3000, 20000}, lookRotation(Vec3{0, -3000, -20000}), 0.8, "wide");
    // Nearer the origin, for the smaller effects.
    s.viewpoint("MidCam", {0, 2500, 6000}, lookRotation(Vec3{0, -2500, -6000}), 0.8, "middle");
    s.viewpoint("CloseCam", {0, 60, 420}, lookRotation(Vec3{0, -60, -420}), 0.8, "close");
    // From high above: the picture made of boxes reads from there.
    s.viewpoint("TopCam", {0, 7000, -2000}, lookRotation(Vec3{0, -7000, 2000}), 0.8, "top");
    // The effects' own viewpoints, each aimed at where its effect lies in the second it plays
    // (VRML units: ten times the effects' units, z mirrored).
    auto aim = [&](const char* name, Vec3 eye, Vec3 target, const char* description) {
        s.viewpoint(name, eye, lookRotation(target - eye), 0.8, description);
    };
    // The lattice (2000 units across, turning, its corners up to 1730 units out) from outside, at
    // a corner.
    aim("LatticeCam", {20000, 22000, 36000}, {0, 0, 0}, "lattice");
    // The torus knot, about 1100 units across.
    aim("KnotCam", {11000, 7000, 10000}, {0, 0, 0}, "knot");
    // The metaballs gather towards one corner of their box, where its faces cut them flat: seen
    // from the opposite side and from below, the cut faces lie behind the balls.
    aim("BlobCam", {-10540, -6800, -5270}, {860, 1000, 580}, "metaballs");
    // The banner hangs up from 200 to about 680 units above the origin.
    aim("BannerCam", {0, 4800, 11500}, {0, 4300, 0}, "banner");
    // The craft flies from the origin up and out during its second, its pennants, 975 units
    // long and 200 units above their masts, trailing: seen from across its path.
    aim("FlagCam", {-16790, 9600, -13750}, {1250, 6300, -1650}, "flags");
    // The plant, about 850 units across and high, its bright branches around 400 units above the
    // origin.
    aim("PlantCam", {0, 6500, 17000}, {0, 4000, 0}, "plant");
    // The spiral tubes rise from about the origin, 20000 units high and up to 1200 out: from
    // below, along them, their windings show whole.
    aim("SpiralCam", {0, -34000, 0}, {0, 0, 0}, "spirals");
    // The swarm circles the vertical axis 500 to 600 units out, up to 500 above and below: from
    // above at a slant.
    aim("SwarmCam", {0, 22400, 19800}, {0, 0, 0}, "swarm");
    s.beginTransform("CamArm");
    s.beginTransform("CamEye", {{0, 2000, 15000}, {1, 0, 0, -0.133}});
    s.endTransform();
    s.endTransform();
    s.timeSensor("ArmClock", 40);
    std::vector<double> keys;
    std::vector<AxisAngle> turns;
    turnKeys(4, keys, turns);
    s.orientationInterpolator("ArmTurn", keys, turns);
    s.route("ArmClock.fraction_changed", "ArmTurn.set_fraction");
    s.route("ArmTurn.value_changed", "CamArm.set_rotation");
    writeScene(out, "showcams", s);
}
} // namespace

void generateShowPlayer(SampleFolder& out)
{
    out.writeText(std::string(folder::misc) + "remix.eng", showScript(false));
    out.writeText(std::string(folder::misc) + "remix.ger", showScript(true));
    out.writeText(std::string(folder::miscShort) + "remix.eng", shortScript(false));
    out.writeText(std::string(folder::miscShort) + "remix.ger", shortScript(true));
    out.picture("titlecard", titleCard(false), JpegKind::Photo);
    out.picture("titlecard_de", titleCard(true), JpegKind::Photo);
    out.picture("overlaylogo", overlayLogo(false), JpegKind::Photo);
    out.picture("overlaylogoalpha", overlayLogo(true), JpegKind::Grey);
    out.picture("slide1", slide(0), JpegKind::Photo);
    out.picture("slide2", slide(1), JpegKind::Photo);
    out.picture("panel_a", panel(false), JpegKind::Photo);
    out.picture("panel_b", panel(true), JpegKind::Photo);
    out.picture("floormipmap", floorTiles(), JpegKind::Photo);
    showRoom(out);
    showObject(out);
    showCams(out);
}

} // namespace sample
