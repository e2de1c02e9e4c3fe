/*
 * Turns height pictures into du/dv maps and sets the stage states with which the device shifts the
 * next stage's texture coordinates by them. create comes first: it reads the device's caps into
 * bumpSupported, which then decides both what buildLevel writes and which colour operation
 * bindToStage sets. The levels are filled with heights between create and buildBumpMap, which
 * replaces them in place, so a second build needs fresh heights. bindToStage saves the stage's
 * colour states and unbindFromStage puts them back.
 */
#include "render/BumpMapTexture.h"

#include <vector>

#include "core/Color.h"
#include "core/Vector3.h"
#include "core/mathHelpers.h"
#include "io/Image.h"
#include "render/Renderer.h"

namespace {

// The mean of red, green and blue, 0 to 1; alpha is ignored. Pure red 0x00FF0000 gives 0.333.
float heightOf(uint32_t p)
{
    return (static_cast<float>((p >> 16) & 0xFF) / 255.0f + static_cast<float>((p >> 8) & 0xFF) / 255.0f +
            static_cast<float>(p & 0xFF) / 255.0f) *
           0.33333334f;
}

// du in blue and dv in green as signed bytes, red 128, alpha 0: what the upload writes as
// U and V.
uint32_t encodeOffsets(float du, float dv)
{
    // Parts of a unit vector stay within -127 to 127 after scaling and so fit a signed byte; the
    // cast cuts toward zero, so -0.5 becomes -63, stored as 0xC1.
    uint32_t u = static_cast<uint8_t>(static_cast<int8_t>(static_cast<int>(du * 127.0f)));
    uint32_t v = static_cast<uint8_t>(static_cast<int8_t>(static_cast<int>(dv * 127.0f)));
    return (128u << 16) | (v << 8) | u;
}

// Without bump mapping the green byte, dv, alone becomes a fixed light: 0 gives grey 0.5, 127
// almost white, -127 almost black.
uint32_t preLitGrey(uint32_t encoded)
{
    float v = static_cast<float>(static_cast<int8_t>((encoded >> 8) & 0xFF));
    float g = (v / 128.0f + 1.0f) * 0.5f;
    return Color(g, g, g, 1.0f).toARGB();
}

} // namespace

BumpMapTexture::BumpMapTexture(Renderer* renderer) : Texture(renderer) {}

void BumpMapTexture::create(int width, int height, bool withMipmap)
{
    TextureFormat f;
    f.depthFormat = -1;
    f.luminance = false;
    if (renderer && renderer->getCaps()->supportsBumpEnvMap) {
        f.set32Bit(false);
        f.bump = true;
        bumpSupported = true;
    } else {
        f.set32Bit(false);
        f.bump = false;
        bumpSupported = false;
    }
    createLevels(width, height, withMipmap, f);
}

void BumpMapTexture::buildLevel(int level)
{
    Ref<Image> image = getImage(level);
    if (image.isEmpty() || image->isEmpty()) return;
    int w = image->width, h = image->height;
    const uint32_t* px = image->pixels;
    // Neighbours wrap round the edges, so a tiled map shows no seam: with w 256, x -1 reads column
    // 255 and x 256 reads column 0.
    auto height = [&](int x, int y) {
        x = (x + w) % w;
        y = (y + h) % h;
        return heightOf(px[static_cast<size_t>(y) * w + x]);
    };
    // Results are collected apart, because later pixels still need the heights of their
    // neighbours.
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            float left = height(x - 1, y), right = height(x + 1, y), here = height(x, y);
            float du = right - left;
            // In a valley the slope is taken from the left side alone.
            if (left > here && right > here) du = left - here;
            float dv = height(x, y + 1) - height(x, y - 1);
            // The fixed 0.2 keeps the length above zero on flat ground, where both offsets come
            // out 0, and sets how strongly slopes count: du 0.2 with dv 0 normalizes to 0.707 and
            // is stored as 89.
            Vector3 n(du, dv, 0.2f);
            n.normalize();
            uint32_t pixel = encodeOffsets(n.x, n.y);
            if (!bumpSupported) pixel = preLitGrey(pixel);
            out[static_cast<size_t>(y) * w + x] = pixel;
        }
    }
    for (size_t i = 0; i < out.size(); i++) image->pixels[i] = out[i];
}

