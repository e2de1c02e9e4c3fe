// The masked picture fade-in: the grid, the brightness and ripple the fade amount gives each
// grid point through the mask, the draw with its states, and the calls before init.

#include <cmath>
#include <cstring>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect11.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/MeshDisplay.h"
#include "render/VertexBuffer.h"
#include "render/VertexFormat.h"

namespace {

constexpr int allPasses[] = {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector};

// Grid points of the white and the black half of the mask.
constexpr int whiteColumn = 5, blackColumn = 40, sampleRow = 10;

class MaskedFadeIn : public DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        initMath();
        picture("picture", 16, 16, 0xFFFFFFFF);
        // 51 x 51, white in columns 0-23 and black from column 24 on (on JPEG block edges,
        // so the halves come back without ringing).
        Image mask;
        mask.create(51, 51);
        for (int y = 0; y < 51; y++)
            for (int x = 0; x < 51; x++) mask.pixels[y * 51 + x] = x < 24 ? 0xFFFFFFFFu : 0xFF000000u;
        mask.saveJPG(String((folder / "textures" / "mask").string().c_str()), 100);
    }
    static int point(int column, int row) { return column + row * Effect11::gridPoints; }
};

// The colour word the draws since `first` gave the device vertex at (x, y).
uint32_t drawnColour(const std::vector<DrawRecord>& draws, size_t first, const VertexFormat& format, float x,
                     float y)
{
    for (size_t d = first; d < draws.size(); d++) {
        const DrawRecord& draw = draws[d];
        for (uint32_t v = draw.minIndex; v < draw.minIndex + draw.numVertices; v++) {
            if (std::fabs(draw.vertexFloat(v, 0) - x) > 1e-5f || std::fabs(draw.vertexFloat(v, 4) - y) > 1e-5f)
                continue;
            uint32_t word;
            std::memcpy(&word, draw.vertex(v) + format.getDiffuseOffset(), 4);
            return word;
        }
    }
    ADD_FAILURE() << "no vertex at " << x << ", " << y;
    return 0;
}

} // namespace

