// Every scene of the live show drawn on the GL device at 320 x 240 for a few frames, with the
// glow filter and without, as the live mode draws them: the owner is the current mode and
// renders the shown scene again when the glow asks. Each frame is probed for the scene's main
// content. Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "liveshow/PartSTD1.h"
#include "liveshow/PartSTD10.h"
#include "liveshow/PartSTD11.h"
#include "liveshow/PartSTD12.h"
#include "liveshow/PartSTD2.h"
#include "liveshow/PartSTD3.h"
#include "liveshow/PartSTD4.h"
#include "liveshow/PartSTD5.h"
#include "liveshow/PartSTD6.h"
#include "liveshow/PartSTD7.h"
#include "liveshow/PartSTD8.h"
#include "liveshow/PartSTD9.h"
#include "scenePartTestSupport.h"

namespace {

// What a frame shows: how many pixels stand out from the background colour, and the mean
// colour of the picture.
struct FrameSummary {
    double standingOut = 0;  // more than 40 away from the background colour
    double white = 0;        // every channel above 220
    double warm = 0;         // red at least 30 above blue
    double dark = 0;         // red, green and blue summed below 90
    int meanRed = 0, meanGreen = 0, meanBlue = 0;
    int centreBrightest = 0; // the brightest pixel of the middle 41 x 41
};

class ScenePartsGl : public SampleGlTest {
protected:
    ScenePartsGl() : SampleGlTest(320, 240) {}
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        seedRandom(77);
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
        owner = std::make_unique<SceneOwner>(renderer.get());
    }
    void TearDown() override
    {
        owner.reset();
        SampleGlTest::TearDown();
    }
    Ref<ScreenFilter1> makeGlow()
    {
        Ref<ScreenFilter1> glow(new ScreenFilter1(renderer.get()));
        glow->init(10, 0.05f);
        return glow;
    }
    static FrameSummary summarise(const Image& image, uint32_t background)
    {
        FrameSummary s;
        long red = 0, green = 0, blue = 0, out = 0, white = 0, warm = 0, dark = 0;
        const int n = image.width * image.height;
        for (int i = 0; i < n; i++) {
            uint32_t p = image.pixels[i] & 0xFFFFFF;
            red += channel(p, 16);
            green += channel(p, 8);
            blue += channel(p, 0);
            int d = std::abs(channel(p, 16) - channel(background, 16)) + std::abs(channel(p, 8) - channel(background, 8)) +
                    std::abs(channel(p, 0) - channel(background, 0));
            if (d > 40) out++;
            int r = channel(p, 16), g = channel(p, 8), b = channel(p, 0);
            if (r > 220 && g > 220 && b > 220) white++;
            if (r >= b + 30) warm++;
            if (r + g + b < 90) dark++;
        }
        s.white = double(white) / n;
        s.warm = double(warm) / n;
        s.dark = double(dark) / n;
        s.standingOut = double(out) / n;
        s.meanRed = int(red / n);
        s.meanGreen = int(green / n);
        s.meanBlue = int(blue / n);
        return s;
    }

