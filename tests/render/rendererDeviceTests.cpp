/*
 * Checks how the Renderer creates, resizes, loses and resets its device, and what it does when
 * there is none. A recording factory stands in for the graphics interface: it is set up to refuse
 * formats or behaviours before init() and keeps the calls made, so both the reports and the order
 * of attempts can be compared. Later tests start a RenderHarness, take a mark and look at the
 * resets or clears that follow. The last test destroys the Renderer before the objects it made.
 */
#include <gtest/gtest.h>

#include <functional>

#include "renderTestSupport.h"
#include "render/IndexBuffer.h"
#include "render/RenderLight.h"
#include "render/RenderTarget.h"
#include "render/Texture.h"
#include "render/VertexBuffer.h"
#include "support/captureLog.h"

TEST(RendererDevice, CreationChecksReportInOrderAndCreationGoesOn)
{
    struct Case {
        const char* name;
        std::function<void(RecordingFactory&)> setUp;
        bool stencil;
        std::vector<std::string> messages;
    };
    // The messages are listed in the order of the checks. One missing fact can fail several:
    // without a desktop mode the windowed checks and the second depth check fail as well.
    const std::vector<Case> cases = {
        {"desktop mode unknown",
         [](RecordingFactory& f) { f.config().displayModeFails = true; },
         false,
         {"Unable to detect Desktop DisplayMode", "Unable to assign windowed device",
          "Unable to assign windowed device check", "Unable to use 16Bit 16-Depth 2"}},
        {"no 16-bit depth",
         [](RecordingFactory& f) { f.setFormatSupported(Usage::DepthStencil, Format::D16, false); },
         false,
         {"Unable to use 16Bit 16-Depth", "Unable to use 16Bit 16-Depth 2"}},
        {"no stencil depth",
         [](RecordingFactory& f) { f.setFormatSupported(Usage::DepthStencil, Format::D24S8, false); },
         true,
         {"Unable to use 32Bit 8-Stencil 24-Depth disable Shadows",
          "Unable to use 32Bit 8-Stencil 24-Depth 2 disable Shadows"}},
        {"no render-target use of the desktop format",
         [](RecordingFactory& f) { f.setFormatSupported(Usage::RenderTarget, Format::X8R8G8B8, false); },
         false,
         {"Unable to assign windowed device check"}},
        {"everything supported", [](RecordingFactory&) {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureLog log;
        HostWindow window;
        auto made = std::make_unique<RecordingFactory>();
        // The failures must be in place before the factory moves into direct3D, from where init()
        // uses it.
        c.setUp(*made);
        direct3D = std::move(made);
        Renderer renderer;
        // Each check only reports; the device is still created afterwards.
        EXPECT_TRUE(renderer.init(&window, 640, 480, false, c.stencil, false, TextureFormat(), 0, 0, 0));
        EXPECT_TRUE(renderer.hasDevice());
        std::vector<std::string> reports;
        for (const auto& line : log.lines())
            if (line.rfind("GfxDevice::", 0) != 0) reports.push_back(line);
        // Compares the whole list, so a report too many or out of order fails too. Lines that
        // begin with the device's own prefix were left out above.
        EXPECT_EQ(reports, c.messages);
        // A single report is enough to ask the program to quit, although init() itself succeeded.
        EXPECT_EQ(log.quit(), !c.messages.empty());
    }
}

TEST(RendererDevice, BehaviourFlagsAreTriedInOrder)
{
    struct Case {
        bool software;
        std::set<uint32_t> failing;
        std::vector<uint32_t> attempts;
        bool created;
    };
    const uint32_t pure = Behaviour::HardwareVertexProcessing | Behaviour::PureDevice;
    const uint32_t hw = Behaviour::HardwareVertexProcessing;
    const uint32_t mixed = Behaviour::MixedVertexProcessing;
    const uint32_t sw = Behaviour::SoftwareVertexProcessing;
    // Hardware starts go from the pure device down to software processing and stop at the first
    // success. With the first two failing, the mixed one is the third and last attempt. A software
    // start has no fallback.
    const std::vector<Case> cases = {
        {false, {}, {pure}, true},
        {false, {pure, hw}, {pure, hw, mixed}, true},
        {false, {pure, hw, mixed, sw}, {pure, hw, mixed, sw}, false},
        {true, {}, {sw}, true},
        {true, {sw}, {sw}, false},
    };
    for (const Case& c : cases) {
        CaptureLog log;
        RenderHarness h;
        h.config.failingBehaviours = c.failing;
        RenderHarness::Options o;
        o.software = c.software;
        // start() returns early on failure but has set the factory by then, so its attempts can be
        // read in either case.
        EXPECT_EQ(h.start(o), c.created);
        std::vector<uint32_t> attempts;
        for (const GfxCall& call : h.factory->callsNamed("createDevice")) attempts.push_back(uint32_t(call.args[1]));
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(log.contains("Couldn't create Direct3D-Device"), !c.created);
    }
}

TEST(RendererDevice, MissingInterfaceFailsInit)
{
    CaptureLog log;
    // The interface is global and may still be there from an earlier test; dropping it makes
    // init() fail as if it had never been created.
    direct3D.reset();
    HostWindow window;
    Renderer renderer;
    EXPECT_FALSE(renderer.init(&window, 640, 480, false, false, false, TextureFormat(), 0, 0, 0));
    EXPECT_TRUE(log.contains("Couldn't create Direct3D-Device"));
    // A Renderer without a device takes frame calls without touching anything.
    renderer.beginScene();
    renderer.endScene();
    // False from present() means that no loss was noticed, while true from respondToLostDevice()
    // tells the caller to skip the frame.
    EXPECT_FALSE(renderer.present());
    EXPECT_TRUE(renderer.respondToLostDevice());
}

TEST(RendererDevice, WindowedSettingsAndMultisampling)
{
    struct Case {
        int requested;
        int kept;
    };
    // The device offers 2, 4, 8 and 12 samples. A count it lacks, such as 3 or 16, falls back to
    // none rather than to the next lower one.
    for (const Case& c : {Case{2, 2}, Case{3, 0}, Case{4, 4}, Case{12, 12}, Case{16, 0}}) {
        RenderHarness h;
        h.config.sampleCounts = {2, 4, 8, 12};
        RenderHarness::Options o;
        o.multiSample = c.requested;
        ASSERT_TRUE(h.start(o));
        const DisplaySettings* s = h.renderer->getDisplaySettings();
        EXPECT_EQ(s->multiSampleType, c.kept);
        EXPECT_EQ(gfxValue(h.device()->presentParams().multiSampleType), uint32_t(c.kept));
        // The antialiasing state follows the count that was kept, not the one requested.
        EXPECT_EQ(h.renderer->getRenderState(RS::multisampleAntialias), c.kept ? 1 : 0);
        EXPECT_EQ(s->fullScreenWidth, 640);
        EXPECT_EQ(s->fullScreenHeight, 480);
        EXPECT_EQ(s->fullScreenFormat, h.config.desktop.format);
        EXPECT_EQ(s->depthStencilFormat, Format::D16);
    }

    // Started in a window, switching to full screen uses 640 by 480 and the desktop format.
    RenderHarness h;
    // A desktop format other than the default shows that the reset takes it from the desktop.
    h.config.desktop.format = Format::R5G6B5;
    ASSERT_TRUE(h.start());
    size_t mark = h.device()->mark();
    // The 800 by 600 given here is not used: full screen takes the size stored when the Renderer
    // was started, 640 by 480.
    h.renderer->setFullScreen(true, 800, 600, false);
    auto resets = callsSince(h.device(), mark, "reset");
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].args[0], 640);
    EXPECT_EQ(resets[0].args[1], 480);
    EXPECT_EQ(resets[0].args[2], double(gfxValue(Format::R5G6B5)));
    EXPECT_EQ(resets[0].args[4], 0);
    EXPECT_TRUE(h.renderer->isFullScreen());
}

