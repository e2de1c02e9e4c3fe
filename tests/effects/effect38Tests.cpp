// The reflecting water plane on the recording device: the mirrored re-render into its target,
// the tint and offset quads, the surface under the eye with its projective lookup and scrolling
// bump map, the passes it draws in, and the states it leaves.

#include <cmath>
#include <string>
#include <vector>

#include "bases/MainPart.h"
#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect38.h"
#include "effectsTestSupport.h"
#include "render/BumpMapTexture.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"

namespace {

// Checks the water by recording instead of looking at pixels: a render in an acting pass calls the
// current mode back once for the reflection pass, and that mode draws a triangle and hands the
// pass on to the water again, which draws nothing there, so the recursion ends. The fixture ties
// the water, the mode and the recording device together and remembers the back buffer. Each test
// places the eye first, then renders, then reads the draw records in the order they were issued,
// along with the mode's call list and the renderer's states. Records and calls pile up within a
// test, so positions and counts depend on what was rendered before.
const int allPasses[] = {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector};

// A mode that draws one triangle and, like a real mode, forwards the pass to the water; in the
// reflection pass its triangle asks for back-face culling, which the water has locked off.
class WaterPlaneMode : public MainPart {
public:
    // Becoming the current mode is what lets the water find this object for its re-render. The
    // triangle lies at heights 10 to 20, above the water plane, so clipping at y = 0 keeps it.
    WaterPlaneMode(Renderer* renderer, Effect38* water) : MainPart(renderer), renderer(renderer), water(water)
    {
        setCurrent();
        triangle = new Mesh;
        triangle->setNumberOfMaterials(1);
        triangle->getMaterial(0)->twoSided = false;
        triangle->setNumberOfVertices(3);
        triangle->getVertex(0)->set(0, 10, 0);
        triangle->getVertex(1)->set(10, 10, 0);
        triangle->getVertex(2)->set(0, 20, 0);
        triangle->addColors(1, false);
        triangle->getColor(0)->set(1, 1, 1, 1);
        triangle->setNumberOfFaces(1);
        triangle->getFace(0)->setVertexIndices(0, 1, 2)->setColorIndices(0, 0, 0);
        triangle->createMeshDisplay(renderer, false);
    }
    // What the device and renderer looked like when the mode was entered. It has to be captured
    // there, because the water puts target, view and flip back before its own render returns.
    struct Call {
        Object* caller;
        int pass;
        // Shared ownership keeps the surface alive, so its address can still be compared after the
        // render target has been switched back.
        std::shared_ptr<GfxSurface> surface;
        bool flipped;
        Matrix deviceView;
    };
    void render(Object* caller, int pass) override
    {
        // Recorded before anything is drawn, so the entry shows the set-up the water made and not
        // something the triangle changed. The device pointer must have been set by now.
        calls.push_back({caller, pass, renderer->getDevice()->renderTarget(), renderer->viewFlip,
                         gfxDevice->state().view});
        renderer->setObjectTransform(Matrix(), 0);
        triangle->renderMeshDisplay();
        water->render(caller, pass);
    }
    void update(double) override {}

    Renderer* renderer;
    Effect38* water;
    Ref<Mesh> triangle;
    // Not owned, and null until the fixture fills it in after construction; render() dereferences
    // it without a check.
    RecordingDevice* gfxDevice = nullptr;
    std::vector<Call> calls;
};

class WaterPlane : public DataFolderTest {
protected:
    // The bump picture is supplied before the water is initialised, and the mode comes after the
    // water because it keeps a plain pointer to it. The back buffer is noted last, while no render
    // has yet switched the target.
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        picture("water_bump", 32, 32, 0xFF808080);
        gfx.renderer->setProjection(outer);
        water = std::make_unique<Effect38>(gfx.renderer.get());
        water->init();
        mode = std::make_unique<WaterPlaneMode>(gfx.renderer.get(), water.get());
        mode->gfxDevice = gfx.device();
        backBuffer = gfx.device()->renderTarget();
    }
    // The current-mode pointer is cleared before the mode it refers to is destroyed. The mode goes
    // before the water it points to, and both go before the base class takes down what they were
    // built on.
    void TearDown() override
    {
        EXPECT_FALSE(log.quit()) << log.joined();
        currentMode = nullptr;
        mode.reset();
        water.reset();
        DataFolderTest::TearDown();
    }
    // Looks down at a point on the water 500 ahead with the same x, so the view has pitch but no
    // turn. The camera member keeps the camera-to-world matrix; a test that needs world-to-camera
    // inverts a copy.
    void eyeAt(Vector3 eye)
    {
        camera.setLookAtInverse(eye, Vector3(eye.x, 0, eye.z + 500), Vector3(0, 1, 0));
        gfx.renderer->setViewTransform(camera);
    }
    const std::vector<DrawRecord>& draws() const { return gfx.device()->draws(); }
    // Flattens the four corners of set 0 into u, v pairs: corner n has its u at index 2n and its v
    // at 2n + 1, so index 5 is the v of corner 2.
    std::vector<float> bumpCoordinates() const
    {
        std::vector<float> uv;
        for (int v = 0; v < 4; v++) {
            uv.push_back(water->getWater()->getTexCoordSet(0)->get(v)->u);
            uv.push_back(water->getWater()->getTexCoordSet(0)->get(v)->v);
        }
        return uv;
    }

