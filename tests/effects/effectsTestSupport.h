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
        renderer = std::make_unique<Renderer>();
        if (!renderer->init(&window, 640, 480, false, true, false, TextureFormat(), 0, 0, 0)) return false;
        renderer->setViewport(Viewport(0, 0, 640, 480, 0, 1));
        renderer->resize(640, 480);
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

// Writes an RGB picture as PNG into the folder named by GFX_TEST_PICTURES, if set, for looking
// at a frame while developing.
inline void writeTestPicture(const std::string& name, const Image& image)
{
    const char* folder = std::getenv("GFX_TEST_PICTURES");
    if (!folder || !image.pixels) return;
    std::vector<uint8_t> raw;
    for (int y = 0; y < image.height; y++) {
        raw.push_back(0);
        for (int x = 0; x < image.width; x++) {
            uint32_t p = image.pixels[y * image.width + x];
            raw.push_back(uint8_t(p >> 16));
            raw.push_back(uint8_t(p >> 8));
            raw.push_back(uint8_t(p));
        }
    }
    std::vector<uint8_t> packed(raw.size() + raw.size() / 100 + 64);
    int packedLength = int(packed.size());
    if (!compressMemory(raw.data(), int(raw.size()), packed.data(), packedLength)) return;
    packed.resize(size_t(packedLength));

    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto be32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
    };
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(file, uint32_t(data.size()));
        size_t start = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        uint32_t crc = 0xFFFFFFFFu;
        for (size_t i = start; i < file.size(); i++) {
            crc ^= file[i];
            for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        be32(file, ~crc);
    };
    std::vector<uint8_t> header;
    be32(header, uint32_t(image.width));
    be32(header, uint32_t(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    std::ofstream(std::filesystem::path(folder) / (name + ".png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}