TEST(RendererDevice, ResizeKeepsAtLeastFourByFour)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    struct Case {
        int w, h, expectW, expectH;
    };
    // Width and height are limited separately: -5 by 100 becomes 4 by 100.
    for (const Case& c : {Case{0, 0, 4, 4}, Case{-5, 100, 4, 100}, Case{320, 200, 320, 200}}) {
        // A fresh mark per case leaves out the reset that start() makes for its window and those
        // of earlier cases.
        size_t mark = h.device()->mark();
        h.renderer->resize(c.w, c.h);
        auto resets = callsSince(h.device(), mark, "reset");
        ASSERT_EQ(resets.size(), 1u);
        EXPECT_EQ(resets[0].args[0], c.expectW);
        EXPECT_EQ(resets[0].args[1], c.expectH);
        EXPECT_EQ(resets[0].result, GfxResult::Ok);
        // The viewport has to follow the limited size on the device and in the Renderer, or it
        // would no longer match the back buffer.
        EXPECT_EQ(h.device()->viewport().width, uint32_t(c.expectW));
        EXPECT_EQ(h.renderer->getViewport().height, float(c.expectH));
    }
}

TEST(RendererDevice, ViewportAfterSwitchCoversTheFullScreenBackBuffer)
{
    RenderHarness h;
    RenderHarness::Options o;
    o.fullScreen = true;
    o.width = 1024;
    o.height = 768;
    ASSERT_TRUE(h.start(o));
    EXPECT_EQ(h.device()->presentParams().backBufferWidth, 1024u);

    // The window key: off to a 640 by 480 window, then back to full screen.
    h.renderer->setFullScreen(!h.renderer->isFullScreen(), 640, 480, false);
    EXPECT_EQ(h.device()->presentParams().backBufferWidth, 640u);
    EXPECT_TRUE(h.device()->presentParams().windowed);
    EXPECT_EQ(h.renderer->getViewport().width, 640);

    // The same call back to full screen passes 640 by 480 again, but the stored 1024 by 768 wins,
    // and the viewport must grow with it.
    h.renderer->setFullScreen(!h.renderer->isFullScreen(), 640, 480, false);
    EXPECT_FALSE(h.device()->presentParams().windowed);
    EXPECT_EQ(h.device()->presentParams().backBufferWidth, 1024u);
    EXPECT_EQ(h.renderer->getViewport().width, 1024);
    EXPECT_EQ(h.renderer->getViewport().height, 768);
    // The ratio is height over width: 768 / 1024 is 0.75.
    EXPECT_FLOAT_EQ(h.renderer->getAspectRatio(), 0.75f);
}

