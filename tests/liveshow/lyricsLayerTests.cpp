// The lyrics layer on the recording device with the sample show's lyric scenes: the entries and
// their keys, the next key's press edge and wrap, the reset key held, blank lines, the exits
// with their progress rates, the test variant's alpha test, and drawing only in the normal
// frame.

#include "core/Matrix.h"
#include "layerSampleSupport.h"
#include "liveshow/LyricsLayer.h"
#include "render/Texture.h"
#include "scene/MeshContainer.h"
#include "scene/TimeSensor.h"

namespace {

class Lyrics : public SampleLayerTest {
protected:
    std::unique_ptr<LyricsLayer> make(int variant)
    {
        auto layer = std::make_unique<LyricsLayer>(owner.get());
        layer->init(variant);
        layer->setActive(true);
        return layer;
    }
    // One frame: the time step, then one render in the pass.
    void frame(LyricsLayer& layer, double step, int pass = passNormal)
    {
        layer.update(step);
        layer.render(nullptr, pass);
    }
    void press(LyricsLayer& layer, int slot)
    {
        owner->keys[slot] = 100;
        frame(layer, 0.02);
        owner->keys[slot] = 0;
        frame(layer, 0.02);
    }
    bool haloDrawnSince(size_t first, LyricsLayer& layer) const
    {
        const GfxBaseTexture* halo = layer.getHaloTexture()->getD3DTexture().get();
        for (size_t i = first; i < draws().size(); i++)
            if (draws()[i].textures[0] == halo) return true;
        return false;
    }
};

} // namespace

TEST(LyricRules, ExitKindsAndProgressRates)
{
    struct Case {
        int kind;
        float p;
        float scale, shift;
    } cases[] = {
        {0, 0.5f, 2, 0}, {1, 0.5f, 1, -1.6f}, {2, 0.5f, 3.5f, 0}, {3, 0.5f, 1, -4.8f}, {0, 1, 3, 0}, {2, 1, 6, 0},
    };
    for (const Case& c : cases) {
        Matrix m = lyricExitTransform(c.kind, c.p);
        EXPECT_FLOAT_EQ(m.m11, c.scale) << c.kind;
        EXPECT_FLOAT_EQ(m.m22, c.scale) << c.kind;
        EXPECT_FLOAT_EQ(m.m33, 1) << c.kind;
        EXPECT_FLOAT_EQ(m.m41, c.shift) << c.kind;
    }
    // Two seconds per exit, ten for the slow growth of kind 2 with halo.
    EXPECT_FLOAT_EQ(lyricProgressRate(1, true, 0), 0.5f);
    EXPECT_FLOAT_EQ(lyricProgressRate(1, true, 1), 0.5f);
    EXPECT_FLOAT_EQ(lyricProgressRate(1, true, 2), 0.1f);
    EXPECT_FLOAT_EQ(lyricProgressRate(1, false, 2), 0.5f);
    EXPECT_FLOAT_EQ(lyricProgressRate(0, true, 2), 0.5f);
}

TEST_F(Lyrics, EntriesAndKeysOfBothVariants)
{
    auto lyrics = make(1);
    ASSERT_EQ(lyrics->getLineCount(), 27);
    for (int i = 0; i < 27; i++) {
        EXPECT_EQ(lyrics->getLine(i).line.isEmpty(), i == 8 || i == 17 || i == 26) << i;
        EXPECT_EQ(lyrics->getLine(i).exitKind, lyricEntries[i].exitKind) << i;
        EXPECT_EQ(lyrics->getLine(i).used, 1);
    }
    EXPECT_EQ(lyrics->getLine(7).exitKind, 1);
    EXPECT_EQ(lyrics->getLine(25).exitKind, 2);
    EXPECT_EQ(lyrics->getNextKey(), 19);
    EXPECT_EQ(lyrics->getResetKey(), 18);
    EXPECT_EQ(lyrics->getShowKey(), 17);
    EXPECT_NE(lyrics->getHaloTexture(), nullptr);

    auto test = make(0);
    ASSERT_EQ(test->getLineCount(), 1);
    EXPECT_FALSE(test->getLine(0).line.isEmpty());
    EXPECT_EQ(test->getNextKey(), 21);
    EXPECT_EQ(test->getResetKey(), 22);
    EXPECT_EQ(test->getShowKey(), 20);
    // Every scene plays once.
    MeshContainer& scene = *test->getLine(0).line;
    ASSERT_GT(scene.getTimeSensorCount(), 0);
    EXPECT_FALSE(scene.getTimeSensor(0)->getLoop());
}

TEST_F(Lyrics, NextAdvancesOncePerPressAndWraps)
{
    auto lyrics = make(1);
    owner->keys[19] = 100;
    for (int i = 0; i < 5; i++) frame(*lyrics, 0.02);
    EXPECT_EQ(lyrics->getPosition(), 1);
    owner->keys[19] = 0;
    frame(*lyrics, 0.02);
    EXPECT_EQ(lyrics->getPosition(), 1);
    for (int i = 0; i < 25; i++) press(*lyrics, 19);
    EXPECT_EQ(lyrics->getPosition(), 26);
    press(*lyrics, 19);
    EXPECT_EQ(lyrics->getPosition(), 0);
    // The keys are handled in every pass, also where nothing is drawn.
    owner->keys[19] = 100;
    lyrics->render(nullptr, passScreenFilter);
    EXPECT_EQ(lyrics->getPosition(), 1);
}

