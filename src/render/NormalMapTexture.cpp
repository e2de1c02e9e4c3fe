/*
 * Converts grey height pictures into encoded surface normals and sets up a texture stage that
 * combines them with one light direction. create fixes the size and the sphere-map flag, the
 * caller fills the level pictures, and buildNormalMap overwrites each level with normals before
 * finalize; upload skips that conversion. bindToStage saves the stage's colour states that
 * unbindFromStage puts back, while updateStage refreshes the light and coordinates in between. The
 * sphere-map flag steers both the conversion and the stage set-up, so it must not change while the
 * texture is bound.
 */
#include "render/NormalMapTexture.h"

#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "io/Image.h"
#include "render/Renderer.h"

namespace {

// The grey level of a pixel, 0 to 1.
float heightOf(uint32_t p)
{
    // Red, green and blue weigh the same and alpha is ignored: a pure red pixel gives about 0.333.
    return (static_cast<float>((p >> 16) & 0xFF) / 255.0f + static_cast<float>((p >> 8) & 0xFF) / 255.0f +
            static_cast<float>(p & 0xFF) / 255.0f) *
           0.33333334f;
}

// The pre-lit grey of an encoded pixel whose green carries the normal's y: the normal lit by
// the fixed light (0, 1, 0).
uint32_t preLitGrey(uint32_t encoded)
{
    float green = static_cast<float>((encoded >> 8) & 0xFF);
    // This works out to green / 256: a green of 128 gives 0.5 and 255 gives about 0.996.
    float g = ((green - 128.0f) / 128.0f + 1.0f) * 0.5f;
    return Color(g, g, g, 1.0f).toARGB();
}

} // namespace

NormalMapTexture::NormalMapTexture(Renderer* renderer) : Texture(renderer) {}

uint32_t NormalMapTexture::encodeNormal(const Vector3& normal, float alpha)
{
    Vector3 n = normal.getNormalized();
    // Shifts each component from -1..1 into the 0..1 range of a colour: (0, 0, 1) becomes (0.5,
    // 0.5, 1).
    return Color((n.x + 1) / 2, (n.y + 1) / 2, (n.z + 1) / 2, alpha).toARGB();
}

void NormalMapTexture::create(int width, int height, bool withSphereMapping, bool withMipmap, TextureFormat newFormat)
{
    Texture::create(width, height, withMipmap, newFormat);
    sphereMapped = withSphereMapping;
}

// Replaces the level's heights by normals in place, so each height picture can be converted once
// only; a second run would read the normals as heights.
void NormalMapTexture::buildLevel(int level)
{
    Ref<Image> image = getImage(level);
    // A level that was never made has nothing to build from.
    if (image.isEmpty() || image->isEmpty()) return;
    int w = image->width, h = image->height;
    const uint32_t* px = image->pixels;
    // Wraps at the edges so that the map tiles without a seam: with w = 4, x = -1 reads column 3
    // and x = 4 reads column 0.
    auto height = [&](int x, int y) {
        x = (x + w) % w;
        y = (y + h) % h;
        return heightOf(px[static_cast<size_t>(y) * w + x]);
    };
    bool dot3 = renderer && renderer->getCaps()->supportsDot3;
    // The result goes to a separate buffer because each pixel needs its neighbours' heights, which
    // px still reads from the image.
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            float dx = height(x + 1, y) - height(x - 1, y);
            float dy = height(x, y + 1) - height(x, y - 1);
            // The constant z sets the strength of the relief. Equal neighbours give (0, 0, 1); a
            // height difference of 0.2 in x alone gives a normal tilted by 45 degrees.
            Vector3 n(dx, dy, 0.2f);
            n.normalize();
            if (sphereMapped) {
                // a and b run from 1 at the first column or row through 0 at the middle to almost
                // -1 at the end. For w = 256, x = 0 gives 1, x = 128 gives 0 and x = 255 gives
                // about -0.99, so the normals bend by up to a quarter turn towards the borders.
                float a = -2.0f * static_cast<float>(x - w / 2) / static_cast<float>(w);
                float b = -2.0f * static_cast<float>(y - h / 2) / static_cast<float>(h);
                Matrix rotation;
                rotation.setRotationY(a * 1.5707964f);
                n.transformNormal(rotation);
                rotation.setRotationX(b * 1.5707964f);
                n.transformNormal(rotation);
            }
            uint32_t pixel = encodeNormal(n, 1.0f);
            if (!dot3) pixel = preLitGrey(pixel);
            out[static_cast<size_t>(y) * w + x] = pixel;
        }
    }
    for (size_t i = 0; i < out.size(); i++) image->pixels[i] = out[i];
}

