// The recording device and factory: what they record and what they answer as configured, and
// the device sequences of the GL pixel tests as recorded calls.

#include <gtest/gtest.h>

#include <cstring>

#include "host/gfx/RecordingDevice.h"
#include "host/gfx/gfxFormats.h"
#include "host/window/HostWindow.h"
#include "support/captureLog.h"

namespace {

// The layout has to match vertexFvf: three position floats, then the packed diffuse colour. That
// puts x at byte 0, y at 4, z at 8 and the colour at 12, with a stride of 16.
struct Vertex {
    float x, y, z;
    uint32_t colour;
};
constexpr uint32_t vertexFvf = Fvf::Xyz | Fvf::Diffuse;

// Members are destroyed in reverse order, so the buffers go before the device, and the device
// before the factory and window it was created with. Keep that order when adding members.
class RecordingTest : public ::testing::Test {
protected:
    // createDevice hands back the plain GfxDevice interface; the factory then gives the same
    // device as a RecordingDevice, whose log the tests read. The depth format has stencil bits
    // because a later test clears depth and stencil together.
    void SetUp() override
    {
        GfxPresentParams p;
        p.enableAutoDepthStencil = true;
        p.autoDepthStencilFormat = Format::D24S8;
        ASSERT_EQ(factory.createDevice(0, window, Behaviour::SoftwareVertexProcessing, p, owned), GfxResult::Ok);
        device = factory.device();
        ASSERT_NE(device, nullptr);
    }

    // Builds a quad from two triangles, 0-1-2 and 0-2-3, and binds it, so that a test can draw
    // straight away. The buffers stay in the fixture, which lets a test bind or edit them again.
    void quad()
    {
        Vertex v[4] = {{-1, 1, 0.5f, 0xFFFF0000}, {1, 1, 0.5f, 0xFF00FF00}, {1, -1, 0.5f, 0xFF0000FF}, {-1, -1, 0.5f, 0}};
        device->createVertexBuffer(sizeof(v), 0, vertexFvf, Pool::Managed, vb);
        uint8_t* p;
        vb->lock(0, 0, 0, p);
        std::memcpy(p, v, sizeof(v));
        vb->unlock();
        uint16_t i[6] = {0, 1, 2, 0, 2, 3};
        device->createIndexBuffer(sizeof(i), 0, Format::Index16, Pool::Managed, ib);
        ib->lock(0, 0, 0, p);
        std::memcpy(p, i, sizeof(i));
        ib->unlock();
        device->setStreamSource(0, vb, sizeof(Vertex));
        device->setVertexFormat(vertexFvf);
        device->setIndices(ib, 0);
    }

    HostWindow window;
    RecordingFactory factory;
    std::unique_ptr<GfxDevice> owned;
    // Points to the object that owned holds, so it is valid only as long as owned keeps it.
    RecordingDevice* device = nullptr;
    std::shared_ptr<GfxVertexBuffer> vb;
    std::shared_ptr<GfxIndexBuffer> ib;
};

} // namespace

TEST_F(RecordingTest, RecordsCallsInOrderWithTheirArguments)
{
    // A window that was never created stands for the configured client size.
    EXPECT_EQ(device->renderTarget()->desc().width, 640u);
    // The mark leaves the calls made before it out of callsSince. callsNamed below searches the
    // whole log instead.
    size_t mark = device->mark();
    device->setRenderState(RenderState::CullMode, gfxValue(Cull::None));
    device->setTextureStageState(2, StageState::TexCoordIndex, TexCoordIndex::CameraSpaceNormal | 2);
    // 99 is no comparison function. The call is refused, yet it is still recorded, with its
    // result.
    device->setRenderState(RenderState::ZFunc, 99);
    std::vector<GfxCall> calls = device->callsSince(mark);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "setRenderState");
    EXPECT_EQ(calls[0].args, (std::vector<double>{22, 1}));
    // Arguments are kept as doubles: stage, state number, value. The value joins the coordinate
    // generation mode in the high bits with set 2 in the low ones: 0x10000 | 2 = 0x10002.
    EXPECT_EQ(calls[1].args, (std::vector<double>{2, 11, 0x10002}));
    EXPECT_EQ(calls[2].result, GfxResult::InvalidCall);
    EXPECT_EQ(device->callsNamed("setRenderState").size(), 2u);
    EXPECT_EQ(device->callsNamed({"setRenderState", "setTextureStageState"}).size(), 3u);
}

