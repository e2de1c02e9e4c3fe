// The scan-line jitter layer on the recording device: the re-render it asks for, the jitter of
// every vertex from the shared random generator, its brightness and the states it leaves.

#include "core/mathHelpers.h"
#include "liveshow/GridMeshLayer.h"
#include "liveshowTestSupport.h"
#include "render/Mesh.h"
#include "render/RenderStates.h"

namespace {

// Gives each test a fresh, active layer on the recording device, so a test sees the eased amount
// and the recorded draws from their starting point.
class ScanLineJitter : public RecordingFilterTest {
protected:
    void SetUp() override
    {
        RecordingFilterTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the layer would be built on a renderer that may not exist.
        if (HasFatalFailure()) return;
        owner = std::make_unique<LayerOwner>(gfx.renderer.get());
        layer = std::make_unique<GridMeshLayer>(owner.get());
        layer->init();
        layer->setActive(true);
    }
    void TearDown() override
    {
        // The layer is released while its owner and the base fixture's device still exist.
        layer.reset();
        RecordingFilterTest::TearDown();
    }
    // Copies the u of texture channel 0 in vertex order, so one frame's offsets can still be
    // compared after a later render has rewritten the grid.
    std::vector<float> us() const
    {
        std::vector<float> out;
        Mesh& grid = *layer->getGrid();
        for (int v = 0; v < grid.getNumVertices(); v++) out.push_back(grid.getTexCoordSet(0)->get(v)->u);
        return out;
    }
    std::unique_ptr<LayerOwner> owner;
    std::unique_ptr<GridMeshLayer> layer;
};

} // namespace

TEST_F(ScanLineJitter, GridOfSixtyFourThinRows)
{
    Mesh& grid = *layer->getGrid();
    // 65 rows of 3 vertices make 195; 64 rows of 2 cells with 2 triangles each make 256 faces.
    EXPECT_EQ(grid.getNumVertices(), 195);
    EXPECT_EQ(grid.getNumFaces(), 256);
    EXPECT_FALSE(grid.getMaterial(0)->twoSided);
    // Row 1, column 2: the right edge one sixty-fourth down.
    const Vector3* v = grid.getVertex(2 + 1 * 3);
    EXPECT_FLOAT_EQ(v->x, 0.5f);
    EXPECT_FLOAT_EQ(v->y, 0.5f - 1.0f / 64);
    EXPECT_FLOAT_EQ(v->z, 50);
    // Face 22 is the first triangle of row 5's right cell: vertices 16, 17 and 20, its top left,
    // top right and bottom right corners.
    const Face* f = grid.getFace(2 * (1 + 5 * 2));
    EXPECT_EQ(f->vertexIndices[0], 1 + 5 * 3);
    EXPECT_EQ(f->vertexIndices[1], 2 + 5 * 3);
    EXPECT_EQ(f->vertexIndices[2], 1 + 5 * 3 + 4);
}

TEST_F(ScanLineJitter, EveryVertexTakesAFreshOffsetFromTheSharedGenerator)
{
    layer->setAmount(1);
    // Seeded directly before the render, so that the layer's first draw from the shared generator
    // is also the first number of the replay below.
    seedRandom(1234);
    layer->render(nullptr, passNormal);
    const std::vector<float> first = us();
    // 195 numbers were drawn, in vertex order, and the range is 0 to 0.078125.
    seedRandom(1234);
    for (int v = 0; v < 195; v++) {
        // One number per vertex, unscaled by the amount. Vertex 5 is column 2 of row 1, so its u
        // is 1 - r and its v stays 1/64.
        const float r = randomFloat() * 0.078125f;
        EXPECT_FLOAT_EQ(first[size_t(v)], float(v % 3) / 2 - r) << v;
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 0.078125f);
        EXPECT_FLOAT_EQ(layer->getGrid()->getTexCoordSet(0)->get(v)->v, float(v / 3) / 64);
    }
    // The same seed gives the same frame; the next frame jitters anew.
    seedRandom(1234);
    layer->render(nullptr, passNormal);
    EXPECT_EQ(us(), first);
    // Not seeded again: the generator carries on from where the last frame left it.
    layer->render(nullptr, passNormal);
    EXPECT_NE(us(), first);
}

TEST_F(ScanLineJitter, AddsTheReRenderedSceneScaledByTheEasedAmount)
{
    layer->setAmount(0.8f);
    layer->render(nullptr, passNormal);
    ASSERT_EQ(mode->calls.size(), 1u);
    // The layer passes itself as the caller, and its own small target is bound while the mode
    // draws.
    EXPECT_EQ(mode->calls[0].caller, layer.get());
    EXPECT_EQ(mode->calls[0].pass, passGlow);
    EXPECT_EQ(mode->calls[0].surface, layer->getSceneTarget()->getColorSurface());
    EXPECT_EQ(layer->getSceneTarget()->getWidth(), 64);

    const DrawRecord& draw = draws().back();
    EXPECT_EQ(draw.colourTarget, backBuffer.get());
    EXPECT_EQ(draw.textures[0], textureOf(layer->getSceneTarget()));
    EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draw.renderState(RenderState::SrcBlend), gfxValue(Blend::One));
    EXPECT_EQ(draw.renderState(RenderState::DestBlend), gfxValue(Blend::One));
    EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(draw.renderState(RenderState::ZFunc), gfxValue(Cmp::Always));
    EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
    EXPECT_TRUE(draw.state.world.equals(camera));
    // After a single render the easing has reached 0.4, half the target of 0.8; with One/One
    // blending this vertex colour alone sets the copy's strength.
    for (int v : {0, 100, 194}) EXPECT_NEAR(layer->getGrid()->getColor(v)->r, 0.4f, 1e-6f);
    expectRestored();
}

TEST_F(ScanLineJitter, InactiveOrInAnotherPassItNeitherReRendersNorDraws)
{
    // Amount 0 covers the inactive layer in its drawing pass; the loop then covers an active layer
    // in the passes it skips.
    layer->setAmount(0);
    layer->render(nullptr, passNormal);
    layer->setAmount(1);
    for (int pass : otherPasses()) layer->render(nullptr, pass);
    EXPECT_TRUE(mode->calls.empty());
    EXPECT_TRUE(draws().empty());
    // The skipped passes still ease the amount towards its target.
    EXPECT_NEAR(layer->getCurrentAmount(), 1, 0.04f);
}
