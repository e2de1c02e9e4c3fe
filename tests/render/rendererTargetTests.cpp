/*
 * Checks how render targets, depth targets and cube targets stay in step with the device's
 * surfaces while the target is switched or the device is reset. The Renderer lists its targets,
 * and a resize uses those lists to release their surfaces before the reset and to create them
 * again afterwards. With strictDefaultPool set, the device refuses the reset if a default-pool
 * resource is still alive, so one accepted reset shows that the release was complete. Sizes and
 * states are then read back to show what survived.
 */
#include <gtest/gtest.h>

#include "host/gfx/GfxDevice.h"
#include "render/CubeRenderTarget.h"
#include "render/DepthTarget.h"
#include "render/RenderTarget.h"
#include "renderTestSupport.h"
#include "support/captureLog.h"

// The wrappers are separate objects around the same surfaces, and the list does not own them: when
// the references go, the entries go too.
TEST(RendererTargets, GetTargetWrapsTheCurrentSurfacesAnew)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    Renderer* r = h.renderer.get();
    {
        Ref<RenderTarget> a = r->getTarget();
        Ref<RenderTarget> b = r->getTarget();
        EXPECT_NE(a.get(), b.get());
        EXPECT_EQ(a->getColorSurface(), h.device()->backBuffer());
        EXPECT_EQ(b->getColorSurface(), h.device()->backBuffer());
        EXPECT_EQ(a->getDepthSurface(), h.device()->autoDepthStencil());
        EXPECT_EQ(a->getWidth(), 640);
        EXPECT_EQ(a->getLevelCount(), 1);
        EXPECT_EQ(r->getRenderTargets().getCount(), 2);
    }
    EXPECT_EQ(r->getRenderTargets().getCount(), 0);

    // Removing moves the last entry into the gap; unknown targets are ignored.
    Ref<RenderTarget> x = r->createRenderTarget(), y = r->createRenderTarget(), z = r->createRenderTarget();
    // From x, y, z the last entry moves into slot 0, leaving z, y. The order of the list is
    // therefore not the order of creation.
    r->removeRenderTarget(x.get());
    ASSERT_EQ(r->getRenderTargets().getCount(), 2);
    EXPECT_EQ(r->getRenderTargets()[0], z.get());
    EXPECT_EQ(r->getRenderTargets()[1], y.get());
    r->removeRenderTarget(x.get());
    EXPECT_EQ(r->getRenderTargets().getCount(), 2);
}

// Switching must go through the device's own endScene and beginScene. The Renderer's pair would
// start a new pass, restoring default states and releasing the locks set here.
TEST(RendererTargets, SetTargetKeepsStatesAndDeferredGeometry)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    Renderer* r = h.renderer.get();
    r->beginScene();
    Ref<RenderTarget> target = r->createRenderTarget();
    target->setSize(128, 64);
    // Taken before the switch, while the back buffer is still current, so it can be used to return
    // to it.
    Ref<RenderTarget> saved = r->getTarget();

    r->setRenderState(RS::lighting, 1);
    r->setRenderStateEnabled(RS::cullMode, false);
    r->setDeferred(2);
    int scenes = h.device()->sceneDepth();
    size_t mark = h.device()->mark();
    r->setTarget(target.get());
    auto calls = h.device()->callsSince(mark);
    // The lighting change is still waiting for a flush, so the switch itself accounts for all
    // three calls. The count is asserted because they are indexed next.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "endScene");
    EXPECT_EQ(calls[1].name, "setRenderTarget");
    EXPECT_EQ(calls[1].result, GfxResult::Ok);
    EXPECT_EQ(calls[2].name, "beginScene");
    // The scene is closed and reopened, so the nesting depth comes out as it was.
    EXPECT_EQ(h.device()->sceneDepth(), scenes);
    EXPECT_EQ(h.device()->renderTarget(), target->getColorSurface());
    EXPECT_EQ(h.device()->depthStencilSurface(), target->getDepthSurface());
    EXPECT_EQ(r->getRenderState(RS::lighting), 1);
    EXPECT_FALSE(r->isRenderStateEnabled(RS::cullMode));
    EXPECT_EQ(r->getDeferred(), 2);

    r->setTarget(saved.get());
    EXPECT_EQ(h.device()->renderTarget(), h.device()->backBuffer());
}