void NormalMapTexture::buildNormalMap()
{
    // Each level is converted from its own heights, so all levels must be filled beforehand.
    for (int level = 0; level < levelCount; level++) buildLevel(level);
    finalize();
}

void NormalMapTexture::upload() { finalize(); }

void NormalMapTexture::setLightDirection(Vector3 direction)
{
    // The direction reaches the device only through bindToStage or updateStage, which write the
    // texture factor.
    direction.normalize();
    lightDirection = direction;
    unbindEverywhere();
}

// Uses renderer without a test; both callers have checked it for null.
void NormalMapTexture::setCoordinates(int stage)
{
    renderer->setTextureState(stage, TSS::textureTransformFlags, TextureTransformFlags::count2);
    renderer->setTextureState(stage, TSS::texCoordIndex, TexCoordGen::cameraSpaceNormal);
    renderer->setTextureTransform(textureMatrix * sphereMapBias(), stage);
}

void NormalMapTexture::bindToStage(int stage)
{
    if (!renderer) return;
    // Must run before the states are overwritten below. There is one set of saved values for all
    // stages, so unbind from one stage before binding to another.
    savedColorOp = renderer->getTextureState(stage, TSS::colorOp);
    savedColorArg1 = renderer->getTextureState(stage, TSS::colorArg1);
    savedColorArg2 = renderer->getTextureState(stage, TSS::colorArg2);
    // Without DOT3 the pixels are already lit, so the stage passes the texture through and the
    // light in the second argument has no effect.
    renderer->setTextureState(stage, TSS::colorOp,
                              renderer->getCaps()->supportsDot3 ? TextureOp::dotProduct3 : TextureOp::selectArg1);
    renderer->setTextureState(stage, TSS::colorArg1, TextureArg::texture);
    renderer->setTextureState(stage, TSS::colorArg2, TextureArg::tFactor);
    // The light is packed like the normals because DOT3 expands both arguments from 0..1 back to
    // -1..1 before multiplying.
    renderer->setRenderState(RS::textureFactor, static_cast<int>(encodeNormal(lightDirection, 0.0f)));
    if (sphereMapped) setCoordinates(stage);
}

// Leaves the colour states alone: saving them again here would record this texture's own settings
// as the ones to restore.
void NormalMapTexture::updateStage(int stage)
{
    if (!renderer) return;
    renderer->setRenderState(RS::textureFactor, static_cast<int>(encodeNormal(lightDirection, 0.0f)));
    if (sphereMapped) setCoordinates(stage);
}

void NormalMapTexture::unbindFromStage(int stage)
{
    if (!renderer) return;
    renderer->setTextureState(stage, TSS::colorOp, savedColorOp);
    renderer->setTextureState(stage, TSS::colorArg1, savedColorArg1);
    renderer->setTextureState(stage, TSS::colorArg2, savedColorArg2);
    // The coordinate states were not saved on binding, so they go back to fixed defaults.
    if (sphereMapped) {
        renderer->setTextureState(stage, TSS::texCoordIndex, TexCoordGen::none);
        renderer->setTextureState(stage, TSS::textureTransformFlags, TextureTransformFlags::disable);
        renderer->setTextureTransform(Matrix(), stage);
    }
}
