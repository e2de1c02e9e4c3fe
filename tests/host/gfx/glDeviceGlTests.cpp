// The GL device's core on llvmpipe: clears, orientation, targets, copies, reset, present,
// multisampling, index validation and the loss hook.

#include "glTestSupport.h"
#include "support/captureLog.h"

#include <epoxy/gl.h>

#include "host/gfx/GlDevice.h"

using namespace gltest;

namespace {

// Runs a GL-backed device through clears, draws, target switches, copies, resets and a simulated
// loss, and judges the outcome by result codes, captured log lines and pixels read back to the
// CPU. The GlCoreTest cases work on the fixture's `device` and mostly follow one path: set state,
// draw a quad with known colours, read the target back and compare single pixels. Device state
// carries over from one step to the next within a test, so the order of state changes, clears and
// draws matters. The factory test at the end opens no device and only asks what the adapter
// supports.
const uint32_t red = 0xFFFF0000, green = 0xFF00FF00, blue = 0xFF0000FF, white = 0xFFFFFFFF;

// A 2x2 picture with four distinct corners, top row first.
const std::vector<uint32_t> corners = {red, green, blue, white};

// The four quadrant centres of a 64x64 picture: top left, top right, bottom left, bottom right.
void expectCorners(const std::vector<uint32_t>& pixels, uint32_t width = 64)
{
    // Pixels are indexed as row * width + column, and `width` also places the rows, so the picture
    // must be square. For 64, q is 16 and the samples are at column and row 16 or 48; for 32 they
    // are at 8 or 24.
    uint32_t q = width / 4;
    EXPECT_TRUE(nearRgb(pixels[q * width + q], red)) << "top left";
    EXPECT_TRUE(nearRgb(pixels[q * width + 3 * q], green)) << "top right";
    EXPECT_TRUE(nearRgb(pixels[3 * q * width + q], blue)) << "bottom left";
    EXPECT_TRUE(nearRgb(pixels[3 * q * width + 3 * q], white)) << "bottom right";
}

} // namespace

// Adds one helper to the shared device fixture: a full-target draw whose result depends on the
// texture alone.
class GlCoreTest : public GlDeviceTest {
protected:
    // Draws the texture over the whole current target with point sampling.
    void drawTextured(std::shared_ptr<GfxBaseTexture> t, uint32_t colour = white)
    {
        // The texture and the stage states stay set after the helper returns, so a later draw in
        // the same test samples this texture unless it changes them.
        device->setTexture(0, t);
        // SelectArg1 passes the texture through unblended, so the vertex colour given to the quad
        // does not reach the picture.
        device->setTextureStageState(0, StageState::ColorOp, gfxValue(TexOp::SelectArg1));
        device->setTextureStageState(0, StageState::ColorArg1, TexArg::Texture);
        device->setTextureStageState(0, StageState::AlphaOp, gfxValue(TexOp::SelectArg1));
        device->setTextureStageState(0, StageState::AlphaArg1, TexArg::Texture);
        // ASSERT in a helper returns from the helper only; the calling test records the failure
        // but carries on.
        ASSERT_EQ(fullQuad(colour), GfxResult::Ok);
    }
};