TEST(RendererDevice, LostDeviceIsSkippedThenReset)
{
    CaptureLog log;
    RenderHarness h;
    // Must be set before start(). It makes the reset depend on the render target having let go of
    // its surfaces.
    h.config.strictDefaultPool = true;
    ASSERT_TRUE(h.start());
    Ref<RenderTarget> target = h.renderer->createRenderTarget();
    target->setSize(128, 128);

    // With a working device both answers are false: draw the frame, and nothing was lost.
    EXPECT_FALSE(h.renderer->respondToLostDevice());
    EXPECT_FALSE(h.renderer->present());

    h.device()->simulateDeviceLoss(true);
    // The loss is first noticed when presenting, where true means lost.
    EXPECT_TRUE(h.renderer->present());
    EXPECT_TRUE(log.contains("Renderer::present - deviceLost"));
    EXPECT_TRUE(h.renderer->respondToLostDevice());
    // Asked twice, as in two frames: while the device cannot be reset, the answer stays "skip".
    EXPECT_TRUE(h.renderer->respondToLostDevice());

    // Once the device can be reset, the frame is drawn: targets are rebuilt around the reset
    // (a strict device refuses to reset while they hold default-pool objects).
    h.device()->allowReset();
    size_t mark = h.device()->mark();
    // This one call performs the reset and answers that the frame can be drawn.
    EXPECT_FALSE(h.renderer->respondToLostDevice());
    auto resets = callsSince(h.device(), mark, "reset");
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].result, GfxResult::Ok);
    EXPECT_EQ(target->getWidth(), 128);
    // The target keeps its size across the reset and has a colour surface of that size again,
    // without a new setSize().
    ASSERT_TRUE(target->getColorSurface());
    EXPECT_EQ(target->getColorSurface()->desc().width, 128u);
    EXPECT_FALSE(h.renderer->respondToLostDevice());
    EXPECT_FALSE(log.contains("cannot reset"));
}

