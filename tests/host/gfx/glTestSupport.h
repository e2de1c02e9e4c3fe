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

#include <SDL2/SDL.h>

#include "core/wFile.h"
#include "host/gfx/GfxDevice.h"
#include "host/gfx/gfxFormats.h"
#include "host/window/HostWindow.h"

namespace gltest {

// Position, diffuse, one 2D coordinate set.
constexpr uint32_t quadFvf = Fvf::Xyz | Fvf::Diffuse | Fvf::texCount(1);

struct QuadVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

inline uint32_t argbOf(int a, int r, int g, int b)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

inline int channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// Each channel within the tolerance.
inline ::testing::AssertionResult near(uint32_t actual, uint32_t expected, int tolerance = 2)
{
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
    return near(actual | 0xFF000000u, expected | 0xFF000000u, tolerance);
}

inline uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < n; i++) {
        crc ^= data[i];
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes an RGB picture as PNG, for looking at a frame while developing (GFX_TEST_PICTURES).
inline void writePng(const std::string& path, const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < height; y++) {
        raw.push_back(0);
        for (uint32_t x = 0; x < width; x++) {
            uint32_t p = pixels[y * width + x];
            raw.push_back(static_cast<uint8_t>(p >> 16));
            raw.push_back(static_cast<uint8_t>(p >> 8));
            raw.push_back(static_cast<uint8_t>(p));
        }
    }
    std::vector<uint8_t> packed(raw.size() + raw.size() / 100 + 64);
    int packedLength = static_cast<int>(packed.size());
    if (!compressMemory(raw.data(), static_cast<int>(raw.size()), packed.data(), packedLength)) return;
    packed.resize(static_cast<size_t>(packedLength));
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    auto be32 = [](uint32_t v, uint8_t* o) {
        o[0] = uint8_t(v >> 24);
        o[1] = uint8_t(v >> 16);
        o[2] = uint8_t(v >> 8);
        o[3] = uint8_t(v);
    };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        uint8_t head[8];
        be32(static_cast<uint32_t>(data.size()), head);
        std::memcpy(head + 4, type, 4);
        std::fwrite(head, 1, 8, f);
        if (!data.empty()) std::fwrite(data.data(), 1, data.size(), f);
        uint32_t crc = crc32(head + 4, 4);
        crc = crc32(data.data(), data.size(), crc);
        uint8_t tail[4];
        be32(crc, tail);
        std::fwrite(tail, 1, 4, f);
    };
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::fwrite(signature, 1, 8, f);
    std::vector<uint8_t> header(13, 0);
    be32(width, header.data());
    be32(height, header.data() + 4);
    header[8] = 8;
    header[9] = 2;
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    std::fclose(f);
}

class GlDeviceTest : public ::testing::Test {
public:
    static constexpr uint32_t size = 64;

    void SetUp() override
    {
        keepGlLoaded();
        ASSERT_TRUE(open(MultiSample::None));
    }

    // Mesa keeps some allocations until exit; the leak checker can name (and so suppress) them
    // only while its libraries are still loaded, so video and the GL library stay up for the
    // whole test run.
    static void keepGlLoaded()
    {
        static bool loaded = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
        (void)loaded;
    }

    bool open(MultiSample samples, Format depth = Format::D24S8)
    {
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
        device->setRenderState(RenderState::Lighting, 0);
        device->setRenderState(RenderState::CullMode, gfxValue(Cull::None));
        device->setTextureStageState(0, StageState::ColorOp, gfxValue(TexOp::SelectArg1));
        device->setTextureStageState(0, StageState::ColorArg1, TexArg::Diffuse);
        device->setTextureStageState(0, StageState::AlphaOp, gfxValue(TexOp::SelectArg1));
        device->setTextureStageState(0, StageState::AlphaArg1, TexArg::Diffuse);
    }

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

    std::shared_ptr<GfxTexture> solidTexture(uint32_t argb, Format format = Format::A8R8G8B8)
    {
        return texture(2, 2, std::vector<uint32_t>(4, argb), format);
    }

    // Reads a target through a system-memory copy: words 0xAARRGGBB, top row first.
    std::vector<uint32_t> read(GfxSurface* target)
    {
        GfxSurfaceDesc d = target->desc();
        std::shared_ptr<GfxTexture> copy;
        EXPECT_EQ(device->createTexture(d.width, d.height, 1, 0, d.format, Pool::SystemMem, copy), GfxResult::Ok);
        EXPECT_EQ(device->copyRects(target, copy->surfaceLevel(0).get()), GfxResult::Ok);
        GfxLockedRect r;
        EXPECT_EQ(copy->surfaceLevel(0)->lockRect(r, Lock::ReadOnly), GfxResult::Ok);
        std::vector<uint32_t> out(size_t(d.width) * d.height);
        uint32_t bpp = formatBytesPerPixel(d.format);
        for (uint32_t y = 0; y < d.height; y++)
            for (uint32_t x = 0; x < d.width; x++)
                out[y * d.width + x] = unpackArgb(d.format, static_cast<uint8_t*>(r.bits) + y * r.pitch + x * bpp);
        copy->surfaceLevel(0)->unlockRect();
        if (const char* folder = std::getenv("GFX_TEST_PICTURES")) {
            const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(folder) + "/" + info->test_suite_name() + "_" + info->name() + "_" +
                               std::to_string(pictureCount++) + ".png";
            writePng(name, out, d.width, d.height);
        }
        return out;
    }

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
