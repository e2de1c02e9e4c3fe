// The colliding boxes: one step per advance, the corner test with its inclusive bounds, the
// pair coming to rest at contact, and the pass protocol.

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "effects/CollidingBoxesEffect.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

class CollidingBoxes : public QuietDataFolderTest {
protected:
    void SetUp() override
    {
        QuietDataFolderTest::SetUp();
        picture("himmel", 8, 8, 0xFF4080C0);
        effect = std::make_unique<CollidingBoxesEffect>(gfx.renderer.get());
    }
    void TearDown() override
    {
        effect.reset();
        QuietDataFolderTest::TearDown();
    }
    CollidingBox* box(const Vector3& half, const Matrix& placement, const Vector3& velocity)
    {
        CollidingBox* made = effect->addBox();
        made->init("himmel", half, placement, velocity);
        return made;
    }
    float x(int i) { return effect->getBoxes()[i]->getTransform().m41; }

    std::unique_ptr<CollidingBoxesEffect> effect;
};

// The inverse kept with a box maps its own centre to the local origin.
void expectInverseMatches(const CollidingBox& b)
{
    Matrix product = b.getTransform() * b.getInverseTransform();
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_NEAR(product.get(r, c), r == c ? 1 : 0, 1e-4) << r << c;
}

} // namespace

TEST_F(CollidingBoxes, InitMakesTwoBoxesThatCloseInByOneStepEach)
{
    effect->init();
    ASSERT_EQ(effect->getBoxes().getCount(), 2);
    for (int i = 0; i < 2; i++) {
        const CollidingBox& b = *effect->getBoxes()[i];
        EXPECT_EQ(b.getOwner(), effect.get());
        EXPECT_EQ(b.getHalfSize().x, 100);
        const Mesh& mesh = *b.getMesh();
        EXPECT_EQ(mesh.getNumMaterials(), 1);
        EXPECT_TRUE(mesh.getDisplay() != nullptr);
        expectInverseMatches(b);
    }
    EXPECT_EQ(x(0), -500);
    EXPECT_EQ(x(1), 500);

    // Apart, one advance moves each box by exactly its velocity, whatever the frame's length.
    effect->advanceTime(5);
    EXPECT_EQ(x(0), -499);
    EXPECT_EQ(x(1), 499);
    EXPECT_EQ(effect->getTime(), 5);
    expectInverseMatches(*effect->getBoxes()[0]);
}

TEST_F(CollidingBoxes, TheyComeToRestAtContact)
{
    effect->init();
    // 399 advances leave the faces 2 apart; from then on the pair stays within a few steps of
    // contact, symmetric about the origin, and never overlaps by more than one step.
    for (int frame = 0; frame < 399; frame++) effect->advanceTime(0.016);
    EXPECT_EQ(x(0), -101);
    EXPECT_EQ(x(1), 101);
    for (int frame = 0; frame < 600; frame++) {
        effect->advanceTime(0.016);
        SCOPED_TRACE(frame);
        ASSERT_EQ(x(0), -x(1));
        ASSERT_GE(x(1) - x(0), 200);
        ASSERT_LE(x(1) - x(0), 208);
    }
}

