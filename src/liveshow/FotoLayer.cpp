/*
 * Draws a photograph on a grid, lit through a normal map, and wipes it by shifting the texture
 * coordinates of each vertex. init builds the grid, textures and mask; setAmount sets the goal and
 * the active flag; update advances the light's clock. render eases the amount first, then turns
 * mask grey and amount into a shift per vertex and draws with two texture stages. The vertices
 * themselves stay in place, so the wipe lives wholly in the coordinates.
 */
#include "liveshow/FotoLayer.h"

#include "core/Color.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "io/Image.h"
#include "liveshow/TextureLayer.h"
#include "liveshow/layerGrid.h"
#include "render/Mesh.h"
#include "render/NormalMapTexture.h"
#include "render/RM_Texture.h"
#include "render/RenderStates.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "render/TextureFormat.h"

float fotoWipeShift(float grey, float amount)
{
    // At amount 1.5 a grey of 0.25 gives 0.75 and white gives 1.5, limited to 1. At amount 0.75
    // the grey of 0.25 has reached 0 while white is still at 0.75. At 2 every grey gives 1, and at
    // 0 every grey gives 0.
    float g = grey - 1 + amount;
    if (g < 0) g = 0;
    if (g > 1) g = 1;
    return g;
}

Vector3 fotoLightDirection(double time)
{
    // One turn takes 2 pi / 1.9, about 3.3 seconds. The z part equals the circle's radius, so the
    // light stays tilted about 45 degrees from the axis.
    const float angle = float(1.9 * time);
    Vector3 direction(fastSin(angle), fastCos(angle), -1);
    direction.normalize();
    return direction;
}

FotoLayer::FotoLayer(PartSTDFunctions* owner) : PartSTD(owner) {}

FotoLayer::~FotoLayer() = default;

void FotoLayer::init()
{
    mask = loadImageWithAlpha("einblend1", "", gridColumns + 1, gridRows + 1);
    columns = gridColumns;
    rows = gridRows;
    halfWidth = halfHeight = 0.5f;
    textureScale = 1;
    z = 50;
    time = 0;

    Renderer* renderer = getRenderer();
    grid = makeLayerGrid(columns, rows, halfWidth, halfHeight, z, textureScale, 2);
    if (renderer) grid->createMeshDisplay(renderer, true);
    photo = rmTexture.getTexture("FotoLayer1+AlphaMaskLayer1");

    // Without a renderer the normal map stays empty, and render then draws nothing.
    if (renderer) {
        normalMap = renderer->createNormalMapTexture();
        normalMap->create(normalMapSize, normalMapSize, false, false, defaultTextureFormat);
        Ref<Image> level = normalMap->getImage(0);
        Ref<Image> picture = loadImageWithAlpha("NormalMapLayer1", "", -1, -1);
        if (!level.isEmpty() && !level->isEmpty()) {
            // A picture smaller than the map leaves the rest flat, facing the viewer.
            const uint32_t flat = NormalMapTexture::encodeNormal(Vector3(0, 0, -1), 1);
            for (int i = 0; i < level->width * level->height; i++) level->pixels[i] = flat;
            if (!picture.isEmpty() && !picture->isEmpty()) {
                // Sets the top byte to 255 and leaves the three lower bytes, which hold the
                // encoded normal, untouched.
                for (int i = 0; i < picture->width * picture->height; i++) picture->pixels[i] |= 0xFF000000u;
                level->blit(*picture, 0, 0);
            }
        }
        normalMap->upload();
    }
    // Amount 0 is the photograph fully in place, not hidden. init leaves the active flag alone, so
    // visibility depends on setAmount or setActive.
    targetAmount = 0;
    currentAmount = 0;
}

void FotoLayer::setAmount(float value)
{
    // A value of 2 switches the layer off at once, so the rest of the ease towards it is not seen.
    // The goal is still stored, and render goes on easing while inactive.
    setActive(value <= 1.9999999f);
    targetAmount = value;
}

void FotoLayer::update(double seconds)
{
    if (active) time += seconds;
}

float FotoLayer::maskGrey(int vertex) const
{
    // The size check also protects the lookup below: the vertex number serves directly as the
    // pixel index, which only works with columns + 1 pixels in a row.
    if (mask.isEmpty() || mask->isEmpty() || mask->width != columns + 1 || mask->height != rows + 1) return 0;
    return float(mask->pixels[vertex] & 0xFF) * 0.003921568859368563f;
}

void FotoLayer::render(Object*, int passFlags)
{
    currentAmount = overlayLayer::eased(currentAmount, targetAmount);
    // The flags must equal the normal pass exactly; a combination with further bits draws nothing.
    if (!active || passFlags != passNormal || grid.isEmpty() || normalMap.isEmpty()) return;
    Renderer* renderer = getRenderer();
    if (!renderer) return;
    Mesh& m = *grid;

    renderer->setRenderState(RS::lighting, 0);
    const Projection kept = overlayLayer::begin(renderer);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::srcAlpha);
    renderer->setRenderState(RS::destBlend, BlendFactor::invSrcAlpha);
    renderer->setRenderState(RS::zWriteEnable, 0);
    // The shift takes u down to -1. Clamping repeats the photograph's left edge there, where
    // wrapping would bring its right side back in. At a shift of 1 the whole grid samples that
    // edge, so its alpha decides what remains visible.
    for (int stage = 0; stage < 2; stage++) {
        renderer->setTextureState(stage, TSS::addressU, TextureAddress::clamp);
        renderer->setTextureState(stage, TSS::addressV, TextureAddress::clamp);
    }

    for (int i = 0; i <= rows; i++) {
        for (int j = 0; j <= columns; j++) {
            const int v = j + i * (columns + 1);
            const float g = fotoWipeShift(maskGrey(v), currentAmount);
            m.getColor(v)->set(1, 1, 1, 1);
            // Both channels get the same coordinates, so the normal map slides together with the
            // photograph.
            for (int channel = 0; channel < 2; channel++)
                m.getTexCoordSet(channel)->get(v)->set(float(j) / float(columns) - g, float(i) / float(rows), 0, 0);
        }
    }
    m.updateMeshDisplay(false, true, true, true);

    normalMap->setLightDirection(fotoLightDirection(time));
    renderer->setTexture(0, normalMap.get());
    renderer->setTexture(1, photo.get());
    // Stage 1 multiplies the lit result of stage 0 by the photograph's colour but takes the alpha
    // from the photograph alone, and that alpha drives the blending.
    renderer->setTextureState(1, TSS::colorOp, TextureOp::modulate);
    renderer->setTextureState(1, TSS::colorArg1, TextureArg::current);
    renderer->setTextureState(1, TSS::colorArg2, TextureArg::texture);
    renderer->setTextureState(1, TSS::alphaOp, TextureOp::selectArg2);
    renderer->setTextureState(1, TSS::alphaArg1, TextureArg::current);
    renderer->setTextureState(1, TSS::alphaArg2, TextureArg::texture);
    m.renderMeshDisplay();

    // Stage 1 is released again, otherwise later draws would still be multiplied by the
    // photograph.
    renderer->setTexture(1, nullptr);
    renderer->setTextureState(1, TSS::colorOp, TextureOp::disable);
    renderer->setTextureState(1, TSS::alphaOp, TextureOp::disable);
    overlayLayer::end(renderer, kept);
    renderer->setRenderState(RS::zFunc, Compare::lessEqual);
}
