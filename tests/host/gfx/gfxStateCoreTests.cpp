// The state core both devices share, exercised through the recording device: defaults,
// refusals, light and target rules, reset semantics, lock rules and index validation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "host/gfx/RecordingDevice.h"
#include "host/window/HostWindow.h"
#include "support/captureLog.h"

namespace {

// Gives each test a fresh device with a 64x32 back buffer and a D24S8 depth surface, plus small
// vertex and index buffers made on it. The tests drive the device through its own calls, compare
// result codes and read the state back; a CaptureLog counts the lines that refusals write. The
// helpers create buffers on the current device, so a test that swaps the device must do so before
// it asks for buffers. The layout test at the end needs no device and calls fvfLayout directly.
class StateCoreTest : public ::testing::Test {
protected:
    void SetUp() override { device = make(RecordingConfig()); }

    // Stores the factory in the fixture, because tests ask it later for its device. The creation
    // is checked with EXPECT_EQ since the ASSERT macros return without a value and cannot be used
    // in a function that returns one; after a failure the caller gets whatever is in `d`.
    std::unique_ptr<GfxDevice> make(const RecordingConfig& config)
    {
        factory = std::make_unique<RecordingFactory>(config);
        GfxPresentParams p;
        p.backBufferWidth = 64;
        p.backBufferHeight = 32;
        p.enableAutoDepthStencil = true;
        p.autoDepthStencilFormat = Format::D24S8;
        std::unique_ptr<GfxDevice> d;
        EXPECT_EQ(factory->createDevice(0, window, Behaviour::HardwareVertexProcessing, p, d), GfxResult::Ok);
        return d;
    }

    // A vertex takes 12 bytes, the three floats of Fvf::Xyz, so 4 vertices make 48 bytes. The
    // contents are not filled in: callers rely on the size, or write the bytes they check
    // themselves.
    std::shared_ptr<GfxVertexBuffer> vertices(uint32_t count)
    {
        std::shared_ptr<GfxVertexBuffer> vb;
        device->createVertexBuffer(count * 12, 0, Fvf::Xyz, Pool::Managed, vb);
        return vb;
    }

    // Two bytes per index: {0, 1, 2} makes a buffer of 6 bytes. The values go in through a lock,
    // so they take the same path as a later rewrite by a test.
    std::shared_ptr<GfxIndexBuffer> indices(const std::vector<uint16_t>& values)
    {
        std::shared_ptr<GfxIndexBuffer> ib;
        device->createIndexBuffer(static_cast<uint32_t>(values.size() * 2), 0, Format::Index16, Pool::Managed, ib);
        uint8_t* p = nullptr;
        // Size 0 opens the buffer from the offset to its end, here all of it, which is what the
        // copy below needs.
        ib->lock(0, 0, 0, p);
        std::memcpy(p, values.data(), values.size() * 2);
        ib->unlock();
        return ib;
    }

    // Declared before the factory and the device, and members are destroyed in reverse order, so
    // the window outlives both.
    HostWindow window;
    std::unique_ptr<RecordingFactory> factory;
    std::unique_ptr<GfxDevice> device;
};

uint32_t floatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

} // namespace

