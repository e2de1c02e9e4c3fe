/*
 * Draws a large horizontal square covered by four noise textures that are multiplied together and
 * scroll at different speeds. init builds the mesh and fills and softens the textures once. After
 * that only the clock and the texture coordinates change: each render derives the coordinates from
 * the clock, uploads them and draws the square in a single call with one texture per stage. The
 * length of the layers array, set in the constructor, governs the loops over layers and stages.
 * render does nothing until init has made the mesh.
 */
#include "effects/Effect39.h"

#include <cstring>

#include "bases/PartSTDFunctions.h"
#include "core/Color.h"
#include "core/Matrix.h"
#include "core/mathHelpers.h"
#include "io/Image.h"
#include "render/Mesh.h"
#include "render/Renderer.h"
#include "render/Texture.h"
#include "render/TextureFormat.h"
#include "render/quadFaces.h"

namespace {

constexpr int layerCount = 4;
constexpr int layerEdge = 128;

} // namespace

void effect39FillNoise(Image& image)
{
    const int n = image.width * image.height;
    for (int i = 0; i < n; i++) {
        const float g = randomFloat() * 0.1f + 0.9f;
        const float r = randomFloat();
        // The cube times 50 pushes many values to full alpha: r = 0.2 gives 0.4, and from about r
        // = 0.271 upwards the result is cut to 1.
        float alpha = r * r * r * 50;
        if (alpha > 1.0f) alpha = 1.0f;
        image.pixels[i] = Color(g, g, g, alpha).toARGB();
    }
}

void effect39SoftenAlpha(Image& image)
{
    const int w = image.width, h = image.height;
    // An empty image is left alone, which also keeps the remainders below from dividing by zero.
    if (w <= 0 || h <= 0) return;
    // The means go into a second image, because writing in place would feed softened values into
    // the neighbours still to come.
    Image soft;
    soft.create(w, h);
    if (soft.width != w || soft.height != h) return;
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            uint32_t sum = 0;
            for (int dy = -1; dy <= 1; dy++) {
                for (int dx = -1; dx <= 1; dx++) {
                    if (dx == 0 && dy == 0) continue;
                    // Neighbours wrap round the edges, so the texture still joins without a seam
                    // when repeated: at x = 0 in a width of 128, the left neighbour is 127.
                    const int nx = (x + dx + w) % w;
                    const int ny = (y + dy + h) % h;
                    sum += image.pixels[ny * w + nx] >> 24;
                }
            }
            // Colour is kept and only alpha becomes the mean of the eight neighbours, without the
            // pixel itself. The sum is at most 8 x 255, so the mean fits in the top byte. It
            // rounds down: one neighbour at 255 and seven at 0 give 31.
            soft.pixels[y * w + x] = (image.pixels[y * w + x] & 0x00FFFFFFu) | ((sum / 8) << 24);
        }
    }
    std::memcpy(image.pixels, soft.pixels, sizeof(uint32_t) * size_t(w) * size_t(h));
}

Effect39::Effect39(Renderer* renderer) : Effect(renderer) { layers.setSize(layerCount); }

Effect39::~Effect39() = default;

void Effect39::init()
{
    time = 0;
    height = 100;
    halfSizeX = 2500;
    halfSizeZ = 2500;
    const int count = layers.getCount();

    plane = new Mesh;
    Mesh& m = *plane;
    m.setNumberOfMaterials(1);
    m.getMaterial(0)->twoSided = true;
    m.setNumberOfTextureSets(count);
    m.setNumberOfFaces(2);
    m.setNumberOfVertices(4);
    m.addColors(1, false);
    m.getVertex(0)->set(-halfSizeX, height, -halfSizeZ);
    m.getVertex(1)->set(halfSizeX, height, -halfSizeZ);
    m.getVertex(2)->set(halfSizeX, height, halfSizeZ);
    m.getVertex(3)->set(-halfSizeX, height, halfSizeZ);
    setQuadFaces(m, 0, false);
    // Every layer gets its own coordinate set, so that it can scroll apart from the others. These
    // values are placeholders until updateCoordinates replaces them before the first draw.
    for (int i = 0; i < count; i++) {
        m.getTexFaceSet(i)->setCount(2);
        setQuadTexFaces(m, i, false);
        TexCoordSet* coords = m.getTexCoordSet(i);
        coords->setCount(4, 2);
        coords->get(0)->set(0, 0, 0, 0);
        coords->get(1)->set(1, 0, 0, 0);
        coords->get(2)->set(1, 1, 0, 0);
        coords->get(3)->set(0, 1, 0, 0);
    }
    m.getColor(0)->set(1, 1, 1, 1);
    m.createMeshDisplay(renderer, true);

    for (int i = 0; i < count; i++) {
        Ref<Texture> layer = renderer->createTexture();
        layer->create(layerEdge, layerEdge, true, defaultTextureFormat);
        Ref<Image> image = layer->getImage(0);
        // A texture the device could not make has been reported; its picture stays as it is.
        if (image.get() && image->width == layerEdge && image->height == layerEdge) {
            effect39FillNoise(*image);
            // Lower layers are softened more often: with four layers the counts are 17, 13, 9 and
            // 5.
            for (int pass = 0; pass < (count - i) * 4 + 1; pass++) effect39SoftenAlpha(*image);
        }
        // The smaller levels are made from the top one, so this has to follow the softening.
        layer->generateMipLevelsFromTop();
        layer->finalize();
        layers[i] = layer;
    }
}

