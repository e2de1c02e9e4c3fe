#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/LoadingScreen.h"
#include "applicationTestSupport.h"
#include "bases/resourceRenderer.h"
#include "core/wFile.h"
#include "host/gfx/RecordingDevice.h"
#include "host/window/HostWindow.h"
#include "io/dataPath.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "support/captureLog.h"

namespace {

// A loading screen on a recording device (no window), with the sample show's pictures and fonts.
class LoadingScreenTest : public ::testing::Test {
protected:
    void start(const std::string& keys)
    {
        configureOnSample(keys);
        auto made = std::make_unique<RecordingFactory>();
        factory = made.get();
        direct3D = std::move(made);
        renderer = std::make_unique<Renderer>();
        ASSERT_TRUE(renderer->init(&window, 320, 240, false, false, false, TextureFormat(), 0, 0, 0));
        renderer->setViewport(Viewport(0, 0, 320, 240, 0, 1));
        setResourceRenderer(renderer.get());
        installLoadingScreenStep();
    }

    void TearDown() override
    {
        fileServices().onOpen = nullptr;
        loadingScreen = nullptr;
        rmTexture.clear();
        renderer.reset();
        setResourceRenderer(nullptr);
        direct3D.reset();
    }

    // One file open, as every loader makes it.
    void openFile()
    {
        wFile file(baseDirectory + "demo.cfg", false);
        EXPECT_TRUE(file.isOpen());
    }

    RecordingDevice* device() { return factory->device(); }

    // The smallest and largest x of a draw's vertices.
    static std::pair<float, float> xRange(const DrawRecord& draw)
    {
        float low = 1e9f, high = -1e9f;
        for (uint32_t v = draw.minIndex; v < draw.minIndex + draw.numVertices; v++) {
            low = std::min(low, draw.vertexFloat(v, 0));
            high = std::max(high, draw.vertexFloat(v, 0));
        }
        return {low, high};
    }

    CaptureLog log;
    HostWindow window;
    RecordingFactory* factory = nullptr;
    std::unique_ptr<Renderer> renderer;
};

float expectedMaskLeft(float r) { return 0.5f - (1.0f - r) * 0.77416664f; }

// Frame k of 40 draws the picture over the whole overlay and the mask with r = (k - 1) / 40,
// blended and in place; finishing logs the count.
TEST_F(LoadingScreenTest, MaskNarrowsWithEveryFileOpen)
{
    start("fileCount 40");
    createLoadingScreen(renderer.get());
    ASSERT_FALSE(loadingScreen.isEmpty());
    for (int k = 1; k <= 40; k++) {
        SCOPED_TRACE(k);
        size_t draws = device()->draws().size();
        size_t mark = device()->mark();
        openFile();
        ASSERT_EQ(device()->draws().size(), draws + 2);
        const DrawRecord& picture = device()->draws()[draws];
        const DrawRecord& mask = device()->draws()[draws + 1];
        EXPECT_EQ(xRange(picture), std::make_pair(-0.5f, 0.5f));
        std::pair<float, float> edges = xRange(mask);
        EXPECT_NEAR(edges.first, expectedMaskLeft(float(k - 1) / 40.0f), 1e-6);
        EXPECT_FLOAT_EQ(edges.second, 0.5f);
        EXPECT_EQ(mask.renderState(RenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(mask.renderState(RenderState::ZWriteEnable), 0u);
        EXPECT_EQ(mask.renderState(RenderState::SrcBlend), uint32_t(Blend::SrcAlpha));
        EXPECT_EQ(mask.renderState(RenderState::DestBlend), uint32_t(Blend::InvSrcAlpha));
        EXPECT_EQ(mask.renderState(RenderState::Lighting), 0u);
        EXPECT_EQ(picture.renderState(RenderState::ZWriteEnable), 0u);
        EXPECT_TRUE(picture.textures[0] != nullptr);
        EXPECT_TRUE(mask.textures[0] == nullptr);

        // The background flickers in blue-green shades.
        for (const GfxCall& c : device()->callsSince(mark)) {
            if (c.name != "clear") continue;
            uint32_t argb = uint32_t(c.args[1]);
            EXPECT_EQ((argb >> 16) & 0xFF, 0u);
            EXPECT_GE((argb >> 8) & 0xFF, 127u);
            EXPECT_LE((argb >> 8) & 0xFF, 154u);
            EXPECT_GE(argb & 0xFF, 127u);
            EXPECT_LE(argb & 0xFF, 154u);
        }
        EXPECT_EQ(device()->presentCount(), k);
    }
    finishLoadingScreen();
    EXPECT_EQ(log.count("FileCount:40"), 1);
    EXPECT_TRUE(loadingScreen.isEmpty());
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(LoadingScreenTest, MaskWithoutOrBeyondTheExpectedCount)
{
    struct Case {
        const char* keys;
        int opens;
        float lastLeft;
        int warnings;
    };
    const Case cases[] = {
        // Without a count the bar stays as it starts, and says so once.
        {"fileCount 0", 3, expectedMaskLeft(0), 1},
        {"fileCount -2", 3, expectedMaskLeft(0), 1},
        // More opens than announced: the edge moves on past the right one.
        {"fileCount 2", 4, expectedMaskLeft(1.5f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        start(c.keys);
        createLoadingScreen(renderer.get());
        for (int i = 0; i < c.opens; i++) openFile();
        std::pair<float, float> edges = xRange(device()->draws().back());
        EXPECT_NEAR(std::min(edges.first, edges.second), std::min(c.lastLeft, 0.5f), 1e-6);
        EXPECT_NEAR(std::max(edges.first, edges.second), std::max(c.lastLeft, 0.5f), 1e-6);
        EXPECT_EQ(log.count("LoadingScreen - fileCount is not above 0"), c.warnings);
        TearDown();
        log.clear();
    }
}

// A new screen releases the one before and is published only once built: the font and
// picture loads of its construction draw nothing.
TEST_F(LoadingScreenTest, ReplacesThePreviousScreenOnlyOnceBuilt)
{
    start("fileCount 40");
    createLoadingScreen(renderer.get());
    openFile();
    // Held here, so the new screen cannot take the old one's address.
    Ref<LoadingScreen> first = loadingScreen;
    size_t draws = device()->draws().size();
    createLoadingScreen(renderer.get());
    EXPECT_NE(loadingScreen.get(), first.get());
    EXPECT_EQ(first->getReferenceCount(), 1) << "the program let go of the old screen";
    EXPECT_EQ(device()->draws().size(), draws);
    EXPECT_EQ(loadingScreen->getOpened(), 0);
    EXPECT_EQ(loadingScreen->getExpected(), 40);
    EXPECT_FALSE(log.quit()) << log.joined();
}

TEST_F(LoadingScreenTest, NoFrameWithoutAScreenOrWhileTheDeviceIsLost)
{
    start("fileCount 40");
    size_t mark = device()->mark();
    openFile();
    updateLoadingScreen();
    finishLoadingScreen();
    EXPECT_EQ(device()->mark(), mark);
    EXPECT_FALSE(log.contains("FileCount:"));

    createLoadingScreen(renderer.get());
    device()->simulateDeviceLoss(true);
    size_t draws = device()->draws().size();
    openFile();
    EXPECT_EQ(device()->draws().size(), draws);
    EXPECT_EQ(loadingScreen->getOpened(), 0);
}

} // namespace