TEST_F(RecordingTest, DrawRecordsHoldTheDataAndAStateSnapshot)
{
    quad();
    std::shared_ptr<GfxTexture> t;
    device->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed, t);
    device->setTexture(1, t);
    GfxLight light;
    // A red of 2 lies outside the usual 0 to 1, so the check below also shows that light colours
    // are recorded unclamped.
    light.diffuse = {2, 1, 0, 1};
    device->setLight(3, light);
    device->lightEnable(3, true);
    // The draw starts at index 3 and takes one triangle, so the record holds only the second half
    // of the index buffer: 0, 2, 3.
    ASSERT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 3, 1), GfxResult::Ok);
    device->setRenderState(RenderState::AlphaBlendEnable, 1);
    const DrawRecord* d = device->lastDraw();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->indices, (std::vector<uint16_t>{0, 2, 3}));
    // The second argument is a byte offset into the vertex: 0 reads x of vertex 2, and 4 reads y
    // of vertex 3.
    EXPECT_EQ(d->vertexFloat(2, 0), 1.0f);
    EXPECT_EQ(d->vertexFloat(3, 4), -1.0f);
    EXPECT_EQ(d->stride, sizeof(Vertex));
    EXPECT_EQ(d->textures[1], t.get());
    EXPECT_EQ(d->colourTarget, device->renderTarget().get());
    EXPECT_TRUE(d->state.lightEnabled[3]);
    EXPECT_EQ(d->state.lights[3].diffuse.r, 2.0f);
    EXPECT_EQ(d->renderState(RenderState::AlphaBlendEnable), 0u) << "a snapshot, not a view";
    // A refused draw leaves no record.
    device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 0, 2);
    // The six indices reach vertex 3, but the refused draw declared only 3 vertices, 0 to 2. The
    // count therefore stays at the one good draw.
    EXPECT_EQ(device->draws().size(), 1u);
}