// The stencil is cleared with every clear while the depth surface has one; a clear never asks
// for a stencil the bound depth surface lacks (the live parts clear with 7 also without one),
// since the device would refuse the whole clear.
TEST(RendererDevice, ClearTakesTheStencilAlongWhenPresent)
{
    struct Case {
        bool stencil;
        bool d16Bound;
        int flags;
        uint32_t sent;
    };
    // Bit 4 is the stencil. With a stencil surface bound, 1 becomes 5 and 2 becomes 6; without
    // one, 7 becomes 3, and 4 alone becomes an empty clear that is still sent.
    for (const Case& c : {Case{false, false, 1, 1}, Case{false, false, 3, 3}, Case{false, false, 7, 3},
                          Case{false, false, 4, 0}, Case{true, false, 1, 5}, Case{true, false, 2, 6},
                          Case{true, false, 7, 7}, Case{true, true, 7, 3}, Case{true, true, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.stencil << c.d16Bound << " flags " << c.flags);
        RenderHarness h;
        RenderHarness::Options o;
        o.stencil = c.stencil;
        ASSERT_TRUE(h.start(o));
        // Binds a depth surface without stencil directly on the device, behind the Renderer's
        // back. The choice therefore has to come from the surface bound now, not from the option
        // given at the start.
        if (c.d16Bound) {
            std::shared_ptr<GfxSurface> d16;
            ASSERT_EQ(h.device()->createDepthStencilSurface(640, 480, Format::D16, MultiSample::None, d16), GfxResult::Ok);
            ASSERT_EQ(h.device()->setRenderTarget(h.device()->renderTarget(), d16), GfxResult::Ok);
        }
        size_t mark = h.device()->mark();
        h.renderer->clear(c.flags, Color(1, 0, 0, 1), 0, 1.0f);
        auto clears = callsSince(h.device(), mark, "clear");
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(uint32_t(clears[0].args[0]), c.sent);
        // The colour is packed as alpha, red, green, blue, so opaque red is FFFF0000.
        EXPECT_EQ(uint32_t(clears[0].args[1]), 0xFFFF0000u);
        EXPECT_EQ(clears[0].args[3], 128);
        EXPECT_EQ(clears[0].result, GfxResult::Ok);
    }
}

TEST(RendererDevice, ObjectsMayOutliveTheRenderer)
{
    CaptureLog log;
    RenderHarness h;
    ASSERT_TRUE(h.start());
    Ref<Texture> texture = h.renderer->createTexture();
    texture->create(8, 8, false, TextureFormat());
    Ref<VertexBuffer> vb = h.renderer->createVertexBuffer();
    VertexFormat format;
    vb->init(3, &format, 0);
    Ref<IndexBuffer> ib = h.renderer->createIndexBuffer();
    ib->init(3, false);
    Ref<RenderTarget> target = h.renderer->createRenderTarget();
    target->setSize(16, 16);
    Ref<DirectionalRenderLight> light(new DirectionalRenderLight(h.renderer.get()));
    light->setEnabled(true);
    // The scene is left open with a light on and a texture bound, so the Renderer is destroyed in
    // the middle of its work.
    h.renderer->beginScene();
    h.renderer->setTexture(0, texture.get());
    // Locks texture changes; the destructor must clear the bound texture in spite of this.
    h.renderer->setRenderStateEnabled(RSLock::textures, false);

    // The device goes together with its Renderer while five objects made for it are still
    // referenced here.
    h.renderer.reset();
    EXPECT_EQ(boundTextures[0], nullptr);
    // Releasing them now touches neither the deleted Renderer nor the deleted device.
    light = nullptr;
    target = nullptr;
    ib = nullptr;
    vb = nullptr;
    texture = nullptr;
    EXPECT_FALSE(log.quit());
}