void BumpMapTexture::buildBumpMap()
{
    for (int level = 0; level < levelCount; level++) buildLevel(level);
    finalize();
}

void BumpMapTexture::setBumpMatrixElement(int index, float value)
{
    if (index < 0 || index >= 4) return;
    bumpMatrix[index] = value;
    unbindEverywhere();
}

void BumpMapTexture::setCoordinates(int stage)
{
    renderer->setTextureState(stage, TSS::textureTransformFlags, TextureTransformFlags::count2);
    renderer->setTextureState(stage, TSS::texCoordIndex, TexCoordGen::cameraSpaceNormal);
    renderer->setTextureTransform(textureMatrix * sphereMapBias(), stage);
}

void BumpMapTexture::bindToStage(int stage)
{
    if (!renderer) return;
    savedColorOp = renderer->getTextureState(stage, TSS::colorOp);
    savedColorArg1 = renderer->getTextureState(stage, TSS::colorArg1);
    savedColorArg2 = renderer->getTextureState(stage, TSS::colorArg2);
    if (bumpSupported) {
        for (int i = 0; i < 4; i++) renderer->setTextureState(stage, TSS::bumpEnvMat00 + i, floatBits(bumpMatrix[i]));
        renderer->setTextureState(stage, TSS::colorOp, TextureOp::bumpEnvMap);
        renderer->setTextureState(stage, TSS::colorArg1, TextureArg::texture);
        renderer->setTextureState(stage, TSS::colorArg2, TextureArg::current);
        if (sphereMapped) setCoordinates(stage);
    } else {
        renderer->setTextureState(stage, TSS::colorOp, TextureOp::modulate);
        renderer->setTextureState(stage, TSS::colorArg1, TextureArg::texture);
        renderer->setTextureState(stage, TSS::colorArg2, TextureArg::current);
    }
}

void BumpMapTexture::updateStage(int stage)
{
    if (!renderer || !bumpSupported) return;
    for (int i = 0; i < 4; i++) renderer->setTextureState(stage, TSS::bumpEnvMat00 + i, floatBits(bumpMatrix[i]));
    if (sphereMapped) setCoordinates(stage);
}

void BumpMapTexture::unbindFromStage(int stage)
{
    if (!renderer) return;
    renderer->setTextureState(stage, TSS::colorOp, savedColorOp);
    renderer->setTextureState(stage, TSS::colorArg1, savedColorArg1);
    renderer->setTextureState(stage, TSS::colorArg2, savedColorArg2);
    // Generated coordinates and their transform would otherwise carry over to the next texture on
    // this stage.
    if (sphereMapped) {
        renderer->setTextureState(stage, TSS::texCoordIndex, TexCoordGen::none);
        renderer->setTextureState(stage, TSS::textureTransformFlags, TextureTransformFlags::disable);
        renderer->setTextureTransform(Matrix(), stage);
    }
}

void BumpMapTexture::setStages(Renderer* renderer, int stage, BaseTexture* bump, BaseTexture* environment)
{
    if (!renderer) return;
    renderer->setTexture(stage, bump);
    renderer->setTexture(stage + 1, environment);
    // Set after both binds, because a bind can set colour states itself and would overwrite these.
    renderer->setTextureState(stage + 1, TSS::colorOp, TextureOp::modulate);
    renderer->setTextureState(stage + 1, TSS::colorArg1, TextureArg::texture);
    renderer->setTextureState(stage + 1, TSS::colorArg2, TextureArg::current);
}