Texture* Effect39::getLayer(int index) const
{
    if (index < 0 || index >= layers.getCount()) return nullptr;
    return layers[index].get();
}

void Effect39::layerCoordinates(int index, double time, float u[4], float v[4])
{
    // The offset c grows with time, faster for higher layers, and d is how many repeats span the
    // square. For layer 3 at time 10, c is about 0.5025 and d is 3.1, so v runs from about 1.56 to
    // 4.66 and u from 0 to 3.1. Layer 0 shows just a tenth of its texture.
    const float c = (20.0f * float(index) + 0.3f) * float(time) * 0.00083333335f;
    const float d = float(index) + 0.1f;
    u[0] = 0, v[0] = c * d;
    u[1] = d, v[1] = c * d;
    u[2] = d, v[2] = (c + 1) * d;
    u[3] = 0, v[3] = (c + 1) * d;
}

void Effect39::advanceTime(double seconds)
{
    if (enabled) time += seconds;
}

void Effect39::updateCoordinates()
{
    // Changes only the mesh's own data, which reaches the display through updateMeshDisplay in
    // render.
    for (int i = 0; i < layers.getCount() && i < plane->getNumTextureSets(); i++) {
        float u[4], v[4];
        layerCoordinates(i, time, u, v);
        TexCoordSet* coords = plane->getTexCoordSet(i);
        for (int k = 0; k < 4; k++) coords->get(k)->set(u[k], v[k], 0, 0);
    }
}

void Effect39::render(Object* caller, int pass)
{
    (void)caller;
    if (!renderer || plane.isEmpty() || !drawsIn(pass, passNormal)) return;
    const int count = layers.getCount();

    renderer->setRenderState(RS::lighting, 0);
    renderer->setRenderState(RS::alphaTestEnable, 1);
    // Pixels need an alpha above 96 of 255, and that alpha is the product of all four layers. Four
    // values of 0.8 give about 104 and are drawn, while four of 0.7 give about 61 and are dropped.
    renderer->setRenderState(RS::alphaRef, 96);
    renderer->setRenderState(RS::alphaFunc, Compare::greater);
    renderer->setRenderState(RS::alphaBlendEnable, 1);
    renderer->setRenderState(RS::srcBlend, BlendFactor::srcAlpha);
    renderer->setRenderState(RS::destBlend, BlendFactor::invSrcAlpha);
    renderer->setDeferred(0);
    renderer->setRenderState(RS::zWriteEnable, 0);

    // Each stage multiplies the result so far by its own texture, starting from the mesh's white
    // colour at stage 0. Wrapping is needed because the coordinates run past 1.
    for (int i = 0; i < count; i++) {
        renderer->setTexture(i, layers[i].get());
        renderer->setTextureState(i, TSS::colorOp, TextureOp::modulate);
        renderer->setTextureState(i, TSS::alphaOp, TextureOp::modulate);
        renderer->setTextureState(i, TSS::colorArg1, TextureArg::current);
        renderer->setTextureState(i, TSS::colorArg2, TextureArg::texture);
        renderer->setTextureState(i, TSS::alphaArg1, TextureArg::current);
        renderer->setTextureState(i, TSS::alphaArg2, TextureArg::texture);
        renderer->setTextureState(i, TSS::addressU, TextureAddress::wrap);
        renderer->setTextureState(i, TSS::addressV, TextureAddress::wrap);
        renderer->setTextureState(i, TSS::addressW, TextureAddress::wrap);
    }
    updateCoordinates();

    renderer->setObjectTransform(Matrix(), 0);
    plane->updateMeshDisplay(false, false, true, false);
    plane->renderMeshDisplay();

    // The textures are unbound and the arguments swapped back, so that later draws do not pick up
    // the extra layers.
    for (int i = 0; i < count; i++) {
        renderer->setTexture(i, nullptr);
        renderer->setTextureState(i, TSS::colorOp, TextureOp::disable);
        renderer->setTextureState(i, TSS::alphaOp, TextureOp::disable);
        renderer->setTextureState(i, TSS::colorArg1, TextureArg::texture);
        renderer->setTextureState(i, TSS::colorArg2, TextureArg::current);
        renderer->setTextureState(i, TSS::alphaArg1, TextureArg::texture);
        renderer->setTextureState(i, TSS::alphaArg2, TextureArg::current);
    }
    // The loop has disabled stage 0 as well, so it is switched on again here, after the loop, for
    // ordinary single-texture drawing.
    renderer->setTextureState(0, TSS::colorOp, TextureOp::modulate);
    renderer->setTextureState(0, TSS::alphaOp, TextureOp::selectArg1);
    renderer->setRenderState(RS::alphaTestEnable, 0);
    renderer->setRenderState(RS::zWriteEnable, 1);
    renderer->setRenderState(RS::alphaBlendEnable, 0);
    renderer->setDeferred(1);
}