TEST_F(GlCoreTest, ClearWritesColourDepthAndStencilInsideTheViewport)
{
    // Fills the whole target with known values first, so that the smaller clear below leaves a
    // visible border in colour, depth and stencil.
    device->clear(Clear::Target | Clear::ZBuffer | Clear::Stencil, 0xFF102030, 1.0f, 128);
    // A clear with colour writes, depth writes and the stencil write mask off still clears.
    device->setRenderState(RenderState::ColorWriteEnable, 0);
    device->setRenderState(RenderState::ZWriteEnable, 0);
    device->setRenderState(RenderState::StencilWriteMask, 0);
    // The viewport covers columns 8 to 23 and rows 16 to 23, counted from the top. If the rows
    // were counted from GL's bottom edge, the clear would land on rows 40 to 47 instead.
    ASSERT_EQ(device->setViewport({8, 16, 16, 8, 0, 1}), GfxResult::Ok);
    device->clear(Clear::Target | Clear::ZBuffer | Clear::Stencil, 0xFF405060, 0.25f, 7);
    std::vector<uint32_t> pixels = readBack();
    // The three probes sit right at the edges: (8, 16) is the first pixel inside, (8, 15) is one
    // row too high and (24, 20) is one column too far right.
    EXPECT_TRUE(nearRgb(pixels[16 * 64 + 8], 0xFF405060, 0)) << "first row of the viewport";
    EXPECT_TRUE(nearRgb(pixels[15 * 64 + 8], 0xFF102030, 0)) << "the row above it";
    EXPECT_TRUE(nearRgb(pixels[20 * 64 + 24], 0xFF000000 | 0x102030, 0)) << "right of the viewport";

    // Depth: z 0.25 inside the viewport rejects a LessEqual quad at 0.5, outside it passes.
    device->setRenderState(RenderState::ColorWriteEnable, 0xF);
    // The masks must be on again before drawing: they did not hold back the clear, but they do
    // apply to quads.
    device->setRenderState(RenderState::ZWriteEnable, 1);
    device->setRenderState(RenderState::StencilWriteMask, 0xFFFFFFFF);
    device->setViewport({0, 0, 64, 64, 0, 1});
    // Inside the old viewport 0.5 <= 0.25 fails and the cleared colour stays; outside 0.5 <= 1.0
    // passes and white is drawn.
    fullQuad(0xFFFFFFFF, 0.5f);
    pixels = readBack();
    EXPECT_TRUE(nearRgb(pixels[20 * 64 + 10], 0xFF405060, 0));
    EXPECT_TRUE(nearRgb(pixels[2 * 64 + 2], white, 0));

    // Stencil: Equal 7 passes only inside the viewport; Equal 128 only outside.
    device->clear(Clear::Target | Clear::ZBuffer, 0xFF000000, 1.0f, 0);
    // The clear just above leaves out Clear::Stencil so that the 7 and the 128 survive, and sets
    // depth back to 1 so that the earlier 0.25 no longer decides what is drawn.
    device->setRenderState(RenderState::StencilEnable, 1);
    device->setRenderState(RenderState::StencilFunc, gfxValue(Cmp::Equal));
    device->setRenderState(RenderState::StencilRef, 7);
    fullQuad(red);
    // The two quads cover the same area, and the stencil test alone splits them: red stays where
    // the value is 7, green where it is 128.
    device->setRenderState(RenderState::StencilRef, 128);
    fullQuad(green);
    pixels = readBack();
    EXPECT_TRUE(nearRgb(pixels[20 * 64 + 10], red, 0));
    EXPECT_TRUE(nearRgb(pixels[2 * 64 + 2], green, 0));
}

TEST_F(GlCoreTest, PicturesKeepTheirOrientationThroughTargetsAndPresent)
{
    auto picture = texture(2, 2, corners);
    // Into the back buffer.
    drawTextured(picture);
    expectCorners(readBack());

    // Into a render target, which is then sampled as a texture into the back buffer.
    std::shared_ptr<GfxTexture> target;
    ASSERT_EQ(device->createTexture(32, 32, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, target),
              GfxResult::Ok);
    // Both handles are kept because the next call replaces the colour target and removes the depth
    // surface; they are needed to put the back buffer in place again.
    auto back = device->renderTarget();
    auto depth = device->depthStencilSurface();
    ASSERT_EQ(device->setRenderTarget(target->surfaceLevel(0), nullptr), GfxResult::Ok);
    GfxViewport v = device->viewport();
    EXPECT_EQ(v.width, 32u) << "setting a target resets the viewport";
    EXPECT_EQ(v.height, 32u);
    drawTextured(picture);
    expectCorners(read(target->surfaceLevel(0).get()), 32);
    device->setRenderTarget(back, depth);
    // Wipes the picture drawn earlier, so the corners found next can only come from sampling the
    // render target.
    device->clear(Clear::Target, 0, 1, 0);
    drawTextured(target);
    std::vector<uint32_t> pixels = readBack();
    expectCorners(pixels);
    // X8R8G8B8 samples opaque.
    EXPECT_EQ(channel(pixels[16 * 64 + 16], 24), 255);

    // Present shows the picture the right way up (the window's GL row 0 is its bottom) and
    // keeps the back buffer.
    ASSERT_EQ(device->present(), GfxResult::Ok);
    // Reads the window itself through raw GL, past the device, because readBack() would only show
    // the back buffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_FRONT);
    uint32_t windowTopLeft = 0, windowBottomRight = 0;
    // GL counts rows from the bottom, so row 16 from the top is 64 - 1 - 16 = 47 here. The second
    // probe uses GL row 16, which is row 47 from the top and so lies in the bottom right quadrant.
    glReadPixels(16, 64 - 1 - 16, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &windowTopLeft);
    glReadPixels(48, 16, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &windowBottomRight);
    EXPECT_TRUE(nearRgb(windowTopLeft, red));
    EXPECT_TRUE(nearRgb(windowBottomRight, white));
    // Also shows that the device can still read its own back buffer after the test changed the GL
    // read framebuffer behind it.
    expectCorners(readBack());
}

