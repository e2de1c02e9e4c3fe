// The wave banner on the recording device: its layout, the wind step with pinning and
// straightening, the passes it draws in and the vertices it draws.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect26.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

class WaveBanner : public QuietDataFolderTest {
protected:
    void SetUp() override
    {
        QuietDataFolderTest::SetUp();
        initMath();
        picture("bflag", 16, 16, 0xFF3366CC);
    }
    // The y range of the positions of the draws made since the mark.
    std::pair<float, float> drawnYRange(size_t first)
    {
        float low = INFINITY, high = -INFINITY;
        const auto& draws = gfx.device()->draws();
        for (size_t i = first; i < draws.size(); i++) {
            for (uint32_t v = 0; v < draws[i].numVertices; v++) {
                float y = draws[i].vertexFloat(draws[i].minIndex + v, 4);
                low = std::min(low, y);
                high = std::max(high, y);
            }
        }
        return {low, high};
    }
};

float distance(const Vector3& a, const Vector3& b) { return (a - b).length(); }

} // namespace

TEST_F(WaveBanner, InitLaysColumnsSideBySideAlongY)
{
    Effect26 banner(gfx.renderer.get());
    banner.init("bflag", 3, 4, 10, 25, 0.8f, 1, 0.2f, 0.6f);
    ASSERT_EQ(banner.getColumnCount(), 3);
    ASSERT_EQ(banner.getRows(), 4);
    // The spread is the column count times the spacing, centred on x = 0.
    const float xs[3] = {-15, 0, 15};
    for (int c = 0; c < 3; c++)
        for (int r = 0; r < 4; r++) {
            SCOPED_TRACE(testing::Message() << c << "," << r);
            EXPECT_NEAR(distance(banner.getPoint(c, r), Vector3(xs[c], 25.0f * r, 0)), 0, 1e-5);
        }

    Mesh& m = *banner.getMesh();
    ASSERT_EQ(m.getNumVertices(), 12);
    ASSERT_EQ(m.getNumFaces(), 12);
    EXPECT_TRUE(m.getMaterial(0)->twoSided);
    EXPECT_FALSE(m.getMaterial(0)->lit);
    EXPECT_EQ(m.getMaterial(0)->blendOp, 0);
    EXPECT_EQ(m.getMaterial(0)->textureNames.getCount(), 0);
    // Vertex c + r x columns is point r of column c raised by the grid offset.
    EXPECT_NEAR(distance(*m.getVertex(2 + 3 * 1), Vector3(15, 225, 0)), 0, 1e-5);
    // Cell (c 1, r 2): d = 7, e = 11.
    const Face* f = m.getFace(2 * (1 + 2 * 2));
    EXPECT_EQ(std::vector<int>(f->vertexIndices, f->vertexIndices + 3), std::vector<int>({7, 8, 11}));
    f = m.getFace(2 * (1 + 2 * 2) + 1);
    EXPECT_EQ(std::vector<int>(f->vertexIndices, f->vertexIndices + 3), std::vector<int>({11, 10, 7}));
    EXPECT_EQ(std::vector<int>(f->normalIndices, f->normalIndices + 3), std::vector<int>({11, 10, 7}));
    const TexFace* t = m.getTexFaceSet(0)->get(2 * (1 + 2 * 2) + 1);
    EXPECT_EQ(std::vector<int>(t->indices, t->indices + 3), std::vector<int>({11, 10, 7}));
    // u runs along the rows, v across the columns from the first value to the last.
    TexCoordSet& coords = *m.getTexCoordSet(0);
    EXPECT_FLOAT_EQ(coords.get(0)->u, 0);
    EXPECT_FLOAT_EQ(coords.get(0)->v, 0.2f);
    EXPECT_FLOAT_EQ(coords.get(1 + 3 * 1)->u, 1.0f / 3);
    EXPECT_FLOAT_EQ(coords.get(1 + 3 * 1)->v, 0.4f);
    EXPECT_FLOAT_EQ(coords.get(2 + 3 * 3)->u, 1);
    EXPECT_FLOAT_EQ(coords.get(2 + 3 * 3)->v, 0.6f);
}

TEST_F(WaveBanner, AdvancePinsEveryColumnOnTheLineAndKeepsTheSegmentLengths)
{
    struct Case {
        float follow;
        float amplitude;
    } cases[] = {{0.8f, 1}, {0.9f, 5}, {0, 1}, {1, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "follow " << k.follow << " amplitude " << k.amplitude);
        Effect26 banner(gfx.renderer.get());
        banner.init("bflag", 5, 12, 6, 25, k.follow, k.amplitude, 0, 0.25f);
        const Vector3 first(-100, 50, 20), second(100, 50, -20);
        banner.setEndpoints(first, second);
        // The wind adds at most 0.3 x (a, a, 1) to a pinned point.
        const float windReach = 0.3f * std::sqrt(2 * k.amplitude * k.amplitude + 1) + 1e-3f;
        for (int step = 0; step < 3; step++) {
            banner.advanceTime(0.04);
            for (int c = 0; c < 5; c++) {
                Vector3 pin = first + (second - first) * (c / 4.0f);
                EXPECT_LE(distance(banner.getPoint(c, 0), pin), windReach) << c;
                EXPECT_LE(distance(banner.getPoint(c, 1), pin), windReach) << c;
                // The wind separates the two pinned points: their difference steers the strand.
                EXPECT_GT(distance(banner.getPoint(c, 0), banner.getPoint(c, 1)), 1e-4f) << c;
                for (int r = 2; r < 12; r++)
                    EXPECT_NEAR(distance(banner.getPoint(c, r), banner.getPoint(c, r - 1)), 25, 1e-3) << c << "," << r;
            }
        }
        if (k.follow == 0) {
            // Without following, every segment keeps the direction of the pinned pair.
            for (int c = 0; c < 5; c++) {
                Vector3 start = (banner.getPoint(c, 1) - banner.getPoint(c, 0)).getNormalized();
                for (int r = 2; r < 12; r++) {
                    Vector3 segment = (banner.getPoint(c, r) - banner.getPoint(c, r - 1)) * (1.0f / 25);
                    EXPECT_NEAR(distance(segment, start), 0, 1e-4) << c << "," << r;
                }
            }
        }
    }
}