// Reads the states of an untouched device, so nothing may be set before the tables are checked.
TEST_F(StateCoreTest, CreationDefaultsAreDirect3D8s)
{
    struct Case {
        RenderState state;
        uint32_t value;
    };
    const Case renderCases[] = {
        {RenderState::ZWriteEnable, 1},
        {RenderState::ZFunc, gfxValue(Cmp::LessEqual)},
        {RenderState::CullMode, gfxValue(Cull::Ccw)},
        {RenderState::Lighting, 1},
        {RenderState::SpecularEnable, 0},
        {RenderState::ShadeMode, gfxValue(Shade::Gouraud)},
        {RenderState::FillMode, gfxValue(Fill::Solid)},
        {RenderState::SrcBlend, gfxValue(Blend::One)},
        {RenderState::DestBlend, gfxValue(Blend::Zero)},
        {RenderState::AlphaFunc, gfxValue(Cmp::Always)},
        {RenderState::StencilFunc, gfxValue(Cmp::Always)},
        {RenderState::StencilMask, 0xFFFFFFFF},
        {RenderState::StencilWriteMask, 0xFFFFFFFF},
        {RenderState::TextureFactor, 0xFFFFFFFF},
        {RenderState::FogEnd, floatBits(1.0f)},
        {RenderState::ColorWriteEnable, 0xF},
        {RenderState::LocalViewer, 1},
        {RenderState::MultiSampleAntiAlias, 1},
        {RenderState::BlendOp, gfxValue(BlendOp::Add)},
    };
    for (const Case& c : renderCases) EXPECT_EQ(device->renderState(c.state), c.value) << gfxValue(c.state);
    struct StageCase {
        uint32_t stage;
        StageState state;
        uint32_t value;
    };
    // Stage 0 starts with a working colour operation while stage 3 starts disabled, so both are
    // sampled. TexCoordIndex defaults to the number of its own stage, hence 3 for stage 3.
    const StageCase stageCases[] = {
        {0, StageState::ColorOp, gfxValue(TexOp::Modulate)},
        {0, StageState::AlphaOp, gfxValue(TexOp::SelectArg1)},
        {3, StageState::ColorOp, gfxValue(TexOp::Disable)},
        {3, StageState::AlphaOp, gfxValue(TexOp::Disable)},
        {3, StageState::ColorArg1, TexArg::Texture},
        {3, StageState::AlphaArg2, TexArg::Current},
        {3, StageState::TexCoordIndex, 3},
        {5, StageState::AddressV, gfxValue(Address::Wrap)},
        {5, StageState::MinFilter, gfxValue(Filter::Point)},
        {5, StageState::MipFilter, gfxValue(Filter::None)},
        {5, StageState::BumpEnvMat00, 0},
    };
    for (const StageCase& c : stageCases)
        EXPECT_EQ(device->textureStageState(c.stage, c.state), c.value) << c.stage << " " << gfxValue(c.state);
    // The viewport starts as the whole back buffer that make asked for. make names no back buffer
    // format, so X8R8G8B8 below is a default too, while D24S8 is the format it requested.
    GfxViewport v = device->viewport();
    EXPECT_EQ(v.width, 64u);
    EXPECT_EQ(v.height, 32u);
    EXPECT_EQ(device->renderTarget()->desc().format, Format::X8R8G8B8);
    EXPECT_EQ(device->depthStencilSurface()->desc().format, Format::D24S8);
}