TEST(RendererTargets, ResetRebuildsTheListWhileItChanges)
{
    CaptureLog log;
    RenderHarness h;
    h.config.strictDefaultPool = true;
    ASSERT_TRUE(h.start());
    Renderer* r = h.renderer.get();
    Ref<RenderTarget> a = r->createRenderTarget();
    a->setSize(512, 512);
    Ref<DepthTarget> d = r->createDepthTarget();
    d->setSize(256, 256);
    Ref<RenderTarget> b = r->createRenderTarget();
    b->setSize(64, 32);
    // A wrapper of the back buffer held across the reset wraps the new one.
    Ref<RenderTarget> wrapper = r->getTarget();
    // Three created targets and the wrapper; depth targets share this list with colour targets.
    EXPECT_EQ(r->getRenderTargets().getCount(), 4);

    size_t mark = h.device()->mark();
    r->resize(320, 200);
    auto resets = callsSince(h.device(), mark, "reset");
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0].result, GfxResult::Ok);
    // Rebuilding may move entries, but none may be lost or listed twice.
    EXPECT_EQ(r->getRenderTargets().getCount(), 4);
    // Targets made with a size keep it, whereas the wrapper below takes the new 320 of the back
    // buffer.
    EXPECT_EQ(a->getColorSurface()->desc().width, 512u);
    EXPECT_EQ(b->getColorSurface()->desc().height, 32u);
    EXPECT_EQ(d->getDepthSurface()->desc().width, 256u);
    EXPECT_EQ(wrapper->getColorSurface(), h.device()->backBuffer());
    EXPECT_EQ(wrapper->getWidth(), 320);
    EXPECT_FALSE(log.quit());
}

TEST(RendererTargets, ResetRebuildsTheCubeRenderTargets)
{
    CaptureLog log;
    RenderHarness h;
    h.config.strictDefaultPool = true;
    ASSERT_TRUE(h.start());
    Renderer* r = h.renderer.get();
    // Held by pointer so that the end of the test can destroy it after the Renderer.
    auto cube = std::make_unique<CubeRenderTarget>(r);
    // Has to be set before create, which takes the edge length from it.
    cube->requestedEdge = 64;
    cube->create();
    ASSERT_TRUE(cube->cubeTexture);
    std::shared_ptr<GfxCubeTexture> before = cube->cubeTexture;
    {
        // Listed while it lives; one never given an edge is left alone by the reset.
        CubeRenderTarget unsized(r);
        EXPECT_EQ(r->getCubeRenderTargets().getCount(), 2);
        // Kept any longer, this reference would hold the old texture alive and the reset would be
        // refused.
        before.reset();

        // The device refuses a reset while a default-pool texture is alive.
        size_t mark = h.device()->mark();
        r->resize(320, 200);
        auto resets = callsSince(h.device(), mark, "reset");
        ASSERT_EQ(resets.size(), 1u);
        EXPECT_EQ(resets[0].result, GfxResult::Ok);
        EXPECT_FALSE(unsized.cubeTexture);
    }
    EXPECT_EQ(r->getCubeRenderTargets().getCount(), 1);
    ASSERT_TRUE(cube->cubeTexture);
    // The edge is unrelated to the new 320 by 200 back buffer.
    EXPECT_EQ(cube->edge, 64);
    EXPECT_EQ(cube->cubeTexture->width(), 64u);
    // Masked, so other usage bits may be present too.
    EXPECT_EQ(cube->cubeTexture->usage() & Usage::RenderTarget, Usage::RenderTarget);
    ASSERT_TRUE(cube->depthSurface);
    EXPECT_EQ(cube->depthSurface->desc().width, 64u);
    EXPECT_FALSE(log.quit()) << log.joined();

    // A cube target that outlives the Renderer lets go without calling back into it.
    h.renderer.reset();
    cube.reset();
}

TEST(RendererTargets, FormatsFollowTheCurrentTarget)
{
    RenderHarness h;
    h.config.desktop.format = Format::R5G6B5;
    ASSERT_TRUE(h.start());
    Renderer* r = h.renderer.get();
    Ref<RenderTarget> t = r->createRenderTarget();
    t->setSize(256, 256);
    EXPECT_EQ(t->getColorSurface()->desc().format, Format::R5G6B5);
    // 5, 6 and 5 bits give 16, which leaves none for alpha.
    TextureFormat f = t->getFormat();
    EXPECT_EQ(f.bits, 16);
    EXPECT_FALSE(f.alpha);
    // The last texture created by setSize is a system memory one. Arguments 4 and 5 are format and
    // pool, counted from 0 after width, height, levels and usage.
    auto sysmem = h.device()->callsNamed("createTexture").back();
    EXPECT_EQ(sysmem.args[4], double(gfxValue(Format::R5G6B5)));
    EXPECT_EQ(sysmem.args[5], double(gfxValue(Pool::SystemMem)));

    // A target made with a size is no wrapper.
    CaptureLog log;
    t->setTarget(h.device()->backBuffer());
    EXPECT_TRUE(log.contains("RenderTarget::setTarget - error"));
    EXPECT_NE(t->getColorSurface(), h.device()->backBuffer());

    // A depth target binds its depth values.
    Ref<DepthTarget> d = r->createDepthTarget();
    d->setSize(64, 64);
    r->beginScene();
    r->setTexture(0, d.get());
    ASSERT_TRUE(h.device()->texture(0));
    // The usage bit shows that the bound texture is the depth one and not a colour copy.
    EXPECT_EQ(h.device()->texture(0)->usage() & Usage::DepthStencil, Usage::DepthStencil);
}
