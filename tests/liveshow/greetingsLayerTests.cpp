// The greetings layer on the recording device with the sample show's fonts: the page table, the
// page key's edge and wrap, the phases and sizes, and the two printers swapping roles.

#include <cstring>
#include <set>
#include <string>

#include "effects/Effect13.h"
#include "layerSampleSupport.h"
#include "liveshow/GreetingsLayer.h"
#include "render/Mesh.h"
#include "render/Texture.h"

namespace {

class Greetings : public SampleLayerTest {
protected:
    void SetUp() override
    {
        SampleLayerTest::SetUp();
        if (HasFatalFailure()) return;
        layer = std::make_unique<GreetingsLayer>(owner.get());
        layer->init();
        layer->setActive(true);
    }
    void TearDown() override
    {
        layer.reset();
        SampleLayerTest::TearDown();
    }
    static int quads(Effect13* printer) { return printer->getFont(0)->mesh->getNumVertices() / 4; }
    void step()
    {
        owner->keys[24] = 90;
        layer->render(nullptr, passNormal);
        owner->keys[24] = 0;
        layer->render(nullptr, passNormal);
    }
    std::unique_ptr<GreetingsLayer> layer;
};

} // namespace

TEST(GreetingsRules, PageTableAndSizes)
{
    const int counts[12] = {1, 1, 1, 1, 2, 3, 1, 1, 1, 1, 1, 1};
    std::set<std::string> names;
    for (int p = 0; p < 12; p++) {
        ASSERT_EQ(greetingsPages[p].count, counts[p]) << p;
        for (int k = 0; k < greetingsPages[p].count; k++) {
            // Every name has a length, so the sizes never divide by zero.
            EXPECT_GE(std::strlen(greetingsPages[p].names[k]), 1u);
            names.insert(greetingsPages[p].names[k]);
        }
    }
    EXPECT_EQ(names.size(), 15u);
    EXPECT_STREQ(greetingsPages[11].names[0], " ");

    struct Size {
        bool incoming;
        float phase;
        int longest;
        float size;
    } sizes[] = {
        {true, 0, 8, 5 * 0.05f},          {true, 128, 8, 3 * 0.05f}, {true, 255, 8, (1 / 64.0f + 1) * 0.05f},
        {false, 0, 8, 0.05f},             {false, 140, 8, 116 / 256.0f * 0.05f},
        {true, 0, 0, 5 * 0.4f},           // a longest length of 0 counts as 1
    };
    for (const Size& s : sizes) {
        float size = s.incoming ? greetingsIncomingSize(s.phase, s.longest) : greetingsOutgoingSize(s.phase, s.longest);
        EXPECT_NEAR(size, s.size, 1e-6f) << s.incoming << " " << s.phase;
    }
}

TEST_F(Greetings, PageZeroArrivesAloneOnTheSecondPrinter)
{
    layer->render(nullptr, passNormal);
    EXPECT_EQ(layer->getPage(), 0);
    // Seven copies of every character of the first name, nothing leaving.
    const int length = int(std::strlen(greetingsPages[0].names[0]));
    EXPECT_EQ(quads(layer->getPrinterB()), 7 * length);
    EXPECT_EQ(quads(layer->getPrinterA()), 0);
    EXPECT_EQ(layer->getPrinterA()->getFont(0)->name, String("FONTB32x32"));
    EXPECT_EQ(layer->getPrinterB()->getFont(0)->name, String("FONTA32x32"));
}

