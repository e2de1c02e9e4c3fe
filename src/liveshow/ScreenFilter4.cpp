/*
 * Smears the re-rendered scene by drawing one four-tap quad again and again between two textures,
 * then adds the result over the picture.
 */
#include "liveshow/ScreenFilter4.h"

#include "core/Color.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

ScreenFilter4::ScreenFilter4(Renderer* renderer) : TapScreenFilter(renderer) {}

ScreenFilter4::~ScreenFilter4() = default;

void ScreenFilter4::render(Object*, int passFlags)
{
    if (!canDraw(passFlags)) return;
    Mesh& m = *quad;
    // Each pass overwrites its target; the blend factors serve the final draw.
    TapPass pass = beginTaps(false);
    renderer->setTarget(targetA.get());
    renderer->clear(3, Color(0, 0, 0, 0), 0, 1.0f);
    screenFilter::setColor(m, Color(0, 0, 0, intensity * 0.33333334f));
    for (int i = 0; i < 4; i++) {
        float d = float(i) * width * 0.25f;
        screenFilter::setCoordinates(m, i, d, d, 1 - d, d, 1 - d, 1 - d, d, 1 - d);
    }
    m.createMeshDisplay(renderer, false);

    // Pass 0 reads the scene and fills A, pass 1 reads A and fills B, and so on; pass 7 ends in B,
    // which addResult reads. passCount therefore has to stay even.
    for (int k = 0; k < passCount; k++) {
        m.renderMeshDisplay();
        bool even = k % 2 == 0;
        renderer->setTarget(even ? targetB.get() : targetA.get());
        screenFilter::bindTapStages(renderer, even ? targetA.get() : targetB.get());
    }

    // beginTaps left blending off; without this the result would replace the picture.
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    addResult(pass);
}