TEST_F(GlCoreTest, CopyRectsIntoSystemMemoryGivesDirect3DBytes)
{
    device->clear(Clear::Target, 0xFF123456, 1, 0);
    std::shared_ptr<GfxTexture> copy;
    ASSERT_EQ(device->createTexture(64, 64, 1, 0, Format::X8R8G8B8, Pool::SystemMem, copy), GfxResult::Ok);
    ASSERT_EQ(device->copyRects(device->renderTarget().get(), copy->surfaceLevel(0).get()), GfxResult::Ok);
    GfxLockedRect r;
    ASSERT_EQ(copy->surfaceLevel(0)->lockRect(r, Lock::ReadOnly), GfxResult::Ok);
    const uint8_t* p = static_cast<const uint8_t*>(r.bits);
    // 64 pixels of 4 bytes give 256 with no padding. The bytes of a pixel lie in memory as blue,
    // green, red, so 0xFF123456 starts with 0x56. The fourth byte is unused in this format and is
    // not checked.
    EXPECT_EQ(r.pitch, 256);
    EXPECT_EQ(p[0], 0x56);
    EXPECT_EQ(p[1], 0x34);
    EXPECT_EQ(p[2], 0x12);
    copy->surfaceLevel(0)->unlockRect();

    // Unequal formats and a smaller destination are refused.
    std::shared_ptr<GfxTexture> other, small;
    // Each refused copy differs from the good one in a single respect: `other` has the same size
    // and pixel width but another format, `small` the same format but half the size.
    device->createTexture(64, 64, 1, 0, Format::A8R8G8B8, Pool::SystemMem, other);
    device->createTexture(32, 32, 1, 0, Format::X8R8G8B8, Pool::SystemMem, small);
    CaptureLog log;
    EXPECT_EQ(device->copyRects(device->renderTarget().get(), other->surfaceLevel(0).get()), GfxResult::InvalidCall);
    EXPECT_EQ(device->copyRects(device->renderTarget().get(), small->surfaceLevel(0).get()), GfxResult::InvalidCall);

    // Into a default-pool texture it is a copy on the device; a later lock sees the pixels.
    std::shared_ptr<GfxTexture> onDevice;
    ASSERT_EQ(device->createTexture(64, 64, 1, 0, Format::X8R8G8B8, Pool::Default, onDevice), GfxResult::Ok);
    ASSERT_EQ(device->copyRects(device->renderTarget().get(), onDevice->surfaceLevel(0).get()), GfxResult::Ok);
    ASSERT_EQ(onDevice->surfaceLevel(0)->lockRect(r, Lock::ReadOnly), GfxResult::Ok);
    // Row 10 and byte 40, which is pixel 10 at 4 bytes each. The row step comes from the returned
    // pitch, not from the width.
    EXPECT_EQ(unpackArgb(Format::X8R8G8B8, static_cast<uint8_t*>(r.bits) + 10 * r.pitch + 40), 0xFF123456u);
    onDevice->surfaceLevel(0)->unlockRect();
}

