/*
 * Opens a window and device for each test, draws clip-space rectangles as indexed triangle lists
 * and reads the pixels back as packed colour words. SetUp goes through open, which creates the
 * window, then the device on it, then sets pass-through state and clears. The draw helpers share
 * that device and leave their stream, index and vertex-format bindings behind, just as render
 * state stays set until changed. Reading copies the target into a system-memory texture and
 * unpacks it by format. The comparison helpers return gtest results, so a mismatch prints both
 * words.
 */
#pragma once

// Shared by the GL pixel tests: a 64x64 window with a GL device, quads drawn in clip space
// with pass-through state, and read-back of any target as 0xAARRGGBB words, top row first.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/gfx/GfxDevice.h"
#include "host/gfx/gfxFormats.h"
#include "host/window/HostWindow.h"
#include "support/testPicture.h"

namespace gltest {

// Position, diffuse, one 2D coordinate set.
constexpr uint32_t quadFvf = Fvf::Xyz | Fvf::Diffuse | Fvf::texCount(1);

// The member order is the one quadFvf declares, and drawQuad passes sizeof as the stride, so a new
// member needs a matching format flag.
struct QuadVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

// Nothing is clamped: a channel outside 0 to 255 spills into its neighbours. For example
// argbOf(255, 16, 0, 239) gives 0xFF1000EF.
inline uint32_t argbOf(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Returns a signed value so that the subtraction in near can go below zero before std::abs.
inline int channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// Each channel within the tolerance.
inline ::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 2)
{
    // Goes blue, green, red, alpha and fails at the first channel out of tolerance; the message
    // shows the whole words, not the channel.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(channel(actual, shift) - channel(expected, shift)) > tolerance) {
            char text[96];
            std::snprintf(text, sizeof(text), "0x%08X is not 0x%08X (tolerance %d)", actual, expected, tolerance);
            return ::testing::AssertionFailure() << text;
        }
    return ::testing::AssertionSuccess();
}

// Same, ignoring alpha.
inline ::testing::AssertionResult nearRgb(uint32_t actual, uint32_t expected, int tolerance = 2)
{
    // Setting both alphas to 0xFF makes their difference zero, so an X8 target or a translucent
    // expected value can't fail on alpha.
    return near(actual | 0xFF000000u, expected | 0xFF000000u, tolerance);
}

// Reads a target through a system-memory copy: words 0xAARRGGBB, top row first.
inline std::vector<uint32_t> readSurface(GfxDevice& device, GfxSurface* target)
{
    GfxSurfaceDesc d = target->desc();
    std::shared_ptr<GfxTexture> copy;
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void. The
    // copy takes the target's own format so that d.format also describes its bytes.
    EXPECT_EQ(device.createTexture(d.width, d.height, 1, 0, d.format, Pool::SystemMem, copy), GfxResult::Ok);
    EXPECT_EQ(device.copyRects(target, copy->surfaceLevel(0).get()), GfxResult::Ok);
    GfxLockedRect r;
    EXPECT_EQ(copy->surfaceLevel(0)->lockRect(r, Lock::ReadOnly), GfxResult::Ok);
    std::vector<uint32_t> out(size_t(d.width) * d.height);
    uint32_t bpp = formatBytesPerPixel(d.format);
    // Rows advance by the locked pitch, which may exceed width times bytes per pixel, while the
    // output is packed with no gaps.
    for (uint32_t y = 0; y < d.height; y++)
        for (uint32_t x = 0; x < d.width; x++)
            out[y * d.width + x] = unpackArgb(d.format, static_cast<uint8_t*>(r.bits) + y * r.pitch + x * bpp);
    copy->surfaceLevel(0)->unlockRect();
    return out;
}