// Each case is a deferred call, so that it runs in the loop under a log of its own. All cases
// share one device, and the order matters: the two clear cases change the bound depth surface and
// leave it changed for the cases after them.
TEST_F(StateCoreTest, OutOfRangeArgumentsAreRefusedWithOneLine)
{
    // A real buffer with a matching stride, so that the stream number is what the setStreamSource
    // case gets refused for.
    auto vb = vertices(4);
    Matrix notFinite;
    // One element that is not a number is enough to have the whole matrix refused.
    notFinite.m22 = std::nanf("");
    GfxLight light;
    struct Case {
        const char* message;
        std::function<GfxResult()> call;
    };
    // Several cases take the first value past a limit: stage 8 where 0 to 7 exist, ZBias 17 where
    // 16 is the highest, a viewport 65 wide on a target of 64. Cases with the same message count
    // as one kind of refusal.
    const Case cases[] = {
        {"GfxDevice::setTexture - stage out of range", [&] { return device->setTexture(8, nullptr); }},
        {"GfxDevice::setTextureStageState - stage out of range",
         [&] { return device->setTextureStageState(8, StageState::ColorOp, 1); }},
        {"GfxDevice::setLight - light slot out of range", [&] { return device->setLight(8, light); }},
        {"GfxDevice::lightEnable - light slot out of range", [&] { return device->lightEnable(8, true); }},
        {"GfxDevice::setClipPlane - clip plane out of range", [&] { return device->setClipPlane(6, 1, 0, 0, 0); }},
        {"GfxDevice::setRenderState - unknown state", [&] { return device->setRenderState(static_cast<RenderState>(7), 1); }},
        {"GfxDevice::setRenderState - value out of range", [&] { return device->setRenderState(RenderState::ZFunc, 9); }},
        {"GfxDevice::setRenderState - value out of range", [&] { return device->setRenderState(RenderState::ZBias, 17); }},
        {"GfxDevice::setTextureStageState - value out of range",
         [&] { return device->setTextureStageState(0, StageState::ColorOp, 27); }},
        {"GfxDevice::setTextureStageState - value out of range",
         [&] { return device->setTextureStageState(0, StageState::TexCoordIndex, 0x40000); }},
        {"GfxDevice::setTextureStageState - value out of range",
         [&] { return device->setTextureStageState(0, StageState::ColorArg1, 0x45); }},
        {"GfxDevice::setTransform - matrix is not finite",
         [&] { return device->setTransform(TransformKind::View, notFinite); }},
        {"GfxDevice::setTransform - unknown transform",
         [&] { return device->setTransform(static_cast<TransformKind>(24), Matrix()); }},
        {"GfxDevice::setViewport - viewport outside the render target",
         [&] { return device->setViewport({0, 0, 65, 32, 0, 1}); }},
        {"GfxDevice::setVertexFormat - pre-transformed vertices are not supported",
         [&] { return device->setVertexFormat(Fvf::XyzRhw | Fvf::Diffuse); }},
        {"GfxDevice::setStreamSource - stream out of range", [&] { return device->setStreamSource(1, vb, 12); }},
        {"GfxDevice::setIndices - base vertex index not supported", [&] { return device->setIndices(nullptr, 4); }},
        {"GfxDevice::createIndexBuffer - index format not supported",
         [&] {
             std::shared_ptr<GfxIndexBuffer> ib;
             return device->createIndexBuffer(8, 0, static_cast<Format>(102), Pool::Managed, ib);
         }},
        {"GfxDevice::createTexture - larger than the largest texture",
         [&] {
             std::shared_ptr<GfxTexture> t;
             return device->createTexture(4096, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, t);
         }},
        {"GfxDevice::createTexture - targets live in the default pool",
         [&] {
             std::shared_ptr<GfxTexture> t;
             return device->createTexture(4, 4, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Managed, t);
         }},
        {"GfxDevice::clear - the depth surface has no stencil",
         [&] {
             std::shared_ptr<GfxSurface> d16;
             device->createDepthStencilSurface(64, 32, Format::D16, MultiSample::None, d16);
             // The null colour keeps the current target, so just the depth surface changes. D16
             // has no stencil bits, which makes the stencil clear below invalid.
             device->setRenderTarget(nullptr, d16);
             return device->clear(Clear::Stencil, 0, 1, 0);
         }},
        {"GfxDevice::clear - no depth-stencil surface bound",
         [&] {
             // For the depth surface null means unbind, unlike for the colour target.
             device->setRenderTarget(nullptr, nullptr);
             return device->clear(Clear::ZBuffer, 0, 1, 0);
         }},
        {"GfxDevice::drawIndexedPrimitive - primitive type not supported",
         [&] { return device->drawIndexedPrimitive(PrimitiveType::TriangleStrip, 0, 3, 0, 1); }},
    };
    // A kind already refused on this device is refused again without a line.
    std::set<std::string> seen;
    for (const Case& c : cases) {
        CaptureLog log;
        EXPECT_EQ(c.call(), GfxResult::InvalidCall) << c.message;
        // insert reports true the first time a message is seen. ZFunc 9 therefore expects one
        // line, and ZBias 17, refused with the same message, expects none. The total number of
        // lines is compared, so a case's set-up calls must not log anything either.
        bool first = seen.insert(c.message).second;
        EXPECT_EQ(log.lines().size(), first ? 1u : 0u) << c.message << "\n" << log.joined();
        if (first) EXPECT_TRUE(log.contains(c.message)) << log.joined();
    }
    EXPECT_EQ(device->renderState(RenderState::ZFunc), gfxValue(Cmp::LessEqual)) << "a refused value is not stored";
}