TEST_F(GlCoreTest, SixteenBitTargetsReadBackInTheirFormat)
{
    // `expected` is the colour after rounding to the format's few bits and widening back to eight.
    struct Case {
        Format format;
        uint32_t colour, expected;
    };
    // In R5G6B5 green 0x80 is 128 * 63 / 255, rounded to 32, and comes back as 32 * 255 / 63 = 130
    // or 0x82; blue 0x40 becomes 8 of 31 and returns as 0x42. With five bits green 0x80 becomes 16
    // of 31, hence 0x84. One alpha bit rounds 0x80 up to 1, read back as 0xFF.
    const Case cases[] = {
        {Format::R5G6B5, 0xFFFF8040, 0xFFFF8242},
        {Format::X1R5G5B5, 0xFF0080FF, 0xFF0084FF},
        {Format::A1R5G5B5, 0x80FF0000, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        std::shared_ptr<GfxTexture> target;
        ASSERT_EQ(device->createTexture(16, 16, 1, Usage::RenderTarget, c.format, Pool::Default, target), GfxResult::Ok);
        device->setRenderTarget(target->surfaceLevel(0), nullptr);
        device->clear(Clear::Target, c.colour, 1, 0);
        // The tolerance is 0, so both rounding steps must be exact.
        EXPECT_TRUE(near(read(target->surfaceLevel(0).get())[5 * 16 + 5], c.expected, 0)) << gfxValue(c.format);
    }
}

TEST_F(GlCoreTest, ResetAtANewSizeKeepsTexturesAndBuffers)
{
    auto picture = texture(2, 2, corners);
    // The corners run from top left round to bottom left, and v is 0 at the top, so the picture's
    // first row appears at the top of the target.
    QuadVertex q[4] = {{-1, 1, 0.5f, white, 0, 0}, {1, 1, 0.5f, white, 1, 0}, {1, -1, 0.5f, white, 1, 1},
                       {-1, -1, 0.5f, white, 0, 1}};
    auto vb = vertexBuffer(q, sizeof(q), quadFvf);
    auto ib = indexBuffer({0, 1, 2, 0, 2, 3});
    // A value that differs from the default, set only so that the check after the reset can tell
    // that it was put back. The texture bound next serves the same purpose.
    device->setRenderState(RenderState::ZFunc, gfxValue(Cmp::Never));
    device->setTexture(0, picture);

    // Starts from the current parameters so that the size is the only thing that changes.
    GfxPresentParams p = device->presentParams();
    p.backBufferWidth = 32;
    p.backBufferHeight = 48;
    ASSERT_EQ(device->reset(p), GfxResult::Ok);
    EXPECT_EQ(device->renderTarget()->desc().width, 32u);
    EXPECT_EQ(device->viewport().height, 48u);
    EXPECT_EQ(device->renderState(RenderState::ZFunc), gfxValue(Cmp::LessEqual)) << "states back to the defaults";
    EXPECT_EQ(device->texture(0), nullptr);

    // The reset dropped the states and bindings, so all that the draw needs is set again. The
    // texture and both buffers are not filled again: a correct picture proves that their contents
    // survived.
    passThrough();
    device->clear(Clear::Target | Clear::ZBuffer, 0, 1, 0);
    device->setTexture(0, picture);
    device->setTextureStageState(0, StageState::ColorOp, gfxValue(TexOp::SelectArg1));
    device->setTextureStageState(0, StageState::ColorArg1, TexArg::Texture);
    device->setStreamSource(0, vb, sizeof(QuadVertex));
    device->setVertexFormat(quadFvf);
    device->setIndices(ib, 0);
    ASSERT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), GfxResult::Ok);
    std::vector<uint32_t> pixels = readBack();
    // The target is 32 by 48 and not square, so expectCorners does not fit. The probes are at a
    // quarter and at three quarters of each side: (8, 8) and (24, 36).
    EXPECT_TRUE(nearRgb(pixels[8 * 32 + 8], red));
    EXPECT_TRUE(nearRgb(pixels[36 * 32 + 24], white));
}

