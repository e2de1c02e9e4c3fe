/*
 * Drives a Renderer on a recording device and checks what reaches that device: matrices, viewport,
 * clip planes, lights, material and ambient state. A test starts its own RenderHarness, makes
 * Renderer or light calls, then reads either the state the device now holds or the calls recorded
 * since a mark. The mark has to be taken right before the action under test, or calls from the
 * setup would be counted too. Lights are built on the harness's Renderer and declared after the
 * harness, so they are destroyed while that Renderer still exists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Vector4.h"
#include "render/RenderLight.h"
#include "renderTestSupport.h"
#include "support/captureLog.h"

namespace {

// Compares with an absolute tolerance. EXPECT rather than ASSERT lets the loop go on after a
// mismatch, so one failure lists every differing element by index.
void expectMatrixNear(const Matrix& a, const Matrix& b)
{
    for (int i = 0; i < 16; i++) EXPECT_NEAR(a.data()[i], b.data()[i], 1e-5f) << "element " << i;
}

// With a rotation in it the matrix does not commute with a translation, so m * pre and pre * m
// differ and a product taken in the wrong order fails the comparison.
Matrix rotatedAndMoved()
{
    Matrix m;
    m.setRotationY(0.7f);
    m.setTranslation(1, 2, 3);
    return m;
}

// In the calls returned, args[0] is the light's slot.
std::vector<GfxCall> lightCalls(RecordingDevice* d, size_t mark) { return callsSince(d, mark, "setLight"); }

} // namespace

TEST(RendererTransforms, ObjectTransformCarriesThePreTransform)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    Matrix m = rotatedAndMoved();
    Matrix pre(Vector3(10, 0, 0));
    // The pre-transform is multiplied in when setObjectTransform runs, so it has to be set first.
    h.renderer->setObjectPreTransform(pre);
    h.renderer->setObjectTransform(m, 0);
    expectMatrixNear(h.renderer->getObjectTransform(0), m * pre);
    expectMatrixNear(h.device()->transform(worldTransform(0)), m * pre);
    // The caller's own matrix, for saving and putting back through setObjectTransform.
    expectMatrixNear(h.renderer->getCallerObjectTransform(0), m);

    // A later pre-transform changes nothing already sent.
    h.renderer->setObjectPreTransform(Matrix());
    expectMatrixNear(h.device()->transform(worldTransform(0)), m * pre);
    h.renderer->setObjectPreTransform(pre);
    // Putting back the result of getObjectTransform instead would apply the pre-transform twice,
    // giving m * pre * pre, a move by 20 in x instead of 10.
    h.renderer->setObjectTransform(h.renderer->getCallerObjectTransform(0), 0);
    expectMatrixNear(h.renderer->getObjectTransform(0), m * pre);

    h.renderer->setObjectTransform(m, 7);
    expectMatrixNear(h.device()->transform(worldTransform(7)), m * pre);
}

TEST(RendererTransforms, CamerasAreCameraToWorldMatrices)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    Matrix camera = rotatedAndMoved();
    Matrix viewPre;
    viewPre.setRotationX(0.3f);
    h.renderer->setViewPreTransform(viewPre);
    h.renderer->setViewTransform(camera);
    // The device needs world-to-camera, so it gets the inverse of the whole product, while
    // getViewTransform returns the caller's camera without the pre-transform.
    Matrix expected = camera * viewPre;
    expected.invert();
    expectMatrixNear(h.device()->transform(TransformKind::View), expected);
    expectMatrixNear(h.renderer->getViewTransform(), camera);

    // The flip reflects the world in y = 0 before the unchanged camera sees it; both names
    // are the same flag.
    h.renderer->viewFlip = true;
    EXPECT_TRUE(h.renderer->flipViewY);
    h.renderer->setViewTransform(camera);
    // On the left of the product the mirror acts on world points first: (1, 2, 3) becomes (1, -2,
    // 3) and then goes through the same inverse as without the flip.
    Matrix flipY(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Matrix inverse = camera * viewPre;
    inverse.invert();
    expectMatrixNear(h.device()->transform(TransformKind::View), flipY * inverse);
    expectMatrixNear(h.renderer->getViewTransform(), camera);
}

TEST(RendererTransforms, ViewportSetsTheAspectRatioAndResendsTheProjection)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    Projection p(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500.0f, false);
    h.renderer->setProjection(p);
    h.renderer->setViewport(Viewport(0, 0, 640, 480, 0, 1));
    // The ratio is height over width, the reverse of the common convention: 480 / 640 = 0.75, and
    // below 100 / 200 = 0.5.
    EXPECT_FLOAT_EQ(h.renderer->getAspectRatio(), 0.75f);
    Matrix expected;
    expected.setProjection(p, 0.75f);
    expectMatrixNear(h.device()->transform(TransformKind::Projection), expected);

    size_t mark = h.device()->mark();
    // The origin is truncated to whole pixels, 10.7 to 10 where rounding would give 11, while the
    // depth range keeps its fractions. 450 / 600 is again 0.75, so the projection is expected once
    // more even though the ratio has not changed.
    h.renderer->setViewport(Viewport(10.7f, 20.2f, 600, 450, 0.1f, 0.9f));
    auto viewports = callsSince(h.device(), mark, "setViewport");
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_EQ(viewports[0].args[0], 10);
    EXPECT_EQ(viewports[0].args[1], 20);
    EXPECT_NEAR(viewports[0].args[4], 0.1, 1e-6);
    int projections = 0;
    // setTransform is recorded for every kind of matrix, with the kind as a number in args[0], so
    // projections have to be picked out.
    for (const GfxCall& c : callsSince(h.device(), mark, "setTransform"))
        if (c.args[0] == double(gfxValue(TransformKind::Projection))) projections++;
    EXPECT_EQ(projections, 1);

    h.renderer->setViewport(Viewport(0, 0, 200, 100, 0, 1));
    EXPECT_FLOAT_EQ(h.renderer->getAspectRatio(), 0.5f);
    expected.setProjection(p, 0.5f);
    expectMatrixNear(h.device()->transform(TransformKind::Projection), expected);
}

TEST(RendererTransforms, TextureTransformsAndClipPlanesGoStraightToTheDevice)
{
    CaptureLog log;
    RenderHarness h;
    ASSERT_TRUE(h.start());
    Matrix t = rotatedAndMoved();
    h.renderer->setTextureTransform(t, 3);
    expectMatrixNear(h.device()->transform(textureTransform(3)), t);

    h.renderer->setClipPlane(0, Vector4(0, 1, 0, -2));
    float plane[4];
    ASSERT_EQ(h.device()->clipPlane(0, plane), GfxResult::Ok);
    EXPECT_EQ(plane[1], 1);
    EXPECT_EQ(plane[3], -2);
    // Checked before the refused call below, so it speaks only for the valid plane and the texture
    // matrix.
    EXPECT_FALSE(log.quit());
    h.renderer->setClipPlane(6, Vector4(0, 1, 0, 0));
    EXPECT_TRUE(log.contains("Renderer::setClipPlane - failed dunno why"));
}

TEST(RendererLights, SlotsAreTakenAndFreed)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    Renderer* r = h.renderer.get();
    // Construction takes no slot; setEnabled(true) takes the lowest free one. So a, b and c get 0,
    // 1 and 2, and d later fills the hole that a leaves at 0.
    Ref<PointRenderLight> a(new PointRenderLight(r)), b(new PointRenderLight(r)), c(new PointRenderLight(r)),
        d(new PointRenderLight(r));
    a->setEnabled(true);
    b->setEnabled(true);
    c->setEnabled(true);
    EXPECT_EQ(c->getSlot(), 2);
    a->setEnabled(false);
    EXPECT_EQ(a->getSlot(), -1);
    EXPECT_FALSE(h.device()->lightEnabled(0));
    d->setEnabled(true);
    EXPECT_EQ(d->getSlot(), 0);
    EXPECT_TRUE(h.device()->lightEnabled(0));

    // A disabled light holds no slot, so enabling all lights afterwards enables nothing.
    r->disableLights();
    for (const auto& l : {a, b, c, d}) EXPECT_FALSE(l->isEnabled());
    r->enableLights();
    for (const auto& l : {a, b, c, d}) EXPECT_FALSE(l->isEnabled());
    // Free slots count too: 0, 1 and 2 were opened, d reused one of them, and switching everything
    // off does not shrink the table.
    EXPECT_EQ(r->getLightSlotCount(), 3);

    // A light destroyed while on gives its slot back.
    b->setEnabled(true);
    EXPECT_EQ(b->getSlot(), 0);
    // The copies of b made by the loops' initializer lists are gone by now, so this drops the last
    // reference and runs the destructor with the light still on.
    b = nullptr;
    EXPECT_EQ(r->getLightInSlot(0), nullptr);
    EXPECT_FALSE(h.device()->lightEnabled(0));
}

// A scene may switch on more lights than the device has (8): every light gets a slot, but only
// those in the device's slots are sent, so frame after frame nothing is refused.
TEST(RendererLights, LightsBeyondTheDeviceKeepTheirSlotsAndAreNotSent)
{
    CaptureLog log;
    RenderHarness h;
    ASSERT_TRUE(h.start());
    Renderer* r = h.renderer.get();
    std::vector<Ref<PointRenderLight>> lights;
    // The lights fill slots 0 to 39 in order, of which the device knows 0 to 7.
    for (int i = 0; i < 40; i++) {
        lights.emplace_back(new PointRenderLight(r));
        lights.back()->setDiffuse(Color(1, 1, 1, 1));
        lights.back()->setEnabled(true);
    }
    EXPECT_EQ(r->getLightSlotCount(), 40);
    EXPECT_EQ(lights[39]->getSlot(), 39);
    size_t mark = h.device()->mark();
    for (int frame = 0; frame < 25; frame++) {
        r->beginScene();
        r->updateLights();
        r->endScene();
    }
    auto sent = lightCalls(h.device(), mark);
    // updateLights sends the lights in device slots again each frame, changed or not: 25 frames of
    // 8 make 200 calls, where sending all 40 would make 1000.
    EXPECT_EQ(sent.size(), 25u * 8u);
    for (const GfxCall& call : sent) EXPECT_LT(call.args[0], 8);
    for (uint32_t slot = 0; slot < 8; slot++) EXPECT_TRUE(h.device()->lightEnabled(slot));

    // Switching off a light beyond the device sends nothing; one in a device slot frees it for
    // the next light switched on, which is sent there.
    mark = h.device()->mark();
    lights[20]->setEnabled(false);
    EXPECT_TRUE(callsSince(h.device(), mark, "lightEnable").empty());
    lights[3]->setEnabled(false);
    EXPECT_FALSE(h.device()->lightEnabled(3));
    // The new light gets the freed slot 3 and not 40. Lights waiting beyond the device, such as
    // the one in slot 8, are not moved down when a device slot becomes free.
    Ref<PointRenderLight> late(new PointRenderLight(r));
    late->setEnabled(true);
    EXPECT_EQ(late->getSlot(), 3);
    EXPECT_TRUE(h.device()->lightEnabled(3));
    // Destroys 38 lights that are still on, in slots both within and beyond the device, so the log
    // check below covers giving those back as well.
    lights.clear();
    EXPECT_FALSE(log.contains("GfxDevice::")) << log.joined();
}

TEST(RendererLights, LightRecords)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    Renderer* r = h.renderer.get();

    Ref<DirectionalRenderLight> sun(new DirectionalRenderLight(r));
    sun->setDiffuse(Color(1, 0.5f, 0, 1));
    // Intensity scales red, green and blue but not alpha, and nothing is clamped to 1: (1, 0.5, 0,
    // 1) at intensity 2 is sent as (2, 1, 0, 1).
    sun->setIntensity(2);
    sun->setEnabled(true);
    GfxLight l;
    ASSERT_EQ(h.device()->light(0, l), GfxResult::Ok);
    EXPECT_EQ(l.type, LightType::Directional);
    EXPECT_FLOAT_EQ(l.diffuse.r, 2);
    EXPECT_FLOAT_EQ(l.diffuse.g, 1);
    EXPECT_FLOAT_EQ(l.diffuse.b, 0);
    EXPECT_FLOAT_EQ(l.diffuse.a, 1);
    // Direction, falloff, phi and range were not set above, so these are the values a new
    // directional light sends by itself.
    EXPECT_FLOAT_EQ(l.direction.x, 1);
    EXPECT_FLOAT_EQ(l.falloff, 1);
    EXPECT_FLOAT_EQ(l.phi, 1);
    EXPECT_GT(l.range, 1e18f);

    Ref<SpotRenderLight> spot(new SpotRenderLight(r));
    spot->setPosition(Vector3(1, 2, 3));
    spot->setDirection(Vector3(0, -1, 0));
    spot->setAttenuation(1, 0.5f, 0.25f);
    spot->setTheta(0.2f);
    spot->setPhi(0.6f);
    // Values of a light that is off are only stored.
    size_t mark = h.device()->mark();
    spot->setDiffuse(Color(0, 1, 0, 1));
    EXPECT_TRUE(lightCalls(h.device(), mark).empty());
    spot->setEnabled(true);
    // Switching on sends one complete record holding everything stored while the light was off.
    // The sun has slot 0, so the spot's record goes to slot 1.
    auto sent = lightCalls(h.device(), mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args[0], 1);
    ASSERT_EQ(h.device()->light(1, l), GfxResult::Ok);
    EXPECT_EQ(l.type, LightType::Spot);
    EXPECT_FLOAT_EQ(l.diffuse.g, 1);
    EXPECT_FLOAT_EQ(l.position.z, 3);
    EXPECT_FLOAT_EQ(l.direction.y, -1);
    EXPECT_FLOAT_EQ(l.attenuation2, 0.25f);
    EXPECT_FLOAT_EQ(l.theta, 0.2f);
    EXPECT_FLOAT_EQ(l.phi, 0.6f);

    // A light that is on is sent again on every change.
    mark = h.device()->mark();
    spot->setPhi(0.8f);
    EXPECT_EQ(lightCalls(h.device(), mark).size(), 1u);

    RenderMaterial material;
    material.diffuse = Color(0.5f, 0.25f, 1, 1);
    material.power = 8;
    r->setMaterial(&material);
    // The material is on the device right after setMaterial; no draw is needed to push it through.
    EXPECT_FLOAT_EQ(h.device()->material().diffuse.g, 0.25f);
    EXPECT_FLOAT_EQ(h.device()->material().power, 8);
    EXPECT_FLOAT_EQ(r->getMaterial().diffuse.r, 0.5f);
}

TEST(RendererLights, AmbientLightDrivesTheAmbientState)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    Renderer* r = h.renderer.get();
    r->beginScene();
    Ref<AmbientRenderLight> ambient(new AmbientRenderLight(r, Color(0.2f, 0.4f, 0.6f, 1)));
    ambient->setEnabled(true);
    // The channels become 51, 102 and 153 under full alpha, so packed is 0xFF336699. Its top bit
    // is set, which is why the state is compared as uint32_t.
    uint32_t packed = Color(0.2f, 0.4f, 0.6f, 1).toARGB();
    // Inside a scene the switch acts at once, without waiting for updateLights; switching off
    // below does the same.
    EXPECT_EQ(uint32_t(r->getRenderState(RS::ambient)), packed);

    // Every pass starts with ambient 0 until the lights are updated.
    r->endScene();
    r->beginScene();
    EXPECT_EQ(r->getRenderState(RS::ambient), 0);
    r->updateLights();
    EXPECT_EQ(uint32_t(r->getRenderState(RS::ambient)), packed);

    ambient->setEnabled(false);
    EXPECT_EQ(r->getRenderState(RS::ambient), 0);

    // With the ambient state locked, switching the light changes nothing.
    r->setRenderState(RS::ambient, 5);
    // The value 5 is written before the state is locked, so it is what must survive both switches
    // of the light.
    r->setRenderStateEnabled(RS::ambient, false);
    ambient->setEnabled(true);
    EXPECT_EQ(r->getRenderState(RS::ambient), 5);
    ambient->setEnabled(false);
    EXPECT_EQ(r->getRenderState(RS::ambient), 5);
}
