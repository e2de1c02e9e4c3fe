// The mirror floor on the GL device with the sample show's floor picture: a panel standing on
// the floor, green at its foot and red above, shows above it, its mirror image (green nearest
// the foot, then red) below it, and the floor tints the picture blue.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <memory>

#include "bases/MainPart.h"
#include "bases/PartSTDFunctions.h"
#include "effects/Effect6.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

class PanelMode : public MainPart {
public:
    PanelMode(Renderer* renderer, Effect6* floor) : MainPart(renderer), renderer(renderer), floor(floor)
    {
        setCurrent();
        panel = twoColourPanel(renderer, 100);
    }
    void render(Object* caller, int pass) override
    {
        floor->setClipPlanes(caller, pass);
        renderer->setRenderState(RS::lighting, 0);
        renderer->setObjectTransform(Matrix(Vector3(0, 0, 600)), 0);
        panel->renderMeshDisplay();
        renderer->drawDeferred();
        floor->renderMirror(caller, pass);
    }
    void update(double) override {}

    Renderer* renderer;
    Effect6* floor;
    Ref<Mesh> panel;
};

class MirrorFloorGl : public SampleGlTest {
protected:
    void SetUp() override
    {
        SampleGlTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setProjection(Projection(-0.2f, -0.15f, 0.2f, 0.15f, 0.25f, 5500, false));
        Matrix camera;
        camera.setLookAtInverse(Vector3(0, 150, -300), Vector3(0, -100, 600), Vector3(0, 1, 0));
        renderer->setViewTransform(camera);
    }
    void TearDown() override
    {
        currentMode = nullptr;
        SampleGlTest::TearDown();
    }
    static bool reddish(uint32_t p) { return channel(p, 16) > channel(p, 0) + 30 && channel(p, 16) > 40; }
    static bool greenish(uint32_t p) { return channel(p, 8) > channel(p, 0) + 30 && channel(p, 8) > 40; }
    static bool bluish(uint32_t p) { return channel(p, 0) > channel(p, 16) + 10; }
};

} // namespace

TEST_F(MirrorFloorGl, PanelAboveItsMirrorImageOnABlueTintedFloor)
{
    Effect6 floor(renderer.get());
    floor.init(Vector3(0, -100, 0), Vector3(1, -100, 0), Vector3(0, -100, 1), Matrix(Vector3(0, -100, 0)));
    PanelMode mode(renderer.get(), &floor);
    auto draw = [&](const char* name) {
        renderer->clear(3, Color(0.7f, 0.7f, 0.7f, 1), 0, 1.0f);
        mode.render(nullptr, passNormal);
        return frame(name);
    };
    Ref<Image> on = draw("MirrorFloorOn");
    floor.setEnabled(false);
    Ref<Image> off = draw("MirrorFloorOff");

    // Rows of the picture's middle column that are of one kind, from row `from` down.
    struct Rows {
        int first = -1, last = -1, count = 0;
    };
    auto rowsOf = [&](const Image& picture, bool (*kind)(uint32_t), int from) {
        Rows rows;
        for (int y = from; y < height; y++) {
            if (!kind(rgbAt(picture, width / 2, y))) continue;
            if (rows.first < 0) rows.first = y;
            rows.last = y;
            rows.count++;
        }
        return rows;
    };
    // Without the floor the panel shows red over green.
    const Rows offRed = rowsOf(*off, reddish, 0), offGreen = rowsOf(*off, greenish, 0);
    ASSERT_GT(offRed.count, height / 20);
    ASSERT_GT(offGreen.count, height / 20);
    ASSERT_LT(offRed.last, offGreen.first);
    // With it the panel is unchanged, and below its foot the mirror image shows the other way
    // up: green nearest the foot, red below that, darker than the panel.
    const Rows onRed = rowsOf(*on, reddish, 0);
    EXPECT_NEAR(onRed.first, offRed.first, 2);
    const Rows mirrorGreen = rowsOf(*on, greenish, offGreen.last + 1);
    const Rows mirrorRed = rowsOf(*on, reddish, offGreen.last + 1);
    EXPECT_GT(mirrorGreen.count, offGreen.count / 2);
    EXPECT_GT(mirrorRed.count, offRed.count / 2);
    EXPECT_LT(mirrorGreen.last, mirrorRed.first);
    uint32_t image = rgbAt(*on, width / 2, (mirrorRed.first + mirrorRed.last) / 2);
    uint32_t panel = rgbAt(*on, width / 2, (offRed.first + offRed.last) / 2);
    EXPECT_LT(channel(image, 16), channel(panel, 16));

    // The floor beside the panel darkens the grey background towards blue; the sky above the
    // floor's horizon stays grey.
    uint32_t floorBeside = rgbAt(*on, width / 8, height - 4);
    EXPECT_TRUE(bluish(floorBeside)) << std::hex << floorBeside;
    EXPECT_LT(brightness(floorBeside), brightness(rgbAt(*off, width / 8, height - 4)));
    EXPECT_EQ(rgbAt(*on, 2, 2), rgbAt(*off, 2, 2));
}
