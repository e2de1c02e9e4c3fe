// The mirror floor on the recording device: the clip planes per pass, the mirrored re-render
// with its pre-transform and culling, the floor's blending, and the states it leaves.

#include <string>
#include <vector>

#include "bases/MainPart.h"
#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect6.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

// The disabled-floor test walks this list; the per-pass test spells the same six passes out in its
// own table, so a change to one belongs in both.
const int allPasses[] = {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector};

// A mode that shows a small triangle above the floor as the bump viewer and the test bench do:
// clip planes, its scene, then the mirror; it notes every render it is asked for.
class FloorMode : public MainPart {
public:
    FloorMode(Renderer* renderer, Effect6* floor) : MainPart(renderer), renderer(renderer), floor(floor)
    {
        // The mirror image comes from the current mode being rendered again, so this mode has to
        // be the current one for the nested call to reach it.
        setCurrent();
        triangle = new Mesh;
        triangle->setNumberOfMaterials(1);
        // One-sided faces make the culling depend on winding, which lets a test see that the
        // mirrored draw culls the opposite side.
        triangle->getMaterial(0)->twoSided = false;
        triangle->setNumberOfVertices(3);
        triangle->getVertex(0)->set(0, 0, 0);
        triangle->getVertex(1)->set(10, 0, 0);
        triangle->getVertex(2)->set(0, 10, 0);
        triangle->addColors(1, false);
        triangle->getColor(0)->set(1, 0, 0, 1);
        triangle->setNumberOfFaces(1);
        triangle->getFace(0)->setVertexIndices(0, 1, 2)->setColorIndices(0, 0, 0);
        triangle->createMeshDisplay(renderer, false);
    }
    // The renderer's state as it stood on entry to one render call, before the mode or the floor
    // changed anything for that pass.
    struct Call {
        Object* caller;
        int pass;
        Matrix preTransform;
        bool mirror;
    };
    // In a pass that mirrors, renderMirror calls back into this method with passMirror. The nested
    // call runs the same steps, and its own renderMirror neither renders again nor draws the
    // floor, which ends the recursion after one level.
    void render(Object* caller, int pass) override
    {
        calls.push_back({caller, pass, renderer->getObjectPreTransform(), renderer->isMirror()});
        floor->setClipPlanes(caller, pass);
        renderer->setObjectTransform(Matrix(Vector3(0, 50, 0)), 0);
        triangle->renderMeshDisplay();
        // Deferred draws are flushed here so that the scene reaches the device before its mirror
        // image and the floor; the tests index the draw records in that order.
        renderer->drawDeferred();
        floor->renderMirror(caller, pass);
    }
    void update(double) override {}

    // Both pointers are borrowed: the fixture keeps the renderer and the floor alive longer than
    // the mode.
    Renderer* renderer;
    Effect6* floor;
    Ref<Mesh> triangle;
    std::vector<Call> calls;
};

class MirrorFloor : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        picture("dpt - hochglanzlackweiss1", 16, 16, 0xFFE0E0E0);
        floor = std::make_unique<Effect6>(gfx.renderer.get());
        Matrix placement(Vector3(0, -100, 0));
        // The three points all have y = -100 and so fix the floor's plane; the placement moves the
        // drawn floor to the same height.
        floor->init(Vector3(0, -100, 0), Vector3(1, -100, 0), Vector3(0, -100, 1), placement);
        mode = std::make_unique<FloorMode>(gfx.renderer.get(), floor.get());
    }
    void TearDown() override
    {
        // Every test must end without a quit request, so a test that provokes a fatal error has to
        // clear it first.
        EXPECT_FALSE(log.quit()) << log.joined();
        // The global is cleared before the mode goes, and the mode goes before the floor it points
        // to. Both are released before the base class takes down the graphics they use.
        currentMode = nullptr;
        mode.reset();
        floor.reset();
        DataFolderTest::TearDown();
    }
    const std::vector<DrawRecord>& draws() const { return gfx.device()->draws(); }
    // The distance gets a wider tolerance than the normal because it is around 100 here, where
    // float rounding is coarser.
    static void expectPlane(const float* got, Vector4 want)
    {
        EXPECT_NEAR(got[0], want.x, 1e-5);
        EXPECT_NEAR(got[1], want.y, 1e-5);
        EXPECT_NEAR(got[2], want.z, 1e-5);
        EXPECT_NEAR(got[3], want.w, 1e-3);
    }

    std::unique_ptr<Effect6> floor;
    std::unique_ptr<FloorMode> mode;
};

} // namespace