    // Draws the scene as the live mode does: warmed up, then frames of update and render,
    // each read back. Returns the frames' summaries against the background colour.
    // The brightest pixel (red, green and blue summed) in a box of the picture.
    static int brightestIn(const Image& image, int x0, int y0, int x1, int y1)
    {
        int most = 0;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++) most = std::max(most, brightness(rgbAt(image, x, y)));
        return most;
    }

    template <class Part>
    std::vector<FrameSummary> show(const std::string& name, Part& part, bool glow, uint32_t background, double step,
                                   int frames, const std::function<void(int)>& beforeFrame = nullptr)
    {
        owner->shown = &part;
        part.warmUp();
        frame((name + "-warmup").c_str());
        std::vector<FrameSummary> summaries;
        for (int f = 0; f < frames; f++) {
            if (beforeFrame) beforeFrame(f);
            part.update(step);
            part.render(nullptr, passNormal);
            Ref<Image> picture = frame((name + (glow ? "-glow-" : "-plain-") + std::to_string(f)).c_str());
            summaries.push_back(summarise(*picture, background));
            summaries.back().centreBrightest = brightestIn(*picture, 140, 100, 180, 140);
        }
        owner->shown = nullptr;
        EXPECT_FALSE(log.quit()) << name << ": " << log.joined();
        return summaries;
    }

    using Check = std::function<void(const FrameSummary&, bool glow, int frame)>;

    // The scene drawn without glow and, when it takes the glow filter, with it; every frame
    // summarised and checked.
    template <class Part>
    void drawScene(const std::string& name, uint32_t background, double step, int frames,
                   const std::function<void(int)>& keys, const Check& check)
    {
        constexpr bool takesGlow = requires(Part p) { p.setGlowFilter(Ref<ScreenFilter1>()); };
        for (bool glow : {false, true}) {
            if (glow && !takesGlow) continue;
            owner->releaseAll();
            Part part(owner.get());
            part.init();
            if constexpr (takesGlow) part.setGlowFilter(glow ? makeGlow() : Ref<ScreenFilter1>());
            std::vector<FrameSummary> summaries = show(name, part, glow, background, step, frames, keys);
            for (size_t f = 0; f < summaries.size(); f++) {
                const FrameSummary& s = summaries[f];
                SCOPED_TRACE(name + (glow ? " glow" : " plain") + " frame " + std::to_string(f));
                                check(s, glow, int(f));
            }
        }
    }

    std::unique_ptr<SceneOwner> owner;
};


} // namespace

// The letters in white over the dark tubes; key slot 14 in frame 1 lights the orange
// background in frame 2.
TEST_F(ScenePartsGl, LogoFlight)
{
    drawScene<PartSTD1>("LogoFlight", 0x000000, 0.5, 3, [&](int f) { owner->keys[14] = f == 1 ? 100 : 0; },
                        [](const FrameSummary& s, bool, int f) {
                            if (f < 2) {
                                EXPECT_GT(s.white, 0.03);
                                EXPECT_GT(s.dark, 0.2);
                                EXPECT_GT(s.standingOut, 0.3);
                            } else {
                                EXPECT_GT(s.warm, 0.3);
                                EXPECT_GT(s.meanRed, 150);
                            }
                        });
}

// Sky and fog everywhere, the reddish spiral tubes (white where they glow).
TEST_F(ScenePartsGl, SpiralSky)
{
    drawScene<PartSTD2>("SpiralSky", 0x000000, 0.5, 3, nullptr, [](const FrameSummary& s, bool glow, int) {
        EXPECT_GT(s.standingOut, 0.99);
        if (glow)
            EXPECT_GT(s.white, 0.03);
        else
            EXPECT_GT(s.warm, 0.008);
    });
}

// Fog sheets in front of the foggy sky; the dark, glinting knot while key slot 14 is held.
TEST_F(ScenePartsGl, TorusKnot)
{
    drawScene<PartSTD3>("TorusKnot", 0x000000, 0.5, 3, [&](int f) { owner->keys[14] = f > 0 ? 100 : 0; },
                        [](const FrameSummary& s, bool, int f) {
                            EXPECT_GT(s.standingOut, 0.75);
                            if (f == 0)
                                EXPECT_LT(s.dark, 0.005);
                            else
                                EXPECT_GT(s.dark, 0.015);
                        });
}

// The stone arches standing out of the close fog, nothing bright.
TEST_F(ScenePartsGl, SceneFile)
{
    drawScene<PartSTD4>("SceneFile", 0x4C8099, 2.0, 3, nullptr, [](const FrameSummary& s, bool, int) {
        EXPECT_GT(s.standingOut, 0.08);
        EXPECT_LT(s.white, 0.01);
    });
}

// The coloured boxes on black; the additive pulse copy in frame 2 brightens the picture and
// keeps its colours.
TEST_F(ScenePartsGl, BoxCloud)
{
    int unpulsed = 0;
    drawScene<PartSTD5>("BoxCloud", 0x000000, 0.5, 3, [&](int f) { owner->keys[14] = f == 2 ? 100 : 0; },
                        [&](const FrameSummary& s, bool, int f) {
                            EXPECT_GT(s.standingOut, 0.5);
                            const int brightness = s.meanRed + s.meanGreen + s.meanBlue;
                            if (f < 2) {
                                EXPECT_LT(s.white, 0.01);
                                unpulsed = brightness;
                            } else {
                                EXPECT_GT(brightness, unpulsed + 60);
                                EXPECT_LT(s.white, 0.05);
                            }
                        });
}

