/*
 * Builds a flat grid once in init and, at each render that gets through, rewrites its texture
 * coordinates and vertex greys from ten points before drawing it with the source texture. render
 * returns while there is no grid, so init has to come first. advanceTime only moves the clock;
 * updateGrid works everything out from that clock and the fade, so no distortion accumulates from
 * frame to frame.
 */
#include "liveshow/RemixFader.h"

#include <cmath>

#include "app/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/diagnostics.h"
#include "core/mathHelpers.h"
#include "core/Projection.h"
#include "render/Mesh.h"
#include "render/RenderTarget.h"
#include "render/Renderer.h"

namespace {

constexpr int attractorCount = 10;

} // namespace

RemixFader::RemixFader(Renderer* renderer) : Effect(renderer) {}

RemixFader::~RemixFader() = default;

void RemixFader::init()
{
    z = 50;
    columns = 50;
    rows = 50;
    halfWidth = 0.5f;
    halfHeight = 0.5f;
    textureRepeat = 1;
    time = 0;

    const int across = columns + 1;
    const int vertexCount = (rows + 1) * across;
    grid = Ref<Mesh>(new Mesh);
    Mesh& m = *grid;
    m.setNumberOfMaterials(1);
    m.setNumberOfVertices(vertexCount);
    m.addColors(vertexCount, false);
    m.setNumberOfFaces(rows * columns * 2);
    m.setNumberOfTextureSets(1);
    TexCoordSet* coords = m.getTexCoordSet(0);
    TexFaceSet* texFaces = m.getTexFaceSet(0);
    coords->setCount(vertexCount, 2);
    texFaces->setCount(rows * columns * 2);
    for (int i = 0; i <= rows; i++) {
        for (int j = 0; j <= columns; j++) {
            const int v = j + i * across;
            // x runs from -0.5 to 0.5 and y from 0.5 down to -0.5, so row 0 is the top one.
            // updateGrid repeats this formula for its distances, and the two must stay the same.
            m.getVertex(v)->set(float(j) * halfWidth * 2 / float(columns) - halfWidth,
                                halfHeight - float(i) * halfHeight * 2 / float(rows), z);
            m.getColor(v)->set(1, 1, 1, 1);
            coords->get(v)->set(float(j) / float(columns) * textureRepeat, float(i) / float(rows) * textureRepeat, 0,
                                0);
        }
    }
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < columns; j++) {
            // Vertices step by 51 per row but cells by 50, hence two index formulas. Cell i = 1, j
            // = 0 has f = 51 and e = 100: face 100 takes vertices 51, 52, 103 and face 101 takes
            // 103, 102, 51, sharing the diagonal.
            const int f = j + i * across;
            const int e = (j + i * columns) * 2;
            m.getFace(e)->setVertexIndices(f, f + 1, f + columns + 2)->colorIndicesFromVertices()->setMaterial(0);
            m.getFace(e + 1)
                ->setVertexIndices(f + columns + 2, f + columns + 1, f)
                ->colorIndicesFromVertices()
                ->setMaterial(0);
            texFaces->get(e)->setIndices(f, f + 1, f + columns + 2);
            texFaces->get(e + 1)->setIndices(f + columns + 2, f + columns + 1, f);
        }
    }
    if (renderer) m.createMeshDisplay(renderer, true);

    // Emptied first, so that a second init leaves ten attractors and not twenty.
    attractors.clear();
    attractors.append(attractorCount);
}

void RemixFader::setSource(Ref<RenderTarget> target) { source = target; }

void RemixFader::advanceTime(double seconds)
{
    // While disabled the clock stands still, and the attractors later go on from where they
    // stopped.
    if (enabled) time += seconds;
}

