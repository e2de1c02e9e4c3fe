// The sphere in a holed box on the GL device with the sample show's "sv1_spheres" cube map.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <algorithm>
#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect32.h"
#include "render/Mesh.h"
#include "effectsTestSupport.h"

namespace {

class HoledBoxGl : public SampleGlTest {
protected:
    HoledBoxGl() : SampleGlTest(160, 160) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.5f, -0.5f, 0.5f, 0.5f, 1, 5000, false));
        Matrix camera;
        camera.setLookAtInverse(Vector3(0, 0, -260), Vector3(0, 0, 0), Vector3(0, 1, 0));
        renderer->setViewTransform(camera);
    }
};

} // namespace

TEST_F(HoledBoxGl, BoxWithASphereShowingThroughItsHoles)
{
    Effect32 effect(renderer.get());
    effect.init();
    const Color grey(0.15f, 0.15f, 0.15f, 1);
    auto draw = [&](const char* name) {
        renderer->clear(3, grey, 0, 1.0f);
        effect.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> centred = draw("HoledBoxCentred");
    // The centre reaches the wall z = -50 near a corner: holes in three walls show the sphere.
    effect.advanceTime(3.1415927 / 4.056);
    Ref<Image> holed = draw("HoledBoxHoled");
    effect.advanceTime(1.3);
    Ref<Image> later = draw("HoledBoxLater");

    const uint32_t background = grey.toARGB() & 0xFFFFFF;
    for (const Image* picture : {centred.get(), holed.get(), later.get()}) {
        EXPECT_NE(rgbAt(*picture, width / 2, height / 2), background);
        EXPECT_EQ(rgbAt(*picture, 2, 2), background);
        EXPECT_EQ(rgbAt(*picture, width - 3, height - 3), background);
    }
    int changed = 0;
    for (int i = 0; i < width * height; i++) changed += (holed->pixels[i] & 0xFFFFFF) != (later->pixels[i] & 0xFFFFFF);
    EXPECT_GT(changed, width * height / 10);

    effect.setEnabled(false);
    Ref<Image> off = draw("HoledBoxOff");
    for (int i = 0; i < width * height; i++) ASSERT_EQ(off->pixels[i] & 0xFFFFFF, background);
}

// A hole opens where the sphere crosses a wall: with the sphere's centre close to a wall that
// faces the camera, the picture differs from the bare box (drawn from the effect's own box
// mesh) at the middle of the hole, and matches it in the wall's far corner.
TEST_F(HoledBoxGl, HoleOpensInTheWallTheSphereCrosses)
{
    Effect32 effect(renderer.get());
    effect.init();
    Matrix camera = renderer->getViewTransform();
    // The clock steps on until the centre lies within 0.2 radii of a wall turned to the camera,
    // and in front of the wall's middle, so that the glowing core shows through the hole.
    int axis = -1;
    float wall = 0;
    for (int step = 0; step < 10000 && axis < 0; step++) {
        effect.advanceTime(0.01);
        const Vector3 c = effect.getSphereCenter();
        const float at[3] = {c.x, c.y, c.z};
        for (int a = 0; a < 3 && axis < 0; a++) {
            const float side = at[a] < 0 ? -50.0f : 50.0f;
            const bool middle = std::fabs(at[(a + 1) % 3]) < 20 && std::fabs(at[(a + 2) % 3]) < 20;
            // The plane's normal points into the box, so a wall facing the camera has it along +z.
            if (std::fabs(side - at[a]) < 10 && middle && effect.wallPlane(a, side).z > 0.8f) {
                axis = a;
                wall = side;
            }
        }
    }
    ASSERT_GE(axis, 0);
    const Vector3 c = effect.getSphereCenter();
    // Points on the wall in the box's frame, then in the world.
    auto onWall = [&](float u, float v) {
        Vector3 p = axis == 0 ? Vector3(wall, u, v) : axis == 1 ? Vector3(u, wall, v) : Vector3(u, v, wall);
        p.transformCoord(effect.getBoxRotation());
        return p;
    };
    const float cu = axis == 0 ? c.y : c.x, cv = axis == 2 ? c.y : c.z;
    const Vector3 holeMiddle = onWall(cu, cv);
    const Vector3 farCorner = onWall(cu < 0 ? 45.0f : -45.0f, cv < 0 ? 45.0f : -45.0f);

    const Color grey(0.15f, 0.15f, 0.15f, 1);
    renderer->clear(3, grey, 0, 1.0f);
    effect.render(nullptr, passNormal);
    Ref<Image> holed = frame("HoledBoxHoleFacing");
    renderer->clear(3, grey, 0, 1.0f);
    renderer->setObjectTransform(effect.getBoxRotation(), 0);
    renderer->setTexture(0, effect.getCubeMap());
    effect.getBox()->renderMeshDisplay();
    renderer->drawDeferred();
    Ref<Image> bare = frame("HoledBoxBare");

    auto difference = [&](Vector3 p) {
        uint32_t a = pixelOf(*holed, camera, p), b = pixelOf(*bare, camera, p);
        int most = 0;
        for (int shift = 0; shift < 24; shift += 8) most = std::max(most, std::abs(channel(a, shift) - channel(b, shift)));
        return most;
    };
    EXPECT_GT(difference(holeMiddle), 40) << "axis " << axis << " wall " << wall;
    EXPECT_LT(difference(farCorner), 8) << "axis " << axis << " wall " << wall;
}