TEST_F(Lyrics, ShowHeldFromTheStartSkipsTheBlankLastEntryThenShowsTheFirstLine)
{
    auto lyrics = make(1);
    owner->keys[17] = 100;
    frame(*lyrics, 0.1);
    // The previous entry is the blank last one: no exit, progress 1 and this frame's step.
    EXPECT_FLOAT_EQ(lyrics->getProgress(), 1.05f);
    EXPECT_TRUE(draws().empty());
    frame(*lyrics, 0.1);
    EXPECT_FALSE(lyrics->isRestartPending());
    EXPECT_FALSE(draws().empty());
    EXPECT_TRUE(haloDrawnSince(0, *lyrics));
    // The line restarted its animation when it came on.
    EXPECT_DOUBLE_EQ(lyrics->getLine(0).line->getTimeSensor(0)->getStartTime(), 0.2);
    // The show key released: the current line waits at its first frame.
    owner->keys[17] = 0;
    frame(*lyrics, 0.3);
    EXPECT_DOUBLE_EQ(lyrics->getLine(0).line->getTimeSensor(0)->getStartTime(), 0.5);
}

TEST_F(Lyrics, ExitsRunAtTheirRatesThenTheCurrentLineShows)
{
    struct Case {
        int advances;  // next presses from the first line
        float perSecond;
    } cases[] = {{1, 0.5f}, {8, 0.5f}, {26, 0.1f}};
    for (const Case& c : cases) {
        auto lyrics = make(1);
        for (int i = 0; i < c.advances; i++) press(*lyrics, 19);
        ASSERT_EQ(lyrics->getPosition(), c.advances);
        EXPECT_FLOAT_EQ(lyrics->getProgress(), 0);
        owner->keys[17] = 100;
        frame(*lyrics, 0.4);
        EXPECT_NEAR(lyrics->getProgress(), 0.4f * c.perSecond, 1e-6f) << c.advances;
        EXPECT_TRUE(lyrics->isRestartPending());
        size_t first = draws().size();
        frame(*lyrics, 0.4);
        EXPECT_NEAR(lyrics->getProgress(), 0.8f * c.perSecond, 1e-6f) << c.advances;
        // The leaving line is drawn with its halo.
        EXPECT_TRUE(haloDrawnSince(first, *lyrics)) << c.advances;
        owner->keys[17] = 0;
    }
}

TEST_F(Lyrics, ABlankCurrentLineDrawsNothingWhileTheKeysGoOn)
{
    auto lyrics = make(1);
    for (int i = 0; i < 8; i++) press(*lyrics, 19);
    ASSERT_TRUE(lyrics->getLine(8).line.isEmpty());
    owner->keys[17] = 100;
    // The exit of line 8, two seconds.
    for (int i = 0; i < 20 && lyrics->getProgress() <= 1; i++) frame(*lyrics, 0.2);
    ASSERT_GT(lyrics->getProgress(), 1);
    size_t first = draws().size();
    frame(*lyrics, 0.2);
    frame(*lyrics, 0.2);
    EXPECT_EQ(draws().size(), first);
    EXPECT_FALSE(lyrics->isRestartPending());
    EXPECT_NEAR(lyrics->getFadeIn(), 0.2f, 1e-5f);
    // The next line's exit is the blank's: skipped, so the line after it shows next.
    press(*lyrics, 19);
    EXPECT_EQ(lyrics->getPosition(), 9);
    EXPECT_GT(lyrics->getProgress(), 1);
    frame(*lyrics, 0.2);
    EXPECT_GT(draws().size(), first);
}

TEST_F(Lyrics, ResetHeldKeepsTheFirstLineFromShowing)
{
    auto lyrics = make(1);
    press(*lyrics, 19);
    press(*lyrics, 19);
    owner->keys[18] = 100;
    owner->keys[17] = 100;
    for (int i = 0; i < 10; i++) {
        frame(*lyrics, 0.3);
        EXPECT_EQ(lyrics->getPosition(), 0);
        EXPECT_LE(lyrics->getProgress(), 1.2f);
    }
    // Only the blank last entry's exit was ever due: nothing drawn.
    EXPECT_TRUE(draws().empty());
}

TEST_F(Lyrics, TestVariantFadesByTheAlphaTestAndLeavesItOn)
{
    auto test = make(0);
    owner->keys[20] = 100;
    // Its only entry is also its own previous one: an exit of kind 0 first.
    frame(*test, 0.5);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaTestEnable), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaFunc), Compare::lessEqual);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaRef), 255);
    for (int i = 0; i < 4; i++) frame(*test, 0.5);
    ASSERT_GT(test->getProgress(), 1);
    frame(*test, 0.5);
    frame(*test, 0.5);
    // Shown: the reference follows the fade-in, 0.25 after half a second.
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaFunc), Compare::lessEqual);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaRef), 63);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaTestEnable), 1);
    EXPECT_EQ(gfx.renderer->getRenderState(RS::alphaBlendEnable), 0);
    EXPECT_EQ(gfx.renderer->getTextureState(0, TSS::magFilter), TextureFilter::linear);
    EXPECT_EQ(gfx.renderer->getDeferred(), 1);
    EXPECT_TRUE(gfx.renderer->getViewTransform().equals(camera));
    EXPECT_FLOAT_EQ(gfx.renderer->getProjection().right, outer.right);
}

TEST_F(Lyrics, TheAmountNeverHidesTheLayer)
{
    auto lyrics = make(1);
    lyrics->setActive(false);
    lyrics->setTarget(0);
    EXPECT_TRUE(lyrics->isActive());
    lyrics->setTarget(0.7f);
    lyrics->render(nullptr, passGlow);
    EXPECT_FLOAT_EQ(lyrics->getCurrentAmount(), 0.35f);
    EXPECT_TRUE(draws().empty());
}