// A caller that repeats a refused call every frame gets one line per kind of refusal; the
// device counts the repeats and reports them when it is destroyed.
TEST_F(StateCoreTest, ARepeatedRefusalIsLoggedOnceAndCountedAtTheEnd)
{
    CaptureLog log;
    GfxLight endless;
    // A single infinite colour channel makes the light invalid, a different kind of refusal from
    // the bad slot although both come from setLight.
    endless.diffuse.g = std::numeric_limits<float>::infinity();
    // The two kinds alternate, so a device that merely dropped a line equal to the previous one
    // would fail here.
    for (int frame = 0; frame < 1000; ++frame) {
        EXPECT_EQ(device->setLight(8, GfxLight()), GfxResult::InvalidCall);
        EXPECT_EQ(device->setLight(0, endless), GfxResult::InvalidCall);
    }
    EXPECT_EQ(device->setClipPlane(6, 1, 0, 0, 0), GfxResult::InvalidCall);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"GfxDevice::setLight - light slot out of range",
                                                     "GfxDevice::setLight - light is not finite",
                                                     "GfxDevice::setClipPlane - clip plane out of range"}));
    // Empties the log so that what follows holds just the lines written by the destruction.
    log.clear();
    device.reset();
    std::vector<std::string> counted = log.lines();
    // Sorted because the order in which the device reports its counts is not being tested.
    std::sort(counted.begin(), counted.end());
    // The count includes the first, logged refusal: 1000, not 999. The clip plane was refused once
    // and never repeated, so it gets no closing line.
    EXPECT_EQ(counted, (std::vector<std::string>{"GfxDevice::setLight - light is not finite (refused 1000 times)",
                                                 "GfxDevice::setLight - light slot out of range (refused 1000 times)"}));
}

// Sets each light and reads it back, since the corrections show in the stored light and not in the
// result code, which is Ok throughout the table.
TEST_F(StateCoreTest, LightsAreClampedAndNormalised)
{
    const float pi = 3.14159265f;
    struct Case {
        LightType type;
        float a0, a1, a2, theta, phi;
        float wantA0, wantTheta, wantPhi;
    };
    // The point light with a linear term of 0.5 keeps its constant 0, as not all three terms are
    // zero, and the directional light is left as it is. For the spot with theta 4 and phi 5, phi
    // becomes pi and theta is then held to that pi; held to the original phi it would have stayed
    // 4.
    const Case cases[] = {
        // All-zero attenuation of a point or spot light counts as constant 1.
        {LightType::Point, 0, 0, 0, 0, 0, 1, 0, 0},
        {LightType::Point, 0, 0.5f, 0, 0, 0, 0, 0, 0},
        {LightType::Directional, 0, 0, 0, 0, 0, 0, 0, 0},
        // A spot's phi is clamped to [0, pi] and theta to [0, phi].
        {LightType::Spot, 1, 0, 0, 1.0f, 0.5f, 1, 0.5f, 0.5f},
        {LightType::Spot, 1, 0, 0, 4.0f, 5.0f, 1, pi, pi},
        {LightType::Spot, 1, 0, 0, -1.0f, 1.0f, 1, 0, 1.0f},
    };
    for (const Case& c : cases) {
        GfxLight l;
        l.type = c.type;
        l.attenuation0 = c.a0;
        l.attenuation1 = c.a1;
        l.attenuation2 = c.a2;
        l.theta = c.theta;
        l.phi = c.phi;
        ASSERT_EQ(device->setLight(2, l), GfxResult::Ok);
        GfxLight got;
        device->light(2, got);
        EXPECT_FLOAT_EQ(got.attenuation0, c.wantA0) << gfxValue(c.type);
        EXPECT_NEAR(got.theta, c.wantTheta, 1e-6) << gfxValue(c.type);
        EXPECT_NEAR(got.phi, c.wantPhi, 1e-6) << gfxValue(c.type);
    }
    // Angles out of range are corrected, but a value that is not finite is refused outright.
    GfxLight bad;
    bad.diffuse.r = std::numeric_limits<float>::infinity();
    CaptureLog log;
    EXPECT_EQ(device->setLight(0, bad), GfxResult::InvalidCall);
    EXPECT_TRUE(log.contains("GfxDevice::setLight - light is not finite"));
}

