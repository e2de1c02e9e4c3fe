// The soft dots overlay: the size switch, which dots get quads and where, the subtractive
// draw with the states it leaves, the once-per-frame rebuild and the dot texture.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect16.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"
#include "render/Texture.h"

namespace {

// Checks an overlay of a hundred randomly placed dots that are subtracted from the picture in
// camera space. The size set on the effect switches it on or off, and an advance adds that size to
// each dot's own negative offset. The next render builds one mesh of quads from the dots whose sum
// is not negative, and later passes reuse it until another advance. The tests read the dots, the
// mesh and the recorded draws, so a new size needs an advance before it shows in any of them.
constexpr int allPasses[] = {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector};

class SoftDots : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can use the device
        // without checking it.
        ASSERT_TRUE(gfx.start());
        // A fixed seed gives the same dots in each run, which keeps the count limits further down
        // from failing by chance.
        seedRandom(1234);
    }

    std::vector<int> renderStates() const { return gfx.renderStates(); }
    // The triangles drawn by one render in the pass.
    uint32_t trianglesOf(Effect16& effect, int pass)
    {
        // Remembers where the list of draws ends now, so that draws of earlier renders are not
        // counted.
        size_t first = gfx.device()->draws().size();
        effect.render(nullptr, pass);
        uint32_t triangles = 0;
        for (size_t d = first; d < gfx.device()->draws().size(); d++)
            triangles += gfx.device()->draws()[d].primitiveCount;
        return triangles;
    }
    // The number of vertex buffers created so far. It grows when a mesh display is built and stays
    // the same when one is reused, which is how the tests see a rebuild.
    size_t buffersMade() const { return gfx.device()->callsNamed("createVertexBuffer").size(); }

    RecordingRenderer gfx;
    CaptureLog log;
};

} // namespace

TEST_F(SoftDots, SizeSwitchesTheEffect)
{
    Effect16 effect(gfx.renderer.get());
    effect.init();
    struct Case {
        float size;
        bool on;
    };
    // The limit lies between 1e-7 and 2e-7. On and off cases are mixed so that the switch is seen
    // working in both directions, and getSize returns even a negative size unchanged.
    for (const Case& c : {Case{0.4f, true}, Case{0, false}, Case{2e-7f, true}, Case{1e-7f, false}, Case{-1, false},
                          Case{0.5f, true}}) {
        SCOPED_TRACE(c.size);
        effect.setSize(c.size);
        EXPECT_EQ(effect.isEnabled(), c.on);
        EXPECT_EQ(effect.getSize(), c.size);
    }
}