TEST_F(GlCoreTest, MultisampledBackBufferIsResolvedForReadBackAndPresent)
{
    // The test needs a device whose back buffer has four samples, so it opens one with that
    // setting before doing anything else.
    ASSERT_TRUE(open(multiSamples(4)));
    EXPECT_EQ(device->renderTarget()->desc().multiSampleType, multiSamples(4));
    // A render target draws with a depth surface of its own sample count only.
    std::shared_ptr<GfxTexture> target;
    // The texture is created without a sample count and so cannot be paired with the four-sample
    // depth surface. After the refusal the back buffer must still be the target, since the drawing
    // below goes there.
    device->createTexture(64, 64, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, target);
    {
        CaptureLog log;
        EXPECT_EQ(device->setRenderTarget(target->surfaceLevel(0), device->depthStencilSurface()),
                  GfxResult::InvalidCall);
        EXPECT_TRUE(log.contains("multisample types differ"));
    }
    device->clear(Clear::Target | Clear::ZBuffer, 0xFF000000, 1, 0);
    // A triangle over the lower left half: its diagonal edge pixels mix both colours.
    QuadVertex t[3] = {{-1, 1, 0.5f, white, 0, 0}, {1, -1, 0.5f, white, 0, 0}, {-1, -1, 0.5f, white, 0, 0}};
    ASSERT_EQ(drawTriangles(t, 3, sizeof(QuadVertex), quadFvf, {0, 1, 2}), GfxResult::Ok);
    std::vector<uint32_t> pixels = readBack();
    EXPECT_TRUE(nearRgb(pixels[48 * 64 + 16], white, 0));
    EXPECT_TRUE(nearRgb(pixels[16 * 64 + 48], 0xFF000000, 0));
    int mixed = 0;
    // Walks the pixels (i, i), which the triangle's long edge crosses from top left to bottom
    // right. A pixel with two of four samples covered averages to about 128 in green; without
    // resolved samples each would be near 0 or 255 and none would count.
    for (int i = 0; i < 64; i++) {
        int g = channel(pixels[i * 64 + i], 8);
        if (g > 10 && g < 245) mixed++;
    }
    EXPECT_GT(mixed, 16) << "the edge is antialiased";
    ASSERT_EQ(device->present(), GfxResult::Ok);
    EXPECT_TRUE(nearRgb(readBack()[48 * 64 + 16], white, 0)) << "kept after present";
}

TEST_F(GlCoreTest, AnIndexPastTheVertexCountSkipsTheDrawWithOneLine)
{
    device->clear(Clear::Target, 0xFF000000, 1, 0);
    QuadVertex q[4] = {{-1, 1, 0.5f, white, 0, 0}, {1, 1, 0.5f, white, 1, 0}, {1, -1, 0.5f, white, 1, 1},
                       {-1, -1, 0.5f, white, 0, 1}};
    CaptureLog log;
    // Four vertices allow indices 0 to 3, so the 4 is the first invalid one. The first triangle is
    // valid by itself, yet the call is refused as a whole.
    EXPECT_EQ(drawTriangles(q, 4, sizeof(QuadVertex), quadFvf, {0, 1, 2, 0, 2, 4}), GfxResult::InvalidCall);
    EXPECT_EQ(log.count("GfxDevice::drawIndexedPrimitive - index out of range"), 1);
    // The count above finds the expected message once; this one makes sure that no other line was
    // logged with it.
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(nearRgb(readBack()[32 * 64 + 32], 0xFF000000, 0)) << "nothing drawn";
}

