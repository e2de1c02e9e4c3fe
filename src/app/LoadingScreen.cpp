/*
 * Turns file opens into loading progress: once installLoadingScreenStep has hooked
 * updateLoadingScreen into the file services, an open draws one frame of whatever screen the
 * global loadingScreen holds. A frame shows the picture, then the printer, then the mask that
 * uncovers the bar, all quads coming from one mesh that setQuad rewrites. After presenting, it
 * lets the application handle waiting events, and such an event may release the screen while its
 * frame is still running. The create and finish services also lead here, and they alone fill and
 * empty the global.
 */
#include "app/LoadingScreen.h"

#include "app/Application.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Projection.h"
#include "core/String.h"
#include "core/diagnostics.h"
#include "core/loadingScreenStep.h"
#include "core/mathHelpers.h"
#include "core/wFile.h"
#include "effects/Effect13.h"
#include "io/IniFile.h"
#include "render/CubeTexture.h"
#include "render/Mesh.h"
#include "render/RM_Texture.h"
#include "render/Renderer.h"
#include "render/SphereMapTexture.h"
#include "render/Texture.h"

Ref<LoadingScreen> loadingScreen;

namespace {

// Abstract render states and their values.
constexpr int zWriteEnable = 0;
constexpr int lighting = 4;
constexpr int srcBlend = 9;
constexpr int destBlend = 10;
constexpr int alphaBlendEnable = 11;
constexpr int blendSrcAlpha = 4;
constexpr int blendInvSrcAlpha = 5;

// The mask's extent: its right edge, its full width and its top and bottom.
constexpr float maskRight = 0.5f;
// With nothing opened the mask runs from 0.5 - 0.7742 = -0.2742 to 0.5; only its left edge moves
// afterwards. Its bottom lies below the picture's own bottom edge at -0.5.
constexpr float maskWidth = 0.77416664f;
constexpr float maskTop = -0.28333336f;
constexpr float maskBottom = -1.0575f;

// Corners go in the order top left, top right, bottom right, bottom left. The faces and texture
// coordinates set in the constructor rely on that order.
void setQuad(Mesh& quad, float left, float top, float right, float bottom, const Color& colour)
{
    quad.vertices[0].set(left, top, 0);
    quad.vertices[1].set(right, top, 0);
    quad.vertices[2].set(right, bottom, 0);
    quad.vertices[3].set(left, bottom, 0);
    quad.colors[0] = colour;
    quad.updateMeshDisplay(false, true, false, true);
}

} // namespace

LoadingScreen::LoadingScreen(Renderer* renderer) : renderer(renderer)
{
    printer = new Effect13(renderer);
    printer->init(true, 0);
    expected = demoConfig.getInt("fileCount");

    quad = new Mesh();
    Mesh& q = *quad;
    q.setNumberOfMaterials(1);
    q.setNumberOfTextureSets(1);
    q.setNumberOfVertices(4);
    q.addColors(1, false);
    q.colors[0].set(1, 1, 1, 1);
    q.setNumberOfFaces(2);
    // Both triangles take colour 0 at every corner, so setQuad can recolour the whole quad through
    // a single entry.
    q.faces[0].setVertexIndices(0, 1, 2)->setColorIndices(0, 0, 0)->setMaterial(0);
    q.faces[1].setVertexIndices(2, 3, 0)->setColorIndices(0, 0, 0)->setMaterial(0);
    TexFaceSet* texFaces = q.getTexFaceSet(0);
    texFaces->setCount(2);
    texFaces->get(0)->setIndices(0, 1, 2);
    texFaces->get(1)->setIndices(2, 3, 0);
    TexCoordSet* coords = q.getTexCoordSet(0);
    coords->setCount(4, 2);
    coords->get(0)->set(0, 0, 0, 0);
    coords->get(1)->set(1, 0, 0, 0);
    coords->get(2)->set(1, 1, 0, 0);
    coords->get(3)->set(0, 1, 0, 0);
    q.createMeshDisplay(renderer, true);

    renderer->setViewTransform(Matrix());
    picture = rmTexture.getTexture("LoadingScreen");
}

