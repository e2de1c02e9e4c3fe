#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/wFile.h"
#include "host/gfx/RecordingDevice.h"
#include "host/window/HostWindow.h"
#include "io/IniFile.h"
#include "io/Image.h"
#include "io/dataPath.h"
#include "core/mathHelpers.h"
#include "effects/Effect.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/RM_Texture.h"
#include "render/SphereMapTexture.h"
#include "render/Renderer.h"
#include "sample/sampleFolder.h"
#include "scene/RM_Object.h"
#include "support/captureLog.h"
#include "support/rendererTestSupport.h"
#include "support/testPicture.h"

// A Renderer on a recording device, made as the application makes it (640 x 480, never shown).
struct RecordingRenderer {
    RecordingConfig config;
    RecordingFactory* factory = nullptr;
    HostWindow window;
    std::unique_ptr<Renderer> renderer;

    bool start()
    {
        auto made = std::make_unique<RecordingFactory>(config);
        factory = made.get();
        direct3D = std::move(made);
        if (!startRenderer(renderer, window, 640, 480)) return false;
        renderer->beginScene();
        return true;
    }
    RecordingDevice* device() const { return factory->device(); }

    // Every render state and then the deferred mode, to compare what a draw left behind.
    std::vector<int> renderStates() const
    {
        std::vector<int> states;
        for (int i = 0; i < Renderer::renderStateCount; i++) states.push_back(renderer->getRenderState(i));
        states.push_back(renderer->getDeferred());
        return states;
    }
};

// A data folder the test fills itself: textures/ and misc/ as the configuration's texturePath
// and miscPath, with the texture cache working on the recording Renderer.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/showeffectsXXXXXX";
        folder = mkdtemp(pattern);
        std::filesystem::create_directories(folder / "textures");
        std::filesystem::create_directories(folder / "misc");
        containerInUse = false;
        recordOpenedFiles = false;
        demoConfig.clear();
        demoConfig.setString("texturePath", String((folder / "textures").string().c_str()) + "/");
        demoConfig.setString("miscPath", String((folder / "misc").string().c_str()) + "/");
        ASSERT_TRUE(gfx.start());
        rmTexture.setRenderer(gfx.renderer.get());
    }
    void TearDown() override
    {
        rmTexture.clear();
        rmTexture.setRenderer(nullptr);
        gfx.renderer.reset();
        demoConfig.clear();
        std::filesystem::remove_all(folder);
    }

    // A JPEG picture of one colour in the textures folder.
    void picture(const std::string& name, int w, int h, uint32_t argb)
    {
        Image image;
        image.create(w, h);
        for (int i = 0; i < w * h; i++) image.pixels[i] = argb;
        image.saveJPG(String((folder / "textures" / name).string().c_str()), 100);
    }
    void miscFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder / "misc" / name, std::ios::binary) << bytes;
    }
    // The draws one render of the effect in the pass makes.
    std::vector<DrawRecord> drawsOf(Effect& effect, int pass)
    {
        size_t first = gfx.device()->draws().size();
        effect.render(nullptr, pass);
        const std::vector<DrawRecord>& all = gfx.device()->draws();
        return std::vector<DrawRecord>(all.begin() + long(first), all.end());
    }
    std::vector<int> renderStates() const { return gfx.renderStates(); }
    static void expectMatrixNear(const Matrix& actual, const Matrix& expected, float tolerance)
    {
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++) EXPECT_NEAR(actual.get(r, c), expected.get(r, c), tolerance) << r << "," << c;
    }

    CaptureLog log;
    std::filesystem::path folder;
    RecordingRenderer gfx;
};

// A DataFolderTest that ends by expecting no fatal report.
class QuietDataFolderTest : public DataFolderTest {
protected:
    void TearDown() override
    {
        EXPECT_FALSE(log.quit()) << log.joined();
        DataFolderTest::TearDown();
    }
};