TEST_F(StateCoreTest, SetRenderTargetResetsTheViewportAndChecksTheDepthSurface)
{
    std::shared_ptr<GfxTexture> target;
    ASSERT_EQ(device->createTexture(16, 8, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, target), GfxResult::Ok);
    // Differs from the expected result in each field checked below, so a viewport that was not
    // reset would show.
    device->setViewport({4, 4, 8, 8, 0.25f, 0.5f});
    ASSERT_EQ(device->setRenderTarget(target->surfaceLevel(0), nullptr), GfxResult::Ok);
    GfxViewport v = device->viewport();
    EXPECT_EQ(v.x, 0u);
    EXPECT_EQ(v.width, 16u);
    EXPECT_EQ(v.height, 8u);
    EXPECT_EQ(v.minZ, 0.0f);
    EXPECT_EQ(v.maxZ, 1.0f);
    // A null colour keeps the current target.
    auto depth = factory->device()->autoDepthStencil();
    // The 64x32 depth surface is larger than the 16x8 target, which is allowed.
    ASSERT_EQ(device->setRenderTarget(nullptr, depth), GfxResult::Ok);
    EXPECT_EQ(device->renderTarget(), target->surfaceLevel(0));
    // A depth surface smaller than the target is refused.
    std::shared_ptr<GfxSurface> small;
    // As tall as the 16x8 target but only half as wide: one dimension too small is enough for a
    // refusal.
    device->createDepthStencilSurface(8, 8, Format::D16, MultiSample::None, small);
    CaptureLog log;
    EXPECT_EQ(device->setRenderTarget(nullptr, small), GfxResult::InvalidCall);
    // Surfaces of a texture keep it alive.
    std::weak_ptr<GfxTexture> weak = target;
    auto level = target->surfaceLevel(0);
    target.reset();
    EXPECT_FALSE(weak.expired());
}

TEST_F(StateCoreTest, ResetRestoresDefaultsAndKeepsResources)
{
    std::shared_ptr<GfxTexture> managed;
    device->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, managed);
    GfxLockedRect r;
    managed->surfaceLevel(0)->lockRect(r, 0);
    // A marker byte that must survive the reset; the vertex buffer gets one of its own below.
    static_cast<uint8_t*>(r.bits)[5] = 77;
    managed->surfaceLevel(0)->unlockRect();
    auto vb = vertices(3);
    uint8_t* bytes;
    vb->lock(0, 0, 0, bytes);
    bytes[7] = 99;
    vb->unlock();
    // From here to the transform, state is moved away from its defaults, so that each check after
    // the reset can tell restored from untouched.
    device->setRenderState(RenderState::ZFunc, gfxValue(Cmp::Never));
    device->setTexture(0, managed);
    device->setLight(0, GfxLight());
    device->lightEnable(0, true);
    Matrix m;
    m.m41 = 3;
    device->setTransform(TransformKind::View, m);
    // Holding the old back buffer keeps its address from being reused, so the comparison after the
    // reset is reliable. This device is not strict about the default pool, so the held surface
    // does not block the reset.
    auto oldBack = device->renderTarget();

    // Starts from the current parameters, so the reset changes nothing but the size.
    GfxPresentParams p = device->presentParams();
    p.backBufferWidth = 40;
    p.backBufferHeight = 20;
    ASSERT_EQ(device->reset(p), GfxResult::Ok);
    EXPECT_EQ(device->renderState(RenderState::ZFunc), gfxValue(Cmp::LessEqual));
    EXPECT_EQ(device->texture(0), nullptr);
    EXPECT_FALSE(device->lightEnabled(0));
    EXPECT_EQ(device->transform(TransformKind::View).m41, 0.0f);
    EXPECT_EQ(device->viewport().width, 40u);
    EXPECT_EQ(device->renderTarget()->desc().height, 20u);
    EXPECT_NE(device->renderTarget(), oldBack);
    EXPECT_EQ(oldBack->lockRect(r, 0), GfxResult::InvalidCall) << "the old back buffer is retired";
    managed->surfaceLevel(0)->lockRect(r, Lock::ReadOnly);
    EXPECT_EQ(static_cast<uint8_t*>(r.bits)[5], 77);
    managed->surfaceLevel(0)->unlockRect();
    vb->lock(0, 0, Lock::ReadOnly, bytes);
    EXPECT_EQ(bytes[7], 99);
    vb->unlock();
}