TEST_F(MirrorFloor, OwnersFloorLiesAtMinusHundredWithItsPlanesAndReflection)
{
    const Vector4& kept = floor->getFloorPlane();
    EXPECT_NEAR(kept.x, 0, 1e-6);
    EXPECT_NEAR(kept.y, 1, 1e-6);
    EXPECT_NEAR(kept.z, 0, 1e-6);
    // A point is on the kept side when y + 100 >= 0, that is from y = -100 upwards. The mirror
    // side has all signs turned round.
    EXPECT_NEAR(kept.w, 100, 1e-4);
    const Vector4& mirrored = floor->getMirrorSidePlane();
    EXPECT_NEAR(mirrored.y, -1, 1e-6);
    EXPECT_NEAR(mirrored.w, -100, 1e-4);
    Vector3 p(30, 40, -70);
    p.transformCoord(floor->getReflection());
    EXPECT_NEAR(p.x, 30, 1e-3);
    // Reflection about y = -100 gives y' = -200 - y, so 40 becomes -240 while x and z stay.
    EXPECT_NEAR(p.y, -240, 1e-3);
    EXPECT_NEAR(p.z, -70, 1e-3);
    EXPECT_EQ(floor->getMesh()->getNumVertices(), 4);
    EXPECT_TRUE(floor->getTexture() != nullptr);
}

TEST_F(MirrorFloor, NormalPassDrawsSceneThenMirrorImageThenFloor)
{
    mode->render(nullptr, passNormal);

    // The outer pass and one mirrored re-render with the floor as caller, nothing deeper.
    ASSERT_EQ(mode->calls.size(), 2u);
    // Entry 0 is the outer call, since each call is noted before renderMirror starts the nested
    // one.
    EXPECT_EQ(mode->calls[1].caller, floor.get());
    EXPECT_EQ(mode->calls[1].pass, int(passMirror));
    EXPECT_TRUE(mode->calls[1].preTransform.equals(floor->getReflection()));
    EXPECT_TRUE(mode->calls[1].mirror);

    ASSERT_EQ(draws().size(), 3u);
    const DrawRecord& scene = draws()[0];
    const DrawRecord& image = draws()[1];
    const DrawRecord& glossy = draws()[2];
    // The scene keeps what lies above the floor, its image what lies below.
    EXPECT_EQ(scene.renderState(RenderState::ClipPlaneEnable) & 1, 1u);
    expectPlane(scene.state.clipPlanes[0], Vector4(0, 1, 0, 100));
    EXPECT_EQ(image.renderState(RenderState::ClipPlaneEnable) & 1, 1u);
    expectPlane(image.state.clipPlanes[0], Vector4(0, -1, 0, -100));
    // The triangle stands at y = 50, so its image lies at -200 - 50 = -250, and the negative m22
    // shows it upside down.
    EXPECT_NEAR(image.state.world.m42, -250, 1e-3);
    EXPECT_NEAR(image.state.world.m22, -1, 1e-6);
    // Mirrored, the scene's one-sided faces are culled the other way round.
    EXPECT_EQ(scene.renderState(RenderState::CullMode), gfxValue(Cull::Ccw));
    EXPECT_EQ(image.renderState(RenderState::CullMode), gfxValue(Cull::Cw));

    // The floor multiplies the picture by its tinted texture, without clipping or z-writes.
    EXPECT_EQ(glossy.renderState(RenderState::ClipPlaneEnable) & 1, 0u);
    EXPECT_EQ(glossy.renderState(RenderState::AlphaBlendEnable), 1u);
    // Zero and SrcColor give picture * texture: a picture value of 0.8 under a floor value of 0.5
    // becomes 0.4.
    EXPECT_EQ(glossy.renderState(RenderState::SrcBlend), gfxValue(Blend::Zero));
    EXPECT_EQ(glossy.renderState(RenderState::DestBlend), gfxValue(Blend::SrcColor));
    EXPECT_EQ(glossy.renderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(glossy.renderState(RenderState::Lighting), 0u);
    EXPECT_TRUE(glossy.textures[0] != nullptr);
    EXPECT_NEAR(glossy.state.world.m42, -100, 1e-4);
    // A positive m22 shows that the reflection was already taken off when the floor itself was
    // drawn.
    EXPECT_NEAR(glossy.state.world.m22, 1, 1e-6);

    // Afterwards: no pre-transform, not mirrored, z-write on, blending off, sorted drawing.
    EXPECT_TRUE(gfx.renderer->getObjectPreTransform().equals(Matrix()));
    EXPECT_FALSE(gfx.renderer->isMirror());
    EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::clipPlaneEnable) & 1, 0);
}

