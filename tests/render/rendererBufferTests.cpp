/*
 * Checks how vertex and index buffers lay out, hold and hand over their data, using a Renderer on
 * a recording device whose calls can be read back. The format test works on a bare VertexFormat,
 * while the others start a RenderHarness and create their buffers through its Renderer. Data goes
 * in through a lock, a write and an unlock, and the result is read from the device's copy or from
 * the captured log. The last test follows filled buffers into draw calls, where a mark taken
 * beforehand separates the calls of interest from those of the set-up.
 */
#include <gtest/gtest.h>

#include <functional>

#include "render/IndexBuffer.h"
#include "render/VertexBuffer.h"
#include "renderTestSupport.h"
#include "support/captureLog.h"

TEST(RendererBuffers, VertexFormatLayouts)
{
    // An offset of -1 means that the layout lacks the element; the numbers are bytes from the
    // start of a vertex.
    struct Case {
        const char* name;
        std::function<void(VertexFormat&)> setUp;
        int position, blend, lastBeta, normal, diffuse, tex0, tex1, stride;
        uint32_t fvf;
    };
    // Each row changes the default layout: position 12 bytes, normal 12, colour 4 and one set of
    // two floats 8, so the set starts at 28 and the stride is 36.
    const std::vector<Case> cases = {
        {"default", [](VertexFormat&) {}, 0, -1, -1, 12, 24, 28, -1, 36,
         Fvf::Xyz | Fvf::Normal | Fvf::Diffuse | Fvf::texCount(1)},
        {"two weights and indices",
         [](VertexFormat& f) {
             f.setNormal(false);
             f.setDiffuse(false);
             f.setTexCoordCount(0);
             // The indices count as one more beta: two weights fill bytes 12 to 19, the indices 20
             // to 23, and the format code becomes XyzB3 rather than XyzB2.
             f.setBlendWeightCount(2);
             f.setLastBetaUByte4(true);
         },
         0, 12, 20, -1, -1, -1, -1, 24, Fvf::XyzB3 | Fvf::LastBetaUByte4},
        {"one-component set",
         [](VertexFormat& f) {
             f.setNormal(false);
             f.setTexCoordCount(2);
             // Set 1 shrinks to one float: set 0 takes bytes 16 to 23, set 1 takes 24 to 27, and
             // the stride ends at 28.
             f.setTexCoordSize(1, 1);
         },
         0, -1, -1, -1, 12, 16, 24, 28, Fvf::Xyz | Fvf::Diffuse | Fvf::texCount(2) | Fvf::texCoordSize1(1)},
        {"pre-transformed with specular",
         [](VertexFormat& f) {
             f.setPosition(false);
             // A transformed position has four floats, so the colour moves to 16, the specular
             // colour takes 20 and the three-float set starts at 24. The plain position offset
             // stays -1.
             f.setTransformed(true);
             f.setNormal(false);
             f.setSpecular(true);
             f.setTexCoordSize(0, 3);
         },
         -1, -1, -1, -1, 16, 24, -1, 36,
         Fvf::XyzRhw | Fvf::Diffuse | Fvf::Specular | Fvf::texCount(1) | Fvf::texCoordSize3(0)},
        {"point size, four components",
         [](VertexFormat& f) {
             // The point size goes between normal and colour: the normal stays at 12, the size
             // takes 24 to 27 and the colour moves to 28.
             f.setPointSize(true);
             f.setTexCoordSize(0, 4);
         },
         0, -1, -1, 12, 28, 32, -1, 48,
         Fvf::Xyz | Fvf::Normal | Fvf::PSize | Fvf::Diffuse | Fvf::texCount(1) | Fvf::texCoordSize4(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VertexFormat f;
        // Offsets and stride are not valid until layout() has run; before that the stride reads 0
        // and the position offset -1.
        EXPECT_EQ(f.getStride(), 0);
        EXPECT_EQ(f.getPositionOffset(), -1);
        c.setUp(f);
        f.layout();
        EXPECT_EQ(f.getPositionOffset(), c.position);
        EXPECT_EQ(f.getBlendWeightOffset(), c.blend);
        EXPECT_EQ(f.getLastBetaOffset(), c.lastBeta);
        EXPECT_EQ(f.getNormalOffset(), c.normal);
        EXPECT_EQ(f.getDiffuseOffset(), c.diffuse);
        EXPECT_EQ(f.getTexCoordOffset(0), c.tex0);
        EXPECT_EQ(f.getTexCoordOffset(1), c.tex1);
        EXPECT_EQ(f.getStride(), c.stride);
        EXPECT_EQ(f.getFVF(), c.fvf);
    }
}

TEST(RendererBuffers, VertexBufferPoolsAndLocks)
{
    CaptureLog log;
    RenderHarness h;
    ASSERT_TRUE(h.start());
    struct Case {
        int flags;
        uint32_t usage;
        Pool pool;
    };
    // Flag 1 asks for a dynamic buffer and 8 for software processing; 9 combines both. Either one
    // moves the buffer from the managed pool to system memory.
    for (const Case& c : {Case{0, 0, Pool::Managed}, Case{8, Usage::SoftwareProcessing, Pool::SystemMem},
                          Case{1, Usage::Dynamic, Pool::SystemMem},
                          Case{9, Usage::Dynamic | Usage::SoftwareProcessing, Pool::SystemMem}}) {
        Ref<VertexBuffer> vb = h.renderer->createVertexBuffer();
        VertexFormat format;
        vb->init(10, &format, c.flags);
        EXPECT_EQ(format.getStride(), 36);  // laid out in place
        ASSERT_TRUE(vb->getD3DBuffer());
        EXPECT_EQ(vb->getD3DBuffer()->usage(), c.usage);
        EXPECT_EQ(vb->getD3DBuffer()->pool(), c.pool);
        EXPECT_EQ(vb->getD3DBuffer()->size(), 360u);
    }

    // A dynamic buffer keeps what was written before a later lock.
    Ref<VertexBuffer> vb = h.renderer->createVertexBuffer();
    VertexFormat format;
    vb->init(4, &format, 1);
    uint8_t* p = vb->lock(0, -1, false);
    ASSERT_NE(p, nullptr);
    putFloat(p + 36 * 3, 42.0f);
    vb->unLock();
    // This lock starts at vertex 2, so the value written to vertex 3 is now one stride of 36 bytes
    // in, not three.
    p = vb->lock(2, 2, false);
    ASSERT_NE(p, nullptr);
    float f;
    std::memcpy(&f, p + 36, 4);
    EXPECT_EQ(f, 42.0f);
    vb->unLock();
    EXPECT_FALSE(log.quit());

    // Ranges outside the buffer are refused with the program's report.
    struct Bad {
        int first, count;
    };
    // In order: one vertex too many for the four, a negative start, a start past the end, a count
    // below the -1 that means "to the end", and a start plus count that exceeds a 32-bit int,
    // which a plain check of the sum would miss.
    for (const Bad& b : {Bad{0, 5}, Bad{-1, 2}, Bad{5, -1}, Bad{3, -2}, Bad{2147483000, 1000}}) {
        log.clear();
        EXPECT_EQ(vb->lock(b.first, b.count, false), nullptr);
        EXPECT_TRUE(log.contains("FailedToLock dynamic VertexBuffer"));
        vb->unLock();
    }
    log.clear();
    vb->unLock();
    EXPECT_TRUE(log.contains("VertexBuffer::unLock() - couldn't unlock vertexBuffer"));

    log.clear();
    Ref<VertexBuffer> empty = h.renderer->createVertexBuffer();
    // A negative vertex count must leave a buffer that can still be asked for a lock and answers
    // with null.
    empty->init(-3, &format, 0);
    EXPECT_TRUE(log.contains("FailedToInitialize static VertexBuffer"));
    EXPECT_EQ(empty->lock(0, -1, false), nullptr);
}

TEST(RendererBuffers, IndexStagingChecksTheDeviceLimit)
{
    CaptureLog log;
    RenderHarness h;
    ASSERT_TRUE(h.start());
    Ref<IndexBuffer> ib = h.renderer->createIndexBuffer();
    ib->init(6, false);
    int32_t* staged = ib->lockInt(0, -1, true);
    ASSERT_NE(staged, nullptr);
    for (int i = 0; i < 6; i++) staged[i] = i;
    // The staging array has 32-bit entries while the device buffer has 16-bit ones. 65541 is
    // reported once and still written, cut to its low 16 bits, which gives 5.
    staged[4] = 65536 + 5;
    ib->unLockInt(false);
    EXPECT_EQ(log.count("IndexBuffer::unLockInt - 16Bit out of bounds"), 1);
    EXPECT_EQ(ib->getD3DBuffer()->index(4), 5);
    EXPECT_EQ(ib->getD3DBuffer()->index(5), 5);

    // Read back zero-extended; a read-only unlock writes nothing back.
    staged = ib->lockInt(2, 3, false);
    // The range starts at index 2, so staged[0] is index 2 and staged[2] is index 4, the one that
    // was cut to 5.
    ASSERT_NE(staged, nullptr);
    EXPECT_EQ(staged[0], 2);
    EXPECT_EQ(staged[2], 5);
    staged[0] = 99;
    ib->unLockInt(true);
    EXPECT_EQ(ib->getD3DBuffer()->index(2), 2);

    // Bad ranges give no staging array.
    log.clear();
    // 4 + 3 is 7, one more than the six indices; the next bad range starts past the end.
    EXPECT_EQ(ib->lockInt(4, 3, false), nullptr);
    EXPECT_TRUE(log.contains("IndexBuffer::lock - FailedToLock static IndexBuffer"));
    ib->unLockInt(false);
    EXPECT_EQ(ib->lockInt(7, -1, false), nullptr);
    ib->unLockInt(false);

    // A smaller device limit, and negative indices, are reported too.
    RenderHarness small;
    // The limit must be set before start(), which builds the factory from config. It is inclusive:
    // 100 passes, while 101 and -1 make the two reports.
    small.config.caps.maxVertexIndex = 100;
    ASSERT_TRUE(small.start());
    Ref<IndexBuffer> sb = small.renderer->createIndexBuffer();
    sb->init(3, false);
    staged = sb->lockInt(0, -1, true);
    staged[0] = 100;
    staged[1] = 101;
    staged[2] = -1;
    log.clear();
    sb->unLockInt(false);
    EXPECT_EQ(log.count("IndexBuffer::unLockInt - 16Bit out of bounds"), 2);
}

TEST(RendererBuffers, ActiveBuffersAreSentOncePerPass)
{
    RenderHarness h;
    ASSERT_TRUE(h.start());
    Ref<VertexBuffer> vb = h.renderer->createVertexBuffer();
    VertexFormat format;
    vb->init(4, &format, 0);
    Ref<IndexBuffer> ib = h.renderer->createIndexBuffer();
    ib->init(6, false);
    int32_t* idx = ib->lockInt(0, -1, true);
    // The remainder keeps the six indices within the four vertices: 0, 1, 2, 3, 0, 1.
    for (int i = 0; i < 6; i++) idx[i] = i % 4;
    ib->unLockInt(false);

    h.renderer->beginScene();
    size_t mark = h.device()->mark();
    h.renderer->drawIndexedTriangles(vb, ib, 0, -1);
    // The same buffers are current already, so this draw sends just itself. First and count are in
    // triangles: triangle 1 starts at index 3.
    h.renderer->drawIndexedTriangles(vb, ib, 1, 1);
    EXPECT_EQ(callsSince(h.device(), mark, "setStreamSource").size(), 1u);
    EXPECT_EQ(callsSince(h.device(), mark, "setIndices").size(), 1u);
    auto vf = callsSince(h.device(), mark, "setVertexFormat");
    ASSERT_EQ(vf.size(), 1u);
    EXPECT_EQ(uint32_t(vf[0].args[0]), format.getFVF());
    auto draws = callsSince(h.device(), mark, "drawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args[2], 4);  // vertex count
    EXPECT_EQ(draws[0].args[4], 2);  // -1: every triangle
    EXPECT_EQ(draws[1].args[3], 3);  // start index
    h.renderer->endScene();

    // A new scene forgets what was sent in the last one, so the same buffer is set again.
    h.renderer->beginScene();
    mark = h.device()->mark();
    h.renderer->drawIndexedTriangles(vb, ib, 0, 1);
    EXPECT_EQ(callsSince(h.device(), mark, "setStreamSource").size(), 1u);

    // Lines draw at once as a line list and are not counted as triangles.
    int before = trianglesDrawn;
    mark = h.device()->mark();
    h.renderer->drawIndexedLines(vb, ib, 1, -1);
    draws = callsSince(h.device(), mark, "drawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[0], double(gfxValue(PrimitiveType::LineList)));
    EXPECT_EQ(draws[0].args[3], 2);
    EXPECT_EQ(draws[0].args[4], 2);
    EXPECT_EQ(draws[0].result, GfxResult::Ok);
    EXPECT_EQ(trianglesDrawn, before);

    // A buffer that dies while current leaves no stale pointer behind.
    vb = nullptr;
    EXPECT_EQ(currentVertexBuffer, nullptr);
}