    const Projection outer{-0.2f, -0.15f, 0.2f, 0.15f, 0.5f, 5000, false};
    Matrix camera;
    std::unique_ptr<Effect38> water;
    std::unique_ptr<WaterPlaneMode> mode;
    std::shared_ptr<GfxSurface> backBuffer;
};

} // namespace

TEST_F(WaterPlane, ReRendersTheMirroredSceneIntoItsTargetThenDrawsTheSurface)
{
    // The eye is off the origin in x and z, so a surface that failed to follow it would show in
    // the world matrix below.
    eyeAt(Vector3(120, 300, -80));
    // Fog and lighting are switched on beforehand because the surface is drawn with both off; only
    // then does finding 1 afterwards prove they were restored.
    gfx.renderer->setRenderState(RS::fogEnable, 1);
    gfx.renderer->setRenderState(RS::lighting, 1);
    water->render(nullptr, passNormal);

    // One re-render of the reflection pass, mirrored at y = 0, into the 512 x 512 target.
    ASSERT_EQ(mode->calls.size(), 1u);
    const WaterPlaneMode::Call& call = mode->calls[0];
    EXPECT_EQ(call.caller, water.get());
    EXPECT_EQ(call.pass, int(passReflection));
    EXPECT_EQ(call.surface, water->getTarget()->getColorSurface());
    EXPECT_TRUE(call.flipped);
    EXPECT_EQ(water->getTarget()->getWidth(), 512);
    // The device view of the eye 300 above the water sees a point at height 50 as one at -50.
    Vector3 above(120, 50, 420), below(120, -50, 420);
    above.transformCoord(call.deviceView);
    // A copy is inverted, since inversion works in place and the camera itself is compared with
    // the renderer's view at the end.
    Matrix plainView = camera;
    plainView.invert();
    below.transformCoord(plainView);
    EXPECT_NEAR(above.y, below.y, 1e-2);
    EXPECT_NEAR(above.z, below.z, 1e-2);

    // Reflected triangle, tint quad, offset quad, then the surface on the back buffer.
    ASSERT_EQ(draws().size(), 4u);
    const DrawRecord& reflected = draws()[0];
    EXPECT_EQ(reflected.colourTarget, water->getTarget()->getColorSurface().get());
    // Mirroring turns the winding of faces round, so ordinary back-face culling would drop the
    // side that should be seen.
    EXPECT_EQ(reflected.renderState(RenderState::CullMode), gfxValue(Cull::None));
    EXPECT_EQ(reflected.renderState(RenderState::ClipPlaneEnable) & 1, 1u);
    // With a y factor of 1 and a distance of 0 the plane keeps points with y >= 0: the triangle at
    // 10 to 20 stays, and geometry under the water stays out of the reflection.
    EXPECT_NEAR(reflected.state.clipPlanes[0][1], 1, 1e-6);
    EXPECT_NEAR(reflected.state.clipPlanes[0][3], 0, 1e-6);
    const DrawRecord& tint = draws()[1];
    const DrawRecord& offset = draws()[2];
    for (const DrawRecord* quad : {&tint, &offset}) {
        EXPECT_EQ(quad->colourTarget, water->getTarget()->getColorSurface().get());
        // The quads have to change the picture whatever depth the reflected scene left, so the
        // depth test must let them through.
        EXPECT_EQ(quad->renderState(RenderState::ZFunc), gfxValue(Cmp::Always));
        EXPECT_EQ(quad->renderState(RenderState::ClipPlaneEnable) & 1, 0u);
        EXPECT_EQ(quad->textures[0], nullptr);
    }
    // Zero and source colour multiply the picture by the tint; one and one then add the offset. A
    // value of 0.5 with tint 0.4 and offset 0.1 becomes 0.2, then 0.3. In the other order the
    // offset would be tinted as well, giving 0.24.
    EXPECT_EQ(tint.renderState(RenderState::SrcBlend), gfxValue(Blend::Zero));
    EXPECT_EQ(tint.renderState(RenderState::DestBlend), gfxValue(Blend::SrcColor));
    EXPECT_EQ(offset.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
    EXPECT_EQ(offset.renderState(RenderState::DestBlend), gfxValue(Blend::One));

    const DrawRecord& surface = draws()[3];
    EXPECT_EQ(surface.colourTarget, backBuffer.get());
    // The surface is carried along under the eye in x and z but stays at height 0, the plane the
    // scene was mirrored at.
    EXPECT_NEAR(surface.state.world.m41, 120, 1e-3);
    EXPECT_NEAR(surface.state.world.m42, 0, 1e-6);
    EXPECT_NEAR(surface.state.world.m43, -80, 1e-3);
    // This blend gives source + source * destination: a source of 0.4 over a background of 0.5
    // comes out as 0.4 + 0.2 = 0.6.
    EXPECT_EQ(surface.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
    EXPECT_EQ(surface.renderState(RenderState::DestBlend), gfxValue(Blend::SrcColor));
    EXPECT_EQ(surface.renderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(surface.renderState(RenderState::FogEnable), 0u);
    EXPECT_EQ(surface.renderState(RenderState::Lighting), 0u);
    EXPECT_TRUE(surface.textures[0] != nullptr);
    EXPECT_TRUE(surface.textures[1] != nullptr);
    // Stage 1 takes the camera-space position as its coordinates instead of a set from the mesh.
    // The texture matrix turns it into four components, and the projected flag divides by the last
    // one for each pixel.
    EXPECT_EQ(surface.stageState(1, StageState::TexCoordIndex), TexCoordIndex::CameraSpacePosition | 1u);
    EXPECT_EQ(surface.stageState(1, StageState::TextureTransformFlags),
              TextureTransform::Count4 | TextureTransform::Projected);
    EXPECT_EQ(surface.stageState(1, StageState::ColorOp), gfxValue(TexOp::Modulate));
    // A point on the water looks up the reflection picture at its own screen position, with
    // texture v running downwards.
    Vector3 spot(200, 0, 600);
    // The spot goes into camera space first, because that is what the generated coordinates feed
    // into the texture matrix. The third output column is left out, as a flat picture needs only
    // u, v and the divisor w.
    spot.transformCoord(plainView);
    const Matrix& t = surface.state.textureMatrix[1];
    float u = spot.x * t.m11 + spot.y * t.m21 + spot.z * t.m31 + t.m41;
    float v = spot.x * t.m12 + spot.y * t.m22 + spot.z * t.m32 + t.m42;
    float w = spot.x * t.m14 + spot.y * t.m24 + spot.z * t.m34 + t.m44;
    Matrix clip;
    clip.setProjection(outer, gfx.renderer->getAspectRatio());
    float cx = spot.x * clip.m11 + spot.z * clip.m31 + clip.m41, cy = spot.y * clip.m22 + spot.z * clip.m32 + clip.m42;
    float cw = spot.z * clip.m34 + clip.m44;
    // Clip positions run from -1 to 1 and texture coordinates from 0 to 1. The centre, 0, maps to
    // 0.5 on both axes; the top edge, cy / cw = 1, maps to v = 0, hence the minus sign.
    EXPECT_NEAR(u / w, 0.5f + 0.5f * cx / cw, 1e-4);
    EXPECT_NEAR(v / w, 0.5f - 0.5f * cy / cw, 1e-4);

    // Afterwards: the view no longer flipped, cull unlocked and counter-clockwise, stage 1
    // switched off, fog and lighting as they were, z-write on, blending off, sorted drawing.
    EXPECT_FALSE(gfx.renderer->viewFlip);
    EXPECT_TRUE(gfx.renderer->isRenderStateEnabled(RS::cullMode));
    EXPECT_EQ(gfx.renderer->getRenderState(RS::cullMode), CullMode::ccw);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::zFunc), Compare::lessEqual);
    EXPECT_EQ(gfx.renderer->getTextureState(1, TSS::texCoordIndex), TexCoordGen::none);
    EXPECT_EQ(gfx.renderer->getTextureState(1, TSS::textureTransformFlags), TextureTransformFlags::disable);
    EXPECT_EQ(gfx.renderer->getTextureState(1, TSS::colorOp), TextureOp::disable);
    EXPECT_EQ(gfx.renderer->getTextureState(1, TSS::alphaOp), TextureOp::disable);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::fogEnable), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::lighting), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::clipPlaneEnable) & 1, 0);
    EXPECT_TRUE(gfx.renderer->getViewTransform().equals(camera));
    // The near plane stands in for the whole projection here: 0.5 is the value of the outer
    // projection set by the fixture.
    EXPECT_FLOAT_EQ(gfx.renderer->getProjection().nearZ, 0.5f);
    EXPECT_EQ(gfx.device()->renderTarget(), backBuffer);
}

