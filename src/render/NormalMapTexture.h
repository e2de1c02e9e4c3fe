#pragma once

#include <cstdint>

#include "core/Vector3.h"
#include "render/Texture.h"

// A normal map for the device's DOT3 operation: each pixel holds a surface normal made from a
// grey height picture, and the light direction goes to the stage as the texture factor. On a
// device without DOT3 the levels become a grey picture lit from above.
class NormalMapTexture : public Texture {
public:
    explicit NormalMapTexture(Renderer* renderer);

    void bindToStage(int stage) override;
    void unbindFromStage(int stage) override;
    void updateStage(int stage) override;

    void create(int width, int height, bool sphereMapped, bool mipmap, TextureFormat format);
    // Turns every level's height picture into normals, then uploads.
    void buildNormalMap();
    // Uploads a picture that already holds encoded normals.
    void upload();
    void setLightDirection(Vector3 direction);
    Vector3 getLightDirection() const { return lightDirection; }
    void buildLevel(int level);

    // The normalised vector packed as ((x + 1) / 2, (y + 1) / 2, (z + 1) / 2, alpha).
    static uint32_t encodeNormal(const Vector3& normal, float alpha);

private:
    void setCoordinates(int stage);

    Vector3 lightDirection{0, 0, 0};
    int32_t savedColorOp = 0;
    int32_t savedColorArg1 = 0;
    int32_t savedColorArg2 = 0;
    bool sphereMapped = false;
};
