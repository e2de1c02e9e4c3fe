// The contract every scene of the live show shares: the three forms of the set-up key, the
// orbit camera, the camera and glow passes, and the default warm-up.

#include <cmath>
#include <string>

#include "core/Vector3.h"
#include "liveshow/ScenePart.h"
#include "scenePartTestSupport.h"

namespace {

enum class KeyForm { press, release, restart };

// A scene that only runs the set-up key in the given form over three set-ups, notes its calls
// and draws the glow last.
class KeyScene : public ScenePart {
public:
    KeyScene(PartSTDFunctions* owner, KeyForm form) : ScenePart(owner), form(form) {}
    void render(Object* caller, int pass) override
    {
        calls += "render(" + std::to_string(pass) + (caller ? ",caller" : "") + ")";
        switch (form) {
        case KeyForm::press: advanceSetupOnPress(3); break;
        case KeyForm::release: advanceSetupOnRelease(3); break;
        case KeyForm::restart:
            if (setupKeyPressed()) restarts++;
            break;
        }
        renderGlow(caller, pass);
    }
    void update(double seconds) override
    {
        calls += "update(" + std::to_string(int(seconds * 1000)) + ")";
        time += seconds;
    }
    using ScenePart::setGlowFilter;

    KeyForm form;
    int restarts = 0;
    std::string calls;
};

} // namespace

TEST(ScenePartContract, SetupKeyFormsOverAKeySequence)
{
    // '#' the set-up key down during that render, '.' up; the expected set-up (or restart
    // count) after each render.
    struct Case {
        KeyForm form;
        const char* keys;
        const char* expected;
    } cases[] = {
        {KeyForm::press, "#", "1"},
        {KeyForm::press, "####", "1111"},
        {KeyForm::press, "#.#.#.", "112200"},
        {KeyForm::press, "##..##", "111122"},
        {KeyForm::press, "#.#.#.#", "1122001"},
        {KeyForm::release, "#", "0"},
        {KeyForm::release, "####.", "00001"},
        {KeyForm::release, "#.#.#.", "011220"},
        {KeyForm::release, "..#..", "00011"},
        {KeyForm::restart, "####", "1111"},
        {KeyForm::restart, "#.#..#", "112223"},
        {KeyForm::restart, "....", "0000"},
    };
    for (const Case& c : cases) {
        SceneOwner owner(nullptr);
        KeyScene scene(&owner, c.form);
        std::string seen;
        for (const char* k = c.keys; *k; k++) {
            owner.keys[ScenePart::setupKey] = *k == '#' ? 100 : 0;
            scene.render(nullptr, passNormal);
            seen += std::to_string(c.form == KeyForm::restart ? scene.restarts : scene.getCameraSetup());
        }
        EXPECT_EQ(seen, c.expected) << "form " << int(c.form) << " keys " << c.keys;
        // With the set-up key up, other key slots never move the set-up.
        owner.keys[ScenePart::setupKey] = 0;
        scene.render(nullptr, passNormal);
        int settled = scene.getCameraSetup();
        owner.keys[11] = owner.keys[13] = 100;
        for (int i = 0; i < 3; i++) scene.render(nullptr, passNormal);
        EXPECT_EQ(scene.getCameraSetup(), settled);
    }
}

TEST(ScenePartContract, TheKeyIsReadInEveryPass)
{
    SceneOwner owner(nullptr);
    KeyScene scene(&owner, KeyForm::press);
    for (int pass : {passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
        owner.press(ScenePart::setupKey);
        scene.render(nullptr, pass);
        owner.release(ScenePart::setupKey);
        scene.render(nullptr, pass);
    }
    EXPECT_EQ(scene.getCameraSetup(), 5 % 3);
}

TEST(ScenePartContract, OrbitEye)
{
    initMath();
    struct Case {
        float a, b, c, d, u;
    } cases[] = {{-2000, 1500, 500, -2000, 0}, {-600, 750, 250, -600, 1.3f}, {400, -1000, 0, -1000, 7.9f},
                 {-1500, 0, -200, -1500, -2.5f}};
    for (const Case& k : cases) {
        Vector3 eye = ScenePart::orbit(k.a, k.b, k.c, k.d, k.u);
        EXPECT_NEAR(eye.x, k.a * std::sin(1.5f * k.u), 1e-3f * std::fabs(k.a) + 1e-3f);
        EXPECT_NEAR(eye.y, k.b + k.c * std::sin(k.u), 1e-3f * std::fabs(k.c) + 1e-3f);
        EXPECT_NEAR(eye.z, k.d * std::cos(1.5f * k.u), 1e-3f * std::fabs(k.d) + 1e-3f);
    }
}

TEST(ScenePartContract, CameraAndGlowOnlyInTheNormalFrameAndTheGlowPass)
{
    struct Case {
        int pass;
        bool camera;
    } cases[] = {{1, true}, {3, true}, {17, true}, {16, true}, {2, false}, {4, false}, {8, false}, {32, false}, {20, false}};
    for (const Case& c : cases) EXPECT_EQ(ScenePart::placesCamera(c.pass), c.camera) << c.pass;

    SceneOwner owner(nullptr);
    KeyScene scene(&owner, KeyForm::press);
    Ref<NotingGlow> glow(new NotingGlow(nullptr));
    scene.setGlowFilter(glow);
    EXPECT_TRUE(scene.isGlowOn());
    EXPECT_EQ(scene.getGlowFilter(), glow.get());
    Object caller;
    for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector})
        scene.render(&caller, pass);
    EXPECT_EQ(glow->passes, (std::vector<int>{passNormal, passGlow}));
    EXPECT_EQ(glow->callers, (std::vector<Object*>{&caller, &caller}));

    // With glow off the owner hands an empty reference: nothing of a filter is drawn, and the
    // one held before is let go.
    scene.setGlowFilter(Ref<ScreenFilter1>());
    EXPECT_FALSE(scene.isGlowOn());
    EXPECT_EQ(scene.getGlowFilter(), nullptr);
    scene.render(nullptr, passNormal);
    EXPECT_EQ(glow->passes.size(), 2u);
}

TEST(ScenePartContract, DefaultWarmUpUpdatesByNothingThenDrawsTheNormalPass)
{
    SceneOwner owner(nullptr);
    KeyScene scene(&owner, KeyForm::press);
    scene.warmUp();
    EXPECT_EQ(scene.calls, "update(0)render(1)");
    EXPECT_EQ(scene.getTime(), 0);
}
