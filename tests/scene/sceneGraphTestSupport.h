#pragma once

// Shared by the scene graph tests: scenes built in code, VRML texts built into scenes, the
// configuration keys of the scene loader, and frames written as PNG for looking at them
// (GFX_TEST_PICTURES names the folder).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../render/meshDisplayTestMeshes.h"
#include "core/wFile.h"
#include "io/Image.h"
#include "io/IniFile.h"
#include "render/Mesh.h"
#include "scene/MeshContainer.h"
#include "scene/VrmlImport.h"
#include "support/captureLog.h"
#include "support/configText.h"
#include "support/recordBytes.h"
#include "support/testPicture.h"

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

} // namespace scenetest
