#pragma once

// Shared by the scene graph tests: scenes built in code, VRML texts built into scenes, the
// configuration keys of the scene loader, and frames written as PNG for looking at them
// (GFX_TEST_PICTURES names the folder).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../render/meshDisplayTestMeshes.h"
#include "core/wFile.h"
#include "io/Image.h"
#include "io/IniFile.h"
#include "io/Tokenizer.h"
#include "render/Mesh.h"
#include "scene/MeshContainer.h"
#include "scene/VrmlImport.h"
#include "support/captureLog.h"

namespace scenetest {

// A cube mesh of half edge `half` around `centre`, named, with one material.
inline Ref<Mesh> cube(const char* name, float half = 1, Vector3 centre = Vector3())
{
    Ref<Mesh> mesh(new Mesh);
    testmeshes::makeCube(*mesh, half, centre);
    mesh->setName(name);
    return mesh;
}

// Adds a node holding the mesh at scale 1 (a new node's scale is 0 until its creator sets it);
// returns its index.
inline int addNode(MeshContainer& scene, const Ref<Mesh>& mesh, const char* name, const char* parent = "none")
{
    int index = scene.addMesh(mesh, name, parent);
    scene.getOneMesh(index)->setScale(Vector3(1, 1, 1));
    return index;
}

// The scene a VRML text builds, not yet prepared.
inline Ref<MeshContainer> buildVrml(const std::string& text, Renderer* renderer = nullptr)
{
    Ref<VrmlImport> vrml(new VrmlImport(renderer));
    vrml->parseText(text.data(), int(text.size()));
    return Ref<MeshContainer>(vrml->createMeshContainer());
}

// Replaces the configuration by the pairs of a configuration text.
inline void configure(const std::string& text)
{
    Tokenizer tokens;
    tokens.setText(text.data(), int(text.size()));
    demoConfig.clear();
    demoConfig.parse(tokens);
}

// The bytes a record writes.
inline std::vector<uint8_t> recordOf(Object& object)
{
    wFile out;
    out.openMemoryWrite();
    object.serialize(out);
    out.close();
    const Array<uint8_t>& b = out.getBuffer();
    return std::vector<uint8_t>(b.data(), b.data() + b.getCount());
}

inline Vector3 transformed(Vector3 p, const Matrix& m)
{
    p.transformCoord(m);
    return p;
}

inline ::testing::AssertionResult nearVector(const Vector3& actual, const Vector3& expected, float tolerance = 1e-4f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

inline ::testing::AssertionResult nearColor(const Color& actual, const Color& expected, float tolerance = 1e-5f)
{
    if (std::fabs(actual.r - expected.r) <= tolerance && std::fabs(actual.g - expected.g) <= tolerance &&
        std::fabs(actual.b - expected.b) <= tolerance && std::fabs(actual.a - expected.a) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ", "
                                         << actual.a << ") is not (" << expected.r << ", " << expected.g << ", "
                                         << expected.b << ", " << expected.a << ")";
}

// Writes an RGB picture as PNG into the folder named by GFX_TEST_PICTURES, if set.
inline void writePicture(const std::string& name, const Image& image)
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

} // namespace scenetest
