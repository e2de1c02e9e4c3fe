#pragma once

#include <memory>

#include "core/Matrix.h"
#include "render/BaseTexture.h"
#include "render/TextureFormat.h"

class Renderer;
class GfxCubeTexture;

// Six square faces in the managed pool, sampled with the camera-space reflection vector.
// Face order: -X, +X, -Y, +Y, -Z, +Z.
class CubeTexture : public BaseTexture {
public:
    explicit CubeTexture(Renderer* renderer);
    ~CubeTexture() override;

    std::shared_ptr<GfxBaseTexture> getD3DTexture() override;
    // A face Image; empty outside 0-5.
    Ref<Image> getImage(int index) override;
    // The number of face Images, whatever the number of mip levels.
    int getLevelCount() override { return 6; }
    void bindToStage(int stage) override;
    void unbindFromStage(int stage) override;
    void updateStage(int stage) override;

    void create(int edge, bool mipmap, TextureFormat format);
    // Uploads every face with its mip levels, derived by successive halving.
    void finalize();
    void setCameraRelative(bool on);

    int getEdge() const { return edge; }
    std::shared_ptr<GfxCubeTexture> getGfxTexture() const { return texture; }
    bool isCameraRelative() const { return cameraRelative; }

private:
    Ref<Image> faces[6];
    std::shared_ptr<GfxCubeTexture> texture;
    Renderer* renderer;
    TextureFormat format;
    int edge = 0;
    bool mipmap = false;
    Matrix textureMatrix;
    bool cameraRelative = false;
};
