/*
 * Writes a small scene of four solids under one directional light, with the skin they share and a
 * separate glow picture. generateShadowViewer writes the pictures first, then the scene, whose
 * materials find the skin by its file name.
 */
#include "sampleshow/features.h"
#include "sampleshow/noise.h"
#include "sampleshow/recipes.h"
#include "sampleshow/sceneHelpers.h"

namespace sample {

namespace {
Picture objectSkin()
{
    Picture p(256, 256);
    p.paint([](double u, double v) {
        // Whole numbers of waves across u and v make the bands meet at the picture's edges, so the
        // skin wraps around a ball or ring without a seam.
        double a = std::sin(2 * pi * (u * 2 + std::sin(2 * pi * v) * 0.3));
        double b = std::sin(2 * pi * (v * 3 + std::cos(2 * pi * u) * 0.25));
        Rgb c = mix(rgb8(240, 120, 40), rgb8(60, 140, 230), 0.5 + 0.5 * a);
        // Yellow comes in only where b exceeds 0.3 and covers at most 0.6 of the colour beneath.
        c = mix(c, rgb8(250, 230, 90), smoothstep(0.3, 1.0, b) * 0.6);
        return c * (0.85 + 0.15 * tileFractal(u, v, 8, 3, 21));
    });
    p.clampAll();
    return p;
}

void shadowObject(SampleFolder& out)
{
    VrmlWriter s("shadowobject");
    // The direction is the negated position, so the camera faces the origin, around which the
    // solids are placed.
    s.viewpoint("ShadowCam", {0, 700, 1600}, lookRotation(Vec3{0, -700, -1600}), 0.8, "shadows");
    Appearance skin = textured("objskin.jpg", lit({0.9, 0.9, 0.9}, 0.3));
    s.beginTransform("CasterRing", {{0, 120, 0}, {1, 0, 0, 0.5}});
    s.shape(torus(160, 40, 48, 16), skin);
    s.endTransform();
    s.beginTransform("CasterBall", {{0, 40, 0}});
    s.shape(uvSphere(80, 16, 24), skin);
    s.endTransform();
    s.beginTransform("CasterBoxA", {{-230, 0, 120}, {0, 1, 0, 0.4}});
    s.shape(box({-50, -50, -50}, {50, 50, 50}), skin);
    s.endTransform();
    s.beginTransform("CasterBoxB", {{230, 30, -100}, {0, 1, 0, -0.3}});
    s.shape(box({-40, -80, -40}, {40, 80, 40}), skin);
    s.endTransform();
    s.directionalLight("ShadowSun", 0.8, {1, 0.98, 0.92}, {-0.4, -1, -0.3});
    writeScene(out, "shadowobject", s);
}
} // namespace

void generateShadowViewer(SampleFolder& out)
{
    out.picture("objskin", objectSkin(), JpegKind::Photo);
    out.picture("bumpglow", glowPicture(64, {1, 1, 1}, {0.7, 0.75, 0.8}), JpegKind::Photo);
    shadowObject(out);
}

} // namespace sample