TEST_F(StateCoreTest, StrictDefaultPoolRefusesResetWhileDefaultResourcesLive)
{
    RecordingConfig config;
    // In this mode a reset is refused for as long as a default-pool resource is alive outside the
    // device.
    config.strictDefaultPool = true;
    device = make(config);
    std::shared_ptr<GfxTexture> target;
    device->createTexture(8, 8, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, target);
    // Drawn with the target bound: a recorded draw holds no reference to it.
    device->setVertexFormat(Fvf::Xyz);
    device->setStreamSource(0, vertices(3), 12);
    device->setIndices(indices({0, 1, 2}), 0);
    device->setTexture(0, target);
    ASSERT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 0, 1), GfxResult::Ok);
    // Unbinds the texture so that the test's own handle is what keeps it alive. If the recorded
    // draw still held it, the last reset would fail as well.
    device->setTexture(0, nullptr);
    CaptureLog log;
    EXPECT_EQ(device->reset(device->presentParams()), GfxResult::InvalidCall);
    target.reset();
    // The texture is gone now, so this handle to the back buffer is the one remaining reason for a
    // refusal.
    auto held = device->renderTarget();
    EXPECT_EQ(device->reset(device->presentParams()), GfxResult::InvalidCall) << "a held back buffer counts too";
    held.reset();
    EXPECT_EQ(device->reset(device->presentParams()), GfxResult::Ok);
    // Both refusals are of one kind: one line.
    EXPECT_EQ(log.count("default-pool resources are still alive"), 1);
}

// Walks the states in order: lost, where even a reset fails; then, after allowReset, ready to be
// reset; then working again after a successful reset. The calls depend on each other and cannot be
// reordered.
TEST_F(StateCoreTest, LossHookStateMachine)
{
    EXPECT_EQ(device->present(), GfxResult::Ok);
    device->simulateDeviceLoss(true);
    EXPECT_EQ(device->present(), GfxResult::DeviceLost);
    EXPECT_EQ(device->testCooperativeLevel(), GfxResult::DeviceLost);
    EXPECT_EQ(device->reset(device->presentParams()), GfxResult::DeviceLost);
    device->allowReset();
    EXPECT_EQ(device->testCooperativeLevel(), GfxResult::DeviceNotReset);
    EXPECT_EQ(device->reset(device->presentParams()), GfxResult::Ok);
    EXPECT_EQ(device->testCooperativeLevel(), GfxResult::Ok);
    EXPECT_EQ(device->present(), GfxResult::Ok);
}