// The device sends a vertex attribute pointer only when it differs from the one sent last:
// every draw below must still read its own buffer with its own layout.
TEST_F(GlCoreTest, EachDrawReadsItsOwnVerticesWhateverWasDrawnBefore)
{
    // The members must follow the order that colourFvf describes, position and then colour,
    // because the buffer is filled with these structs byte for byte.
    struct ColourVertex {
        float x, y, z;
        uint32_t colour;
    };
    const uint32_t colourFvf = Fvf::Xyz | Fvf::Diffuse;
    // A quad of the picture's quarter q (0 top left, 1 top right, 2 bottom left, 3 bottom right).
    auto quarter = [](int q, uint32_t colour) {
        // For q = 3 both x0 and y1 are 0, so the quad spans x from 0 to 1 and y from 0 down to -1:
        // the bottom right.
        float x0 = (q % 2) ? 0.0f : -1.0f, y1 = (q / 2) ? 0.0f : 1.0f;
        std::vector<QuadVertex> v = {{x0, y1, 0.5f, colour, 0, 0},
                                     {x0 + 1, y1, 0.5f, colour, 1, 0},
                                     {x0 + 1, y1 - 1, 0.5f, colour, 1, 1},
                                     {x0, y1 - 1, 0.5f, colour, 0, 1}};
        return v;
    };
    auto draw = [&](const std::shared_ptr<GfxVertexBuffer>& vb, uint32_t stride, uint32_t fvf,
                    const std::shared_ptr<GfxIndexBuffer>& ib) {
        device->setStreamSource(0, vb, stride);
        device->setVertexFormat(fvf);
        device->setIndices(ib, 0);
        ASSERT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), GfxResult::Ok);
    };
    // One index buffer serves every draw here, so only the vertex side changes between them.
    auto ib = indexBuffer({0, 1, 2, 0, 2, 3});
    std::vector<QuadVertex> a = quarter(0, red), b = quarter(1, green);
    auto first = vertexBuffer(a.data(), 4 * sizeof(QuadVertex), quadFvf);
    auto second = vertexBuffer(b.data(), 4 * sizeof(QuadVertex), quadFvf);
    // The bottom left quarter in a smaller layout without coordinates.
    std::vector<ColourVertex> c;
    for (const QuadVertex& v : quarter(2, blue)) c.push_back({v.x, v.y, v.z, v.colour});
    auto third = vertexBuffer(c.data(), 4 * sizeof(ColourVertex), colourFvf);

    device->clear(Clear::Target | Clear::ZBuffer, 0xFF000000, 1, 0);
    // Each quarter is drawn once: the same layout in another buffer, then another layout.
    draw(first, sizeof(QuadVertex), quadFvf, ib);
    // Layout and stride equal those of the draw before and only the buffer differs. If the
    // pointers were not sent again, the red quarter would be drawn twice and the top right would
    // stay black.
    draw(second, sizeof(QuadVertex), quadFvf, ib);
    // Here the stride and the set of attributes change as well as the buffer.
    draw(third, sizeof(ColourVertex), colourFvf, ib);
    // The texture stage reading the coordinates: a program that takes one more attribute.
    device->setTexture(0, solidTexture(white));
    device->setTextureStageState(0, StageState::ColorOp, gfxValue(TexOp::SelectArg1));
    device->setTextureStageState(0, StageState::ColorArg1, TexArg::Texture);
    // The vertices are black and the texture is white, so a white quarter proves that the texture
    // stage supplied the colour.
    std::vector<QuadVertex> d = quarter(3, 0xFF000000);
    auto fourth = vertexBuffer(d.data(), 4 * sizeof(QuadVertex), quadFvf);
    draw(fourth, sizeof(QuadVertex), quadFvf, ib);
    expectCorners(readBack());

    // A buffer given up and a new one made, which GL may give the same name: the new vertices
    // are read.
    passThrough();
    device->setTexture(0, nullptr);
    device->clear(Clear::Target | Clear::ZBuffer, 0xFF000000, 1, 0);
    // The fourth buffer is still the current stream source, so it is unbound before its handle is
    // given up.
    device->setStreamSource(0, nullptr, 0);
    second.reset();
    fourth.reset();
    std::vector<QuadVertex> e = quarter(3, red);
    auto fifth = vertexBuffer(e.data(), 4 * sizeof(QuadVertex), quadFvf);
    draw(fifth, sizeof(QuadVertex), quadFvf, ib);
    std::vector<uint32_t> pixels = readBack();
    EXPECT_TRUE(nearRgb(pixelAt(pixels, 48, 48), red)) << "bottom right";
    // The released buffers held the top right and bottom right quads. A pointer left over from
    // `second` would paint the top right, so that quarter must stay black.
    EXPECT_TRUE(nearRgb(pixelAt(pixels, 16, 16), 0xFF000000)) << "top left";
    EXPECT_TRUE(nearRgb(pixelAt(pixels, 48, 16), 0xFF000000)) << "top right";
}

TEST_F(GlCoreTest, ObjectsOutliveTheDeviceAsDetachedHandles)
{
    auto picture = texture(2, 2, corners);
    std::shared_ptr<GfxVertexBuffer> vb;
    device->createVertexBuffer(64, 0, quadFvf, Pool::Managed, vb);
    auto back = device->renderTarget();
    // Leaves the texture bound, so the device goes away while one of its objects is still in use.
    device->setTexture(0, picture);
    // This is the smart pointer's reset, which gives up the device itself, not the device's own
    // reset(params).
    device.reset();
    GfxLockedRect r;
    uint8_t* bytes = nullptr;
    // With the device gone, locking a texture level, a vertex buffer or the old back buffer must
    // fail with a result code instead of touching GL.
    EXPECT_EQ(picture->surfaceLevel(0)->lockRect(r, 0), GfxResult::InvalidCall);
    EXPECT_EQ(vb->lock(0, 0, 0, bytes), GfxResult::InvalidCall);
    EXPECT_EQ(back->lockRect(r, 0), GfxResult::InvalidCall);
    // The last handles are dropped after the device, so the objects must be able to clean up
    // without it.
    picture.reset();
    vb.reset();
    back.reset();
}