// The grey spikes and the dark balls cover nearly all of the fog.
TEST_F(ScenePartsGl, Metaballs)
{
    drawScene<PartSTD6>("Metaballs", 0x4C8099, 4.0, 3, nullptr, [](const FrameSummary& s, bool, int) {
        EXPECT_GT(s.standingOut, 0.9);
        EXPECT_GT(s.dark, 0.05);
    });
}

// Bubbles and rings over the dark blue; glowing white where the glow adds up.
TEST_F(ScenePartsGl, RingsAndBubbles)
{
    drawScene<PartSTD7>("RingsAndBubbles", 0x0A1433, 0.5, 3, nullptr, [](const FrameSummary& s, bool glow, int) {
        EXPECT_GT(s.standingOut, 0.5);
        if (glow) EXPECT_GT(s.white, 0.05);
        EXPECT_GT(s.meanBlue, s.meanRed + 30);
    });
}

// The cubes over grey, the bright trailed object in the middle.
TEST_F(ScenePartsGl, VertexTrails)
{
    drawScene<PartSTD8>("VertexTrails", 0x26292B, 0.5, 3, nullptr, [](const FrameSummary& s, bool, int) {
        EXPECT_GT(s.standingOut, 0.6);
        EXPECT_GT(s.centreBrightest, 600);
    });
}

// The chrome room with the orange hair ball; the white-framed window from frame 1 on, and
// more hair balls in frame 2.
TEST_F(ScenePartsGl, RippleRoom)
{
    drawScene<PartSTD9>("RippleRoom", 0x26292B, 0.5, 3,
                        [&](int f) {
                            owner->keys[14] = f > 0 ? 100 : 0;
                            owner->keys[16] = f == 2 ? 100 : 0;
                        },
                        [](const FrameSummary& s, bool, int f) {
                            EXPECT_GT(s.warm, 0.05);
                            if (f == 0)
                                EXPECT_LT(s.white, 0.005);
                            else
                                EXPECT_GT(s.white, 0.008);
                        });
}

// The blue cube tunnel on black; the mirror box with its coloured glints while key slot 14 is
// held.
TEST_F(ScenePartsGl, CubeTunnel)
{
    drawScene<PartSTD10>("CubeTunnel", 0x000000, 0.5, 3,
                         [&](int f) {
                             owner->keys[14] = f > 0 ? 100 : 0;
                             owner->keys[16] = f == 2 ? 100 : 0;
                         },
                         [](const FrameSummary& s, bool, int f) {
                             EXPECT_GT(s.standingOut, 0.5);
                             EXPECT_GT(s.meanBlue, s.meanRed + 20);
                             if (f == 0)
                                 EXPECT_LT(s.warm, 0.001);
                             else
                                 EXPECT_GT(s.warm, 0.002);
                         });
}

// The orange streaks around the kaleidoscope, the wall cubes in the fog beyond.
TEST_F(ScenePartsGl, WaveWall)
{
    drawScene<PartSTD11>("WaveWall", 0x4C8099, 0.5, 3, [&](int f) { owner->keys[16] = f == 2 ? 100 : 0; },
                         [](const FrameSummary& s, bool, int) {
                             EXPECT_GT(s.standingOut, 0.85);
                             EXPECT_GT(s.warm, 0.2);
                         });
}

// Red-lit pointers in the dark lattice; with the glow the lattice lines glow over it all.
TEST_F(ScenePartsGl, PointerLattice)
{
    drawScene<PartSTD12>("PointerLattice", 0x000000, 2.0, 3, nullptr, [](const FrameSummary& s, bool glow, int frame) {
        // The pointers, still short in the first frame, show over the glowing lattice later.
        if (!glow || frame > 0) EXPECT_GT(s.warm, 0.0005);
        // The lattice's cool glow fills the picture without washing it out.
        EXPECT_GT(s.meanBlue, s.meanRed + 20);
        EXPECT_LT(s.white, 0.5);
        EXPECT_GT(s.standingOut, glow ? 0.9 : 0.05);
    });
}
