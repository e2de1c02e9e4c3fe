/*
 * Renders the scene a second time into a small target and adds it over the picture through a grid
 * with randomly shifted texture coordinates. init prepares the grid and target, setAmount sets the
 * goal and the active flag, and render eases the amount, refills the target and rewrites every
 * vertex before drawing. The shifts are not kept from frame to frame.
 */
#include "liveshow/GridMeshLayer.h"

#include "core/Color.h"
#include "core/Projection.h"
#include "core/mathHelpers.h"
#include "effects/reRender.h"
#include "liveshow/TextureLayer.h"
#include "liveshow/layerGrid.h"
#include "render/Mesh.h"
#include "render/RenderStates.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

GridMeshLayer::GridMeshLayer(PartSTDFunctions* owner) : PartSTD(owner) {}

GridMeshLayer::~GridMeshLayer() = default;

void GridMeshLayer::init()
{
    Renderer* renderer = getRenderer();
    time = 0;
    columns = gridColumns;
    rows = gridRows;
    halfWidth = halfHeight = 0.5f;
    textureScale = 1;
    z = 50;
    grid = makeLayerGrid(columns, rows, halfWidth, halfHeight, z, textureScale, 1);
    targetAmount = 0;
    currentAmount = 0;
    // Without a renderer there is no scene target, and render returns before drawing.
    if (!renderer) return;
    grid->createMeshDisplay(renderer, true);
    sceneTarget = renderer->createRenderTarget();
    sceneTarget->setSize(targetSize, targetSize);
}

void GridMeshLayer::setAmount(float value)
{
    // A value below the threshold switches the layer off at once, so no fade to black is drawn.
    setActive(value >= overlayLayer::activeThreshold);
    targetAmount = value;
}

void GridMeshLayer::update(double seconds)
{
    if (active) time += seconds;
}

void GridMeshLayer::render(Object*, int passFlags)
{
    currentAmount = overlayLayer::eased(currentAmount, targetAmount);
    if (!active || passFlags != passNormal || grid.isEmpty() || sceneTarget.isEmpty()) return;
    Renderer* renderer = getRenderer();
    if (!renderer) return;
    Mesh& m = *grid;

    // Comes before the state changes below, since drawing the scene sets states of its own. If
    // this pass reaches the layer again, passGlow fails the check above and ends the recursion.
    reRenderScene(renderer, sceneTarget.get(), this, passGlow);

    renderer->setRenderState(RS::lighting, 0);
    const Projection kept = overlayLayer::begin(renderer);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setRenderState(RS::zWriteEnable, 0);
    // The overlay must not be hidden by depth left from the scene; the usual comparison is put
    // back at the end.
    renderer->setRenderState(RS::zFunc, Compare::always);
    renderer->setTexture(0, sceneTarget.get());

    const float c = currentAmount;
    TexCoordSet* coords = m.getTexCoordSet(0);
    for (int i = 0; i <= rows; i++) {
        for (int j = 0; j <= columns; j++) {
            const int v = j + i * (columns + 1);
            // Each vertex takes its own number, 3 * 65 = 195 per drawn frame, so changing the grid
            // size also shifts what later users of the shared generator receive. The full range is
            // 0.078125 * 64 = 5 texels of the target.
            const float r = randomFloat() * jitterRange;
            // The blending ignores alpha, so the amount has to go into the colour.
            m.getColor(v)->set(c, c, c, 1);
            coords->get(v)->set(float(j) / float(columns) - r, float(i) / float(rows), 0, 0);
        }
    }
    m.updateMeshDisplay(false, true, true, true);
    m.renderMeshDisplay();

    overlayLayer::end(renderer, kept);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
}
