// The reflecting water: the re-render it asks for, the surface under the eye, the detail
// texture fixed in the world, and the states it leaves.

#include <cmath>
#include <string>
#include <vector>

#include "bases/MainPart.h"
#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect17.h"
#include "effectsTestSupport.h"
#include "render/BumpMapTexture.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"

namespace {

// A mode that notes each render it is asked for and, like a real mode, forwards the pass to
// the water it shows.
class WaterMode : public MainPart {
public:
    // Becoming the current mode is what connects the two: the water is never handed this object,
    // yet its re-render request arrives in render().
    explicit WaterMode(Renderer* renderer) : MainPart(renderer), renderer(renderer) { setCurrent(); }

    // One render request, with the renderer's state as it stood during the request. The water puts
    // target, projection and camera back before its own render returns, so a test could not read
    // them afterwards.
    struct Call {
        Object* caller;
        int pass;
        std::shared_ptr<GfxSurface> surface;
        Projection projection;
        Matrix camera;
    };
    void render(Object* caller, int pass) override
    {
        // Recorded before the pass is forwarded, so the entry holds what the water set up and
        // calls keeps the order of the requests.
        calls.push_back({caller, pass, renderer->getDevice()->renderTarget(), renderer->getProjection(),
                         renderer->getViewTransform()});
        // This closes the loop water, mode, water. It ends after one round only because the water
        // ignores passReflection; a water that answered that pass would recurse without end.
        if (water) water->render(caller, pass);
    }
    void update(double) override {}

    Renderer* renderer;
    // Not owned, and null until a test or the fixture sets it; with null the mode only records.
    Effect17* water = nullptr;
    std::vector<Call> calls;
};

class BumpWater : public QuietDataFolderTest {
protected:
    void SetUp() override
    {
        // The pictures must exist before water->init() loads them, since a missing one is logged
        // and raises a quit request.
        QuietDataFolderTest::SetUp();
        initMath();
        picture("water", 32, 32, 0xFF204060);
        picture("BUMP", 32, 32, 0xFF808080);
        // A projection unlike the one the water uses for its reflection, so that a missing restore
        // shows up.
        gfx.renderer->setProjection(outer);
        water = std::make_unique<Effect17>(gfx.renderer.get());
        water->init();
        mode = std::make_unique<WaterMode>(gfx.renderer.get());
        mode->water = water.get();
        backBuffer = gfx.device()->renderTarget();
    }
    void TearDown() override
    {
        // currentMode goes first so that it doesn't point at a destroyed mode. The mode goes
        // before the water because it holds a plain pointer to it, and the base class last because
        // both use its renderer.
        currentMode = nullptr;
        mode.reset();
        water.reset();
        QuietDataFolderTest::TearDown();
    }
    // Places an unrotated eye looking along +z. The view transform is the camera's placement in
    // the world, not its inverse, so m41 to m43 are the eye's position. The matrix stays in camera
    // for later comparison with the restored one.
    void eyeAt(Vector3 eye)
    {
        camera.setIdentity();
        camera.setTranslation(eye);
        gfx.renderer->setViewTransform(camera);
    }

    const Projection outer{-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false};
    Matrix camera;
    std::unique_ptr<Effect17> water;
    std::unique_ptr<WaterMode> mode;
    std::shared_ptr<GfxSurface> backBuffer;
};

} // namespace

