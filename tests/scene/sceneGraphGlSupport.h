#pragma once

// The scene GL tests: a Renderer on the GL device (SDL's offscreen driver) with the
// application's projection, a camera before the origin, and the frame read back and written as
// PNG when GFX_TEST_PICTURES names a folder.

#include <memory>

#include "host/gfx/GfxDevice.h"
#include "host/window/HostWindow.h"
#include "render/CubeTexture.h"
#include "render/RM_Texture.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"
#include "sceneGraphTestSupport.h"
#include "support/rendererTestSupport.h"

namespace scenetest {

class SceneGlTest : public ::testing::Test {
protected:
    static constexpr int width = 160;
    static constexpr int height = 120;

    void SetUp() override
    {
        ASSERT_TRUE(startGlRenderer(renderer, window, "scene test", width, height));
        rmTexture.setRenderer(renderer.get());
    }

    void TearDown() override
    {
        EXPECT_FALSE(log.quit()) << log.joined();
        rmTexture.clear();
        rmTexture.setRenderer(nullptr);
        renderer.reset();
        window.destroy();
    }

    // Begins a frame cleared to a dark blue with the application's projection and a camera at
    // (0, 0, -distance) looking along +z.
    void beginFrame(float distance)
    {
        renderer->beginScene();
        renderer->clear(3, Color(0, 0, 0.25f, 1), 0, 1.0f);
        renderer->setProjection(Projection(-0.15f, -0.15f, 0.15f, 0.15f, 0.25f, 5500.0f, false));
        renderer->setViewTransform(Matrix(Vector3(0, 0, -distance)));
        renderer->setObjectTransform(Matrix(), 0);
    }

    Ref<Image> endFrame(const std::string& name)
    {
        renderer->endScene();
        Ref<Image> picture = renderer->getTarget()->getImage(0);
        writeTestPicture(name, *picture);
        return picture;
    }

    static uint32_t at(const Ref<Image>& image, int x, int y) { return image->pixels[y * image->width + x] & 0xFFFFFF; }
    static int red(uint32_t p) { return int((p >> 16) & 0xFF); }
    static int green(uint32_t p) { return int((p >> 8) & 0xFF); }
    static int blue(uint32_t p) { return int(p & 0xFF); }
    static bool isBackground(uint32_t p) { return red(p) < 8 && green(p) < 8 && blue(p) > 56 && blue(p) < 72; }

    CaptureLog log;
    HostWindow window;
    std::unique_ptr<Renderer> renderer;
};

} // namespace scenetest