TEST_F(MirrorFloor, EachPassClipsAndDrawsAsItShould)
{
    struct Case {
        int pass;
        bool clips, reRenders, drawsFloor;
        Blend destination;
    };
    // The destination column counts only where drawsFloor is set; in the other rows it is a
    // filler.
    const Case cases[] = {
        {passNormal, true, true, true, Blend::SrcColor},   {passReflection, false, false, false, Blend::Zero},
        {passScreenFilter, false, false, true, Blend::Zero}, {passMirror, true, false, false, Blend::Zero},
        {passGlow, true, true, true, Blend::SrcColor},     {passProjector, false, false, false, Blend::Zero},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        gfx.device()->clearRecords();
        // Cleared for each case, so that a clip bit left by the previous pass can't pass for one
        // set by this pass.
        gfx.renderer->setRenderState(RS::clipPlaneEnable, 0);
        mode->calls.clear();
        mode->render(nullptr, c.pass);
        EXPECT_EQ(mode->calls.size(), c.reRenders ? 2u : 1u);
        // The scene is always drawn once: passNormal gives 1 + 1 + 1 = 3 draws, passScreenFilter 1
        // + 0 + 1 = 2 and passMirror just 1.
        size_t expected = 1 + (c.reRenders ? 1 : 0) + (c.drawsFloor ? 1 : 0);
        ASSERT_EQ(draws().size(), expected);
        EXPECT_EQ(draws()[0].renderState(RenderState::ClipPlaneEnable) & 1, c.clips ? 1u : 0u);
        // Called directly with a null caller, passMirror still gets the mirror-side plane, so the
        // choice doesn't need the floor as caller.
        if (c.pass == passMirror) expectPlane(draws()[0].state.clipPlanes[0], Vector4(0, -1, 0, -100));
        if (c.drawsFloor) {
            EXPECT_EQ(draws().back().renderState(RenderState::DestBlend), gfxValue(c.destination));
            EXPECT_EQ(draws().back().renderState(RenderState::ClipPlaneEnable) & 1, 0u);
        }
    }
}

TEST_F(MirrorFloor, DisabledItChangesNothingAndKeepsItsTime)
{
    floor->advanceTime(0.25);
    floor->setEnabled(false);
    floor->advanceTime(1.0);
    // The second advance of 1.0 is dropped, not stored up; 0.25 has an exact binary form, so the
    // comparison can be strict.
    EXPECT_DOUBLE_EQ(floor->getTime(), 0.25);
    for (int pass : allPasses) {
        SCOPED_TRACE(pass);
        gfx.renderer->setRenderState(RS::clipPlaneEnable, 0);
        // Comparing the count of all device calls, not just draws, also catches a state change
        // that draws nothing.
        size_t calls = gfx.device()->calls().size();
        floor->setClipPlanes(nullptr, pass);
        floor->renderMirror(nullptr, pass);
        // With the floor enabled this call is a fatal error; disabled, it has to return before
        // that, as the quit check at the end confirms.
        floor->render(nullptr, pass);
        EXPECT_EQ(gfx.device()->calls().size(), calls);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::clipPlaneEnable), 0);
        EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
    }
    EXPECT_TRUE(mode->calls.empty());
    EXPECT_FALSE(log.quit());
}

TEST_F(MirrorFloor, RenderThroughTheEffectInterfaceIsFatal)
{
    floor->render(nullptr, passNormal);
    EXPECT_TRUE(log.quit());
    EXPECT_TRUE(log.contains("Effect6::render - function called but not implemented")) << log.joined();
    EXPECT_TRUE(draws().empty());
    // Without this the quit check in TearDown would fail the test for the very error it provoked.
    clearQuit();
}