TEST_F(MaskedFadeIn, GridCoversTheScreenAtDepth50)
{
    Effect11 effect(gfx.renderer.get());
    effect.setTime(4);
    effect.init("picture", "mask");
    EXPECT_DOUBLE_EQ(effect.getTime(), 0.0);
    ASSERT_TRUE(effect.getMask() && effect.getMask()->width == 51 && effect.getMask()->height == 51);
    Mesh& grid = *effect.getMesh();
    ASSERT_EQ(grid.getNumVertices(), 51 * 51);
    ASSERT_EQ(grid.getNumFaces(), 5000);
    ASSERT_EQ(grid.getNumColors(), 51 * 51);
    struct Case {
        int column, row;
        float x, y;
    };
    for (const Case& c : {Case{0, 0, -0.5f, 0.5f}, Case{50, 0, 0.5f, 0.5f}, Case{50, 50, 0.5f, -0.5f},
                          Case{25, 10, 0.0f, 0.3f}}) {
        SCOPED_TRACE(testing::Message() << c.column << ", " << c.row);
        int v = point(c.column, c.row);
        EXPECT_NEAR(grid.getVertex(v)->x, c.x, 1e-6);
        EXPECT_NEAR(grid.getVertex(v)->y, c.y, 1e-6);
        EXPECT_FLOAT_EQ(grid.getVertex(v)->z, 50);
        EXPECT_NEAR(grid.getTexCoordSet(0)->get(v)->u, c.column / 50.0f, 1e-6);
        EXPECT_NEAR(grid.getTexCoordSet(0)->get(v)->v, c.row / 50.0f, 1e-6);
        // Until the first fade every point has a new colour's black.
        EXPECT_EQ(grid.getColor(v)->toARGB(), 0xFF000000u);
    }
    // Cell (row 3, column 7): two faces sharing its diagonal from the top left to the bottom right.
    int d = 7 + 3 * 51, f = 2 * (7 + 50 * 3);
    const Face& upper = *grid.getFace(f);
    const Face& lower = *grid.getFace(f + 1);
    EXPECT_EQ(std::vector<int>(upper.vertexIndices, upper.vertexIndices + 3), std::vector<int>({d, d + 1, d + 52}));
    EXPECT_EQ(std::vector<int>(lower.vertexIndices, lower.vertexIndices + 3), std::vector<int>({d + 52, d + 51, d}));
    EXPECT_EQ(std::vector<int>(lower.colorIndices, lower.colorIndices + 3), std::vector<int>({d + 52, d + 51, d}));
    const TexFace& texLower = *grid.getTexFaceSet(0)->get(f + 1);
    EXPECT_EQ(std::vector<int>(texLower.indices, texLower.indices + 3), std::vector<int>({d + 52, d + 51, d}));
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(MaskedFadeIn, AmountPlusMaskGivesBrightnessAndRipple)
{
    Effect11 effect(gfx.renderer.get());
    effect.init("picture", "mask");
    Mesh& grid = *effect.getMesh();
    struct Case {
        float amount;
        float white, black;  // the brightness under a white and a black mask pixel
    };
    const Case cases[] = {{-1, 0, 0}, {0, 0, 0}, {0.5f, 0.5f, 0}, {1, 1, 0}, {1.5f, 1, 0.5f}, {2, 1, 1}, {3, 1, 1}};
    for (const Case& c : cases) {
        for (bool white : {true, false}) {
            SCOPED_TRACE(testing::Message() << "amount " << c.amount << (white ? " white" : " black"));
            effect.setFade(c.amount);
            int column = white ? whiteColumn : blackColumn;
            int v = point(column, sampleRow);
            float b = white ? c.white : c.black;
            const Color& colour = *grid.getColor(v);
            EXPECT_NEAR(colour.r, b, 0.01f);
            EXPECT_EQ(colour.r, colour.g);
            EXPECT_EQ(colour.r, colour.b);
            EXPECT_EQ(colour.a, 1.0f);
            // A fully bright point sits on its place in the picture; the ripple's radius grows
            // to one cell as the brightness falls to 0.
            const TexCoord& t = *grid.getTexCoordSet(0)->get(v);
            float du = t.u - column / 50.0f, dv = t.v - sampleRow / 50.0f;
            EXPECT_NEAR(std::sqrt(du * du + dv * dv), (1 - colour.r) / 50, 2e-5f);
        }
    }

    // The ripple turns with the time: 3 radians per second, phase offset (3 row + column) / 9.
    effect.advanceTime(0.5);
    effect.setFade(0);
    const TexCoord& t = *grid.getTexCoordSet(0)->get(point(blackColumn, sampleRow));
    float phase = 1.5f + (3 * sampleRow + blackColumn) / 9.0f;
    EXPECT_NEAR(t.u, std::sin(phase) / 50 + blackColumn / 50.0f, 1e-5);
    EXPECT_NEAR(t.v, std::cos(phase) / 50 + sampleRow / 50.0f, 1e-5);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(MaskedFadeIn, DrawsAdditivelyOverTheScreenInNormalAndGlowPasses)
{
    Effect11 effect(gfx.renderer.get());
    effect.init("picture", "mask");
    Matrix camera;
    camera.setRotationY(0.3f);
    camera.setTranslation(Vector3(5, 6, 7));
    gfx.renderer->setViewTransform(camera);
    Projection perspective(-0.2f, -0.2f, 0.2f, 0.2f, 0.5f, 900, false);
    for (bool enabled : {true, false}) {
        for (int pass : allPasses) {
            SCOPED_TRACE(testing::Message() << (enabled ? "enabled" : "disabled") << ", pass " << pass);
            effect.setEnabled(enabled);
            gfx.renderer->endScene();
            gfx.renderer->beginScene();
            gfx.renderer->setProjection(perspective);
            std::vector<int> before = renderStates();
            size_t first = gfx.device()->draws().size();
            effect.render(nullptr, pass);
            const std::vector<DrawRecord>& draws = gfx.device()->draws();
            bool drawn = enabled && (pass == passNormal || pass == passGlow);
            ASSERT_EQ(draws.size() > first, drawn);
            if (!drawn) {
                EXPECT_EQ(renderStates(), before);
                continue;
            }
            uint32_t triangles = 0;
            for (size_t d = first; d < draws.size(); d++) {
                const DrawRecord& draw = draws[d];
                triangles += draw.primitiveCount;
                EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
                EXPECT_EQ(draw.renderState(RenderState::SrcBlend), 2u);   // ONE
                EXPECT_EQ(draw.renderState(RenderState::DestBlend), 2u);  // ONE
                EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
                EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
                EXPECT_EQ(draw.stageState(0, StageState::AddressU), 1u);  // WRAP
                EXPECT_EQ(draw.stageState(0, StageState::AddressV), 1u);
                EXPECT_TRUE(draw.textures[0] != nullptr);
                // In camera space, under an orthographic projection.
                for (int k = 0; k < 16; k++) EXPECT_FLOAT_EQ(draw.state.world.data()[k], camera.data()[k]);
                EXPECT_FLOAT_EQ(draw.state.projection.m44, 1.0f);
            }
            EXPECT_EQ(triangles, 5000u);
            // Left behind: depth writes on, LESSEQUAL, blending off, depth-sorted drawing, the
            // caller's projection.
            EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::zFunc), Compare::lessEqual);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
            EXPECT_EQ(gfx.renderer->getDeferred(), 1);
            EXPECT_FLOAT_EQ(gfx.renderer->getProjection().nearZ, 0.5f);
            EXPECT_FALSE(gfx.renderer->getProjection().orthographic);
        }
    }
    // Left disabled by the loop: the ripple's clock stands still.
    effect.advanceTime(1);
    EXPECT_DOUBLE_EQ(effect.getTime(), 0.0);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(MaskedFadeIn, FadeReachesTheDisplayAtTheNextDraw)
{
    Effect11 effect(gfx.renderer.get());
    effect.init("picture", "mask");
    const VertexFormat& format = *effect.getMesh()->getDisplay()->getPart(0)->vertexBuffer->getFormat();
    float whiteX = whiteColumn / 50.0f - 0.5f, blackX = blackColumn / 50.0f - 0.5f, y = 0.5f - sampleRow / 50.0f;

    size_t first = gfx.device()->draws().size();
    effect.render(nullptr, passNormal);
    EXPECT_EQ(drawnColour(gfx.device()->draws(), first, format, whiteX, y), 0xFF000000u);

    effect.setFade(1.5f);
    first = gfx.device()->draws().size();
    effect.render(nullptr, passGlow);
    EXPECT_EQ(drawnColour(gfx.device()->draws(), first, format, whiteX, y), 0xFFFFFFFFu);
    uint32_t half = drawnColour(gfx.device()->draws(), first, format, blackX, y);
    EXPECT_NEAR(int(half & 0xFF), 127, 1);
    EXPECT_EQ(half & 0xFF, (half >> 8) & 0xFF);
    EXPECT_FALSE(log.quit()) << log.joined();
}

// Fading or drawing before init (an owner that fades every frame, whatever it loaded) does
// nothing instead of reaching for the missing mask and grid.
TEST_F(MaskedFadeIn, FadeAndRenderBeforeInitDoNothing)
{
    Effect11 effect(gfx.renderer.get());
    std::vector<int> before = renderStates();
    effect.setFade(1);
    effect.render(nullptr, passNormal);
    effect.advanceTime(1);
    EXPECT_TRUE(gfx.device()->draws().empty());
    EXPECT_EQ(renderStates(), before);
    EXPECT_DOUBLE_EQ(effect.getTime(), 1.0);
    EXPECT_FALSE(log.quit()) << log.joined();
}