// The steps share one device and build on each other: the colour of the first clear is read again
// after the present, so the order matters.
TEST_F(RecordingTest, TheDeviceSequencesAsRecorded)
{
    // Clear: target bytes take the colour inside the viewport; depth and stencil are recorded.
    device->setViewport({0, 0, 10, 10, 0, 1});
    device->clear(Clear::Target | Clear::ZBuffer | Clear::Stencil, 0xFF112233, 1.0f, 128);
    GfxSurface& back = *device->renderTarget();
    // The 10 by 10 viewport covers pixels 0 to 9. Pixel (9, 9) is the last one cleared, and (10,
    // 9) still has its opaque black.
    EXPECT_EQ(RecordingDevice::pixel(back, 9, 9), 0xFF112233u);
    EXPECT_EQ(RecordingDevice::pixel(back, 10, 9), 0xFF000000u);
    GfxCall clear = device->callsNamed("clear").back();
    EXPECT_EQ(clear.args, (std::vector<double>{7, 0xFF112233, 1.0, 128}));

    // Render into a target, copy it into system memory, read the bytes.
    std::shared_ptr<GfxTexture> target, copy;
    device->createTexture(8, 8, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, target);
    device->createTexture(8, 8, 1, 0, Format::X8R8G8B8, Pool::SystemMem, copy);
    device->setRenderTarget(target->surfaceLevel(0), nullptr);
    device->clear(Clear::Target, 0xFF445566, 1, 0);
    ASSERT_EQ(device->copyRects(target->surfaceLevel(0).get(), copy->surfaceLevel(0).get()), GfxResult::Ok);
    GfxLockedRect r;
    copy->surfaceLevel(0)->lockRect(r, Lock::ReadOnly);
    // Pixels are stored low byte first, so byte 0 is the blue of 0xFF445566.
    EXPECT_EQ(static_cast<uint8_t*>(r.bits)[0], 0x66);
    copy->surfaceLevel(0)->unlockRect();

    // Present keeps the back buffer; a reset keeps textures and buffers.
    device->setRenderTarget(device->backBuffer(), device->autoDepthStencil());
    EXPECT_EQ(device->present(), GfxResult::Ok);
    EXPECT_EQ(RecordingDevice::pixel(*device->renderTarget(), 0, 0), 0xFF112233u);
    quad();
    GfxPresentParams p = device->presentParams();
    p.backBufferWidth = 320;
    ASSERT_EQ(device->reset(p), GfxResult::Ok);
    // The test binds everything again after the reset, so it relies on the contents of the buffers
    // surviving, not on the bindings.
    device->setStreamSource(0, vb, sizeof(Vertex));
    device->setVertexFormat(vertexFvf);
    device->setIndices(ib, 0);
    EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), GfxResult::Ok);
    EXPECT_EQ(device->lastDraw()->vertexFloat(1, 0), 1.0f);

    // An index past the vertex count: one line, no draw.
    uint8_t* bytes;
    // Bytes 10 and 11 hold the sixth 16-bit index, which is 3. Writing 4 to its low byte makes it
    // point just past the last vertex.
    ib->lock(10, 2, 0, bytes);
    bytes[0] = 4;
    ib->unlock();
    // Created only now, so that the refused draw's line is the only one counted.
    CaptureLog log;
    size_t before = device->draws().size();
    EXPECT_EQ(device->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 4, 0, 2), GfxResult::InvalidCall);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(device->draws().size(), before);
}

TEST(RecordingFactoryTest, AnswersAsConfigured)
{
    RecordingConfig config;
    config.caps.textureOpDotProduct3 = false;
    config.caps.maxTextureWidth = 256;
    config.adapters = {{"First", "one"}, {"Second", "two"}};
    // Only the first adapter gets a mode list; the second then reports 0 modes.
    config.modes = {{{800, 600, 60, Format::X8R8G8B8}, {640, 480, 75, Format::R5G6B5}}};
    config.sampleCounts = {2};
    // The refusal applies to this exact combination: hardware processing without PureDevice
    // succeeds below.
    config.failingBehaviours = {Behaviour::HardwareVertexProcessing | Behaviour::PureDevice};
    RecordingFactory factory(config);
    factory.setFormatSupported(0, Format::A8R8G8B8, false);
    EXPECT_EQ(factory.adapterCount(), 2u);
    EXPECT_EQ(factory.modeCount(0), 2u);
    EXPECT_EQ(factory.modeCount(1), 0u);
    GfxDisplayMode m;
    factory.mode(0, 1, m);
    EXPECT_EQ(m.format, Format::R5G6B5);
    EXPECT_EQ(factory.checkDeviceFormat(0, Format::X8R8G8B8, 0, ResourceType::Texture, Format::A8R8G8B8),
              GfxResult::NotAvailable);
    EXPECT_EQ(factory.checkDeviceFormat(0, Format::X8R8G8B8, 0, ResourceType::Texture, Format::A1R5G5B5), GfxResult::Ok);
    EXPECT_EQ(factory.checkDeviceFormat(0, Format::X8R8G8B8, Usage::DepthStencil, ResourceType::Surface, Format::D32),
              GfxResult::NotAvailable);
    EXPECT_EQ(factory.checkMultiSampleType(0, Format::X8R8G8B8, true, multiSamples(2)), GfxResult::Ok);
    EXPECT_EQ(factory.checkMultiSampleType(0, Format::X8R8G8B8, true, multiSamples(4)), GfxResult::NotAvailable);
    EXPECT_EQ(factory.callsNamed("checkDeviceFormat").size(), 3u);

    HostWindow window;
    std::unique_ptr<GfxDevice> device;
    GfxPresentParams p;
    EXPECT_EQ(factory.createDevice(0, window, Behaviour::HardwareVertexProcessing | Behaviour::PureDevice, p, device),
              GfxResult::NotAvailable);
    EXPECT_EQ(factory.createDevice(0, window, Behaviour::HardwareVertexProcessing, p, device), GfxResult::Ok);
    // Refused attempts are logged too, in order, so a caller's fallback from one behaviour to the
    // next can be checked.
    std::vector<GfxCall> attempts = factory.callsNamed("createDevice");
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].args[1], Behaviour::HardwareVertexProcessing | Behaviour::PureDevice);
    EXPECT_FALSE(device->caps().textureOpDotProduct3);
    // The device creates resources by the same answers.
    std::shared_ptr<GfxTexture> t;
    CaptureLog log;
    EXPECT_EQ(device->createTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::Managed, t), GfxResult::InvalidCall);
    EXPECT_EQ(device->createTexture(512, 8, 1, 0, Format::A1R5G5B5, Pool::Managed, t), GfxResult::InvalidCall);
    // A level count of 0 asks for the full chain. Width 256 halves eight times down to 1, giving 9
    // levels, 0 to 8, and level 9 is null.
    EXPECT_EQ(device->createTexture(256, 8, 0, 0, Format::A1R5G5B5, Pool::Managed, t), GfxResult::Ok);
    EXPECT_EQ(t->levelCount(), 9u);
    EXPECT_EQ(t->surfaceLevel(8)->desc().width, 1u);
    EXPECT_EQ(t->surfaceLevel(9), nullptr);
}