void RemixFader::updateGrid()
{
    const float a = float(time * 0.1);
    for (int k = 0; k < attractors.getCount(); k++) {
        // Both angles grow by k per ten seconds, so higher attractors circle faster, while
        // attractor 0 has both angles at 0 and stays near (0.25, 0.25). Two terms of at most 1
        // times 0.25 keep each coordinate within the grid's half size of 0.5.
        const float b = float(k) * (a + 1);
        const float d = float(k) * (a + 6);
        Attractor& attractor = attractors[k];
        attractor.x = (fastCos(d) + fastSin(b)) * 0.25f;
        attractor.y = (fastSin(d) + fastCos(b)) * 0.25f;
        attractor.strength = fade * 20;
    }

    Mesh& m = *grid;
    TexCoordSet* coords = m.getTexCoordSet(0);
    const int across = columns + 1;
    for (int i = 0; i <= rows; i++) {
        for (int j = 0; j <= columns; j++) {
            const float x0 = float(j) * halfWidth * 2 / float(columns) - halfWidth;
            const float y0 = halfHeight - float(i) * halfHeight * 2 / float(rows);
            float u = float(j) / float(columns) * textureRepeat;
            float v = float(i) / float(rows) * textureRepeat;
            float r = 0;
            for (int k = 0; k < attractors.getCount(); k++) {
                const Attractor& attractor = attractors[k];
                const float dx = attractor.x - x0;
                const float dy = attractor.y - y0;
                float d2 = dx * dx + dy * dy;
                // Keeps the divisions below defined when an attractor sits exactly on a vertex.
                if (d2 < 0.0001f) d2 = 0.0001f;
                const float dist = std::sqrt(d2);
                // The pull falls with the squared distance. At fade 0.5 the strength is 10, so a
                // vertex 0.2 away gets 10 / 0.04 x 0.001 = 0.25: it loses a quarter of its
                // brightness and its coordinates shift by 0.25.
                const float c = attractor.strength / d2 * 0.001f;
                r += c;
                u += c * dx / dist;
                v += c * dy / dist;
            }
            if (r > 1) r = 1;
            float shade = 1 - r;
            // At fade 0.95 the factor is 0.5, and at 1 it is 0.
            if (fade > 0.9f) shade *= 1 - (fade - 0.9f) * 10;
            // A fade outside 0..1 would push the shade out of the colour word's range, where
            // it spills into the neighbouring channels.
            shade = shade < 0 ? 0 : (shade > 1 ? 1 : shade);
            const int index = j + i * across;
            m.getColor(index)->set(shade, shade, shade, 1);
            coords->get(index)->set(u, v, 0, 0);
        }
    }
}

void RemixFader::render(Object*, int pass)
{
    if (!drawsIn(pass, passNormal | passGlow) || grid.isEmpty() || !renderer) return;

    renderer->setRenderState(RS::lighting, 0);
    // The view is a camera-to-world matrix, so using it as the object transform makes the grid
    // move with the camera.
    renderer->setObjectTransform(renderer->getViewTransform(), 0);
    const Projection kept = renderer->getProjection();
    Projection screen(-1, -1, 1, 1, 1, 1000, true);
    screen.setAspectCorrection(false);
    renderer->setProjection(screen);

    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setRenderState(RS::zFunc, Compare::always);
    renderer->setDeferred(0);
    renderer->setTexture(0, source.get());
    // Pulled coordinates can leave 0..1; wrapping repeats the picture there.
    renderer->setTextureState(0, TSS::addressU, TextureAddress::wrap);
    renderer->setTextureState(0, TSS::addressV, TextureAddress::wrap);

    if (mode == 0) {
        updateGrid();
    } else if (mode != reportedMode) {
        // The owner sets the mode before every render: a wrong one is reported once, not
        // every frame until the quit takes effect.
        reportedMode = mode;
        fatalError("RemixFader::render - unknown mode");
    }

    // Has to follow updateGrid, so that the display gets the new colours and coordinates before it
    // is drawn.
    grid->updateMeshDisplay(false, true, true, true);
    grid->renderMeshDisplay();

    // Only the projection returns to its saved value. The states below get fixed values, and
    // lighting, texture, addressing and the object transform stay as set above.
    renderer->setProjection(kept);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