TEST_F(StateCoreTest, LockRules)
{
    auto vb = vertices(4);  // 48 bytes
    // Starts as null so that the check after the refused lock can show that no pointer was handed
    // out.
    uint8_t* p = nullptr;
    {
        CaptureLog log;
        // 40 + 12 = 52 bytes, past the 48 of the buffer.
        EXPECT_EQ(vb->lock(40, 12, 0, p), GfxResult::InvalidCall);
        EXPECT_TRUE(log.contains("GfxDevice::lock - lock outside the buffer"));
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(vb->unlock(), GfxResult::InvalidCall) << "nothing locked";
    // Size 0 locks to the end; locks nest; Discard keeps the contents.
    ASSERT_EQ(vb->lock(12, 0, 0, p), GfxResult::Ok);
    // This pointer starts at byte 12, so the value lands in byte 12 of the buffer, which the inner
    // lock, starting at 0, sees as inner[12].
    p[0] = 5;
    uint8_t* inner = nullptr;
    ASSERT_EQ(vb->lock(0, 12, Lock::Discard, inner), GfxResult::Ok);
    EXPECT_EQ(inner[12], 5);
    // Nested locks each need their own unlock, hence two in a row that succeed.
    EXPECT_EQ(vb->unlock(), GfxResult::Ok);
    EXPECT_EQ(vb->unlock(), GfxResult::Ok);

    std::shared_ptr<GfxTexture> target, memory;
    device->createTexture(8, 8, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, target);
    device->createTexture(8, 8, 1, 0, Format::R8G8B8, Pool::SystemMem, memory);
    GfxLockedRect r;
    EXPECT_EQ(target->surfaceLevel(0)->lockRect(r, 0), GfxResult::InvalidCall) << "targets are read through copyRects";
    ASSERT_EQ(memory->surfaceLevel(0)->lockRect(r, 0), GfxResult::Ok);
    // Eight pixels of three bytes make a row of 24.
    EXPECT_EQ(r.pitch, 24);
    // Unlike buffers, a surface takes one lock at a time, and the failed second lock adds no
    // unlock to be paid back: one succeeds, the next is refused.
    EXPECT_EQ(memory->surfaceLevel(0)->lockRect(r, 0), GfxResult::InvalidCall) << "already locked";
    EXPECT_EQ(memory->surfaceLevel(0)->unlockRect(), GfxResult::Ok);
    EXPECT_EQ(memory->surfaceLevel(0)->unlockRect(), GfxResult::InvalidCall);
}

TEST_F(StateCoreTest, DrawsCheckEveryIndexAgainstTheVertexRange)
{
    device->setVertexFormat(Fvf::Xyz);
    device->setStreamSource(0, vertices(4), 12);
    // `count` is in triangles, so a draw reads count * 3 indices from startIndex on. Each of them
    // must lie from minIndex up to, but not including, minIndex + numVertices.
    struct Case {
        std::vector<uint16_t> indices;
        uint32_t minIndex, numVertices, startIndex, count;
        bool ok;
    };
    // In the fifth case 2 triangles from index 3 need 3 + 6 = 9 indices and the buffer has 6. In
    // the sixth the draw reads 1, 2, 3, inside the declared 1 to 3, and the three nines before
    // them are not looked at. The last reads a 0, below its minIndex of 1.
    const Case cases[] = {
        {{0, 1, 2, 0, 2, 3}, 0, 4, 0, 2, true},
        {{0, 1, 2, 0, 2, 4}, 0, 4, 0, 2, false},   // index 4 of 4 vertices
        {{0, 1, 2, 0, 2, 3}, 0, 3, 0, 2, false},   // 3 past the declared range
        {{0, 1, 2, 0, 2, 3}, 0, 5, 0, 2, false},   // more vertices than the buffer holds
        {{0, 1, 2, 0, 2, 3}, 0, 4, 3, 2, false},   // indices past the index buffer
        {{9, 9, 9, 1, 2, 3}, 1, 3, 3, 1, true},    // only the used range counts
        {{9, 9, 9, 0, 2, 3}, 1, 3, 3, 1, false},   // below minIndex
    };
    {
        // Every refused draw is one of a kind: only the first is logged.
        CaptureLog log;
        for (const Case& c : cases) {
            device->setIndices(indices(c.indices), 0);
            GfxResult r = device->drawIndexedPrimitive(PrimitiveType::TriangleList, c.minIndex, c.numVertices,
                                                       c.startIndex, c.count);
            EXPECT_EQ(r == GfxResult::Ok, c.ok) << c.minIndex << " " << c.numVertices << " " << c.startIndex;
        }
        EXPECT_EQ(log.count("GfxDevice::drawIndexedPrimitive - index out of range"), 1) << log.joined();
    }
    // The largest index follows rewrites: lowering every index makes the draw valid again.
    auto ib = indices({0, 1, 7});
    device->setIndices(ib, 0);
    CaptureLog log;
    // Index 7 lies outside the 4 declared vertices.
    EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 1), GfxResult::InvalidCall);
    uint8_t* p;
    // Byte 4, two bytes long, is the third index. The two writes store 3 with the low byte first,
    // turning 0, 1, 7 into 0, 1, 3. A largest index remembered from before the rewrite would still
    // refuse the next draw.
    ib->lock(4, 2, 0, p);
    p[0] = 3;
    p[1] = 0;
    ib->unlock();
    EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 1), GfxResult::Ok);
    // A stride smaller than the vertex is refused.
    device->setVertexFormat(Fvf::Xyz | Fvf::Normal);
    // Position and normal take 24 bytes, but the stream is still set with a stride of 12.
    EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 1), GfxResult::InvalidCall);
}

