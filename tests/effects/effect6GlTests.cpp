// The mirror floor on the GL device with the sample show's floor picture: a red panel standing
// on the floor shows above it, its mirror image below it, and the floor tints the picture blue.
// Set GFX_TEST_PICTURES to a folder to get the frames as PNG files.

#include <memory>

#include "app/MainPart.h"
#include "app/PartSTDFunctions.h"
#include "effects/Effect6.h"
#include "effectsTestSupport.h"
#include "render/Mesh.h"

namespace {

// A red panel of 200 x 200 units from the floor upwards, facing the eye.
Ref<Mesh> redPanel(Renderer* renderer)
{
    Ref<Mesh> mesh(new Mesh);
    mesh->setNumberOfMaterials(1);
    mesh->setNumberOfVertices(4);
    mesh->getVertex(0)->set(-100, -100, 0);
    mesh->getVertex(1)->set(100, -100, 0);
    mesh->getVertex(2)->set(100, 100, 0);
    mesh->getVertex(3)->set(-100, 100, 0);
    mesh->addColors(1, false);
    mesh->getColor(0)->set(1, 0.1f, 0.1f, 1);
    mesh->setNumberOfFaces(2);
    mesh->getFace(0)->setVertexIndices(0, 1, 2)->setColorIndices(0, 0, 0);
    mesh->getFace(1)->setVertexIndices(2, 3, 0)->setColorIndices(0, 0, 0);
    mesh->createMeshDisplay(renderer, false);
    return mesh;
}

class PanelMode : public MainPart {
public:
    PanelMode(Renderer* renderer, Effect6* floor) : MainPart(renderer), renderer(renderer), floor(floor)
    {
        setCurrent();
        panel = redPanel(renderer);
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

    // Without the floor the panel shows in one block; with it, a second, darker red block (the
    // mirror image) shows below the panel's foot.
    auto redRows = [&](const Image& picture, int x, int& first, int& last) {
        int count = 0;
        first = -1;
        for (int y = 0; y < height; y++) {
            if (!reddish(rgbAt(picture, x, y))) continue;
            if (first < 0) first = y;
            last = y;
            count++;
        }
        return count;
    };
    int offFirst = 0, offLast = 0, onFirst = 0, onLast = 0;
    int offRed = redRows(*off, width / 2, offFirst, offLast);
    int onRed = redRows(*on, width / 2, onFirst, onLast);
    ASSERT_GT(offRed, height / 10);
    EXPECT_GT(onRed, offRed + offRed / 2);
    EXPECT_NEAR(onFirst, offFirst, 2);
    EXPECT_GT(onLast, offLast + offRed / 2);
    uint32_t image = rgbAt(*on, width / 2, (offLast + onLast) / 2);
    uint32_t panel = rgbAt(*on, width / 2, (offFirst + offLast) / 2);
    EXPECT_LT(channel(image, 16), channel(panel, 16));

    // The floor beside the panel darkens the grey background towards blue; the sky above the
    // floor's horizon stays grey.
    uint32_t floorBeside = rgbAt(*on, width / 8, height - 4);
    EXPECT_TRUE(bluish(floorBeside)) << std::hex << floorBeside;
    EXPECT_LT(brightness(floorBeside), brightness(rgbAt(*off, width / 8, height - 4)));
    EXPECT_EQ(rgbAt(*on, 2, 2), rgbAt(*off, 2, 2));
}