// Acting costs four draws: the reflected triangle, the two quads and the surface. The counts are
// taken as differences because earlier passes have already left records.
TEST_F(WaterPlane, DrawsAndReRendersInTheNormalAndScreenFilterPassesOnly)
{
    eyeAt(Vector3(0, 200, 0));
    for (bool enabled : {true, false}) {
        water->setEnabled(enabled);
        water->advanceTime(0.5);
        // Holds in both rounds: the first advances from 0 to 0.5, and in the second the disabled
        // water ignores the step. A clock that kept running would read 1.0.
        EXPECT_DOUBLE_EQ(water->getTime(), 0.5);
        for (int pass : allPasses) {
            SCOPED_TRACE(std::to_string(pass) + (enabled ? " enabled" : " disabled"));
            size_t drawn = draws().size();
            size_t calls = mode->calls.size();
            water->render(nullptr, pass);
            bool acts = enabled && (pass == passNormal || pass == passScreenFilter);
            EXPECT_EQ(draws().size() - drawn, acts ? 4u : 0u);
            EXPECT_EQ(mode->calls.size() - calls, acts ? 1u : 0u);
        }
    }
}

// The surface moves with the eye, so its coordinates must shift by the distance moved, or the
// ripples would slide along with the viewer. Time adds a drift along u on top.
TEST_F(WaterPlane, BumpPatternStaysInTheWorldAndDriftsOneRepeatInThreeSeconds)
{
    struct Case {
        Vector3 eye;
        double time;
        float u, v;
    };
    // The surface spans 5000 units with 30 repeats, so one repeat is about 166.67 units. An eye
    // moved that far along x raises u by 1, and twice that along z raises v by 2.
    const float repeat = 5000.0f / 30.0f;
    const Case cases[] = {
        {Vector3(0, 100, 0), 0, 0, 0},
        {Vector3(repeat, 100, 0), 0, 1, 0},
        {Vector3(-repeat, 100, 2 * repeat), 0, -1, 2},
        {Vector3(0, 100, 0), 1.5, 0.5f, 0},
        {Vector3(0, 100, 0), 3.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        eyeAt(c.eye);
        // The time is set outright, not advanced, so no case depends on the one before. At 1.5
        // seconds u is 0.5; at 3.0 it is back at 0, a jump of a whole repeat that a wrapped
        // picture hides.
        water->setTime(c.time);
        water->render(nullptr, passNormal);
        std::vector<float> uv = bumpCoordinates();
        EXPECT_NEAR(uv[0], c.u, 1e-3);
        EXPECT_NEAR(uv[1], c.v, 1e-3);
        // Going across the surface adds the 30 repeats: corner 1 has them in u, corners 2 and 3 in
        // v.
        EXPECT_NEAR(uv[2], c.u + 30, 1e-3);
        EXPECT_NEAR(uv[5], c.v + 30, 1e-3);
        EXPECT_NEAR(uv[7], c.v + 30, 1e-3);
    }
    water->setTime(0.5);
    water->render(nullptr, passNormal);
    // The bump matrix moves with the clock too: half a second gives the angle 1, and elements 0
    // and 3 follow a sine and a phase-shifted cosine, both scaled to at most 0.05.
    EXPECT_NEAR(water->getBump()->getBumpMatrixElement(0), fastSin(1.0f) * 0.05f, 1e-6);
    EXPECT_NEAR(water->getBump()->getBumpMatrixElement(3), fastCos(1.0f + 0.3926991f) * 0.05f, 1e-6);
}

// Blended geometry waits in a queue while deferred drawing is on. The water has to empty that
// queue before it switches the target and clip plane, or the waiting triangle would land in the
// reflection and be missing from the picture.
TEST_F(WaterPlane, SortedGeometryOfThePassStaysInThePictureNotInTheReflection)
{
    eyeAt(Vector3(0, 200, 0));
    gfx.renderer->setDeferred(1);
    gfx.renderer->setRenderState(RS::alphaBlendEnable, 1);
    gfx.renderer->setObjectTransform(Matrix(Vector3(0, 0, 500)), 0);
    mode->triangle->renderMeshDisplay();
    // Switched off only after queuing: the record below must still show blending at 1, so the
    // triangle is drawn with the state it was submitted under.
    gfx.renderer->setRenderState(RS::alphaBlendEnable, 0);
    ASSERT_TRUE(draws().empty());
    water->render(nullptr, passNormal);
    // One waiting triangle plus the water's usual four draws.
    ASSERT_EQ(draws().size(), 5u);
    // The waiting triangle first, on the back buffer and unclipped; then the reflection.
    EXPECT_EQ(draws()[0].colourTarget, backBuffer.get());
    EXPECT_EQ(draws()[0].renderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draws()[0].renderState(RenderState::ClipPlaneEnable) & 1, 0u);
    EXPECT_EQ(draws()[1].colourTarget, water->getTarget()->getColorSurface().get());
}