TEST_F(BumpWater, RendersTheSceneOnceFromBelowIntoItsTarget)
{
    eyeAt(Vector3(100, 20, -300));
    water->render(nullptr, passNormal);

    // One re-render, of the reflection pass, with the water as caller; the water itself drew
    // nothing in it, so it went no deeper.
    ASSERT_EQ(mode->calls.size(), 1u);
    // The entry can be read safely because the size check above is an ASSERT and leaves the test
    // on failure.
    const WaterMode::Call& call = mode->calls[0];
    EXPECT_EQ(call.caller, water.get());
    EXPECT_EQ(call.pass, int(passReflection));
    EXPECT_EQ(call.surface, water->getTarget()->getColorSurface());
    EXPECT_EQ(water->getTarget()->getWidth(), 512);
    EXPECT_EQ(water->getTarget()->getHeight(), 512);
    // The square fills the upward view: 2500 x 0.25 / 0.15 below the surface at height -150.
    const float distance = 2500 * 0.25f / 0.15f;
    // By similar triangles, a half width of 0.15 at 0.25 grows to 2500 at 4166.67. The near plane
    // therefore lies on the surface and cuts away what is below it, and the far plane lies 5500
    // above that.
    EXPECT_FLOAT_EQ(call.projection.left, -2500);
    EXPECT_FLOAT_EQ(call.projection.top, 2500);
    EXPECT_FLOAT_EQ(call.projection.nearZ, distance);
    EXPECT_FLOAT_EQ(call.projection.farZ, distance + 5500);
    EXPECT_FALSE(call.projection.aspectCorrection);
    EXPECT_NEAR(call.camera.m41, 100, 1e-3);
    // About -4316.67. The eye's own height of 20 plays no part; only its x and z carry over.
    EXPECT_NEAR(call.camera.m42, -150 - distance, 1e-2);
    EXPECT_NEAR(call.camera.m43, -300, 1e-3);
    // Looking straight up.
    Vector3 forward(0, 0, 1);
    forward.transformNormal(call.camera);
    EXPECT_NEAR(forward.y, 1, 1e-6);

    // Back in the outer picture with its camera and projection.
    EXPECT_EQ(gfx.device()->renderTarget(), backBuffer);
    EXPECT_TRUE(gfx.renderer->getViewTransform().equals(camera));
    EXPECT_FLOAT_EQ(gfx.renderer->getProjection().nearZ, 0.25f);
    EXPECT_FLOAT_EQ(gfx.renderer->getProjection().right, 0.15f);
}

TEST_F(BumpWater, DrawsTheSurfaceUnderTheEyeWithItsThreeStages)
{
    eyeAt(Vector3(40, 10, 70));
    // A quarter turn: the surface is at its lowest point, and the doubled angle of the bump matrix
    // is half a turn.
    water->setTime(1.5707964);
    water->render(nullptr, passNormal);
    // A single draw also shows that the nested reflection pass added none, so draws()[0] is the
    // surface itself.
    ASSERT_EQ(gfx.device()->draws().size(), 1u);
    const DrawRecord& draw = gfx.device()->draws()[0];
    EXPECT_EQ(draw.colourTarget, backBuffer.get());
    EXPECT_EQ(draw.primitiveCount, 2u);
    EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draw.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
    // One and SrcColor give source + picture x source: a source of 0.5 over a picture of 0.4 gives
    // 0.5 + 0.2 = 0.7.
    EXPECT_EQ(draw.renderState(RenderState::DestBlend), gfxValue(Blend::SrcColor));
    EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
    for (int stage = 0; stage < 3; stage++) EXPECT_TRUE(draw.textures[stage] != nullptr) << stage;
    EXPECT_EQ(draw.stageState(2, StageState::ColorOp), gfxValue(TexOp::Modulate));
    // The square lies flat at the lowest height, centred under the eye.
    EXPECT_NEAR(draw.state.world.m41, 40, 1e-3);
    EXPECT_NEAR(draw.state.world.m42, -200, 1e-2);
    EXPECT_NEAR(draw.state.world.m43, 70, 1e-3);
    // The square is modelled facing its local +z, which has to end up as world +y.
    Vector3 up(0, 0, 1);
    up.transformNormal(draw.state.world);
    EXPECT_NEAR(up.y, 1, 1e-6);
    // The bump matrix turns with twice the time.
    EXPECT_NEAR(water->getBump()->getBumpMatrixElement(0), fastSin(3.1415927f) * 0.05f, 1e-6);
    // The cosine of half a turn is -1, so this element is about -0.05 while the sine element is
    // about 0.
    EXPECT_NEAR(water->getBump()->getBumpMatrixElement(1), std::cos(3.1415927f) * 0.05f, 1e-6);

    // Afterwards: no textures on the three stages, z-write on, blending off, sorted drawing.
    for (int stage = 0; stage < 3; stage++) EXPECT_EQ(gfx.device()->state().textures[stage], nullptr);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
}

TEST_F(BumpWater, OnlyPassesOneAndSixteenDrawAndReRender)
{
    eyeAt(Vector3(0, 0, 0));
    for (bool enabled : {true, false}) {
        // The enabled round has to come first: it brings the clock to 0.5, and the disabled round
        // then expects the same 0.5. A clock that ran on while disabled would read 1.0.
        water->setEnabled(enabled);
        water->advanceTime(0.5);
        EXPECT_DOUBLE_EQ(water->getTime(), 0.5);
        for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
            SCOPED_TRACE(std::to_string(pass) + (enabled ? " enabled" : " disabled"));
            // Both lists grow through the whole test, so each pass is judged by the difference
            // from these counts.
            size_t drawn = gfx.device()->draws().size();
            size_t calls = mode->calls.size();
            water->render(nullptr, pass);
            bool draws = enabled && (pass == passNormal || pass == passGlow);
            EXPECT_EQ(gfx.device()->draws().size() - drawn, draws ? 1u : 0u);
            EXPECT_EQ(mode->calls.size() - calls, draws ? 1u : 0u);
        }
    }
}