// Defined here because the header only forward-declares the types its Ref members release.
LoadingScreen::~LoadingScreen() = default;

// The covered share is what is still to be opened. With 50 of 200 files opened, r is 0.25 and the
// edge is 0.5 - 0.75 * 0.7742 = -0.0806; at 200 it meets maskRight and the mask has no width.
float LoadingScreen::maskLeftEdge()
{
    float r = 0.0f;
    if (expected > 0) {
        r = float(opened) / float(expected);
    } else if (!reportedNoFileCount) {
        // Without an expected count the bar cannot move; it is drawn as at the start.
        reportedNoFileCount = true;
        debugLog("LoadingScreen - fileCount is not above 0, the progress bar does not move");
    }
    return maskRight - (1.0f - r) * maskWidth;
}

void LoadingScreen::drawFrame()
{
    if (drawing || !renderer) return;
    // A step that returns here or above is not counted in opened.
    if (renderer->respondToLostDevice()) return;
    drawing = true;

    renderer->beginScene();
    renderer->setViewTransform(Matrix());
    float u1 = randomFloat();
    float u2 = randomFloat();
    renderer->clear(3, Color(0.0f, 0.5f + 0.1f * u2, 0.5f + 0.1f * u1, 1.0f), 0, 1.0f);
    printer->clear();

    // The returned projection is put back after the quad, so the printer does not draw in screen
    // space.
    Projection saved = setScreenSpace(renderer);
    renderer->setRenderState(lighting, 0);
    renderer->setTexture(0, picture.get());
    setQuad(*quad, -0.5f, 0.5f, 0.5f, -0.5f, Color(1, 1, 1, 1));
    renderer->setRenderState(zWriteEnable, 0);
    quad->renderMeshDisplay();
    renderer->setRenderState(zWriteEnable, 1);
    renderer->setProjection(saved);

    printer->render(nullptr, 1);

    saved = setScreenSpace(renderer);
    renderer->setRenderState(lighting, 0);
    renderer->setRenderState(alphaBlendEnable, 1);
    renderer->setRenderState(srcBlend, blendSrcAlpha);
    renderer->setRenderState(destBlend, blendInvSrcAlpha);
    renderer->setRenderState(zWriteEnable, 0);
    renderer->setDeferred(0);
    renderer->setTexture(0, nullptr);
    // Alpha 1 with these blend factors makes the mask replace what lies under it.
    setQuad(*quad, maskLeftEdge(), maskTop, maskRight, maskBottom, Color(0.78039217f, 0.7921569f, 0.7529412f, 1.0f));
    quad->renderMeshDisplay();
    renderer->setRenderState(zWriteEnable, 1);
    renderer->setRenderState(alphaBlendEnable, 0);
    renderer->setDeferred(1);
    renderer->setProjection(saved);

    renderer->endScene();
    renderer->present();
    // Counted after the mask was drawn, so the first frame still shows the bar at its start.
    opened += 1;

    // The drawing flag is cleared only after this call, which keeps a handler's file open from
    // starting a scene inside this step.
    if (application) application->dispatchWaitingMessages();
    drawing = false;
}

void createLoadingScreen(Renderer* renderer)
{
    // Emptying the global first keeps the old screen from being drawn by the opens of the
    // construction.
    loadingScreen = nullptr;
    // Published only once built: the font and picture loads of the construction are file
    // opens, and they must not draw a screen that is half made.
    Ref<LoadingScreen> made(new LoadingScreen(renderer));
    loadingScreen = made;
}

void updateLoadingScreen()
{
    // Held for the frame: an event handled inside it may finish the loading screen.
    Ref<LoadingScreen> screen = loadingScreen;
    if (screen) screen->drawFrame();
}

void finishLoadingScreen()
{
    if (!loadingScreen) return;
    // The count lives in the screen, so it is logged before the release.
    debugLog(String("FileCount:") + String(loadingScreen->getOpened()));
    loadingScreen = nullptr;
}

void installLoadingScreenStep()
{
    fileServices().onOpen = updateLoadingScreen;
    loadingScreenServices().create = createLoadingScreen;
    loadingScreenServices().finish = finishLoadingScreen;
}
