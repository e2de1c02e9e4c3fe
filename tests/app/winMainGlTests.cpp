/*
 * Runs the whole program once through WinMain and checks what it leaves on disk and in the
 * globals. The test writes a configuration into a scratch program folder, points SHOW_PROGRAM_DIR
 * at it and registers a probe mode whose callbacks load the textures, draw, stop the run and drop
 * the mesh. Folder, variable and callbacks have to be in place before WinMain is called. The
 * globals are put back afterwards, because later tests share the process.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Application.h"
#include "app/LoadingScreen.h"
#include "app/WinMain.h"
#include "applicationTestSupport.h"
#include "bases/appGlobals.h"
#include "core/wFile.h"
#include "effects/Effect.h"
#include "io/dataPath.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "support/captureLog.h"

namespace {

// GoogleTest owns the environment and deletes it; the constant only makes the registration run
// during static initialisation, before the tests start.
const auto* keepVideo = ::testing::AddGlobalTestEnvironment(new KeepOffscreenVideo);

// A quad over the middle of the picture with a sample texture, for a frame worth looking at.
Ref<Mesh> texturedQuad(Renderer* renderer)
{
    Ref<Mesh> quad(new Mesh());
    Mesh& q = *quad;
    q.setNumberOfMaterials(1);
    q.getMaterial(0)->textureNames.setSize(1);
    q.getMaterial(0)->textureNames[0] = "skyboxgrid";
    q.addColors(1, false);
    // One white colour serves all corners, which is why both faces pass 0, 0, 0 as colour indices.
    q.colors[0].set(1, 1, 1, 1);
    q.setNumberOfTextureSets(1);
    TexCoordSet* coords = q.getTexCoordSet(0);
    coords->setCount(4, 2);
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) coords->get(i)->set(corners[i][0], corners[i][1], 0, 0);
    q.setNumberOfVertices(4);
    q.vertices[0].set(-0.25f, 0.25f, 0);
    q.vertices[1].set(0.25f, 0.25f, 0);
    q.vertices[2].set(0.25f, -0.25f, 0);
    q.vertices[3].set(-0.25f, -0.25f, 0);
    q.setNumberOfFaces(2);
    q.faces[0].setVertexIndices(0, 1, 2)->setColorIndices(0, 0, 0)->setMaterial(0);
    q.faces[1].setVertexIndices(2, 3, 0)->setColorIndices(0, 0, 0)->setMaterial(0);
    TexFaceSet* texFaces = q.getTexFaceSet(0);
    texFaces->setCount(2);
    // Same indices as the vertex faces: texture corner i belongs to vertex i, so (0, 0) lands on
    // (-0.25, 0.25).
    texFaces->get(0)->setIndices(0, 1, 2);
    texFaces->get(1)->setIndices(2, 3, 0);
    q.createMeshDisplay(renderer, false);
    return quad;
}

// The program as a viewer starts it, headless: the configuration beside the program with
// fastStart, the set-up dialog pressing start by itself, the GL device, a mode that loads under
// the loading screen and ends the show after three frames, and render-out.
TEST(WinMainGl, HeadlessRunWritesThreeFramesAndEndsCleanly)
{
    namespace fs = std::filesystem;
    fs::path program = fs::temp_directory_path() / ("show-winmain-" + std::to_string(getpid()));
    fs::remove_all(program);
    fs::create_directories(program / "out");
    // A link spares a copy of the data, and remove_all at the end deletes the link, not the folder
    // behind it.
    fs::create_directory_symlink(samplePath("data"), program / "data");
    {
        // The enclosing braces close the stream, so the text is on disk before WinMain starts.
        std::ofstream config(program / "demo.cfg", std::ios::binary);
        config << "mode " << testModeValue << "\nfileCount 8\nrenderOut true\nrenderOutX 320\nrenderOutY 240\n"
               << "jpegPrefix \"" << (program / "out" / "frame").string() << "\"\n"
               << readSampleFile("demo.cfg");
    }
    setenv("SHOW_PROGRAM_DIR", program.c_str(), 1);

    ModeProbe probe;
    RegisteredTestMode registered(probe);
    // Lives outside the callbacks, which share it by reference: onInit fills it, onRender draws
    // it, onDestroy empties it.
    Ref<Mesh> quad;
    probe.onInit = [&] {
        Renderer* renderer = application->getRenderer();
        createLoadingScreen(renderer);
        rmTexture.getTexture("skyboxgrid");
        rmTexture.getTexture("tunnel");
        quad = texturedQuad(renderer);
    };
    probe.onPreload = [] { finishLoadingScreen(); };
    probe.onUpdate = [&] {
        if (probe.steps.size() == 3) quitRequested = true;
    };
    probe.onRender = [&] {
        Renderer* renderer = application->getRenderer();
        // Makes the frames differ: one step gives green 0.4 and blue 0.6, three steps give green
        // 0.8 and blue 0.2.
        float shade = float(probe.steps.size()) / 3.0f;
        renderer->clear(3, Color(0.2f, 0.2f + 0.6f * shade, 0.8f - 0.6f * shade, 1), 0, 1.0f);
        Projection kept = setScreenSpace(renderer);
        renderer->setRenderState(RS::lighting, 0);
        quad->renderMeshDisplay();
        renderer->setProjection(kept);
    };
    // Without this the mesh would live until the test returns, after the application that owns its
    // renderer is gone.
    probe.onDestroy = [&] { quad = nullptr; };

    int result;
    {
        CaptureLog log;
        result = WinMain(nullptr, nullptr, "", 0);
        EXPECT_EQ(log.count("FileCount:"), 1) << log.joined();
        EXPECT_FALSE(log.quit()) << log.joined();
        EXPECT_FALSE(log.contains("not found")) << log.joined();
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(application, nullptr);
    EXPECT_EQ(probe.calls.back(), "destroyed");
    EXPECT_EQ(probe.steps.size(), 3u);
    for (const char* name : {"frame00001.jpg", "frame00002.jpg", "frame00003.jpg"})
        EXPECT_TRUE(fs::is_regular_file(program / "out" / name)) << name;
    // A fourth picture would mean that quitRequested, set at three steps, came too late.
    EXPECT_FALSE(fs::exists(program / "out" / "frame00004.jpg"));

    // Still true from onUpdate, and it would carry over into later tests.
    quitRequested = false;
    fileServices().onOpen = nullptr;
    fs::remove_all(program);
    // The other tests of this program read the sample show as the program folder.
    setenv("SHOW_PROGRAM_DIR", showSampleFolder, 1);
    initFileIO();
    containerInUse = false;
    recordOpenedFiles = false;
}

} // namespace