TEST_F(BumpWater, SurfaceBobsBetweenTwoHundredAndOneHundredBelow)
{
    struct Case {
        double time;
        float height;
    };
    // The height follows -150 - 50 x sin(time), sampled at quarter turns. The last case adds a
    // full turn to the second and must give the same -200.
    for (const Case& c : {Case{0, -150}, Case{1.5707964, -200}, Case{3.1415927, -150}, Case{4.712389, -100},
                          Case{6.2831855 + 1.5707964, -200}}) {
        SCOPED_TRACE(c.time);
        water->setTime(c.time);
        EXPECT_NEAR(water->surfaceHeight(), c.height, 0.01f);
    }
}

TEST_F(BumpWater, DetailTextureStaysInTheWorldAndScrollsWithTime)
{
    TexCoordSet* detail = water->getMesh()->getTexCoordSet(1);
    // Renders first, because render() rewrites the coordinates for the current eye and time. The
    // result alternates u and v: corner n has its u at 2n and its v at 2n + 1.
    auto coords = [&](Vector3 eye) {
        eyeAt(eye);
        water->render(nullptr, passNormal);
        std::vector<float> uv;
        for (int v = 0; v < 4; v++) {
            uv.push_back(detail->get(v)->u);
            uv.push_back(detail->get(v)->v);
        }
        return uv;
    };
    std::vector<float> here = coords(Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(here[0], 0);
    EXPECT_FLOAT_EQ(here[2], 30);
    EXPECT_FLOAT_EQ(here[5], -30);
    std::vector<float> moved = coords(Vector3(500, 0, -250));
    for (int v = 0; v < 4; v++) {
        // The square is 5000 wide and carries 30 repeats, so 500 units of eye movement shift u by
        // 3 and -250 shift v by -1.5. The square moves with the eye, and this shift cancels that
        // movement in the picture.
        EXPECT_NEAR(moved[2 * v] - here[2 * v], 500.0f / 5000 * 30, 1e-4);
        EXPECT_NEAR(moved[2 * v + 1] - here[2 * v + 1], -250.0f / 5000 * 30, 1e-4);
    }
    // One unit of the detail texture per second.
    water->setTime(2.0);
    // The eye is the same as for moved, so the difference comes from time alone.
    std::vector<float> later = coords(Vector3(500, 0, -250));
    EXPECT_NEAR(later[0] - moved[0], 2.0f, 1e-4);
    EXPECT_NEAR(later[1] - moved[1], 0.0f, 1e-4);
    // The other two channels keep their coordinates.
    EXPECT_FLOAT_EQ(water->getMesh()->getTexCoordSet(0)->get(3)->u, 1);
    EXPECT_FLOAT_EQ(water->getMesh()->getTexCoordSet(2)->get(3)->v, -1);
}

TEST_F(BumpWater, WithoutACurrentModeItStillDrawsAndRestoresTheTarget)
{
    currentMode = nullptr;
    eyeAt(Vector3(0, 0, 0));
    water->render(nullptr, passGlow);
    EXPECT_EQ(gfx.device()->draws().size(), 1u);
    EXPECT_EQ(gfx.device()->renderTarget(), backBuffer);
}

TEST_F(BumpWater, MissingPicturesAreReportedAndTheWaterStillDraws)
{
    std::filesystem::remove(folder / "textures" / "BUMP.jpg");
    std::filesystem::remove(folder / "textures" / "water.jpg");
    // The fixture's water loaded its pictures in SetUp, so only a new one can meet the missing
    // files.
    Effect17 bare(gfx.renderer.get());
    bare.init();
    EXPECT_TRUE(log.quit());
    EXPECT_TRUE(log.contains("BUMP")) << log.joined();
    EXPECT_TRUE(log.contains("water")) << log.joined();
    // The reflection pass must go to the water under test. It is local to this body, so the mode
    // must not render again after the test ends.
    mode->water = &bare;
    eyeAt(Vector3(0, 0, 0));
    bare.render(nullptr, passNormal);
    EXPECT_EQ(gfx.device()->draws().size(), 1u);
    EXPECT_EQ(mode->calls.size(), 1u);
    // Takes back the quit request raised by the missing pictures, so that it ends with this test.
    clearQuit();
}