TEST_F(Greetings, ThePageKeyStepsOncePerPressAndTheRolesSwap)
{
    owner->keys[24] = 90;
    for (int i = 0; i < 4; i++) layer->render(nullptr, passNormal);
    EXPECT_EQ(layer->getPage(), 1);
    EXPECT_EQ(layer->getPageCount(), 1);
    // Odd: page 1 arrives on printer A, page 0 leaves on printer B, and B is drawn first.
    const int incoming = int(std::strlen(greetingsPages[1].names[0]));
    const int outgoing = int(std::strlen(greetingsPages[0].names[0]));
    EXPECT_EQ(quads(layer->getPrinterA()), 7 * incoming);
    EXPECT_EQ(quads(layer->getPrinterB()), 7 * outgoing);
    size_t first = draws().size();
    layer->render(nullptr, passNormal);
    ASSERT_EQ(draws().size() - first, 2u);
    EXPECT_EQ(draws()[first].textures[0], layer->getPrinterB()->getFont(0)->texture->getD3DTexture().get());
    EXPECT_EQ(draws()[first + 1].textures[0], layer->getPrinterA()->getFont(0)->texture->getD3DTexture().get());
    // Point-sampled while printing, linear again afterwards.
    EXPECT_EQ(draws()[first].stageState(0, StageState::MagFilter), gfxValue(Filter::Point));
    EXPECT_EQ(gfx.renderer->getTextureState(0, TSS::magFilter), TextureFilter::linear);
    EXPECT_EQ(gfx.renderer->getTextureState(0, TSS::minFilter), TextureFilter::linear);

    owner->keys[24] = 0;
    layer->render(nullptr, passNormal);
    step();
    EXPECT_EQ(layer->getPage(), 2);
    // Even again: the second printer takes the arriving names.
    EXPECT_EQ(quads(layer->getPrinterB()), 7 * int(std::strlen(greetingsPages[2].names[0])));
}

TEST_F(Greetings, FromTheLastPageBackToTheFirstNothingLeaves)
{
    for (int i = 0; i < 11; i++) step();
    EXPECT_EQ(layer->getPage(), 11);
    // Page 11's only name is a blank: it prints nothing.
    EXPECT_EQ(layer->getPageCount() % 2, 1);
    EXPECT_EQ(quads(layer->getPrinterA()), 0);
    step();
    EXPECT_EQ(layer->getPage(), 0);
    EXPECT_EQ(layer->getPageCount(), 12);
    EXPECT_EQ(quads(layer->getPrinterA()), 0);
    EXPECT_EQ(quads(layer->getPrinterB()), 7 * int(std::strlen(greetingsPages[0].names[0])));
}

TEST_F(Greetings, PhasesMoveOnlyInTheFirstRenderAfterAnUpdate)
{
    step();
    layer->update(0.1);
    layer->render(nullptr, passNormal);
    EXPECT_NEAR(layer->getIncomingPhase(), 24, 1e-4f);
    EXPECT_NEAR(layer->getOutgoingPhase(), 24, 1e-4f);
    layer->render(nullptr, passNormal);
    EXPECT_NEAR(layer->getIncomingPhase(), 24, 1e-4f);
    for (int i = 0; i < 20; i++) {
        layer->update(0.1);
        layer->render(nullptr, passNormal);
    }
    // The leaving names stop at 140; the arriving ones are capped at 255 when printed.
    EXPECT_FLOAT_EQ(layer->getOutgoingPhase(), 140);
    layer->render(nullptr, passNormal);
    EXPECT_FLOAT_EQ(layer->getIncomingPhase(), 255);
    // A page step starts both phases again.
    step();
    EXPECT_EQ(layer->getIncomingPhase(), 0);
    EXPECT_EQ(layer->getOutgoingPhase(), 0);
}

TEST_F(Greetings, InactiveItStandsStill)
{
    layer->setActive(false);
    owner->keys[24] = 90;
    layer->update(1);
    layer->render(nullptr, passNormal);
    EXPECT_EQ(layer->getPage(), 0);
    EXPECT_EQ(layer->getTime(), 0);
    EXPECT_TRUE(draws().empty());
}

TEST_F(Greetings, PrintsInWhicheverPassItIsCalledIn)
{
    // The printers draw in the normal and the glow pass; the layer itself does not choose.
    struct Case {
        int pass;
        size_t draws;
    } cases[] = {{passNormal, 1}, {passGlow, 1}, {passScreenFilter, 0}};
    for (const Case& c : cases) {
        size_t first = draws().size();
        layer->update(0.05);
        layer->render(nullptr, c.pass);
        EXPECT_EQ(draws().size() - first, c.draws) << c.pass;
    }
    // Every call, whatever its pass, consumed its step.
    EXPECT_NEAR(layer->getIncomingPhase(), 3 * 12, 1e-3f);
}