TEST(GfxFormatsTest, PackUnpackAndBumpBias)
{
    struct Case {
        Format format;
        uint32_t argb, unpacked;
    };
    // Unpacking widens each channel to the full range: 0x80 becomes 16 of 31 in five bits and
    // returns as 0x84, but 32 of 63 in six bits and returns as 0x82. One alpha bit splits at 0x80,
    // and formats without alpha return 0xFF.
    const Case cases[] = {
        {Format::A8R8G8B8, 0x80123456, 0x80123456},
        {Format::X8R8G8B8, 0x00123456, 0xFF123456},
        {Format::R8G8B8, 0x00123456, 0xFF123456},
        {Format::R5G6B5, 0xFFFFFFFF, 0xFFFFFFFF},
        {Format::R5G6B5, 0xFF808080, 0xFF848284},
        {Format::A1R5G5B5, 0x7FFFFFFF, 0x00FFFFFF},
        {Format::A1R5G5B5, 0x80000000, 0xFF000000},
        {Format::X1R5G5B5, 0x00FF0000, 0xFFFF0000},
    };
    for (const Case& c : cases) {
        uint8_t bytes[4] = {};
        packArgb(c.format, c.argb, bytes);
        EXPECT_EQ(unpackArgb(c.format, bytes), c.unpacked) << gfxValue(c.format) << " " << std::hex << c.argb;
    }
    // Signed du/dv bytes are biased by half the range: -128 -> 0, 0 -> 128, 127 -> 255.
    const uint8_t v8u8[4] = {0x80, 0x00, 0x7F, 0xFF};
    EXPECT_EQ(biasedBumpBytes(Format::V8U8, v8u8, 2, 1), (std::vector<uint8_t>{0x00, 0x80, 0xFF, 0x7F}));
    // The 16-bit values are stored low byte first: 0x8000 is -32768 and becomes 0, 0x7FFF is 32767
    // and becomes 0xFFFF.
    const uint8_t v16u16[4] = {0x00, 0x80, 0xFF, 0x7F};
    EXPECT_EQ(biasedBumpBytes(Format::V16U16, v16u16, 1, 1), (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0xFF}));
}