TEST_F(WaveBanner, WithoutEndPointsAllColumnsStartAtTheOriginAndFanOut)
{
    Effect26 banner(gfx.renderer.get());
    banner.init("bflag", 20, 20, 10, 25, 0.8f, 1, 0, 1);
    banner.advanceTime(0.02);
    for (int c = 0; c < 20; c++) EXPECT_LE(banner.getPoint(c, 0).length(), 0.3f * std::sqrt(3.0f) + 1e-3f) << c;
    // The strands differ through the wind field alone, so their tips spread apart.
    EXPECT_GT(distance(banner.getPoint(0, 19), banner.getPoint(19, 19)), 1);
}

TEST_F(WaveBanner, DrawsInItsPassesOnlyWhileEnabled)
{
    Effect26 banner(gfx.renderer.get());
    // Before init there is nothing to draw.
    size_t before = gfx.device()->draws().size();
    banner.render(nullptr, passNormal);
    EXPECT_EQ(gfx.device()->draws().size(), before);

    banner.init("bflag", 4, 6, 10, 25, 0.8f, 1, 0, 1);
    for (int pass : {1, 2, 4, 8, 16, 32}) {
        SCOPED_TRACE(pass);
        gfx.renderer->setRenderState(RS::lighting, 1);
        size_t first = gfx.device()->draws().size();
        banner.render(nullptr, pass);
        const auto& draws = gfx.device()->draws();
        if (pass == passProjector) {
            EXPECT_EQ(draws.size(), first);
            continue;
        }
        ASSERT_EQ(draws.size(), first + 1);
        EXPECT_EQ(draws.back().renderState(RenderState::Lighting), 0u);
        EXPECT_EQ(draws.back().renderState(RenderState::CullMode), 1u);  // none: two-sided
        EXPECT_TRUE(draws.back().textures[0] != nullptr);
        EXPECT_TRUE(draws.back().state.world.equals(Matrix()));
    }

    banner.setEnabled(false);
    banner.advanceTime(1);
    EXPECT_EQ(banner.getTime(), 0);
    EXPECT_FALSE(banner.isDirty());
    before = gfx.device()->draws().size();
    for (int pass : {1, 2, 4, 8, 16}) banner.render(nullptr, pass);
    EXPECT_EQ(gfx.device()->draws().size(), before);
    banner.setEnabled(true);
    banner.advanceTime(0.5);
    EXPECT_DOUBLE_EQ(banner.getTime(), 0.5);
}

TEST_F(WaveBanner, DrawsTheInitLayoutFirstAndTheWavedPointsAfterAnAdvance)
{
    Effect26 banner(gfx.renderer.get());
    banner.init("bflag", 5, 10, 6, 25, 0.9f, 5, 0, 0.25f);
    size_t first = gfx.device()->draws().size();
    banner.render(nullptr, passNormal);
    auto [low, high] = drawnYRange(first);
    EXPECT_NEAR(low, 200, 1e-3);
    EXPECT_NEAR(high, 200 + 9 * 25, 1e-3);

    // Pinned along a line at y = -500 the banner hangs 200 units above it, wherever it waves.
    banner.setEndpoints(Vector3(-50, -500, 0), Vector3(50, -500, 0));
    banner.advanceTime(0.1);
    EXPECT_TRUE(banner.isDirty());
    float wavedLow = INFINITY;
    for (int c = 0; c < 5; c++)
        for (int r = 0; r < 10; r++) wavedLow = std::min(wavedLow, banner.getPoint(c, r).y);
    first = gfx.device()->draws().size();
    banner.render(nullptr, passNormal);
    auto range = drawnYRange(first);
    EXPECT_NEAR(range.first, wavedLow + 200, 1e-2);
    EXPECT_LT(range.second, -300 + 9 * 25 + 5);
    EXPECT_NEAR((*banner.getMesh()->getVertex(3 + 5 * 7) - banner.getPoint(3, 7)).y, 200, 1e-3);
}

TEST_F(WaveBanner, TooFewColumnsOrRowsAreRaisedToTwo)
{
    Effect26 banner(gfx.renderer.get());
    banner.init("bflag", 1, 0, 10, 25, 0.8f, 1, 0, 1);
    EXPECT_TRUE(log.contains("Effect26::init - a banner needs at least 2 columns and 2 rows")) << log.joined();
    ASSERT_EQ(banner.getColumnCount(), 2);
    ASSERT_EQ(banner.getRows(), 2);
    banner.setEndpoints(Vector3(0, 0, 0), Vector3(10, 0, 0));
    banner.advanceTime(0.1);
    for (int c = 0; c < 2; c++)
        for (int r = 0; r < 2; r++) {
            const Vector3& p = banner.getPoint(c, r);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
    size_t first = gfx.device()->draws().size();
    banner.render(nullptr, passNormal);
    EXPECT_EQ(gfx.device()->draws().size(), first + 1);
}
