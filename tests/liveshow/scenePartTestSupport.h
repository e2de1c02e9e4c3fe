#pragma once

#include <memory>
#include <vector>

#include "app/MainPart.h"
#include "app/PartSTDFunctions.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "effects/effectsTestSupport.h"
#include "liveshow/ScenePart.h"
#include "liveshow/ScreenFilter1.h"
#include "render/Renderer.h"
#include "scene/RM_Object.h"

// The owner of the scenes under test, as the live mode is: the current mode, which answers the
// scenes' key and float-value queries and, when a component asks for the scene again, renders
// the scene it shows with that pass. Notes every pass it is asked for.
class SceneOwner : public MainPart {
public:
    static constexpr int keySlots = 50;

    explicit SceneOwner(Renderer* renderer) : MainPart(renderer), renderer(renderer) { setCurrent(); }
    ~SceneOwner() override { currentMode = nullptr; }

    void render(Object* caller, int pass) override
    {
        passes.push_back(pass);
        if (shown) shown->render(caller, pass);
    }
    void update(double) override {}
    int getLastKey() override { return 0; }
    int getKey(int index) override { return index >= 0 && index < keySlots ? keys[index] : 0; }
    float getController(int) override { return 0; }
    float getFloatValue() override { return floatValue; }
    Renderer* getRenderer() override { return renderer; }

    void press(int slot) { keys[slot] = 100; }
    void release(int slot) { keys[slot] = 0; }
    void releaseAll()
    {
        for (int& key : keys) key = 0;
    }

    Renderer* renderer;
    PartSTDFunctions* shown = nullptr;
    float floatValue = 0;
    int keys[keySlots] = {};
    std::vector<int> passes;
};

// A glow filter that only notes the passes it is asked to draw in.
class NotingGlow : public ScreenFilter1 {
public:
    explicit NotingGlow(Renderer* renderer) : ScreenFilter1(renderer) {}
    void render(Object* caller, int pass) override
    {
        callers.push_back(caller);
        passes.push_back(pass);
    }
    std::vector<Object*> callers;
    std::vector<int> passes;
};

// One camera set-up of a scene's table: an orbit row (a, b, c, d) around the origin at the
// scene's clock u, or a fixed eye (a, b, c).
struct SetupEye {
    bool orbits;
    float a, b, c, d;
    Vector3 at(float u) const { return orbits ? ScenePart::orbit(a, b, c, d, u) : Vector3(a, b, c); }
};
inline SetupEye orbitRow(float a, float b, float c, float d) { return {true, a, b, c, d}; }
inline SetupEye fixedEye(float x, float y, float z) { return {false, x, y, z, 0}; }

// The five orbit set-ups the torus-knot, box-cloud, wave-wall and pointer scenes share.
inline const std::vector<SetupEye> sharedOrbitSetups = {orbitRow(-1000, 0, 200, -1000), orbitRow(-1500, 0, 200, -1000),
                                                        orbitRow(400, -1000, 0, -1000), orbitRow(1500, 0, -200, -1000),
                                                        orbitRow(-1500, 0, -200, -1500)};

// The scenes on the recording device with the sample show's pictures and scenes: texture and
// scene caches on the fixture's Renderer, the scene begun, the owner as the current mode.
class RecordingSceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        initMath();
        seedRandom(1234);
        useSampleShow();
        ASSERT_TRUE(gfx.start());
        rmTexture.setRenderer(gfx.renderer.get());
        rmObject.setRenderer(gfx.renderer.get());
        owner = std::make_unique<SceneOwner>(gfx.renderer.get());
        Matrix camera;
        camera.setTranslation(1, 2, 3);
        gfx.renderer->setViewTransform(camera);
        gfx.renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
    }
    void TearDown() override
    {
        EXPECT_FALSE(log.quit()) << log.joined();
        owner.reset();
        rmObject.setRenderer(nullptr);
        rmTexture.clear();
        rmTexture.setRenderer(nullptr);
        gfx.renderer.reset();
    }
    Renderer& renderer() const { return *gfx.renderer; }
    RecordingDevice& device() const { return *gfx.device(); }
    // The clears the device saw since the mark: flags, colour word, depth.
    struct Clear {
        uint32_t flags;
        uint32_t colour;
        float depth;
    };
    std::vector<Clear> clearsSince(size_t mark) const
    {
        std::vector<Clear> clears;
        for (const GfxCall& call : device().callsSince(mark))
            if (call.name == "clear" && call.args.size() >= 3)
                clears.push_back({uint32_t(call.args[0]), uint32_t(call.args[1]), float(call.args[2])});
        return clears;
    }
    static void expectMatrixNear(const Matrix& actual, const Matrix& expected, float tolerance)
    {
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) EXPECT_NEAR(actual.get(r, c), expected.get(r, c), tolerance) << r << "," << c;
    }
    // Walks the scene through its set-ups with key slot 12, pressed and released between two
    // pictures so that either form of the key moves on once, and checks the camera of each
    // normal picture: the eye of the set-up at clock u looking at target. After the last set-up
    // the scene is back at set-up 0.
    void expectSetupEyes(ScenePart& part, const std::vector<SetupEye>& eyes, float u, const Vector3& target)
    {
        for (size_t setup = 0; setup < eyes.size(); setup++) {
            SCOPED_TRACE(setup);
            part.render(nullptr, passNormal);
            EXPECT_EQ(part.getCameraSetup(), int(setup));
            expectMatrixNear(renderer().getViewTransform(), ScenePart::lookAt(eyes[setup].at(u), target), 1e-4f);
            owner->press(ScenePart::setupKey);
            part.render(nullptr, passMirror);
            owner->release(ScenePart::setupKey);
            part.render(nullptr, passMirror);
        }
        EXPECT_EQ(part.getCameraSetup(), 0);
    }

    CaptureLog log;
    RecordingRenderer gfx;
    std::unique_ptr<SceneOwner> owner;
};