class GlDeviceTest : public ::testing::Test {
public:
    // Tests index pixels with a literal 64 and pixelX and pixelY divide by 32, so changing this
    // means changing them too.
    static constexpr uint32_t size = 64;

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running with a null device.
        ASSERT_TRUE(open(MultiSample::None));
    }

    // May be called again within a test for another sample count or depth format. Format::Unknown
    // means no depth buffer, and the first clear then leaves out the depth flag. On false the
    // device must not be used.
    bool open(MultiSample samples, Format depth = Format::D24S8)
    {
        // Tears down in reverse order of creation, so the device goes while its window still
        // exists.
        device.reset();
        factory.reset();
        window.destroy();
        factory = createGfxFactory(GfxBackend::OpenGl);
        if (!window.create("gfx test", size, size)) return false;
        GfxPresentParams params;
        params.backBufferWidth = params.backBufferHeight = size;
        params.backBufferFormat = Format::X8R8G8B8;
        params.multiSampleType = samples;
        params.enableAutoDepthStencil = depth != Format::Unknown;
        params.autoDepthStencilFormat = depth;
        if (factory->createDevice(0, window, Behaviour::HardwareVertexProcessing, params, device) != GfxResult::Ok)
            return false;
        passThrough();
        device->clear(Clear::Target | (params.enableAutoDepthStencil ? Clear::ZBuffer : 0), 0xFF000000, 1.0f, 0);
        return true;
    }

    void TearDown() override
    {
        device.reset();
        factory.reset();
        window.destroy();
    }

    // Unlit, uncull, untextured drawing of vertex colours.
    void passThrough()
    {
        // Touches stage 0 only. Tests that set up more stages have to switch them off themselves.
        device->setRenderState(RenderState::Lighting, 0);
        device->setRenderState(RenderState::CullMode, gfxValue(Cull::None));
        device->setTextureStageState(0, StageState::ColorOp, gfxValue(TexOp::SelectArg1));
        device->setTextureStageState(0, StageState::ColorArg1, TexArg::Diffuse);
        device->setTextureStageState(0, StageState::AlphaOp, gfxValue(TexOp::SelectArg1));
        device->setTextureStageState(0, StageState::AlphaArg1, TexArg::Diffuse);
    }

    // The data is copied into the buffer, so the caller's array need not outlive the call.
    std::shared_ptr<GfxVertexBuffer> vertexBuffer(const void* data, uint32_t bytes, uint32_t fvf)
    {
        std::shared_ptr<GfxVertexBuffer> vb;
        EXPECT_EQ(device->createVertexBuffer(bytes, 0, fvf, Pool::Managed, vb), GfxResult::Ok);
        uint8_t* p = nullptr;
        EXPECT_EQ(vb->lock(0, 0, 0, p), GfxResult::Ok);
        std::memcpy(p, data, bytes);
        vb->unlock();
        return vb;
    }

    std::shared_ptr<GfxIndexBuffer> indexBuffer(const std::vector<uint16_t>& indices)
    {
        std::shared_ptr<GfxIndexBuffer> ib;
        uint32_t bytes = static_cast<uint32_t>(indices.size() * 2);
        EXPECT_EQ(device->createIndexBuffer(bytes, 0, Format::Index16, Pool::Managed, ib), GfxResult::Ok);
        uint8_t* p = nullptr;
        EXPECT_EQ(ib->lock(0, 0, 0, p), GfxResult::Ok);
        std::memcpy(p, indices.data(), bytes);
        ib->unlock();
        return ib;
    }

    // Draws any vertices as a triangle list.
    GfxResult drawTriangles(const void* vertices, uint32_t count, uint32_t stride, uint32_t fvf,
                            const std::vector<uint16_t>& indices)
    {
        // The vertex count sets the buffer size and the index count the triangles: six indices
        // make two, and a leftover one or two are dropped by the division.
        auto vb = vertexBuffer(vertices, count * stride, fvf);
        auto ib = indexBuffer(indices);
        device->setStreamSource(0, vb, stride);
        device->setVertexFormat(fvf);
        device->setIndices(ib, 0);
        return device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, count, 0,
                                            static_cast<uint32_t>(indices.size() / 3));
    }

    // A rectangle in clip space (y up), coordinates (u0, v0) at the top left.
    GfxResult drawQuad(float x0, float y0, float x1, float y1, float z, uint32_t colour, float u0 = 0, float v0 = 0,
                       float u1 = 1, float v1 = 1)
    {
        // With x0 < x1 and y0 < y1 the corners run clockwise from the top left, and both triangles
        // share the diagonal from top left to bottom right.
        QuadVertex q[4] = {{x0, y1, z, colour, u0, v0},
                           {x1, y1, z, colour, u1, v0},
                           {x1, y0, z, colour, u1, v1},
                           {x0, y0, z, colour, u0, v1}};
        return drawTriangles(q, 4, sizeof(QuadVertex), quadFvf, {0, 1, 2, 0, 2, 3});
    }

    GfxResult fullQuad(uint32_t colour, float z = 0.5f) { return drawQuad(-1, -1, 1, 1, z, colour); }

    // A texture of one colour per pixel (top row first), in the managed pool.
    std::shared_ptr<GfxTexture> texture(uint32_t w, uint32_t h, const std::vector<uint32_t>& argb,
                                        Format format = Format::A8R8G8B8)
    {
        std::shared_ptr<GfxTexture> t;
        EXPECT_EQ(device->createTexture(w, h, 1, 0, format, Pool::Managed, t), GfxResult::Ok);
        // The failure is already recorded; returning null avoids a crash in the lock below.
        if (!t) return t;
        GfxLockedRect r;
        EXPECT_EQ(t->surfaceLevel(0)->lockRect(r, 0), GfxResult::Ok);
        uint32_t bpp = formatBytesPerPixel(format);
        for (uint32_t y = 0; y < h; y++)
            for (uint32_t x = 0; x < w; x++)
                packArgb(format, argb[y * w + x], static_cast<uint8_t*>(r.bits) + y * r.pitch + x * bpp);
        t->surfaceLevel(0)->unlockRect();
        return t;
    }

    // All four texels are equal, so the result doesn't depend on coordinates, filtering or
    // wrapping.
    std::shared_ptr<GfxTexture> solidTexture(uint32_t argb, Format format = Format::A8R8G8B8)
    {
        return texture(2, 2, std::vector<uint32_t>(4, argb), format);
    }

    // readSurface on this device; each read is also written as a picture (GFX_TEST_PICTURES).
    std::vector<uint32_t> read(GfxSurface* target)
    {
        std::vector<uint32_t> out = readSurface(*device, target);
        GfxSurfaceDesc d = target->desc();
        // Only the variable's presence counts, not its value. The counter restarts with each test,
        // giving names such as PipelineTest_StageCascade_0.
        if (std::getenv("GFX_TEST_PICTURES")) {
            const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                               std::to_string(pictureCount++);
            writeTestPicture(name, out.data(), d.width, d.height);
        }
        return out;
    }

    // Reads whichever target is bound now, which is the back buffer only if no test step has
    // changed it.
    std::vector<uint32_t> readBack() { return read(device->renderTarget().get()); }

    uint32_t pixelAt(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y, uint32_t width = size)
    {
        return pixels[y * width + x];
    }

    HostWindow window;
    std::unique_ptr<GfxFactory> factory;
    std::unique_ptr<GfxDevice> device;
    int pictureCount = 0;
};

} // namespace gltest
