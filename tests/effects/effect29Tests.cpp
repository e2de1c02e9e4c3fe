// The L-system plant on the recording device: what one generation grows, how the turns are
// kept and swayed, and what each pass draws.

#include <cmath>
#include <string>
#include <vector>

#include "bases/PartSTDFunctions.h"
#include "core/mathHelpers.h"
#include "effects/Effect29.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

class LSystemPlant : public QuietDataFolderTest {
protected:
    void SetUp() override
    {
        initMath();
        QuietDataFolderTest::SetUp();
        picture("tronic2", 8, 8, 0xFF80C0FF);
        plant = std::make_unique<Effect29>(gfx.renderer.get());
        plant->init();
    }
    void TearDown() override
    {
        plant.reset();
        QuietDataFolderTest::TearDown();
    }

    int spikes() const { return plant->getMesh()->getNumVertices() / 6; }
    std::vector<Vector3> positions() const
    {
        Mesh& mesh = *plant->getMesh();
        return std::vector<Vector3>(mesh.vertices.begin(), mesh.vertices.end());
    }

    std::unique_ptr<Effect29> plant;
};

bool near(const Vector3& a, const Vector3& b, float tolerance = 1e-3f) { return (a - b).length() <= tolerance; }

} // namespace

TEST_F(LSystemPlant, FirstGenerationFillsTheTurnTableLaterOnesSwayThem)
{
    Mesh& mesh = *plant->getMesh();
    EXPECT_EQ(spikes(), 1464);
    EXPECT_EQ(mesh.getNumNormals(), 1464 * 6);
    EXPECT_EQ(mesh.getNumFaces(), 1464 * 7);
    EXPECT_EQ(plant->getTurnCount(), 1463);
    EXPECT_EQ(plant->getTurtleStackDepth(), 0);
    for (int i = 0; i < plant->getTurnCount(); i++) {
        const Vector3& turn = plant->getTurn(i);
        ASSERT_NEAR(turn.x, 20 * 0.017453292f, 13 * 0.017453292f + 1e-5f);
        ASSERT_NEAR(turn.y, 80 * 0.017453292f, 13 * 0.017453292f + 1e-5f);
        ASSERT_NEAR(turn.z, 80 * 0.017453292f, 13 * 0.017453292f + 1e-5f);
    }
    const Vector3 firstTurn = plant->getTurn(0), lastTurn = plant->getTurn(1462);
    std::vector<Vector3> atZero = positions();

    // Later generations sway the stored turns: the same time gives the same plant, another time
    // moves it, with the same turns and shape.
    plant->generate();
    atZero = positions();
    plant->generate();
    std::vector<Vector3> again = positions();
    plant->setTime(2.0);
    plant->generate();
    std::vector<Vector3> later = positions();
    EXPECT_EQ(plant->getTurnCount(), 1463);
    EXPECT_TRUE(near(plant->getTurn(0), firstTurn, 0) && near(plant->getTurn(1462), lastTurn, 0));
    EXPECT_EQ(plant->getTurtleStackDepth(), 0);
    ASSERT_EQ(again.size(), atZero.size());
    ASSERT_EQ(later.size(), atZero.size());
    int moved = 0;
    for (size_t v = 0; v < atZero.size(); v++) {
        ASSERT_TRUE(near(again[v], atZero[v], 0));
        moved += !near(later[v], atZero[v]);
    }
    EXPECT_GT(moved, int(atZero.size()) / 2);
    // The first spike stands on the origin along +y with a base of radius 5.
    EXPECT_TRUE(near(later[0], Vector3(0, 0, 0)));
    EXPECT_NEAR((later[3] - Vector3(0, 10, 0)).length(), 5, 1e-3f);
}

TEST_F(LSystemPlant, SymbolsOfSmallSystems)
{
    struct Row {
        const char* axiom;
        const char* ruleForX;
        int spikes;
        int turns;
    };
    const Row rows[] = {
        {"F", "", 1, 0},
        // Digits and other symbols draw nothing; a letter without a rule is not replaced.
        {"F1F.F#G", "", 3, 0},
        {"+F-F", "", 2, 2},
        // X is replaced down to level 3 and draws nothing itself: F at levels 1, 2 and 3.
        {"X", "F[X]", 3, 0},
        {"X", "F+X", 3, 3},
        // A closing bracket without its opening one leaves the turtle alone.
        {"]F]", "", 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.axiom);
        plant->setAxiom(row.axiom);
        plant->setRule('F', "");
        plant->setRule('X', row.ruleForX);
        plant->generate();
        EXPECT_EQ(spikes(), row.spikes);
        EXPECT_EQ(plant->getMesh()->getNumFaces(), row.spikes * 7);
        EXPECT_EQ(plant->getTurtleStackDepth(), 0);
    }
    // The turn table kept its first generation's turns.
    EXPECT_EQ(plant->getTurnCount(), 1463);
}