// An upright panel of 2 * half x 2 * half units around its origin, in the xy plane: its lower
// half green, its upper half red, so that a mirrored copy shows its colours the other way round.
inline Ref<Mesh> twoColourPanel(Renderer* renderer, float half)
{
    Ref<Mesh> mesh(new Mesh);
    mesh->setNumberOfMaterials(1);
    mesh->setNumberOfVertices(6);
    mesh->getVertex(0)->set(-half, -half, 0);
    mesh->getVertex(1)->set(half, -half, 0);
    mesh->getVertex(2)->set(half, 0, 0);
    mesh->getVertex(3)->set(-half, 0, 0);
    mesh->getVertex(4)->set(half, half, 0);
    mesh->getVertex(5)->set(-half, half, 0);
    mesh->addColors(2, false);
    mesh->getColor(0)->set(1, 0.1f, 0.1f, 1);
    mesh->getColor(1)->set(0.1f, 1, 0.1f, 1);
    mesh->setNumberOfFaces(4);
    mesh->getFace(0)->setVertexIndices(0, 1, 2)->setColorIndices(1, 1, 1);
    mesh->getFace(1)->setVertexIndices(2, 3, 0)->setColorIndices(1, 1, 1);
    mesh->getFace(2)->setVertexIndices(3, 2, 4)->setColorIndices(0, 0, 0);
    mesh->getFace(3)->setVertexIndices(4, 5, 3)->setColorIndices(0, 0, 0);
    mesh->createMeshDisplay(renderer, false);
    return mesh;
}

// The generated sample show as the program folder, read by the program's own readers.
inline void useSampleShow()
{
    setenv("SHOW_PROGRAM_DIR", showSampleFolder, 1);
    initFileIO();
    containerInUse = false;
    recordOpenedFiles = false;
    loadDemoConfig();
}

// An effect drawn on the GL device, in a window of its own, with the sample show's pictures and
// scenes: the texture and scene caches draw through the fixture's Renderer, and the scene is
// begun. A fixture passes its picture size to the constructor and sets its camera and projection
// in its own SetUp after this one's.
class SampleGlTest : public ::testing::Test {
protected:
    explicit SampleGlTest(int width = 160, int height = 120) : width(width), height(height) {}

    void SetUp() override
    {
        useSampleShow();
        initMath();
        ASSERT_TRUE(startGlRenderer(renderer, window, "effects test", width, height));
        rmTexture.setRenderer(renderer.get());
        rmObject.setRenderer(renderer.get());
        renderer->beginScene();
    }
    void TearDown() override
    {
        EXPECT_FALSE(log.quit()) << log.joined();
        rmObject.setRenderer(nullptr);
        rmTexture.clear();
        rmTexture.setRenderer(nullptr);
        renderer.reset();
        window.destroy();
    }

    // Ends the scene, reads the picture back (written as <name>.png when GFX_TEST_PICTURES names
    // a folder) and begins the next scene.
    Ref<Image> frame(const char* name)
    {
        renderer->endScene();
        Ref<Image> picture = renderer->getTarget()->getImage(0);
        writeTestPicture(name, *picture);
        renderer->beginScene();
        return picture;
    }

    // The pixel's red, green and blue as 0xRRGGBB, top row first.
    static uint32_t rgbAt(const Image& image, int x, int y) { return image.pixels[y * image.width + x] & 0xFFFFFF; }
    static int channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }
    // The sum of red, green and blue, 0 to 765.
    static int brightness(uint32_t pixel) { return channel(pixel, 16) + channel(pixel, 8) + channel(pixel, 0); }

    // The pixel at which a world point shows through the camera and the current projection; a
    // point outside the picture fails the test and reads as black.
    uint32_t pixelOf(const Image& picture, const Matrix& camera, Vector3 p) const
    {
        Matrix view = camera;
        view.invert();
        Matrix projection;
        projection.setProjection(renderer->getProjection(), renderer->getAspectRatio());
        Matrix m = view * projection;
        float cx = p.x * m.m11 + p.y * m.m21 + p.z * m.m31 + m.m41;
        float cy = p.x * m.m12 + p.y * m.m22 + p.z * m.m32 + m.m42;
        float cw = p.x * m.m14 + p.y * m.m24 + p.z * m.m34 + m.m44;
        int x = int((cx / cw * 0.5f + 0.5f) * float(width));
        int y = int((0.5f - cy / cw * 0.5f) * float(height));
        EXPECT_TRUE(x >= 0 && x < width && y >= 0 && y < height) << x << ", " << y;
        if (x < 0 || x >= width || y < 0 || y >= height) return 0;
        return rgbAt(picture, x, y);
    }

    const int width;
    const int height;
    CaptureLog log;
    HostWindow window;
    std::unique_ptr<Renderer> renderer;
};
