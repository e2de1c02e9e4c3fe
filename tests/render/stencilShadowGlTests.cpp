// A cube on a floor under a point light, drawn through the Renderer on the GL device: the
// stencil shadows darken the floor behind the cube to 0.4 grey and leave the lit floor and the
// cube itself as they were. Set GFX_TEST_PICTURES to a folder to get the frame as a PNG.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../host/gfx/glTestSupport.h"
#include "host/window/HostWindow.h"
#include "meshDisplayTestMeshes.h"
#include "render/Renderer.h"
#include "render/StencilShadow.h"
#include "support/captureLog.h"
#include "support/rendererTestSupport.h"

using namespace testmeshes;

namespace {

constexpr int size = 128;

struct ShadowScene : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(startGlRenderer(renderer, window, "shadow test", size, size));
    }

    void TearDown() override
    {
        shadow = nullptr;
        floor = nullptr;
        cube = nullptr;
        renderer.reset();
        window.destroy();
    }

    // The back buffer as 0xAARRGGBB words, top row first.
    std::vector<uint32_t> readBack()
    {
        GfxDevice* device = renderer->getDevice();
        std::shared_ptr<GfxSurface> target = device->renderTarget();
        std::vector<uint32_t> out = gltest::readSurface(*device, target.get());
        GfxSurfaceDesc d = target->desc();
        writeTestPicture("stencilShadow", out.data(), d.width, d.height);
        return out;
    }

    HostWindow window;
    std::unique_ptr<Renderer> renderer;
    Ref<Mesh> floor, cube;
    Ref<StencilShadow> shadow;
};

TEST_F(ShadowScene, ACubeCastsItsShadowOnTheFloor)
{
    CaptureLog log;
    Renderer* r = renderer.get();
    floor = new Mesh;
    makeFloor(*floor, 4, -1);
    paint(*floor, Color(1, 1, 1, 1));
    floor->getMaterial(0)->twoSided = false;
    floor->createMeshDisplay(r, false);
    cube = new Mesh;
    makeCube(*cube, 0.5f, Vector3(0, -0.5f, 0), false);
    paint(*cube, Color(1, 0, 0, 1));
    cube->getMaterial(0)->twoSided = false;
    cube->createMeshDisplay(r, false);
    shadow = new StencilShadow(r);
    shadow->selfShadow = false;
    shadow->directional = false;

    r->beginScene();
    r->clear(1 | 2 | 4, Color(0, 0, 0.5f, 1), 0, 1.0f);
    r->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 100, false));
    Matrix camera;
    camera.setLookAtInverse(Vector3(0, 1.8f, -3.2f), Vector3(0, -0.8f, 0), Vector3(0, 1, 0));
    r->setViewTransform(camera);
    r->setObjectTransform(Matrix(), 0);
    floor->renderMeshDisplay();
    cube->renderMeshDisplay();
    // The light stands above and to the right of the cube: the shadow falls to the left.
    shadow->addCaster(cube, Vector3(2, 3, 0), 30);
    shadow->render();
    r->endScene();
    std::vector<uint32_t> pixels = readBack();

    EXPECT_GT(shadow->getTriangleCount(), 0);
    EXPECT_FALSE(log.quit()) << log.joined();

    // The cube stands in the middle of the picture, its shadow runs to the left of it.
    struct Probe {
        const char* what;
        int x, y;
        uint32_t expected;
    };
    const Probe probes[] = {
        {"lit floor right of the cube", 100, 90, 0xFFFFFFFF},
        {"lit floor between the cube and the light", 90, 70, 0xFFFFFFFF},
        {"lit floor in front of the cube", 64, 118, 0xFFFFFFFF},
        {"shadow left of the cube", 35, 65, 0xFF666666},
        {"shadow at the cube's foot", 45, 78, 0xFF666666},
        {"cube front, not darkened", 64, 72, 0xFFFF0000},
        {"cube top, not darkened", 64, 48, 0xFFFF0000},
        {"background above the floor", 64, 5, 0xFF000080},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        EXPECT_TRUE(gltest::nearRgb(pixels[size_t(p.y) * size + size_t(p.x)], p.expected, 3));
    }
}

} // namespace
