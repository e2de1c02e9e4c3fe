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
#include "render/CubeTexture.h"
#include "render/RM_Texture.h"
#include "render/SphereMapTexture.h"
#include "render/Renderer.h"
#include "sample/sampleFolder.h"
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

    CaptureLog log;
    std::filesystem::path folder;
    RecordingRenderer gfx;
};

// The generated sample show as the program folder, read by the program's own readers.
inline void useSampleShow()
{
    setenv("SHOW_PROGRAM_DIR", showSampleFolder, 1);
    initFileIO();
    containerInUse = false;
    recordOpenedFiles = false;
    loadDemoConfig();
}
