/*
 * Draws sixteen large crossing quads, each with one ring of a cell pattern, that tumble about the
 * origin one after another like a trail. init paints a texture per layer through ringLayerPixel
 * and builds the one quad they share. advanceTime moves the clock, and render asks
 * getLayerTransform for each layer's delayed pose and adds the layers up on the screen.
 */
#include "effects/Effect31.h"

#include <cmath>

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/loadingScreenStep.h"
#include "core/mathHelpers.h"
#include "io/Image.h"
#include "render/Mesh.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "render/TextureFormat.h"
#include "render/quadFaces.h"

namespace {

constexpr int textureEdge = 256;
constexpr float layerDelay = 0.06f;

Matrix rotation(void (Matrix::*axis)(float), float angle)
{
    Matrix m;
    (m.*axis)(angle);
    return m;
}

} // namespace

// Layer n keeps a ring from (n - 0.5) to (n + 1.5) cell sizes, so neighbouring layers overlap by
// one cell; outside it the pixel is 0 and adds nothing to the screen. Within a cell the value
// grows from 0 at the centre to 0.5 at the corners. Pixel (128, 156) of layer 3 has distance 28,
// inside 20 to 36, with h = 0 and g = -0.5, so r = 0.5 and the value is 0.125.
uint32_t ringLayerPixel(int layer, int x, int y, float cellSize, float cellAngle)
{
    const float dx = float(x - textureEdge / 2);
    const float dy = float(y - textureEdge / 2);
    const float dist = std::sqrt(dx * dx + dy * dy);
    if (dist > (float(layer) + 1.5f) * cellSize || dist < (float(layer) - 0.5f) * cellSize) return 0;
    const float angle = std::atan2(dx, dy);
    const float h = positiveMod(dist, cellSize) / cellSize - 0.5f;
    const float g = positiveMod(angle, cellAngle) / cellAngle - 0.5f;
    const float r = std::sqrt(g * g + h * h);
    float value = 2 * r * r * r * r;
    if (value > 1.0f) value = 1.0f;
    return Color(value, value, value, value).toARGB();
}

Effect31::Effect31(Renderer* renderer) : Effect(renderer) {}

Effect31::~Effect31() = default;

void Effect31::init()
{
    time = 0;
    layerCount = 16;
    cellSize = 8.0f;
    // A tenth of a full turn. A whole number of cells keeps the pattern unbroken where atan2 jumps
    // from pi to -pi.
    cellAngle = 0.62831855f;
    halfWidth = 1000;
    halfDepth = 1000;
    layerTextures.setSize(layerCount);

    for (int i = 0; i < layerCount; i++) {
        loadingScreenStep();
        Ref<Texture> layer = renderer->createTexture();
        layer->create(textureEdge, textureEdge, true, defaultTextureFormat);
        Ref<Image> image = layer->getImage(0);
        // A texture the device could not make has been reported; its layer stays empty.
        if (image.get() && image->width == textureEdge && image->height == textureEdge) {
            for (int y = 0; y < textureEdge; y++)
                for (int x = 0; x < textureEdge; x++)
                    image->pixels[y * textureEdge + x] = ringLayerPixel(i, x, y, cellSize, cellAngle);
        }
        // The smaller levels come from the top one, so this has to follow the painting.
        layer->generateMipLevelsFromTop();
        layer->finalize();
        layerTextures[i] = layer;
    }

    quad = new Mesh;
    Mesh& m = *quad;
    m.setNumberOfMaterials(1);
    m.setNumberOfTextureSets(1);
    m.setNumberOfVertices(4);
    m.getVertex(0)->set(-halfWidth, 0, halfDepth);
    m.getVertex(1)->set(halfWidth, 0, halfDepth);
    m.getVertex(2)->set(halfWidth, 0, -halfDepth);
    m.getVertex(3)->set(-halfWidth, 0, -halfDepth);
    m.setNumberOfFaces(2);
    setQuadFaces(m, 0, false);
    m.getTexFaceSet(0)->setCount(2);
    setQuadTexFaces(m, 0, false);
    TexCoordSet* coords = m.getTexCoordSet(0);
    coords->setCount(4, 2);
    coords->get(0)->set(0, 0, 0, 0);
    coords->get(1)->set(1, 0, 0, 0);
    coords->get(2)->set(1, 1, 0, 0);
    coords->get(3)->set(0, 1, 0, 0);
    m.addColors(1, false);
    m.getColor(0)->set(1, 1, 1, 1);
    m.createMeshDisplay(renderer, false);
}

Texture* Effect31::getLayerTexture(int index) const
{
    if (index < 0 || index >= layerTextures.getCount()) return nullptr;
    return layerTextures[index].get();
}

void Effect31::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}

Matrix Effect31::getLayerTransform(int index) const
{
    // At time 1, layer 5 stands where layer 0 stood at 0.7. Until its delay has passed a layer is
    // held at 0 and stays unturned; layer 15 starts after 0.9 seconds.
    float t = float(time - double(index) * layerDelay);
    if (t < 0) t = 0;
    return rotation(&Matrix::setRotationY, t * 0.99260437f) * rotation(&Matrix::setRotationX, t * 1.9512998f) *
           rotation(&Matrix::setRotationZ, t * 1.4510821f);
}

void Effect31::render(Object* caller, int pass)
{
    if (!renderer || quad.isEmpty() || !drawsIn(pass, passNormal | passGlow)) return;
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::one);
    renderer->setRenderState(RS::destBlend, BlendFactor::one);
    // The quads cross each other at different angles. Without depth writes none cuts a part out of
    // another, and additive blending makes their order irrelevant.
    renderer->setRenderState(RS::zWriteEnable, 0);
    renderer->setDeferred(0);
    renderer->setTextureState(0, TSS::addressU, TextureAddress::wrap);
    renderer->setTextureState(0, TSS::addressV, TextureAddress::wrap);
    for (int i = 0; i < layerCount; i++) {
        renderer->setObjectTransform(getLayerTransform(i), 0);
        renderer->setTexture(0, getLayerTexture(i));
        quad->renderMeshDisplay();
    }
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
