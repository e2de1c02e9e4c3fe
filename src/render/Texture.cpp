/*
 * Keeps one 32-bit Image in memory per mip level of a device texture and converts those Images to
 * the device's pixel format on request. createLevels makes both sides together, and levelCount
 * spans just the levels that got a surface and an Image. Makers write into the Images, may derive
 * the smaller ones with generateMipLevelsFromTop, and then call finalize, the step that carries
 * the pixels to the device. The sequence can be repeated from the writing step without creating
 * the texture again.
 */
#include "render/Texture.h"

#include "core/diagnostics.h"
#include "host/gfx/GfxDevice.h"
#include "io/Image.h"
#include "render/Renderer.h"

// A side that has reached one pixel stays there while the other goes on halving: 4x1 becomes 2x1,
// then 1x1.
Ref<Image> halfLevel(const Image& image)
{
    if (image.width >= 2 && image.height >= 2) return image.halfSize();
    // A single pixel has no smaller level: the cube faces' chains end with it.
    if (image.width < 2 && image.height < 2) return image.clone();
    Ref<Image> half(new Image);
    int w = image.width >= 2 ? image.width / 2 : image.width;
    int h = image.height >= 2 ? image.height / 2 : image.height;
    // Even with nothing to average, the caller gets an Image object and not an empty reference, so
    // the result can be dereferenced.
    if (w < 1 || h < 1 || !image.pixels || !half->create(w, h)) return half;
    // One side is a single pixel: pairs along the other side are averaged as halfSize does.
    bool alongX = image.width >= 2;
    for (int i = 0; i < w * h; i++) {
        uint32_t a = alongX ? image.pixels[2 * i] : image.pixels[2 * i * image.width];
        uint32_t b = alongX ? image.pixels[2 * i + 1] : image.pixels[(2 * i + 1) * image.width];
        // Each channel is halved before the sum so that no carry runs into its neighbour, and the
        // mask drops the bit shifted in from the channel above. The lost low bits darken slightly:
        // 255 and 255 give 127 + 127 = 254.
        half->pixels[i] = ((a >> 1) & 0x7F7F7F7Fu) + ((b >> 1) & 0x7F7F7F7Fu);
    }
    return half;
}

Matrix sphereMapBias()
{
    Matrix s;
    s.m11 = 0.5f;
    s.m22 = -0.5f;
    s.m41 = 0.5f;
    s.m42 = 0.5f;
    return s;
}

Texture::Texture(Renderer* renderer) : renderer(renderer) {}

Texture::~Texture()
{
    texture.reset();
    for (Ref<Image>& level : levels) level = nullptr;
}

std::shared_ptr<GfxBaseTexture> Texture::getD3DTexture() { return texture; }

Ref<Image> Texture::getImage(int index)
{
    // The bound is the array size and not levelCount, so level 0 stays reachable after a failed
    // creation, when levelCount is 0. A slot without a level gives an empty reference.
    if (index < 0 || index >= maximumLevels) return Ref<Image>();
    return levels[index];
}

bool Texture::createLevels(int width, int height, bool withMipmap, const TextureFormat& newFormat)
{
    texture.reset();
    levelCount = 0;
    for (Ref<Image>& level : levels) level = nullptr;
    GfxDevice* device = renderer ? renderer->getDevice() : nullptr;
    GfxResult result = GfxResult::InvalidCall;
    // A level count of 0 asks Direct3D for the full chain, 1 for the top level alone. Without a
    // device or with a size below 1, result keeps InvalidCall and takes the same failure path as a
    // refused creation.
    if (device && width > 0 && height > 0)
        result = device->createTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), withMipmap ? 0 : 1,
                                       0, newFormat.getD3DFormat(), Pool::Managed, texture);
    format = newFormat;
    mipmap = withMipmap;
    if (result != GfxResult::Ok || !texture) {
        texture.reset();
        fatalError("Texture::create - create failed");
        // Makers write level 0 right after creating; it exists, so they never write through
        // an empty reference.
        if (width > 0 && height > 0) {
            Ref<Image> level(new Image);
            level->create(width, height);
            levels[0] = level;
        }
        return false;
    }
    int count = static_cast<int>(texture->levelCount());
    // Sixteen levels are the full chain of a 32768-pixel side; the clamp keeps the index inside
    // levels.
    if (count > maximumLevels) count = maximumLevels;
    for (int i = 0; i < count; i++) {
        std::shared_ptr<GfxSurface> surface = texture->surfaceLevel(static_cast<uint32_t>(i));
        if (!surface) {
            fatalError("Texture::create - couldn't get surface");
            break;
        }
        GfxSurfaceDesc desc = surface->desc();
        Ref<Image> level(new Image);
        level->create(static_cast<int>(desc.width), static_cast<int>(desc.height));
        levels[i] = level;
        // Raised one level at a time, so that after a missing surface the count still covers the
        // complete levels before it.
        levelCount = i + 1;
    }
    return true;
}

void Texture::create(int width, int height, bool withMipmap, TextureFormat newFormat)
{
    createLevels(width, height, withMipmap, newFormat);
}

void Texture::generateMipLevelsFromTop()
{
    if (levels[0].isEmpty()) {
        fatalError("Texture::generateMipLevelsFromTop - texture not initialized");
        return;
    }
    if (levelCount < 2) return;
    Ref<Image> copy = levels[0]->clone();
    for (int i = 1; i < levelCount; i++) {
        copy = halfLevel(*copy);
        // The pixels are copied into the existing Image, so references handed out by getImage keep
        // showing the current level.
        if (levels[i]) levels[i]->blit(*copy, 0, 0);
    }
}

void Texture::finalize()
{
    if (!texture) return;
    for (int i = 0; i < levelCount; i++) {
        std::shared_ptr<GfxSurface> surface = texture->surfaceLevel(static_cast<uint32_t>(i));
        if (!surface) {
            fatalError("Texture::finalize - couldn't get surface");
            continue;
        }
        GfxSurfaceDesc desc = surface->desc();
        const Ref<Image>& level = levels[i];
        // A level that was never made has nothing to upload.
        if (level.isEmpty() || level->isEmpty()) continue;
        // copyTextureUp would clip a mismatch silently, so it is reported here and the level
        // skipped; the remaining levels still upload.
        if (level->width != static_cast<int>(desc.width) || level->height != static_cast<int>(desc.height)) {
            fatalError("Texture::finalize - some problem with sizes");
            continue;
        }
        GfxLockedRect locked;
        if (surface->lockRect(locked, 0) != GfxResult::Ok || !locked.bits) continue;
        copyTextureUp(*level, static_cast<uint8_t*>(locked.bits), locked.pitch, format,
                      static_cast<int>(desc.width), static_cast<int>(desc.height));
        surface->unlockRect();
    }
}

void Texture::setCameraRelative(bool on)
{
    cameraRelative = on;
    unbindEverywhere();
}
