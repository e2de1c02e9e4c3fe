// The printer and the sky box on the GL device with the sample show's pictures and tables.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <cstdlib>
#include <memory>

#include "bases/PartSTDFunctions.h"
#include "effects/Effect13.h"
#include "effects/SkyBox.h"
#include "effectsTestSupport.h"
#include "render/RenderTarget.h"

namespace {

class EffectsGl : public SampleGlTest {
protected:
    EffectsGl() : SampleGlTest(320, 240) {}
};

} // namespace

TEST_F(EffectsGl, TextsInTheSampleFonts)
{
    const uint32_t background = 0x000066;
    renderer->clear(3, Color(0, 0, 0.4f, 1), 0, 1.0f);
    Effect13 printer(renderer.get());
    printer.init(true, 0);
    // Yellow ASCII from FONT1 in the top band, white Latin-1 letters from FONT2 below it.
    printer.print(0.05f, 0.1f, "Hello, Effects! 0123", Color(1, 1, 0, 0.2f), 0.1f);
    printer.print(0.05f, 0.4f, "Gr\xFC\xDF\x65 \xC4\xD6\xDC \xE4\xF6", Color(1, 1, 1, 1), 0.12f);
    printer.render(nullptr, passNormal);
    Ref<Image> picture = frame("TextsInTheSampleFonts");

    int yellow = 0, white = 0, stray = 0, blackened = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t p = rgbAt(*picture, x, y);
            bool inFirst = y >= int(0.1f * height) - 1 && y <= int(0.2f * height) + 1;
            bool inSecond = y >= int(0.4f * height) - 1 && y <= int(0.52f * height) + 1;
            if (channel(p, 16) > 200 && channel(p, 8) > 200 && channel(p, 0) < 80) yellow += inFirst;
            if (channel(p, 16) > 200 && channel(p, 8) > 200 && channel(p, 0) > 200) white += inSecond;
            // Nothing is drawn outside the two lines, nor left of where they start.
            if ((!inFirst && !inSecond) || x < int(0.05f * width) - 1) stray += p != background;
            // Around and between the glyphs the blue shows through: the black of the cells is
            // blended away, not drawn as a box behind every glyph (the glyphs' own rims may be
            // dark).
            else blackened += brightness(p) < 40;
        }
    }
    EXPECT_GT(yellow, 400);
    EXPECT_GT(white, 400);
    EXPECT_EQ(stray, 0);
    EXPECT_LT(blackened, (yellow + white) / 4);

    // Cleared, nothing is drawn.
    renderer->clear(3, Color(0, 0, 0.4f, 1), 0, 1.0f);
    printer.clear();
    printer.render(nullptr, passNormal);
    Ref<Image> empty = frame("TextsCleared");
    for (int i = 0; i < width * height; i++) ASSERT_EQ(empty->pixels[i] & 0xFFFFFF, background);
}

TEST_F(EffectsGl, SkyBoxAroundTheEye)
{
    SkyBox box(renderer.get());
    box.init(demoConfig.getString("skyBoxFileName"));
    renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500, false));
    auto view = [&](Vector3 eye, float turn, const char* name) {
        Matrix camera;
        camera.setRotationY(turn);
        camera.setTranslation(eye);
        renderer->setViewTransform(camera);
        renderer->clear(3, Color(1, 0, 0, 1), 0, 1.0f);
        box.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> ahead = view(Vector3(0, 0, 0), 0, "SkyBoxAhead");
    Ref<Image> moved = view(Vector3(300, -120, 45), 0, "SkyBoxMoved");
    Ref<Image> turned = view(Vector3(0, 0, 0), 0.7853982f, "SkyBoxTurned");

    int uncovered = 0, movedApart = 0, turnedApart = 0;
    for (int i = 0; i < width * height; i++) {
        uint32_t a = ahead->pixels[i] & 0xFFFFFF, m = moved->pixels[i] & 0xFFFFFF, t = turned->pixels[i] & 0xFFFFFF;
        // The box clears the target itself and then covers the whole picture.
        uncovered += a == 0 || a == 0xFF0000;
        for (int shift = 0; shift < 24; shift += 8) {
            movedApart += std::abs(channel(a, shift) - channel(m, shift)) > 2;
            turnedApart += std::abs(channel(a, shift) - channel(t, shift)) > 8;
        }
    }
    EXPECT_EQ(uncovered, 0);
    // Moving the eye shows the same picture; turning it shows other parts of the box.
    EXPECT_EQ(movedApart, 0);
    EXPECT_GT(turnedApart, width * height / 10);
}
