// The branching tubes on the recording device: the passes they draw in, the states around the
// draw, and the shape of the trees they grow.

#include <algorithm>
#include <cmath>
#include <map>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect18.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

class BranchingTubes : public ::testing::Test {
protected:
    void SetUp() override
    {
        initMath();
        ASSERT_TRUE(gfx.start());
        tubes = std::make_unique<Effect18>(gfx.renderer.get());
        tubes->init();
    }
    void TearDown() override { EXPECT_FALSE(log.quit()) << log.joined(); }

    CaptureLog log;
    RecordingRenderer gfx;
    std::unique_ptr<Effect18> tubes;
};

float distance(const Vector3& a, const Vector3& b) { return (a - b).length(); }

} // namespace

TEST_F(BranchingTubes, DrawnAdditivelyAtTheTransformInNormalAndGlowPassesOnly)
{
    Renderer& r = *gfx.renderer;
    Matrix placement;
    placement.setRotationY(0.5f);
    placement.setTranslation(10, -20, 30);
    tubes->setTransform(placement);

    for (bool enabled : {true, false}) {
        tubes->setEnabled(enabled);
        for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << " enabled " << enabled);
            // States an earlier component might have left, which the tubes must not rely on.
            r.setRenderState(RS::lighting, 1);
            r.setRenderState(RS::blendOp, BlendOperation::revSubtract);
            r.setDeferred(1);
            size_t before = gfx.device()->draws().size();
            tubes->render(nullptr, pass);
            bool draws = enabled && (pass == passNormal || pass == passGlow);
            ASSERT_EQ(gfx.device()->draws().size() - before, draws ? 1u : 0u);
            if (!draws) {
                EXPECT_EQ(r.getRenderState(RS::lighting), 1);
                EXPECT_EQ(r.getRenderState(RS::blendOp), BlendOperation::revSubtract);
                continue;
            }
            const DrawRecord& draw = *gfx.device()->lastDraw();
            EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
            EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), 1u);
            EXPECT_EQ(draw.renderState(RenderState::SrcBlend), uint32_t(Blend::One));
            EXPECT_EQ(draw.renderState(RenderState::DestBlend), uint32_t(Blend::One));
            EXPECT_EQ(draw.renderState(RenderState::BlendOp), uint32_t(BlendOp::Add));
            EXPECT_EQ(draw.renderState(RenderState::ZWriteEnable), 0u);
            EXPECT_EQ(draw.renderState(RenderState::CullMode), uint32_t(Cull::None));
            EXPECT_EQ(draw.textures[0], nullptr);
            EXPECT_TRUE(draw.state.world.equals(placement));
            EXPECT_EQ(int(draw.primitiveCount), tubes->getMesh()->getNumFaces());
            // Afterwards: depth writes on, blending off, depth-sorted drawing, as the next
            // component expects.
            EXPECT_EQ(r.getRenderState(RS::zWriteEnable), 1);
            EXPECT_EQ(r.getRenderState(RS::alphaBlendEnable), 0);
            EXPECT_EQ(r.getRenderState(RS::blendOp), BlendOperation::add);
            EXPECT_EQ(r.getDeferred(), 1);
        }
    }
}

TEST_F(BranchingTubes, ClockStandsStillWhileDisabled)
{
    tubes->advanceTime(0.25);
    tubes->setEnabled(false);
    tubes->advanceTime(1.0);
    EXPECT_DOUBLE_EQ(tubes->getTime(), 0.25);
    tubes->setEnabled(true);
    tubes->advanceTime(0.5);
    EXPECT_DOUBLE_EQ(tubes->getTime(), 0.75);
}

TEST_F(BranchingTubes, TreesTaperFromTheOriginAndKeepTheirJointsTogether)
{
    int treesWithSideBranches = 0;
    for (uint32_t seed = 1; seed <= 40; seed++) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        seedRandom(seed);
        tubes->growTree();
        Mesh& mesh = *tubes->getMesh();
        const int vertices = mesh.getNumVertices();
        // Every branch has a start ring and five more rings of three corners, and two faces per
        // corner and segment.
        ASSERT_EQ(vertices % 18, 0);
        const int branches = vertices / 18;
        ASSERT_GE(branches, 10);
        ASSERT_EQ(mesh.getNumFaces(), branches * 30);
        treesWithSideBranches += branches > 10;

        // Each ring is three consecutive corners around its centre. Rings wider than any side
        // branch's (at most 1.0) belong to the ten first-level branches: ten of each of the
        // radii 2.0, 1.6 and 1.2; the start rings lie around the origin.
        std::map<int, int> wideRings;
        int ringsAtOrigin = 0;
        for (int v = 0; v < vertices; v += 3) {
            Vector3 centre = (mesh.vertices[v] + mesh.vertices[v + 1] + mesh.vertices[v + 2]) * (1.0f / 3);
            float radius = distance(mesh.vertices[v], centre);
            EXPECT_NEAR(distance(mesh.vertices[v + 1], centre), radius, 1e-3f);
            if (radius > 1.05f) wideRings[int(std::lround(radius * 10))]++;
            if (centre.length() < 1e-3f) {
                ringsAtOrigin++;
                EXPECT_NEAR(radius, 2.0f, 1e-3f);
            }
        }
        EXPECT_EQ(wideRings, (std::map<int, int>{{12, 10}, {16, 10}, {20, 10}}));
        EXPECT_EQ(ringsAtOrigin, 10);

        // A segment is at most 10 long and 2 wide each side, so no face edge is longer than 14:
        // a joint that took another branch's ring would stretch a tube across the tree.
        float longest = 0;
        for (int f = 0; f < mesh.getNumFaces(); f++) {
            const Face& face = mesh.faces[f];
            for (int k = 0; k < 3; k++) {
                ASSERT_EQ(face.normalIndices[k], face.vertexIndices[k]);
                EXPECT_EQ(face.colorIndices[k], 0);
                int a = face.vertexIndices[k], b = face.vertexIndices[(k + 1) % 3];
                ASSERT_LT(std::max(a, b), vertices);
                longest = std::max(longest, distance(mesh.vertices[a], mesh.vertices[b]));
            }
        }
        EXPECT_LE(longest, 14.01f);
    }
    EXPECT_GT(treesWithSideBranches, 20);
}

TEST_F(BranchingTubes, EveryRenderGrowsAnotherTree)
{
    seedRandom(7);
    tubes->render(nullptr, passNormal);
    std::vector<Vector3> first(tubes->getMesh()->vertices.begin(), tubes->getMesh()->vertices.end());
    tubes->render(nullptr, passGlow);
    Mesh& mesh = *tubes->getMesh();
    bool same = int(first.size()) == mesh.getNumVertices();
    for (int v = 0; same && v < mesh.getNumVertices(); v++) same = distance(first[v], mesh.vertices[v]) < 1e-6f;
    EXPECT_FALSE(same);
}
