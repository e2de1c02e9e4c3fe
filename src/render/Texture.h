#pragma once

#include <memory>

#include "core/Matrix.h"
#include "render/BaseTexture.h"
#include "render/TextureFormat.h"

class Renderer;
class GfxTexture;

// A mip-mapped 2D texture in the managed pool. Its pixels live in one 32-bit Image per level;
// makers write level 0 (or every level), generate the smaller levels and upload them with
// finalize, and may write and finalize again later.
class Texture : public BaseTexture {
public:
    static constexpr int maximumLevels = 16;

    explicit Texture(Renderer* renderer);
    ~Texture() override;

    std::shared_ptr<GfxBaseTexture> getD3DTexture() override;
    Ref<Image> getImage(int index) override;
    int getLevelCount() override { return levelCount; }
    void bindToStage(int stage) override {}
    void unbindFromStage(int stage) override {}
    void updateStage(int stage) override {}

    // Makes the device texture (the whole chain down to 1x1 with mipmap) and one Image per
    // level, of each level's size, cleared.
    void create(int width, int height, bool mipmap, TextureFormat format);
    // Fills levels 1 and up from level 0 by successive halving.
    void generateMipLevelsFromTop();
    // Uploads every level.
    void finalize();
    void setCameraRelative(bool on);

    std::shared_ptr<GfxTexture> getGfxTexture() const { return texture; }
    const TextureFormat& getTextureFormat() const { return format; }
    bool isMipmapped() const { return mipmap; }
    bool isCameraRelative() const { return cameraRelative; }

protected:
    // The device texture and the level Images; false after the fatal report. Reports with
    // the messages of Texture::create, which the bump maps share.
    bool createLevels(int width, int height, bool mipmap, const TextureFormat& format);

    Ref<Image> levels[maximumLevels];
    std::shared_ptr<GfxTexture> texture;
    int levelCount = 0;
    Renderer* renderer;
    TextureFormat format;
    bool mipmap = false;
    bool cameraRelative = false;
    Matrix textureMatrix;
};

// The next smaller mip level of a picture: Image::halfSize, and along the remaining axis once
// one side has reached a single pixel, so that every level of a narrow texture has content.
Ref<Image> halfLevel(const Image& image);

// The scale and bias from a camera-space normal to sphere-map coordinates:
// u = 0.5 x + 0.5, v = 0.5 - 0.5 y.
Matrix sphereMapBias();