TEST_F(CollidingBoxes, CornersInsideWithInclusiveBounds)
{
    struct Case {
        const char* name;
        Vector3 half;
        Vector3 place;
        float turnY;
        int inside;
    };
    const Case cases[] = {
        {"whole face exactly on the face", Vector3(100, 100, 100), Vector3(200, 0, 0), 0, 4},
        {"just beyond the face", Vector3(100, 100, 100), Vector3(200.5f, 0, 0), 0, 0},
        {"one edge through a corner region", Vector3(100, 100, 100), Vector3(150, 150, 0), 0, 2},
        {"a small box wholly inside", Vector3(10, 10, 10), Vector3(20, -30, 40), 0.5f, 8},
        {"a long bar through it, corners outside", Vector3(300, 10, 10), Vector3(0, 0, 0), 0.7f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix placement;
        placement.setRotationY(c.turnY);
        placement.setTranslation(c.place);
        CollidingBoxesEffect pair(gfx.renderer.get());
        CollidingBox* mover = pair.addBox();
        mover->init("himmel", Vector3(100, 100, 100), Matrix(), Vector3(1, 0, 0));
        CollidingBox* b = pair.addBox();
        b->init("himmel", c.half, placement, Vector3(0, 0, 0));
        EXPECT_EQ(mover->cornersInside(*b), c.inside);
        // Every corner inside pushes the box back by one step.
        mover->resolveCorners(*b);
        EXPECT_FLOAT_EQ(mover->getTransform().m41, -float(c.inside));
        expectInverseMatches(*mover);
    }
}

TEST_F(CollidingBoxes, AStepTestsEveryOtherBoxButNeverItself)
{
    CollidingBox* a = box(Vector3(100, 100, 100), Matrix(), Vector3(1, 0, 0));
    box(Vector3(10, 10, 10), Matrix(Vector3(300, 0, 0)), Vector3(0, 0, 0));
    // A box wholly inside the moving one: its 8 corners push it back 8 steps. The box's own
    // corners, always inside itself, push nothing.
    box(Vector3(10, 10, 10), Matrix(Vector3(50, 0, 0)), Vector3(0, 0, 0));
    a->step();
    EXPECT_EQ(a->getTransform().m41, 1 - 8);
    // Alone, a box only moves.
    CollidingBoxesEffect lonely(gfx.renderer.get());
    CollidingBox* single = lonely.addBox();
    single->init("himmel", Vector3(100, 100, 100), Matrix(), Vector3(0, 2, 0));
    single->step();
    EXPECT_EQ(single->getTransform().m42, 2);
}

TEST_F(CollidingBoxes, DrawsInPassesOneAndSixteenOnlyWhileEnabled)
{
    effect->init();
    for (bool enabled : {true, false}) {
        for (int pass : {passNormal, passReflection, passScreenFilter, passMirror, passGlow, passProjector}) {
            SCOPED_TRACE(std::to_string(pass) + (enabled ? " enabled" : " disabled"));
            effect->setEnabled(enabled);
            gfx.renderer->setRenderState(RS::lighting, 1);
            size_t draws = gfx.device()->draws().size();
            effect->render(nullptr, pass);
            size_t drawn = gfx.device()->draws().size() - draws;
            bool drawsHere = enabled && (pass == passNormal || pass == passGlow);
            EXPECT_EQ(drawn, drawsHere ? 2u : 0u);
            EXPECT_EQ(gfx.renderer->getRenderState(RS::lighting), drawsHere ? 0 : 1);
            for (size_t i = draws; i < gfx.device()->draws().size(); i++) {
                const DrawRecord& d = gfx.device()->draws()[i];
                EXPECT_EQ(d.primitiveCount, 12u);
                EXPECT_EQ(d.renderState(RenderState::Lighting), 0u);
                EXPECT_EQ(d.renderState(RenderState::AlphaBlendEnable), 0u);
                EXPECT_TRUE(d.textures[0] != nullptr);
            }
        }
    }
    // The second box is drawn at its own place.
    effect->setEnabled(true);
    effect->render(nullptr, passNormal);
    EXPECT_EQ(gfx.renderer->getObjectTransform(0).m41, 500);

    // Disabled, neither the clock nor the boxes move.
    effect->setEnabled(false);
    effect->advanceTime(1);
    EXPECT_EQ(effect->getTime(), 0);
    EXPECT_EQ(x(0), -500);
}

TEST_F(CollidingBoxes, UninitialisedBoxesAndBoxesOutlivingTheirEffect)
{
    // A box added but never initialised draws nothing and does not stop the others.
    effect->addBox();
    box(Vector3(100, 100, 100), Matrix(), Vector3(1, 0, 0));
    effect->render(nullptr, passNormal);
    EXPECT_EQ(gfx.device()->draws().size(), 1u);

    // A box kept after its effect is gone still steps, alone.
    Ref<CollidingBox> kept = effect->getBoxes()[1];
    effect.reset();
    EXPECT_EQ(kept->getOwner(), nullptr);
    kept->step();
    EXPECT_EQ(kept->getTransform().m41, 1);
}