TEST_F(SoftDots, DotsWithANegativeHalfSizeGetNoQuad)
{
    Effect16 effect(gfx.renderer.get());
    effect.init();
    ASSERT_EQ(effect.getGroupCount(), 1);
    SpriteGroup& group = *effect.getGroup(0);
    ASSERT_EQ(group.dots.getCount(), 100);
    int atLeast04 = 0;
    for (const Sprite2D& dot : group.dots) {
        EXPECT_GE(dot.x, 0.0f);
        EXPECT_LE(dot.x, 1.0f);
        EXPECT_GE(dot.y, 0.0f);
        EXPECT_LE(dot.y, 1.0f);
        EXPECT_GE(dot.sizeOffset, -0.5f);
        EXPECT_LE(dot.sizeOffset, -0.3f);
        EXPECT_EQ(dot.size, dot.sizeOffset);
        // With size 0.4 these are the dots whose sum is not negative: an offset of -0.35 gives
        // 0.05 and is drawn, -0.45 gives -0.05 and is not.
        atLeast04 += dot.sizeOffset >= -0.4f;
    }
    // Drawn before any advance, every dot still has its negative offset as size.
    EXPECT_EQ(trianglesOf(effect, passNormal), 0u);

    struct Case {
        float size;
        int quads;
    };
    // The offsets run from -0.5 to -0.3, so 0.5 and more shows all 100 dots, as a sum of exactly 0
    // still gets a quad, and 0.25 shows none, as the largest sum is -0.05.
    for (const Case& c : {Case{0.4f, atLeast04}, Case{0.5f, 100}, Case{0.25f, 0}, Case{0.9f, 100}}) {
        SCOPED_TRACE(c.size);
        effect.setSize(c.size);
        effect.advanceTime(0.04);
        EXPECT_EQ(trianglesOf(effect, passNormal), uint32_t(2 * c.quads));
        EXPECT_EQ(group.mesh->getNumVertices(), 4 * c.quads);
    }
    // Offsets spread evenly over the range put about half of the dots at -0.4 or above.
    EXPECT_GT(atLeast04, 30);
    EXPECT_LT(atLeast04, 70);

    // The first dot's quad: its centre moved by -0.5 into camera space, half size = size + offset.
    effect.setSize(0.45f);
    effect.advanceTime(0.04);
    effect.render(nullptr, passNormal);
    // Dots without a quad leave no gap in the mesh, so vertices 0 to 3 belong to the first dot
    // that is shown, not to dot 0.
    const Sprite2D* firstShown = nullptr;
    for (const Sprite2D& dot : group.dots)
        if (!firstShown && dot.size >= 0) firstShown = &dot;
    ASSERT_TRUE(firstShown);
    Mesh& mesh = *group.mesh;
    float s = 0.45f + firstShown->sizeOffset;
    float cx = firstShown->x - 0.5f, cy = firstShown->y - 0.5f;
    // Clockwise from the top left, with y pointing up. A dot at (0.7, 0.2) with half size 0.05 has
    // its centre at (0.2, -0.3) and its first corner at (0.15, -0.25).
    const float corners[4][2] = {{cx - s, cy + s}, {cx + s, cy + s}, {cx + s, cy - s}, {cx - s, cy - s}};
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(mesh.vertices[k].x, corners[k][0], 1e-6);
        EXPECT_NEAR(mesh.vertices[k].y, corners[k][1], 1e-6);
        EXPECT_EQ(mesh.vertices[k].z, 0.0f);
        EXPECT_EQ(mesh.getTexCoordSet(0)->coords[k].u, uv[k][0]);
        EXPECT_EQ(mesh.getTexCoordSet(0)->coords[k].v, uv[k][1]);
    }
    // The second quad counts from its own four vertices, colour and coordinates.
    const Face& second = mesh.faces[3];
    EXPECT_EQ(std::vector<int>(second.vertexIndices, second.vertexIndices + 3), std::vector<int>({6, 7, 4}));
    EXPECT_EQ(std::vector<int>(second.colorIndices, second.colorIndices + 3), std::vector<int>({1, 1, 1}));
    const TexFace& secondTex = mesh.getTexFaceSet(0)->texFaces[3];
    EXPECT_EQ(std::vector<int>(secondTex.indices, secondTex.indices + 3), std::vector<int>({6, 7, 4}));
    EXPECT_EQ(mesh.colors[1].toARGB(), 0xFFFFFFFFu);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SoftDots, SubtractsInNormalAndGlowPassesAndRestoresTheStates)
{
    Effect16 effect(gfx.renderer.get());
    effect.init();
    effect.setSize(0.5f);
    effect.advanceTime(0.04);
    Projection perspective(-0.2f, -0.2f, 0.2f, 0.2f, 0.5f, 900, false);
    for (bool enabled : {true, false}) {
        for (int pass : allPasses) {
            SCOPED_TRACE(testing::Message() << (enabled ? "enabled" : "disabled") << ", pass " << pass);
            effect.setEnabled(enabled);
            gfx.renderer->endScene();
            gfx.renderer->beginScene();
            // Set anew in each round, so that the last check of the loop can tell whether render
            // put the perspective back after its orthographic draw.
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
            for (size_t d = first; d < draws.size(); d++) {
                const DrawRecord& draw = draws[d];
                EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
                // Reverse subtraction with both factors one gives target minus dot, cut off at
                // zero: a dot value of 0.25 over 0.6 leaves 0.35, and the black edge of a dot
                // changes nothing.
                EXPECT_EQ(draw.renderState(RenderState::BlendOp), 3u);    // REVSUBTRACT
                EXPECT_EQ(draw.renderState(RenderState::SrcBlend), 2u);   // ONE
                EXPECT_EQ(draw.renderState(RenderState::DestBlend), 2u);  // ONE
                EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
                EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
                EXPECT_EQ(draw.renderState(RenderState::CullMode), 1u);  // two-sided: NONE
                EXPECT_TRUE(draw.textures[0] != nullptr);
                // A perspective matrix has 0 here.
                EXPECT_FLOAT_EQ(draw.state.projection.m44, 1.0f);  // orthographic
            }
            EXPECT_EQ(gfx.renderer->getRenderState(RS::blendOp), BlendOperation::add);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::zWriteEnable), 1);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::cullMode), CullMode::ccw);
            EXPECT_EQ(gfx.renderer->getDeferred(), 1);
            EXPECT_FALSE(gfx.renderer->getProjection().orthographic);
        }
    }
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SoftDots, RebuiltOncePerAdvanceAndReusedByLaterPasses)
{
    Effect16 effect(gfx.renderer.get());
    effect.init();
    effect.setSize(0.5f);
    effect.advanceTime(0.04);
    // Taken after the advance, so the growth seen below shows that render builds the quads, not
    // advanceTime.
    size_t made = buffersMade();
    // All 100 dots at two triangles each.
    EXPECT_EQ(trianglesOf(effect, passNormal), 200u);
    EXPECT_GT(buffersMade(), made);
    made = buffersMade();
    EXPECT_EQ(trianglesOf(effect, passGlow), 200u);
    EXPECT_EQ(buffersMade(), made);
    effect.advanceTime(0.04);
    EXPECT_EQ(trianglesOf(effect, passNormal), 200u);
    EXPECT_GT(buffersMade(), made);

    // Switched off, an advance changes neither the clock nor the dots.
    effect.setSize(0);
    double time = effect.getTime();
    effect.advanceTime(1);
    EXPECT_DOUBLE_EQ(effect.getTime(), time);
    // The dots keep the sizes from the last advance that ran, with 0.5, although the size is now
    // 0.
    EXPECT_FLOAT_EQ(effect.getGroup(0)->dots[0].size, 0.5f + effect.getGroup(0)->dots[0].sizeOffset);

    // Back on with every dot too small: the group draws nothing, and building no empty display
    // reports nothing.
    effect.setSize(0.2f);
    effect.advanceTime(0.04);
    EXPECT_EQ(trianglesOf(effect, passNormal), 0u);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(SoftDots, TextureFallsOffSquaredFromTheCentre)
{
    struct Case {
        int column, row;
        float grey;
    };
    // The grey is (1 - d)² with d as the distance from the centre divided by 128: column 192 is 64
    // away, so d is 0.5 and the grey 0.25. In the corners d is about 1.4, and the value must stay
    // 0 there instead of rising again through the square.
    for (const Case& c : {Case{128, 128, 1}, Case{192, 128, 0.25f}, Case{128, 64, 0.25f}, Case{0, 128, 0},
                          Case{0, 0, 0}, Case{255, 255, 0}}) {
        SCOPED_TRACE(testing::Message() << c.column << ", " << c.row);
        EXPECT_NEAR(softDotGrey(c.column, c.row, 256), c.grey, 1e-6);
    }
    Effect16 effect(gfx.renderer.get());
    effect.init();
    Texture& texture = *effect.getGroup(0)->texture;
    EXPECT_GT(texture.getLevelCount(), 1);
    Ref<Image> top = texture.getImage(0);
    ASSERT_TRUE(top && top->width == 256 && top->height == 256);
    // Pixels are stored row by row, so this is row 128, column 128.
    EXPECT_EQ(top->pixels[128 * 256 + 128], 0xFFFFFFFFu);
    EXPECT_EQ(top->pixels[128 * 256 + 192], Color(0.25f, 0.25f, 0.25f, 1).toARGB());
    EXPECT_EQ(top->pixels[0], 0xFF000000u);
    EXPECT_FALSE(log.quit()) << log.joined();
}