TEST_F(GlCoreTest, LossHookRecovers)
{
    device->simulateDeviceLoss(true);
    // The loss goes through fixed stages: DeviceLost until allowReset(), then DeviceNotReset, and
    // Ok only after a successful reset.
    EXPECT_EQ(device->present(), GfxResult::DeviceLost);
    EXPECT_EQ(device->testCooperativeLevel(), GfxResult::DeviceLost);
    device->allowReset();
    EXPECT_EQ(device->testCooperativeLevel(), GfxResult::DeviceNotReset);
    ASSERT_EQ(device->reset(device->presentParams()), GfxResult::Ok);
    EXPECT_EQ(device->testCooperativeLevel(), GfxResult::Ok);
    // A reset puts the states back to their defaults, so the drawing setup is made again before
    // the quad that proves the device works.
    passThrough();
    device->clear(Clear::Target | Clear::ZBuffer, 0, 1, 0);
    fullQuad(green);
    EXPECT_TRUE(nearRgb(readBack()[32 * 64 + 32], green, 0));
    EXPECT_EQ(device->present(), GfxResult::Ok);
}

TEST(GlFactoryTest, AnswersFromTheFormatTableAndTheProbe)
{
    auto factory = createGfxFactory(GfxBackend::OpenGl);
    // Asserted, not just expected, because every question below is put to adapter 0.
    ASSERT_GE(factory->adapterCount(), 1u);
    GfxAdapterInfo info;
    ASSERT_EQ(factory->adapterInfo(0, info), GfxResult::Ok);
    EXPECT_EQ(info.driver, "offscreen");
    GfxDisplayMode desktop;
    ASSERT_EQ(factory->displayMode(0, desktop), GfxResult::Ok);
    EXPECT_EQ(desktop.format, Format::X8R8G8B8);
    struct Case {
        uint32_t usage;
        ResourceType type;
        Format format;
        bool ok;
    };
    // The same format can be accepted for one use and refused for another: V8U8 can be sampled but
    // not rendered to.
    const Case cases[] = {
        {0, ResourceType::Texture, Format::A8R8G8B8, true},
        {0, ResourceType::Texture, Format::V8U8, true},
        {0, ResourceType::Texture, Format::V16U16, true},
        {0, ResourceType::Texture, Format::L6V5U5, false},
        {0, ResourceType::Texture, Format::D24S8, true},
        {0, ResourceType::Texture, Format::D32, false},
        {Usage::RenderTarget, ResourceType::Texture, Format::R5G6B5, true},
        {Usage::RenderTarget, ResourceType::Texture, Format::V8U8, false},
        {Usage::DepthStencil, ResourceType::Surface, Format::D16, true},
        {Usage::DepthStencil, ResourceType::Surface, Format::D15S1, false},
    };
    // Only Ok counts as supported; the table does not tell one kind of refusal from another.
    for (const Case& c : cases)
        EXPECT_EQ(factory->checkDeviceFormat(0, Format::X8R8G8B8, c.usage, c.type, c.format) == GfxResult::Ok, c.ok)
            << gfxValue(c.format) << " usage " << c.usage;
    EXPECT_EQ(factory->checkMultiSampleType(0, Format::X8R8G8B8, true, MultiSample::None), GfxResult::Ok);
    EXPECT_EQ(factory->checkMultiSampleType(0, Format::X8R8G8B8, true, multiSamples(4)), GfxResult::Ok);
    EXPECT_EQ(factory->checkMultiSampleType(0, Format::X8R8G8B8, true, multiSamples(16)), GfxResult::NotAvailable);
    EXPECT_EQ(factory->checkDepthStencilMatch(0, Format::X8R8G8B8, Format::R5G6B5, Format::D24S8), GfxResult::Ok);
    // Differs from the call above only in the depth format, so D32 must be the reason for the
    // refusal.
    EXPECT_EQ(factory->checkDepthStencilMatch(0, Format::X8R8G8B8, Format::R5G6B5, Format::D32), GfxResult::NotAvailable);
}