// The texture and buffer outlive the device through the test's own handles, and are still bound to
// it when it goes. Afterwards they can be called, but their locks are refused.
TEST_F(StateCoreTest, DetachedObjectsAfterTheDeviceIsGone)
{
    std::shared_ptr<GfxTexture> t;
    device->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, t);
    auto vb = vertices(2);
    device->setTexture(0, t);
    device->setStreamSource(0, vb, 12);
    device.reset();
    // The factory does not own the device; its pointer is cleared when the device is destroyed.
    EXPECT_EQ(factory->device(), nullptr);
    GfxLockedRect r;
    uint8_t* p;
    EXPECT_EQ(t->surfaceLevel(0)->lockRect(r, 0), GfxResult::InvalidCall);
    EXPECT_EQ(vb->lock(0, 0, 0, p), GfxResult::InvalidCall);
}

// Offsets are in bytes from the start of the vertex, and -1 means the element is absent.
TEST(FvfLayoutTest, LaysOutFormatCodes)
{
    struct Case {
        uint32_t fvf;
        int normal, diffuse, specular, tex0, tex1, stride;
    };
    // In the first case the position takes 0 to 11, the normal 12 to 23, the diffuse colour 24 to
    // 27 and two texture floats 28 to 35: stride 36. XyzB3 adds three 4-byte blend values to the
    // position, 24. In the third, one float at 16 and four at 20 end at 36. In the last, the point
    // size takes bytes 12 to 15 and pushes the diffuse colour to 16.
    const Case cases[] = {
        {Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::texCount(1), 12, 24, -1, 28, -1, 36},
        {Fvf::XyzB3 | Fvf::LastBetaUByte4, -1, -1, -1, -1, -1, 24},
        {Fvf::Xyz | Fvf::Specular | Fvf::texCount(2) | Fvf::texCoordSize1(0) | Fvf::texCoordSize4(1), -1, -1, 12, 16, 20, 36},
        {Fvf::Xyz | Fvf::PSize | Fvf::Diffuse, -1, 16, -1, -1, -1, 20},
    };
    for (const Case& c : cases) {
        FvfLayout l = fvfLayout(c.fvf);
        ASSERT_TRUE(l.valid) << c.fvf;
        EXPECT_EQ(l.normal, c.normal) << c.fvf;
        EXPECT_EQ(l.diffuse, c.diffuse) << c.fvf;
        EXPECT_EQ(l.specular, c.specular) << c.fvf;
        EXPECT_EQ(l.texCoord[0], c.tex0) << c.fvf;
        EXPECT_EQ(l.texCoord[1], c.tex1) << c.fvf;
        EXPECT_EQ(l.stride, c.stride) << c.fvf;
    }
    EXPECT_FALSE(fvfLayout(Fvf::Normal).valid) << "no position";
}