TEST_F(LSystemPlant, BracketsBringTheTurtleBack)
{
    plant->setRule('F', "");
    plant->setAxiom("F[+F]F");
    plant->generate();
    ASSERT_EQ(spikes(), 3);
    std::vector<Vector3> v = positions();
    // Spike 0 from the origin to (0, 10, 0); spike 2 goes on from there after the branch.
    EXPECT_TRUE(near(v[0], Vector3(0, 0, 0)));
    EXPECT_TRUE(near(v[6], Vector3(0, 10, 0)));
    EXPECT_TRUE(near(v[12], Vector3(0, 10, 0)));
    EXPECT_TRUE(near((v[15] + v[16] + v[17]) * (1.0f / 3), Vector3(0, 20, 0)));
}

TEST_F(LSystemPlant, RuleForAByteAboveTheAsciiRange)
{
    // Such a symbol is stored at its byte value; it is no letter, so it is never replaced.
    plant->setRule(char(0xE9), "F");
    plant->setAxiom("\xE9" "F");
    plant->setRule('F', "");
    plant->generate();
    EXPECT_EQ(spikes(), 1);
}

TEST_F(LSystemPlant, PassesDrawnAndStatesLeftBehind)
{
    Renderer& r = *gfx.renderer;
    RecordingDevice& device = *gfx.device();
    for (bool enabled : {true, false}) {
        plant->setEnabled(enabled);
        for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << " enabled " << enabled);
            r.setDeferred(1);
            r.setRenderState(RS::alphaBlendEnable, 0);
            size_t before = device.draws().size();
            plant->render(nullptr, pass);
            EXPECT_TRUE(r.isRenderStateEnabled(RS::lighting));
            EXPECT_TRUE(r.isRenderStateEnabled(RSLock::textures));
            EXPECT_EQ(r.getRenderState(RS::alphaBlendEnable), 0);
            EXPECT_EQ(r.getDeferred(), 1);
            const bool additive = enabled && (pass == passNormal || pass == passGlow);
            const bool once = enabled && pass == passScreenFilter;
            // The three turned copies are recorded for the end of the scene.
            EXPECT_EQ(r.getDeferredDrawCount(), additive ? 3 : 0);
            r.drawDeferred();
            ASSERT_EQ(device.draws().size() - before, additive ? 3u : once ? 1u : 0u);
            for (size_t d = before; d < device.draws().size(); d++) {
                const DrawRecord& draw = device.draws()[d];
                EXPECT_EQ(draw.renderState(RenderState::Lighting), 0u);
                EXPECT_EQ(draw.renderState(RenderState::AlphaBlendEnable), additive ? 1u : 0u);
                if (additive) {
                    EXPECT_EQ(draw.renderState(RenderState::SrcBlend), uint32_t(Blend::One));
                    EXPECT_EQ(draw.renderState(RenderState::DestBlend), uint32_t(Blend::One));
                }
                // The material would clear stage 0; the lock keeps the sphere map there.
                EXPECT_NE(draw.textures[0], nullptr);
                EXPECT_EQ(int(draw.primitiveCount), 1464 * 7);
                Matrix turn;
                turn.setRotationY(2.0944f * float(d - before));
                EXPECT_TRUE(draw.state.world.equals(turn));
            }
        }
    }
}

TEST_F(LSystemPlant, ScreenFilterPassDrawsTheLastGenerationUnchanged)
{
    std::vector<Vector3> atZero = positions();
    plant->render(nullptr, passScreenFilter);
    ASSERT_NE(gfx.device()->lastDraw(), nullptr);
    const std::vector<uint8_t> drawnAtZero = gfx.device()->lastDraw()->vertices;

    // Later, the screen-filter pass still shows the plant of time 0 ...
    plant->setTime(3.0);
    plant->render(nullptr, passScreenFilter);
    EXPECT_EQ(gfx.device()->lastDraw()->vertices, drawnAtZero);
    std::vector<Vector3> unchanged = positions();
    ASSERT_EQ(unchanged.size(), atZero.size());
    for (size_t v = 0; v < atZero.size(); v++) ASSERT_TRUE(near(unchanged[v], atZero[v], 0));

    // ... until a normal pass grows it anew, swayed; the next screen-filter pass shows that.
    plant->render(nullptr, passNormal);
    gfx.renderer->drawDeferred();
    EXPECT_FALSE(near(positions()[100], atZero[100]));
    plant->render(nullptr, passScreenFilter);
    EXPECT_NE(gfx.device()->lastDraw()->vertices, drawnAtZero);
}

TEST_F(LSystemPlant, AChangedSystemGetsADisplayOfItsOwnSize)
{
    plant->setRule('F', "");
    plant->render(nullptr, passNormal);
    gfx.renderer->drawDeferred();
    const DrawRecord* draw = gfx.device()->lastDraw();
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->primitiveCount, 7u);
    EXPECT_EQ(draw->numVertices, 6u);
}

TEST_F(LSystemPlant, ClockStandsStillWhileDisabled)
{
    plant->advanceTime(0.5);
    plant->setEnabled(false);
    plant->advanceTime(2);
    EXPECT_DOUBLE_EQ(plant->getTime(), 0.5);
}
